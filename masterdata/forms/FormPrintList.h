#pragma once
// The two print-list windows: barcode labels "商品条码打印" (TFormPrintTM, list SP_TMDY, key "SPTM")
// and shelf price tags "商品价签打印" (TFormPrintJQ, SP_JQDY, "SPJQ"). Each operator keeps his own
// list; goods come by code, picker, extraction from stock or (tags) the barcode box; the list
// prints SL copies of each row through the key's report template.
#include "masterdata/PrintListRules.h"
#include "platform/db/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "platform/report/ReportEngine.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QToolButton;
class PagingBar;

class PrintListWindow : public QWidget {
    Q_OBJECT
public:
    grid::DataGrid *grid() const { return m_grid; }
    db::Dataset &list() { return m_list; }
    report::ReportEngine &report() { return frReport1; }

    QComboBox *DBLookupComboboxEh_BM = nullptr;
    QComboBox *DBLookupComboboxEh_LB = nullptr;
    QPushButton *btGenerate = nullptr;
    QPushButton *btReference = nullptr;
    QCheckBox *stockCheck = nullptr; // Limit (labels) or CheckBox1 (tags)

    ~PrintListWindow() override;
    PagingBar *Panel_Page = nullptr;
    QLineEdit *Edit_PageSize = nullptr;

    // Writes the page's edits, then reads the page again (the list is numbered anew).
    bool save(bool silent);
    void deleteAll();
    // SL copies of every stored row, after the page's edits are saved.
    void print();
    // Saves the page's edits, adds the stock goods to the stored list and shows its first page.
    void extractFromStock();
    // The lines ticked in the receipt picker TFormCX_RKD appended.
    void extractFromReceipt();
    // The goods a text names into the current row; false (after the warning) when none.
    bool takeGoods(const QString &text, bool knownCode);
    // The picker's goods: the first into the current row, the others appended.
    void pickGoods();
    void showPicture(); // of the current row's goods
    // A hot key of the window's range: 402 picker, 403 picture, 404 find, 421 print format, 801
    // delete the row.
    virtual bool runHotKey(int action);

protected:
    PrintListWindow(QWidget *parent, const QString &key, const QString &table, const QString &caption,
                    ListCount count, const QString &checkCaption);
    QHBoxLayout *commandRow() const { return m_commandRow; }
    void addCommand(QToolButton *command); // before 退出
    void closeEvent(QCloseEvent *event) override;
    QString department() const;
    // The stored list changed: the page (0: the one shown) read anew, with a fresh count.
    void reloadPage(int page = 0);
    const QString m_key;
    const ListCount m_count;

private:
    void loadPrintFormat();
    void choosePrintFormat();
    void setUpGrid();
    void addPaging(QLayout *layout);
    void loadPage();
    void setPage(int page);
    // Unsaved edits of the page are dropped only when the user agrees.
    bool mayDropEdits();

    QString m_table;
    db::Dataset m_list;
    PageState m_paging;
    db::Dataset m_departments;
    db::Dataset m_hotKeys;
    grid::DataGrid *m_grid = nullptr;
    QHBoxLayout *m_commandRow = nullptr;
    report::ReportEngine frReport1;
    bool m_preview = false;
};

class TFormPrintTM : public PrintListWindow {
    Q_OBJECT
public:
    explicit TFormPrintTM(QWidget *parent = nullptr);
    ~TFormPrintTM() override;
    void generateBarcodes();

private:
    void barcodeTyped(db::Field &field, const QString &text);
};

class TFormPrintJQ : public PrintListWindow {
    Q_OBJECT
public:
    explicit TFormPrintJQ(QWidget *parent = nullptr);
    QLineEdit *Edit_TM = nullptr;
    QLineEdit *Edit_MC = nullptr; // the current row's name, read-only
    bool runHotKey(int action) override; // 301: the barcode box
    // Enter in the barcode box: an extra barcode's goods, else the text, into a new row (or the
    // current one while its code is empty).
    void barcodeEntered();
};
