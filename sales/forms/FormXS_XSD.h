#pragma once
// The sales delivery window TFormXS_XSD ("销售出库单") of scope "XSD": on the document frame (the
// number bar, partner box, barcode strip, approval buttons, export, delete, the hot keys
// every document answers and the close question) and on the sale windows' base (the datasets, the
// number's opening, the line entry and totals it shares with the counter). What it adds: its header
// boxes, the payment footer, its customer confirmation, its save and approval rules (sales/
// SalesDelivery.h, DeliveryPosting.h), its own hot keys, and the commands around the lines: the
// sale's printout (sales/SalePrintout.h), import and copies from a sales order or an earlier
// delivery (sales/DeliveryLineSources.h), the pack split, the consumption history and the
// replenishment request.
#include "core/forms/DocumentFrame.h"
#include "platform/db/Dataset.h"
#include "sales/DeliveryLineSources.h"
#include "sales/SalePrintout.h"
#include "sales/forms/SaleScreen.h"

#include <QWidget>

struct SaleNotice;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
namespace grid {
class DataGrid;
}

class TFormXS_XSD : public QWidget, public SaleScreen, public DocumentFrame {
    Q_OBJECT
public:
    explicit TFormXS_XSD(QWidget *owner);
    ~TFormXS_XSD() override;

    using SaleScreen::approved;
    // The sale's opening (SaleScreen), not the frame's: it opens the settlement lines too.
    void Edit_IDExit() override { SaleScreen::Edit_IDExit(); }
    void Edit_IDChange() override;
    // Runs the action of a hot-key code as the key would (nothing when it does not act now).
    void RunHotKey(int code) override;
    // Saves header, lines and settlement lines; silent for the approval, the printing and the export.
    bool SaveDocument(bool silent) override;
    void tbDeleteClick() override;
    void btTSClick() override;
    // The frame's approval after the member card and the price below cost.
    void ApproveDocument() override;
    // The header's settlement method chosen by the program (JSFSMC follows, the settlement lines
    // are rebuilt).
    void setSettlementMethod(const QString &code);

    const DeliveryRights &rights() const { return m_rights; }

    // --- controls (the number bar, partner box, grid, barcode strip, remark and approval buttons
    // are the frame's) ----------------------------------------------------------------------
    QToolButton *tbImport = nullptr, *tbReference = nullptr, *tbConsume = nullptr, *tbSplit = nullptr,
                *tbReplenish = nullptr;
    QAction *N_XDD = nullptr, *N_XSD = nullptr; // 参考's 销售订货单(&D) and 销售出库单(&C)
    // The delivery's names of the frame's customer box, its "..." and department and handler lists.
    QLineEdit *&DBEdit_DWBM = DBEdit_DW;
    QAbstractButton *&SpeedButton_DW = btTS;
    QComboBox *&DBLookupComboBox_BM = DBLookupComboboxEh_BM, *&DBLookupComboBox_JBR = DBLookupComboboxEh_JBR;
    QComboBox *ComboBox_LX = nullptr, *ComboBox_PJLX = nullptr, *DBComboBox_SKQX = nullptr, *DBLookupComboBox_JSFS = nullptr;
    QLineEdit *DBEdit_BMMC = nullptr, *DBEdit_JBRMC = nullptr, *DBEdit_PJHM = nullptr, *DBEdit_JSFSMC = nullptr;
    QLineEdit *DBEdit_TJE = nullptr, *DBEdit_SK = nullptr, *DBEdit_ZHJ = nullptr, *DBEdit_YJS = nullptr,
              *DBEdit_XJS = nullptr, *DBEdit_ZL = nullptr;
    QLineEdit *Edit_YUSYE = nullptr, *Edit_YINSYE = nullptr, *Edit_YINFYE = nullptr; // the customer's balances
    QCheckBox *CheckBox_DJ = nullptr, *CheckBox_AddUp = nullptr;
    QPushButton *btSettlementHistory = nullptr, *btSettlementSplit = nullptr;

    // The customer's row; the department and employee lists; the reference chooser's list.
    db::Dataset SQL_DW, SQL_BM, SQL_YG, SQL_CKDJ;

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
    virtual void printDelivery(); // the delivery's own print (copies, lines per page, CS)
    virtual void importLines();
    virtual void referenceDocument(SaleLineSource source);
    virtual void consumptionHistory();
    virtual void packSplit();
    virtual void replenishment();
    virtual void splitSettlement();
    virtual void managerDiscount();

    // What the frame asks: the posting or its reversal (PostDelivery), what is shown afterwards,
    // the member told of an approved sale, the reversal's refusals.
    Outcome postDocument(bool approving) override;
    void postingShown() override;
    void Posted(bool approving) override;
    bool reversalRefused() override;
    void refreshTotals() override { RecalcTotals(false); }
    void chooseGoods() override { pickGoods(); }

private:
    void buildControls();
    void buildGrid();
    void connectHeaderBoxes();
    void restoreSettings();
    SaleOpeningSteps openingSteps();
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
    QWidget *focusTarget(int code) const;

    void syncLineOptions();
    void showLineTotals() override;
    void showFooters() override;
    void emptyBarcodeEntered() override { focusNextChild(); }
    void settlementMethodScanned(const QString &code) override { setSettlementMethod(code); }

    using SaleScreen::m_lines;

    DeliveryRights m_rights;
    PostingChoice m_choice; // the approval's answers, for postDocument
    SalePrintout m_printout{DeliveryPrintKind()};
};
