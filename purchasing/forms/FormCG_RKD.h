#pragma once
// The purchase document window: the purchase receipt (TFormCG_RKD, "采购入库单") and, on the same
// frame, the purchase return (TFormCG_THD, "采购退货单"). Header boxes, the line grid, the barcode
// box and the settlement footer over the kind's three tables; the rules are purchasing/PurchaseRules.h.
#include "core/forms/DocumentFrame.h"
#include "core/Lookups.h"
#include "core/Pickers.h"
#include "platform/db/Dataset.h"
#include "purchasing/PurchaseRules.h"

#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class TFormCG_RKD : public QWidget, public DocumentFrame {
    Q_OBJECT
public:
    explicit TFormCG_RKD(QWidget *owner, const PurchaseKind &kind = ReceiptKind());
    ~TFormCG_RKD() override;

    void Edit_IDChange() override;
    bool SaveDocument(bool silent) override;
    void tbDeleteClick() override;
    void tbPrintClick();
    void tbDCClick();
    void btOKClick();
    void btNotOKClick();
    void btTSClick();
    void btAssignJEClick();
    void Edit_CodebarKeyPress();
    void SupplierTyped(const QString &text);
    // Looks the text up and puts the goods on a line (mode: how the text came).
    void FillLineGoods(const QString &text, GoodsEntry entry);
    void RunHotKey(int action);

    QToolButton *btTS = nullptr, *tbSZBL = nullptr, *tbHotKey = nullptr, *tbImport = nullptr, *tbCK = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *PopupMenu1_DHD = nullptr, *PopupMenu1_RKD = nullptr;
    QWidget *DBNavigator1 = nullptr;
    QLineEdit *DBEdit_DW = nullptr, *DBEdit_DWMC = nullptr, *DBEdit_BMMC = nullptr, *DBEdit_JBRMC = nullptr,
              *DBEdit_PJHM = nullptr;
    QComboBox *DBLookupComboboxEh_BM = nullptr, *DBLookupComboboxEh_JBR = nullptr, *ComboBox_PJLX = nullptr,
              *DBComboBox_QX = nullptr, *DBLookupComboboxEh_JSFS = nullptr;
    QLabel *stYUFYE = nullptr, *stYINFYE = nullptr, *stYINSYE = nullptr;
    QPlainTextEdit *DBMemo_BZ = nullptr;
    QLineEdit *Edit_Codebar = nullptr, *DBEdit_SPMC = nullptr;
    QCheckBox *CheckBox_Price1 = nullptr, *CheckBox_Price2 = nullptr, *CheckBox_AddUp = nullptr;
    QLineEdit *DBEdit_HJ = nullptr, *DBEdit_TJ = nullptr, *DBEdit_YF = nullptr, *DBEdit_XF = nullptr,
              *DBEdit_JSFSMC = nullptr, *DBEdit_ZDR = nullptr, *DBEdit_SHR = nullptr;
    QPushButton *btAssignJE = nullptr, *btOK = nullptr, *btNotOK = nullptr, *btJSLC = nullptr, *btDYPZ = nullptr;

    db::Dataset SQL_ZB, SQL_MX, SQL_JS;
    db::Dataset SQL_BM_BM, SQL_BM_YG, SQL_BM_JSFS, SQL_BM_WLDW, SQL_SP, SQL_KEY_HOT, SQL_CKDJ;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    QWidget *buildHeader();
    QWidget *buildLineStrip();
    void buildGrid();
    QWidget *buildCodebarStrip();
    QWidget *buildFooter();
    void connectControls();
    void hookFields();
    void readSettings();
    void writeSettings();
    void openDocument(const QString &id) override;
    void startNewDocument(const QString &id) override;
    void showLoadedDocument() override;
    void applySupplier(const SupplierRow &row);
    void supplierByProgram(const QString &code);
    void departmentChanged();
    void lineChanged(const QString &field);
    void settlementMethodChanged();
    void paidNowChanged();
    void refreshTotals() override;
    void showFooters(); // the sums of SL, JE, SE, HJ, ZKJE, JS and SS, empty for 0
    void showHeader() override;
    void ShowPartnerBalances();
    void ShowApprovalState() override;
    bool requireSupplierAndDept();
    void chooseGoods();
    // A return line's stock row: the only available one, else the one chosen; its warehouse and cost.
    void chooseStockRow(const QString &goods, LineDefaults &defaults);
    void chooseLineWarehouse();
    void warehouseTyped(db::Field &field, const QString &text);
    void setLineWarehouse(const QString &code, const QString &name);
    void askDocumentDiscount();
    // 参考 and 导入: lines copied from an order ("DHD") or a receipt ("RKD"), or imported ("XLS").
    void openLinesSource(const QString &source);
    void copyReferenceLines(const QString &source);
    LineDefaults lineDefaults(); // what a goods on a line takes from the window
    void runPosting(bool approving); // the approval or reversal, its outcome shown afterwards
    bool receipt() const { return m_kind.code == QLatin1String("RKD"); }

    PurchaseKind m_kind;
    bool m_isNew = false;
    bool m_calc = true;            // the recalculation switch
    bool m_salePricesTyped = false;
    bool m_splitOpen = false;      // the split dialog holds the settlement lines
    double m_discount = 100;
    QString m_stockDept;
    WarehouseChoice m_fixedWarehouse, m_lastWarehouse;
};

// The purchase return on the same frame.
class TFormCG_THD : public TFormCG_RKD {
    Q_OBJECT
public:
    explicit TFormCG_THD(QWidget *owner) : TFormCG_RKD(owner, ReturnKind()) {}
};
