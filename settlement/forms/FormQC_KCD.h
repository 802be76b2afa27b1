#pragma once
// The opening stock (TFormQC_KCD, "期初商品库存单") on the document frame: per department the goods on
// hand in each warehouse when the books start, typed, picked, scanned or imported; the number
// list holds every document; approval adds the lines to the department's stock
// (settlement/OpeningStock.h).
#include "core/forms/DocumentFrame.h"
#include "settlement/OpeningStock.h"

#include <QWidget>

class DocumentNumberList;
class QCheckBox;
class QToolButton;

class TFormQC_KCD : public QWidget, public DocumentFrame {
    Q_OBJECT
public:
    explicit TFormQC_KCD(QWidget *owner = nullptr);
    ~TFormQC_KCD() override;

    // How a goods text reached the line: a code chosen in a picker, text typed into the goods
    // cell, barcode-box text, a code found by an extra barcode.
    enum class GoodsEntry { Picked = 1, Typed = 2, Scanned = 3, ExtraBarcode = 4 };
    void FillGoodsLine(const QString &text, GoodsEntry entry);

    void Edit_IDChange() override;
    bool SaveDocument(bool silent) override;
    void tbDeleteClick() override;
    void RunHotKey(int action) override;
    void showDocumentNumber(const QString &number) override;
    void Edit_CodebarKeyPress();
    void tbImportClick();
    // The warehouse picker of the department for the current line (the column's button).
    void chooseLineWarehouse();

    QComboBox *ComboBox1 = nullptr; // the number list
    QCheckBox *CheckBox_AddUp = nullptr;
    QToolButton *tbImport = nullptr;
    db::Dataset SQL_ZB, SQL_MX, SQL_KEY_HOT, SQL_SP, SQL_BM_BM;

protected:
    void openDocument(const QString &id) override;
    void startNewDocument(const QString &id) override;
    void showLoadedDocument() override;
    void ShowApprovalState() override;
    void showHeader() override;
    void refreshTotals() override;
    void chooseGoods() override;
    Outcome postDocument(bool approving) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildHeader();
    void buildGrid();
    void connectControls();
    void hookFields();
    void hookLineArithmetic();
    void departmentChanged();
    bool requireDepartment();
    void appendLine();
    // The line the goods go to, in edit; false when a scanned goods was added up on its line.
    bool takeTargetLine(const QString &code, GoodsEntry entry);
    void warehouseTyped(const QString &text);
    void setLineWarehouse(const QString &code, const QString &name);
    void focusColumn(const QString &field);
    void clearFooters();

    DocumentNumberList *m_numbers = nullptr;
    OpeningWarehouses m_warehouses;
};
