#pragma once
// The sales return window TFormXS_THD ("销售退货单") of scope "XTD": on the document frame (the
// number bar, customer box, barcode strip, approval buttons, export, delete, the hot keys every
// document answers and the close question) and on the sale windows' base (the datasets of the
// return's tables, the number's opening, the line entry in return mode and the totals). What it
// adds: its header boxes with the term FKQX, the refund footer (应付, 本次现付, the settlement
// method and its split), its customer entry, its save (sales/SalesReturn.h), the copy of a sales
// delivery, its print and its own hot keys, and its approval and reversal (sales/ReturnPosting.h).
#include "core/forms/DocumentFrame.h"
#include "platform/db/Dataset.h"
#include "sales/SalePrintout.h"
#include "sales/forms/SaleScreen.h"

#include <QWidget>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QPushButton;
class QToolButton;

class TFormXS_THD : public QWidget, public SaleScreen, public DocumentFrame {
    Q_OBJECT
public:
    explicit TFormXS_THD(QWidget *owner);
    ~TFormXS_THD() override;

    using SaleScreen::approved;
    void Edit_IDExit() override { SaleScreen::Edit_IDExit(); }
    void Edit_IDChange() override;
    void RunHotKey(int code) override;
    // Saves header, lines and settlement lines; silent for the export and the printing.
    bool SaveDocument(bool silent) override;
    void tbDeleteClick() override;
    void btTSClick() override;
    void ApproveDocument() override;
    // The header's settlement method; picked by the operator the current settlement line takes XJS.
    void setSettlementMethod(const QString &code, bool picked);

    const DeliveryRights &rights() const { return m_rights; }

    // --- controls (the number bar, customer box, grid, barcode strip, remark and approval buttons
    // are the frame's) ----------------------------------------------------------------------
    QToolButton *tbXF = nullptr, *tbCK = nullptr;
    QLineEdit *&DBEdit_DWBM = DBEdit_DW;
    QComboBox *&DBLookupComboBox_BM = DBLookupComboboxEh_BM, *&DBLookupComboBox_JBR = DBLookupComboboxEh_JBR;
    QComboBox *ComboBox_LX = nullptr, *ComboBox_PJLX = nullptr, *DBComboBox_FKQX = nullptr, *DBLookupComboboxEh_JSFS = nullptr;
    QLineEdit *DBEdit_BMMC = nullptr, *DBEdit_JBRMC = nullptr, *DBEdit_PJHM = nullptr, *DBEdit_JSFSMC = nullptr;
    QLineEdit *DBEdit_ZHJ = nullptr, *DBEdit_TJE = nullptr, *DBEdit_YJS = nullptr, *DBEdit_XJS = nullptr;
    QLineEdit *stYUSYE = nullptr, *stYINSYE = nullptr, *stYINFYE = nullptr; // the customer's balances
    QCheckBox *CheckBox_Price = nullptr, *CheckBox_AddUp = nullptr;
    QPushButton *btAssignJE = nullptr, *btJSLC = nullptr;

    // The customer's row; the department and employee lists; the reference chooser's list.
    db::Dataset SQL_DW, SQL_BM, SQL_YG, SQL_CKDJ;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    Outcome postDocument(bool approving) override;
    bool reversalRefused() override;
    void postingShown() override;
    void refreshTotals() override { RecalcTotals(false); }
    void chooseGoods() override;
    void followAmountDue(const std::function<void()> &changed) override;

private:
    void buildControls();
    void buildFooter(QBoxLayout *layout);
    void connectHeaderBoxes();
    void restoreSettings();
    SaleOpeningSteps openingSteps();
    void startSale(const QString &id) override;
    void showStoredSale() override;
    void showHeader() override;
    void showBalances();
    void ShowApprovalState() override;
    void showLineTotals() override;
    void showFooters() override;
    void emptyBarcodeEntered() override { focusNextChild(); }
    void settlementMethodScanned(const QString &code) override { setSettlementMethod(code, true); }

    // The customer entry: typed (with its messages) or silent (the default, a card, a sale type or a
    // check box); the customer's price column, then every line repriced.
    void assignCustomer(const QString &code, bool typed);
    void followCustomer();
    void setDepartment(const QString &code);
    void departmentChanged();
    void followDepartment();
    void rebuildSettlementLines();
    void typePaidNow();
    void typeDeduction();
    void splitSettlement();
    void copyDelivery();
    void printReturn();
    void syncLineOptions();
    QWidget *focusTarget(int code) const;

    using SaleScreen::m_lines;

    DeliveryRights m_rights;
    SalePrintout m_printout;
};
