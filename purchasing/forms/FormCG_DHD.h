#pragma once
// The purchase order window (TFormCG_DHD, "采购订货单") on the purchase document frame: header with
// the delivery details, the line grid with the received and still-open quantities, a side panel of
// the current goods' purchases, stock and sales, and the prepayment with its one settlement line.
// The rules are purchasing/OrderRules.h and PurchaseRules.h.
#include "core/forms/DocumentFrame.h"
#include "platform/db/Dataset.h"
#include "purchasing/OrderRules.h"

#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
namespace grid {
class DataGrid;
}

class TFormCG_DHD : public QWidget, public DocumentFrame {
    Q_OBJECT
public:
    explicit TFormCG_DHD(QWidget *owner);
    ~TFormCG_DHD() override;

    void Edit_IDChange() override;
    bool SaveDocument(bool silent) override;
    void tbDeleteClick() override;
    void btOKClick(bool approving);
    void btTSClick();
    void SupplierTyped(const QString &text);
    void FillLineGoods(const QString &text, GoodsEntry entry);
    void DBEdit_SPBMChange(); // the side panel of the current line's goods
    void RunHotKey(int action);

    QDateEdit *DateTimePicker_JH = nullptr;
    QToolButton *btTS = nullptr, *tbSZBL = nullptr, *tbHotKey = nullptr, *tbCK = nullptr, *tbOrder = nullptr;
    QMenu *PopupMenu1 = nullptr, *PopupMenu2 = nullptr;
    QAction *PopupMenu1_DHD = nullptr, *PopupMenu1_BHD = nullptr;
    QAction *MenuItem_Model = nullptr, *MenuItem_Sales = nullptr, *MenuItem_Stocks = nullptr;
    QWidget *DBNavigator1 = nullptr;
    QLineEdit *DBEdit_DW = nullptr, *DBEdit_DWMC = nullptr, *DBEdit3 = nullptr, *DBEdit1 = nullptr, *DBEdit2 = nullptr,
              *DBEdit4 = nullptr, *DBEdit_ZDR = nullptr, *DBEdit_SHR = nullptr;
    QComboBox *DBLookupComboboxEh_BM = nullptr, *DBLookupComboboxEh_JBR = nullptr, *DBLookupComboboxEh_JSFS = nullptr;
    QLabel *stYUFYE = nullptr, *stYINFYE = nullptr, *stYINSYE = nullptr;
    QCheckBox *DBCheckBox_Terminated = nullptr, *CheckBox_Price = nullptr, *CheckBox_KCSL = nullptr;
    QPlainTextEdit *DBMemo_BZ = nullptr;
    QLineEdit *DBEdit_HJ = nullptr, *DBEdit_YF = nullptr;
    QLineEdit *Edit_KCSL = nullptr, *Edit_Days = nullptr, *Edit_XSSL = nullptr;
    QPushButton *btOK = nullptr, *btNotOK = nullptr, *btJSLC = nullptr, *btDYPZ = nullptr;
    grid::DataGrid *DBGridEh2 = nullptr;

    db::Dataset SQL_ZB, SQL_MX, SQL_JS, SQL_CGJL;
    db::Dataset SQL_BM_BM, SQL_BM_YG, SQL_BM_JSFS, SQL_BM_WLDW, SQL_SP, SQL_KEY_HOT, SQL_CKDJ;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildLineStrip();
    QWidget *buildSidePanel();
    QWidget *buildFooter();
    void buildGrid();
    void connectControls();
    void connectHeaderBoxes();
    void hookFields();
    void readSettings();
    void writeSettings();
    void openDocument(const QString &id) override;
    void startNewDocument(const QString &id) override;
    void showLoadedDocument() override;
    void documentShown() override;
    void supplierByProgram(const QString &code);
    void applySupplier(const SupplierRow &row);
    void departmentChanged();
    void settlementMethodChanged();
    void prepaidChanged();
    void lineChanged(const QString &field);
    void chooseGoods();
    void copyFromOrder();
    void takeRequest();
    void takeSuggestions(const QString &source);
    // Runs fill on the lines with the recalculation off, then the totals; a failure is shown.
    void fillLines(const std::function<bool()> &fill);
    void refreshTotals() override;
    void showFooters();
    void showHeader() override;
    void ShowPartnerBalances();
    void ShowApprovalState() override;
    bool requireSupplierAndDept();
    bool requireDept();

    bool m_isNew = false;
    bool m_calc = true; // the recalculation switch
    QString m_stockDept;
    QString m_panelGoods; // the goods the side panel shows
    QString m_lastPlace, m_lastContact, m_lastPhone; // the remembered DHDD, LXR, LXDH
};
