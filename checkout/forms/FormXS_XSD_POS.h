#pragma once
// The counter sale screen TFormXS_XSD_POS ("前台销售"), always modal: the number box that opens or
// starts a sale, the customer, department, salesperson and sale type, the line grid fed by the
// barcode box, the totals and the buttons. Its rules are checkout/CounterSale.h and the delivery's
// line and customer rules.
//
// For the finishing of a sale (落单, 结算, 打印, 挂单, 提单) the screen offers:
//   saleDatasets()  the header XSD_ZB, the lines XSD_MX, the settlement lines XSD_JS and the
//                   customer's BM_WLDW row, as the posting rules (sales/DeliveryPosting.h) take them;
//   saleInput()     what the screen holds besides them (date, stock department, card, member,
//                   double points, the last totals with the points base and the non-discount amount,
//                   the new-number flag);
//   OpenSale(id)    loads a stored (held or posted) sale into the screen, dropping what was not saved;
//   StartNextSale() the next sale after a post or a hold;
//   ShowPreviousSale() the 前单 figures.
#include "platform/db/Dataset.h"
#include "checkout/CounterPosting.h"
#include "checkout/CounterSale.h"
#include "checkout/CounterSwitches.h"
#include "sales/DeliveryPosting.h"
#include "sales/forms/SaleScreen.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
namespace grid {
class DataGrid;
}

class TFormXS_XSD_POS : public QDialog, public SaleScreen {
    Q_OBJECT
public:
    explicit TFormXS_XSD_POS(QWidget *owner);
    // CreateForDoc: the screen opens on the stored sale with that number.
    TFormXS_XSD_POS(QWidget *owner, const QString &saleId);
    ~TFormXS_XSD_POS() override;

    void Edit_IDChange();
    // With 自动新增单号 a new number and the focus on the barcode box; without it an empty,
    // editable number box for the cashier to type one.
    void StartNextSale();
    void OpenSale(const QString &saleId);
    // The customer entry: typed (the cashier's text) or silent (the program's code).
    void SQL_ZBDWBMSetText(const QString &text, bool typed);
    void RunHotKey(int code);
    void ShowPreviousSale(double due, double received, double change);

    DeliveryDatasets saleDatasets() { return {SQL_ZB, SQL_MX, SQL_JS, SQL_BM_WLDW}; }
    DeliveryInput saleInput() const;
    bool posted() { return approved(); }
    const CounterSwitches &switches() const { return m_switches; }

    // --- controls -------------------------------------------------------------------------------
    QWidget *Panel_Title = nullptr;
    QLabel *Image1 = nullptr, *Image2 = nullptr, *Image3 = nullptr, *lbTitle = nullptr, *lbInfo = nullptr;
    QLineEdit *Edit_RQ = nullptr, *DBEdit_DW = nullptr, *DBEdit_DWMC = nullptr, *DBEdit_BMMC = nullptr, *DBEdit_BZ = nullptr;
    QComboBox *DBComboBox_LX = nullptr, *DBLookupComboboxEh_BM = nullptr, *DBLookupComboboxEh_JBR = nullptr;
    QPushButton *btTS = nullptr;
    QLabel *stYUSYE = nullptr, *stYINSYE = nullptr, *stYINFYE = nullptr, *stLJJF = nullptr, *stSYJF = nullptr, *stSPMC = nullptr;
    QPlainTextEdit *Memo_Message = nullptr;
    QToolButton *tbSZBL = nullptr, *tbHotKey = nullptr, *tbXF = nullptr, *tbCL = nullptr, *tbBH = nullptr;
    QToolButton *navFirst = nullptr, *navPrior = nullptr, *navNext = nullptr, *navLast = nullptr, *navInsert = nullptr,
                *navDelete = nullptr; // DBNavigator1
    grid::DataGrid *DBGridEh1 = nullptr;
    QLineEdit *DBEdit_YS = nullptr, *DBEdit_TJ = nullptr, *DBEdit_ZJ = nullptr, *Edit_YS = nullptr, *Edit_SK = nullptr,
              *Edit_ZL = nullptr, *Edit_Codebar = nullptr, *DBEdit_JBRMC = nullptr;
    QCheckBox *CheckBox_Price = nullptr, *CheckBox_Sound = nullptr, *CheckBox_SearchFast = nullptr;
    QPushButton *btLD = nullptr, *btGD = nullptr, *btTD = nullptr, *btDY = nullptr, *btJS = nullptr, *btTC = nullptr;

    // The customer row; the department and employee lists.
    db::Dataset SQL_BM_WLDW, SQL_BM_BM, SQL_BM_YG;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void reject() override; // Esc and the close box: asks before unsaved changes are dropped
    void done(int result) override;

private:
    // The finishing of a sale, filled in by its own part of the screen.
    void finishSale();
    void settleSale();
    void holdSale();
    void recallSale();
    void printSale();
    // 430: the sale saved with its checks, the manager's sign-off on it, the sale read again.
    void managerDiscount();
    // 消费[&X]: the customer's consumption history, with the right POS_SEE_XFJL.
    void consumptionHistory();
    // The amount due (kind 2) and the other figures for the customer display.
    void sendToDisplay(int kind, double value);
    // What the finishing routines (checkout/CounterPosting.h) take of the screen.
    CounterSale counterSale(DeliveryInput &input);
    // After a routine ran on the screen's datasets: the new-number flag and the boxes follow.
    void takeFinished(const DeliveryInput &input);

    void create();
    void buildTitle(QLayout *layout);
    void buildTop(QLayout *layout);
    void buildToolBar(QLayout *layout);
    void buildGrid(QLayout *layout);
    void buildBottom(QLayout *layout);
    void connectControls();
    void showBanner();
    void applyRights();
    void readLookups();
    void startSale(const QString &id) override;
    void showStoredSale() override;
    void showPartnerBalances();
    void takeCustomer(db::Dataset &partner);
    bool confirmCustomer(db::Dataset &found, bool typed);
    void departmentChosen(const QString &code);
    void followDepartment();
    void salespersonChosen(int index);
    void saleTypeChanged(const QString &text);
    void reenterCustomer();
    void typeReduction();
    void showHeader() override;
    void showCurrentLine();
    void showLineTotals() override;
    void showFooters() override;
    void ShowApprovalState() override;
    void emptyBarcodeEntered() override;
    bool lineRemovable() override;
    void layoutButtons();
    void syncLineOptions();
    void focusGoodsColumn();
    void stepSale(bool next);
    QWidget *focusTarget(int code) const;
    void fillEmployeeBox();

    CounterRights m_rights;
    CounterSwitches m_switches;
    CustomerDisplay m_display;
    CounterReceipt m_receipt;
    QString m_chosenDept;
    QString m_settlementName; // the name of DefaultSettlement
    bool m_closing = false;
    QWidget *m_buttonPanel = nullptr;
};
