#pragma once
// The sales delivery window TFormXS_XSD ("销售出库单"): the number box that loads or starts a
// document, the header boxes, the line grid, the barcode box, the payment footer, the toolbar and
// the hot keys of scope "XSD". Its rules are sales/SalesDelivery.h.
//
// Line entry and pricing, promotions and totals, the header fields' effects, saving, approval,
// deletion, printing and the other toolbar commands plug in through the protected virtuals below;
// each says "该功能尚未提供。" (or does nothing, where only a recalculation is asked) until built.
#include "platform/db/Dataset.h"
#include "sales/forms/SaleScreen.h"

#include <QWidget>

struct PostingChoice;
struct SaleNotice;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
namespace grid {
class DataGrid;
}

class TFormXS_XSD : public QWidget, public SaleScreen {
    Q_OBJECT
public:
    explicit TFormXS_XSD(QWidget *owner);
    ~TFormXS_XSD() override;

    void Edit_IDChange();
    // Runs the action of a hot-key code as the key would (nothing when it does not act now).
    void RunHotKey(int code);
    // The header's settlement method chosen by the program (JSFSMC follows, the settlement lines
    // are rebuilt).
    void setSettlementMethod(const QString &code);

    const DeliveryRights &rights() const { return m_rights; }

    // --- controls ---------------------------------------------------------------------------
    QToolButton *tbSave = nullptr, *tbADD = nullptr, *tbDelete = nullptr, *tbExport = nullptr, *tbPrint = nullptr,
                *tbImport = nullptr, *tbReference = nullptr, *tbConsume = nullptr, *tbSplit = nullptr,
                *tbReplenish = nullptr, *tbDisplayStyle = nullptr, *tbHotKey = nullptr, *tbExit = nullptr;
    QDateEdit *DateTimePicker_RQ = nullptr;
    QLineEdit *DBEdit_DWBM = nullptr, *DBEdit_DWMC = nullptr;
    QPushButton *SpeedButton_DW = nullptr;
    QComboBox *DBLookupComboBox_BM = nullptr, *DBLookupComboBox_JBR = nullptr, *ComboBox_LX = nullptr,
              *ComboBox_PJLX = nullptr, *DBComboBox_SKQX = nullptr, *DBLookupComboBox_JSFS = nullptr;
    QLineEdit *DBEdit_BMMC = nullptr, *DBEdit_JBRMC = nullptr, *DBEdit_PJHM = nullptr, *DBEdit_JSFSMC = nullptr;
    QPlainTextEdit *DBMemo_BZ = nullptr;
    QLineEdit *DBEdit_TJE = nullptr, *DBEdit_SK = nullptr, *DBEdit_ZHJ = nullptr, *DBEdit_YJS = nullptr,
              *DBEdit_XJS = nullptr, *DBEdit_ZL = nullptr, *DBEdit_ZDR = nullptr, *DBEdit_SHR = nullptr;
    QLineEdit *Edit_YUSYE = nullptr, *Edit_YINSYE = nullptr, *Edit_YINFYE = nullptr; // the customer's balances
    QLineEdit *Edit_Codebar = nullptr;
    QCheckBox *CheckBox_DJ = nullptr, *CheckBox_AddUp = nullptr;
    grid::DataGrid *DBGridEh1 = nullptr;
    QPushButton *btOK = nullptr, *btNotOK = nullptr, *btSettlementHistory = nullptr, *btVoucher = nullptr,
                *btSettlementSplit = nullptr;

    // The customer's row; the department and employee lists.
    db::Dataset SQL_DW, SQL_BM, SQL_YG;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // --- what later parts of the delivery build ----------------------------------------------
    // Sets the customer of the open header (typed, picked, from a card, or programmatic: the
    // default of a new header, a sale-type change): sales/DeliveryCustomer.h.
    enum class CustomerSource { Typed, Picked, Card, Default };
    virtual void assignCustomer(const QString &code, CustomerSource source);
    // After the department changed: the header's other defaults follow.
    virtual void departmentChanged() {}
    // After the settlement method changed, or an existing document without settlement lines.
    virtual void rebuildSettlementLines();
    virtual void pickGoods();
    virtual bool saveDelivery(bool silent);
    virtual void deleteDelivery();
    virtual void approveDelivery();
    virtual void reverseDelivery();
    virtual void exportLines();
    virtual void printDelivery();
    virtual void importLines();
    virtual void referenceDocument();
    virtual void consumptionHistory();
    virtual void packSplit();
    virtual void replenishment();
    virtual void settlementHistory();
    virtual void showVoucher();
    virtual void splitSettlement();
    virtual void managerDiscount();

    void notProvided();

private:
    void postOrReverse(const PostingChoice &choice);

private:
    void buildControls();
    void buildGrid();
    void connectHeaderBoxes();
    void restoreSettings();
    void applyRights();
    void startSale(const QString &id) override;
    void showStoredSale() override;
    void showHeader() override;
    void showBalances();
    void ShowApprovalState() override;
    void setDepartment(const QString &code);
    void followDepartment(); // the stock department, fixed warehouse and employees of the header's department
    // After BMBM changed: BMMC, the department's effects, the lines' warehouses for it; the handler
    // is cleared unless the customer assignment sets its own.
    void departmentValueChanged(bool clearHandler);
    bool confirmCustomer(db::Dataset &found, CustomerSource source);
    void followCustomer(bool reprice);
    void typeTendered();
    void typeDeduction();
    void fillDepartmentBox();
    void fillEmployeeBox();
    void fillSettlementBox();
    // The list's names as the box's items with their codes (MC, BM); a failed list is reported.
    void fillCodeBox(QComboBox *box, db::Dataset &list, const Outcome &opened, const QString &failure);
    void selectByCode(QComboBox *combo, const QString &code);
    void focusGridColumn2();
    void reloadPrintFormat();
    void stepDocument(bool next);
    QWidget *focusTarget(int code) const;

    void syncLineOptions();
    void showLineTotals() override;
    void showFooters() override;
    void emptyBarcodeEntered() override { focusNextChild(); }
    void settlementMethodScanned(const QString &code) override { setSettlementMethod(code); }

    DeliveryRights m_rights;
};
