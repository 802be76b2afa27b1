#pragma once
// What the purchase windows (receipt, return, order) share: their frame over the header, line and
// settlement tables, the control builders and the list helpers.
#include "core/forms/DocumentControls.h"
#include "core/forms/DocumentFrame.h"
#include "platform/db/Dataset.h"
#include "purchasing/PurchaseRules.h"

#include <QString>
#include <QStringList>
#include <functional>

class QHBoxLayout;
class QAction;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QWidget;
namespace grid {
class DataGrid;
}

// The purchase document frame: the kind's tables and lists, the supplier, department, handler and
// settlement-method boxes, the partner's balances, the line strip's common buttons and the
// approval row, with what the windows do with them alike.
class PurchaseFrame : public DocumentFrame {
public:
    PurchaseFrame(QWidget *window, const QString &kindCode, const QString &title);

    // The supplier typed into DBEdit_DW (see purchase_form::TypedSupplier), on an unapproved document.
    void SupplierTyped(const QString &text);
    // 供货商 "...": the partner list, the supplier chosen onto the document.
    void btTSClick() override;
    // The number box changed: the document's tables closed and the empty window shown.
    void Edit_IDChange() override;
    // Looks the text up and puts the goods on a line (entry: how the text came).
    virtual void FillLineGoods(const QString &text, GoodsEntry entry) = 0;

    QToolButton *tbCK = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *PopupMenu1_DHD = nullptr;
    QWidget *DBNavigator1 = nullptr;
    QLineEdit *DBEdit_HJ = nullptr, *DBEdit_YF = nullptr;
    QComboBox *DBLookupComboboxEh_JSFS = nullptr;
    QLabel *stYUFYE = nullptr, *stYINFYE = nullptr, *stYINSYE = nullptr;
    QPushButton *btJSLC = nullptr;

    db::Dataset SQL_ZB, SQL_MX, SQL_JS;
    db::Dataset SQL_BM_BM, SQL_BM_YG, SQL_BM_JSFS, SQL_BM_WLDW, SQL_SP, SQL_KEY_HOT, SQL_CKDJ;

protected:
    // A supplier code set by the program (default, chosen, kept) and a supplier row applied.
    virtual void supplierByProgram(const QString &code) = 0;
    virtual void applySupplier(const SupplierRow &row) = 0;
    // The line grid's footers.
    virtual void showFooters() = 0;
    // The department's change: its stock department, handlers and what else the kind keeps by it.
    virtual void departmentChanged() = 0;
    // What else the window lets go with a closed document.
    virtual void documentClosed() {}
    // The field a line's change recalculates from (the field itself unless the kind says otherwise).
    virtual QString lineCalcField(const QString &field) const { return field; }
    // The header field the settlement lines are paid from.
    virtual QString settledField() const { return QStringLiteral("XJS"); }
    // The settlement method's change: its name, the settlement lines built again.
    virtual void settlementMethodChanged();
    // The totals recalculated (a failure shown), then the footers and the header.
    void refreshTotals() override;
    void postingShown() override;
    void ShowPartnerBalances();
    // The header's boxes and the settlement method shown.
    void ShowPurchaseHeader();

    // The partner's balances at the end of the third header row, the remark (备注) on remarkRow over
    // remarkColumns columns.
    void AddBalancesAndRemark(QGridLayout *grid, QWidget *parent, int remarkRow, int remarkColumns);
    // After the goods were looked up into SQL_SP: none found offers new goods (those added go on
    // the line), a cancelled match list steps back. True when SQL_SP stands on the goods to take.
    bool GoodsChosen(GoodsEntry entry);
    // The line strip's row: the navigator, 表栏 and 热键; AddReferenceButton adds 参考 and its menu.
    QHBoxLayout *LineStripRow(QWidget *strip);
    void AddReferenceButton(QWidget *strip, QHBoxLayout *row);
    // The number bar, 表栏 and 热键, "...", the approval row, the supplier, department, handler and
    // settlement-method boxes and the grid's double click connected alike.
    void ConnectPurchaseControls();
    // The lines' price, pack and typed-goods handlers and the settlement method's change.
    void HookPurchaseFields();
    // The department and settlement-method lists (multiAccount: with the split method, kind 9).
    void FillHeaderLists(bool multiAccount);
    // A new document's header stored, its first line, today's date, the department's lists, the
    // header shown and the goods column of the first line focused.
    void BeginLines();
    // A stored document's department lists, totals, header and partner balances.
    void ShowStoredDocument();
    // A line's priced field changed: the line recalculated (packs kept with a quantity) and the totals.
    void lineChanged(const QString &field);
};

namespace purchase_form {

using namespace document_form;

// A money field as two decimals, empty when null.
QString money(const db::Field &field);

// The columns hidden from an operator who may not see costs.
inline const QString CostColumns = QStringLiteral("[YJ][YJ_HS][ZK][DJ][DJ_HS][JE][HJ]");

// The partner's balance labels stYUFYE (预付余额), stYINFYE (应付余额), stYINSYE (应收余额) in a row, each
// after its caption.
QHBoxLayout *BalanceLabels(QWidget *parent, QLabel *&prepaid, QLabel *&payable, QLabel *&receivable);
// The partner's balances in them, two decimals, empty for 0 and without a partner.
void ShowBalances(const QString &partner, QLabel *prepaid, QLabel *payable, QLabel *receivable);

// The approval row's buttons btOK (审核通过), btNotOK (取消审核), btJSLC (结算历程), btDYPZ (调阅凭证).
void ApprovalButtons(QWidget *parent, QPushButton *&approve, QPushButton *&reverse, QPushButton *&history, QPushButton *&voucher);

// The line grid's navigator: first, prior, next, last, a new line (while canEdit), removeLine.
QWidget *LineNavigator(QWidget *parent, db::Dataset &lines, const std::function<bool()> &canEdit,
                       const std::function<void()> &removeLine);

// The line's field handlers: a priced field's change (quantity, prices, discount, tax, amounts) to
// lineChanged, a pack count's (JS, SS) the other while calc holds, JS typed only for goods with a
// pack size, a typed goods code (trimmed) to typedGoods.
void HookLineFields(db::Dataset &lines, const bool &calc, const std::function<void(const QString &field)> &lineChanged,
                    const std::function<void(const QString &code)> &typedGoods);
// The goods chosen each on a line: the first on the current line, the others on new numbered lines.
void FillChosenGoods(db::Dataset &lines, const QStringList &codes, const std::function<void(const QString &code)> &fill);

// The supplier a typed text names: none ("无符合条件的供货商！"), the only one, or the one the match
// list stands on when it closes (the supplier box takes the focus back unless one was confirmed).
SupplierRow TypedSupplier(QWidget *window, db::Dataset &partners, const QString &text, QWidget *supplierBox);
// The header check before a save: supplier, department, handler and settlement method filled,
// else the message and the focus on the box at fault. True when all are.
bool RequireHeader(QWidget *window, db::Dataset &header, QWidget *supplier, QWidget *dept, QWidget *handler, QWidget *method);
// No goods matched: the offer to add goods; the code of the goods added, empty when none. A typed
// code answered No steps back one field.
QString OfferNewGoods(QWidget *window, GoodsEntry entry);
// The step back one field after a typed goods code that found nothing or whose match list was
// cancelled.
void StepBackFromTypedCode(QWidget *window, GoodsEntry entry);

} // namespace purchase_form
