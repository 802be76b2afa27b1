#pragma once
// The purchase document window: the purchase receipt (TFormCG_RKD, "采购入库单") and, on the same
// frame, the purchase return (TFormCG_THD, "采购退货单"). Header boxes, the line grid, the barcode
// box and the settlement footer over the kind's three tables; the rules are purchasing/PurchaseRules.h.
#include "core/Lookups.h"
#include "core/Pickers.h"
#include "platform/db/Dataset.h"
#include "purchasing/PurchaseRules.h"
#include "purchasing/forms/PurchaseFormParts.h"

#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class TFormCG_RKD : public QWidget, public PurchaseFrame {
    Q_OBJECT
public:
    explicit TFormCG_RKD(QWidget *owner, const PurchaseKind &kind = ReceiptKind());
    ~TFormCG_RKD() override;

    bool SaveDocument(bool silent) override;
    void tbDeleteClick() override;
    void tbPrintClick();
    void tbDCClick();
    void btAssignJEClick();
    void Edit_CodebarKeyPress();
    void FillLineGoods(const QString &text, GoodsEntry entry) override;
    void RunHotKey(int action) override;

    QToolButton *tbImport = nullptr;
    QAction *PopupMenu1_RKD = nullptr;
    QLineEdit *DBEdit_BMMC = nullptr, *DBEdit_JBRMC = nullptr, *DBEdit_PJHM = nullptr;
    QComboBox *ComboBox_PJLX = nullptr, *DBComboBox_QX = nullptr;
    QCheckBox *CheckBox_Price1 = nullptr, *CheckBox_Price2 = nullptr, *CheckBox_AddUp = nullptr;
    QLineEdit *DBEdit_TJ = nullptr, *DBEdit_XF = nullptr, *DBEdit_JSFSMC = nullptr;
    QPushButton *btAssignJE = nullptr;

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
    void applySupplier(const SupplierRow &row) override;
    void supplierByProgram(const QString &code) override;
    void documentClosed() override;
    void departmentChanged() override;
    void settlementMethodChanged() override;
    void paidNowChanged();
    void showFooters() override; // the sums of SL, JE, SE, HJ, ZKJE, JS and SS, empty for 0
    void showHeader() override;
    void ShowApprovalState() override;
    bool requireSupplierAndDept();
    void chooseGoods() override;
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
    Outcome postDocument(bool approving) override;
    // Refused once vouchered or settled elsewhere (EJS other than XJS).
    bool reversalRefused() override;
    bool receipt() const { return m_kind.code == QLatin1String("RKD"); }

    PurchaseKind m_kind;
    bool m_salePricesTyped = false;
    bool m_splitOpen = false;      // the split dialog holds the settlement lines
    double m_discount = 100;
    WarehouseChoice m_fixedWarehouse, m_lastWarehouse;
};

// The purchase return on the same frame.
class TFormCG_THD : public TFormCG_RKD {
    Q_OBJECT
public:
    explicit TFormCG_THD(QWidget *owner) : TFormCG_RKD(owner, ReturnKind()) {}
};
