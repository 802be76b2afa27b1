#pragma once
// What the counter screens (the sale TFormXS_XSD_POS and the return TFormXS_THD_POS) share, always
// modal: the title banner, the number box that opens or starts a document, the customer,
// department, salesperson and sale type, the line grid fed by the barcode box, the amount boxes,
// the toolbar's grid layout, hot-key and consumption buttons, the rights, the [POS] switches and
// the hot keys both answer. A screen's kind (CounterScreenKind) names its scope, tables, caption
// and picture; the screen adds its own tool buttons, finishing boxes and buttons, settings and hot
// keys through the hooks below. Its rules are the delivery's line and customer rules.
//
// A screen is made in two steps: the constructor of the kind's class, then create(), so that
// the kind's hooks take part in the building.
#include "platform/db/Dataset.h"
#include "checkout/CounterSale.h"
#include "checkout/CounterSwitches.h"
#include "sales/DeliveryCustomer.h"
#include "sales/forms/SaleScreen.h"

#include <QDialog>
#include <span>
#include <tuple>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
namespace grid {
class DataGrid;
}

// The entry controls EnableEditControls switches (sale type, customer, department, reduction,
// salesperson and the finishing buttons).
inline constexpr int CounterEntryTag = 9;

struct CounterScreenKind {
    QString scope;                         // rights, print format, grid layout and hot keys
    const SaleDocTables *tables;           // header, lines, settlement lines and number series
    QString caption;                       // the window's title without a program title
    QString picturePrefix;                 // the bitmap left of the banner, SoftType appended
    std::span<const SaleLineColumn> columns;
    QString priceColumns;                  // read-only without SJTZ
    PaymentTerm term;                      // set on every customer entry
    // A return: no overdue question, no stored-value method for a member, no points figures, no
    // store-wide discount cap, no SPTZ rule.
    bool returned = false;
};

// The line grid's columns of both screens; the bin and stock quantity only with withStock.
std::span<const SaleLineColumn> CounterLineColumns(bool withStock);
// Boxes with their captions into the grid: the caption at (row, column), the box right of it.
using CaptionedBox = std::tuple<const char *, QWidget *, int, int>;
void PlaceCaptionedBoxes(QWidget *parent, QGridLayout *grid, std::span<const CaptionedBox> boxes);
// A button of the finishing panel, kept in target.
QPushButton *CounterButton(QPushButton *&target, QWidget *panel, const char *name, const char *caption, int tag);

class CounterScreen : public QDialog, public SaleScreen {
    Q_OBJECT
public:
    ~CounterScreen() override;

    void Edit_IDChange();
    // With 自动新增单号 a new number and the focus on the barcode box; without it an empty,
    // editable number box for the cashier to type one.
    void StartNextSale();
    void OpenSale(const QString &saleId);
    // The customer entry: typed (the cashier's text) or silent (the program's code).
    void SQL_ZBDWBMSetText(const QString &text, bool typed);
    // The hot keys both screens answer; the others go to runOwnHotKey.
    void RunHotKey(int code);

    bool posted() { return approved(); }
    const CounterSwitches &switches() const { return m_switches; }
    const CounterRights &rights() const { return m_rights; }

    // --- controls -------------------------------------------------------------------------------
    QWidget *Panel_Title = nullptr;
    QLabel *Image1 = nullptr, *Image2 = nullptr, *Image3 = nullptr, *lbTitle = nullptr, *lbInfo = nullptr;
    QLineEdit *Edit_RQ = nullptr, *DBEdit_DW = nullptr, *DBEdit_DWMC = nullptr, *DBEdit_BMMC = nullptr, *DBEdit_BZ = nullptr;
    QComboBox *DBComboBox_LX = nullptr, *DBLookupComboboxEh_BM = nullptr, *DBLookupComboboxEh_JBR = nullptr;
    QPushButton *btTS = nullptr;
    QLabel *stYUSYE = nullptr, *stYINSYE = nullptr, *stYINFYE = nullptr, *stLJJF = nullptr, *stSYJF = nullptr, *stSPMC = nullptr;
    QPlainTextEdit *Memo_Message = nullptr;
    QToolButton *tbSZBL = nullptr, *tbHotKey = nullptr, *tbXF = nullptr;
    QToolButton *navFirst = nullptr, *navPrior = nullptr, *navNext = nullptr, *navLast = nullptr, *navInsert = nullptr,
                *navDelete = nullptr; // DBNavigator1
    grid::DataGrid *DBGridEh1 = nullptr;
    // 应收/应付 YJS, 调减 TJE, 总计 ZHJ
    QLineEdit *DBEdit_YS = nullptr, *DBEdit_TJ = nullptr, *DBEdit_ZJ = nullptr, *Edit_Codebar = nullptr, *DBEdit_JBRMC = nullptr;
    QCheckBox *CheckBox_Price = nullptr;

    // The customer row; the department and employee lists.
    db::Dataset SQL_BM_WLDW, SQL_BM_BM, SQL_BM_YG;

protected:
    CounterScreen(QWidget *owner, const CounterScreenKind &kind);
    // Builds the screen; the kind's constructor calls it, then opens saleId when given (CreateForDoc).
    void create(const QString &saleId);

    // --- the kind's part -------------------------------------------------------------------------
    // Tool buttons after 消费[&X].
    virtual QList<QToolButton *> ownToolButtons() = 0;
    // The amount boxes with their captions into the grid (rows 0 to 2), the kind's check boxes
    // beside 使用当前客户最近一次购买价格, and its buttons on the panel in the order they are laid out.
    virtual void placeAmounts(QGridLayout *boxes, QFont large) = 0;
    virtual void addCheckBoxes(QHBoxLayout *row) = 0;
    virtual QList<QPushButton *> makeButtons(QWidget *panel) = 0;
    virtual void connectOwnControls() = 0;
    // The button the focus goes to when the cashier is done (营业员必选 after the salesperson).
    virtual QWidget *finishButton() const = 0;
    // The kind's settings from "Default.ini" at creation and to it at closing.
    virtual void restoreOwnSettings() = 0;
    virtual void storeOwnSettings() = 0;
    virtual void loadPrintFormat() = 0;
    // After the rights and the lookups: the kind's devices and hints.
    virtual void openDevices() {}
    // The amount due YJS changed.
    virtual void amountDueChanged() {}
    // The kind's buttons for an approved document.
    virtual void followApproval(bool approved) = 0;
    // A hot key of the scope that RunHotKey does not answer, on an open document not approved.
    virtual void runOwnHotKey(int code) = 0;
    // The line options of the check boxes and the [POS] switches.
    virtual LineRulesOptions lineOptions() const;
    bool lastPriceChosen() const; // 使用当前客户最近一次购买价格 with SJTZ

    void syncLineOptions();
    void focusGoodsColumn();
    // The header's department (after a copy set it): the employee list, stock department and
    // warehouses follow.
    void FollowHeaderDepartment();
    // The customer row's balances, member flags and the price column of new lines.
    void ShowCustomerFigures();
    void showHeader() override;
    void ShowApprovalState() override;

    const CounterScreenKind &m_kind;
    CounterRights m_rights;
    CounterSwitches m_switches;
    QString m_settlementName; // the name of DefaultSettlement
    bool m_closing = false;
    QWidget *m_buttonPanel = nullptr;

    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void reject() override; // Esc and the close box: asks before unsaved changes are dropped
    void done(int result) override;

private:
    // 消费[&X]: the customer's consumption history, with the right POS_SEE_XFJL.
    void consumptionHistory();

    void buildTitle(QLayout *layout);
    void buildTop(QLayout *layout);
    void buildToolBar(QLayout *layout);
    void buildGrid(QLayout *layout);
    void buildBottom(QLayout *layout);
    void connectControls();
    void showBanner();
    void applyRights();
    void hideStockColumn(); // without POS_SEE_KCSL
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
    void showCurrentLine();
    void showLineTotals() override;
    void showFooters() override;
    void emptyBarcodeEntered() override;
    bool lineRemovable() override;
    void layoutButtons();
    void stepSale(bool next);
    QWidget *focusTarget(int code) const;
    void fillEmployeeBox();

    QString m_chosenDept;
    QList<QPushButton *> m_buttons;
};
