#pragma once
// The sales order window TFormXS_DHD ("销售订货单") of scope "XDD": on the document frame (the number
// bar, customer box, approval buttons, export, delete, the hot keys every document answers and the
// close question) and on the sale windows' base (the datasets of the order's tables, the number's
// opening, the line entry in order mode and the totals). What it adds: its header boxes and the
// customer's three balances, the advance and its one settlement method, the sales history of the
// current line's goods (DBGridEh2), the copy of an earlier order, its save, approval and reversal
// (sales/SalesOrder.h), the replenishment request made from an approved order and its print.
#include "core/forms/DocumentFrame.h"
#include "platform/db/Dataset.h"
#include "sales/SalePrintout.h"
#include "sales/forms/SaleScreen.h"

#include <QWidget>

class QBoxLayout;
class QComboBox;
class QPushButton;
class QToolButton;

class TFormXS_DHD : public QWidget, public SaleScreen, public DocumentFrame {
    Q_OBJECT
public:
    explicit TFormXS_DHD(QWidget *owner);
    ~TFormXS_DHD() override;

    using SaleScreen::approved;
    void Edit_IDExit() override { SaleScreen::Edit_IDExit(); }
    void Edit_IDChange() override;
    void RunHotKey(int code) override;
    // Saves header, lines and the settlement line; silent before approval, export and printing.
    bool SaveDocument(bool silent) override;
    void tbDeleteClick() override;
    void btTSClick() override;
    // The header's settlement method; its one settlement line takes the advance.
    void setSettlementMethod(const QString &code);

    // --- controls (the number bar, customer box, grid, remark and approval buttons are the frame's)
    QToolButton *tbCK = nullptr;
    QLineEdit *&DBEdit_DWBM = DBEdit_DW;
    QComboBox *&DBLookupComboBox_BM = DBLookupComboboxEh_BM, *&DBLookupComboBox_JBR = DBLookupComboboxEh_JBR;
    QComboBox *ComboBox_LX = nullptr, *DBLookupComboboxEh_JSFS = nullptr;
    QLineEdit *DBEdit_BMMC = nullptr, *DBEdit_JBRMC = nullptr, *DBEdit_JSFSMC = nullptr;
    QLineEdit *DBEdit_HJ = nullptr, *DBEdit_YS = nullptr;
    QLineEdit *stYUSYE = nullptr, *stYINSYE = nullptr, *stYINFYE = nullptr; // the customer's balances
    QPushButton *btGenerate = nullptr, *btJSLC = nullptr;
    grid::DataGrid *DBGridEh2 = nullptr; // 销售记录

    // The customer's row; the department and employee lists; the reference chooser's list; the
    // sales history of the current line's goods.
    db::Dataset SQL_DW, SQL_BM, SQL_YG, SQL_CKDJ, SQL_XSJL;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    Outcome postDocument(bool approving) override;
    void postingShown() override;
    bool reversalRefused() override;
    void refreshTotals() override { RecalcTotals(false); }
    void chooseGoods() override;
    void followAmountDue(const std::function<void()> &) override {} // the advance is typed

private:
    void buildControls();
    void buildFooter(QBoxLayout *layout);
    void connectHeaderBoxes();
    SaleOpeningSteps openingSteps();
    void startSale(const QString &id) override;
    void showStoredSale() override;
    void showHeader() override;
    void showBalances();
    void ShowApprovalState() override;
    void showLineTotals() override;
    void showFooters() override;
    void emptyBarcodeEntered() override {}

    // The customer entry: typed (with its messages) or silent (the default, a sale type); the
    // customer's price column, the history, then every line repriced.
    void assignCustomer(const QString &code, bool typed);
    void followCustomer();
    void setDepartment(const QString &code);
    void followDepartment();
    void typeAdvance();
    void showHistory();
    void copyOrder();
    void printOrder();
    void generateRequest();
    QWidget *focusTarget(int code) const;

    using SaleScreen::m_lines;

    DeliveryRights m_rights;
    SalePrintout m_printout;
    QString m_historyGoods; // the goods the history shows
};
