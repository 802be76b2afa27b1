#pragma once
// The purchase document window: the purchase receipt (TFormCG_RKD, "采购入库单") and, on the same
// frame, the purchase return (TFormCG_THD, "采购退货单"). Header boxes, the line grid, the barcode
// box and the settlement footer over the kind's three tables; the rules are purchasing/PurchaseRules.h.
#include "core/DocumentWindow.h"
#include "platform/db/Dataset.h"
#include "purchasing/PurchaseRules.h"

#include <QWidget>

class QCheckBox;
class QDateEdit;
class QPushButton;
class QToolButton;
namespace grid {
class DataGrid;
}

class TFormCG_RKD : public QWidget, public DocumentWindow {
    Q_OBJECT
public:
    explicit TFormCG_RKD(QWidget *owner, const PurchaseKind &kind = ReceiptKind());
    ~TFormCG_RKD() override;

    void Edit_IDExit() override;
    void Edit_IDChange();
    void tbADDClick();
    bool SaveDocument(bool silent);
    void tbDeleteClick();
    void btOKClick();
    void btNotOKClick();
    void Edit_CodebarKeyPress();
    void SupplierTyped(const QString &text);

    QDateEdit *DateTimePicker_RQ = nullptr;
    QToolButton *tbSave = nullptr, *tbADD = nullptr, *tbDelete = nullptr, *tbExit = nullptr;
    QLineEdit *DBEdit_DW = nullptr, *DBEdit_DWMC = nullptr, *Edit_Codebar = nullptr;
    QLineEdit *DBEdit_HJ = nullptr, *DBEdit_TJ = nullptr, *DBEdit_YF = nullptr, *DBEdit_XF = nullptr;
    QCheckBox *CheckBox_AddUp = nullptr;
    QPushButton *btOK = nullptr, *btNotOK = nullptr;
    grid::DataGrid *DBGridEh1 = nullptr;

    db::Dataset SQL_ZB, SQL_MX, SQL_JS;

private:
    void buildControls();
    void openDocument(const QString &id);
    void startNewDocument(const QString &id);
    void applySupplier(const SupplierRow &row);
    void refreshTotals();
    void showHeader();
    void ShowApprovalState();
    void runPosting(bool approving); // the approval transaction around the kind's posting hook
    bool approved();
    bool headerOpen() const { return SQL_ZB.isActive() && !SQL_ZB.isEmpty(); }

    PurchaseKind m_kind;
    bool m_isNew = false;
    bool m_idChanged = false;
};

// The purchase return on the same frame.
class TFormCG_THD : public TFormCG_RKD {
    Q_OBJECT
public:
    explicit TFormCG_THD(QWidget *owner) : TFormCG_RKD(owner, ReturnKind()) {}
};
