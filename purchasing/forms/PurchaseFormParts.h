#pragma once
// The small control builders and list helpers the purchase windows (receipt, return, order) share.
#include "platform/db/Dataset.h"
#include "purchasing/PurchaseRules.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <span>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;
namespace grid {
class DataGrid;
}

namespace purchase_form {

// Tag of the header boxes that approval locks; the number box and the remark have none.
inline constexpr int LockedTag = 9;

void setTag(QWidget *control, int tag);
QToolButton *toolButton(QWidget *parent, QHBoxLayout *bar, const QString &name, const QString &caption);
QLineEdit *box(QWidget *parent, const QString &name, bool readOnly = false, int tag = 0);
QComboBox *comboBox(QWidget *parent, const QString &name, int tag);
QPushButton *pushButton(QWidget *parent, const QString &name, const QString &caption);
// A money field as two decimals, empty when null.
QString money(const db::Field &field);
// The list's codes as the combo's item data, its names (MC) as the items.
void fillCombo(QComboBox *combo, db::Dataset &list);
// Shows the item of the code without signalling a choice.
void showCode(QComboBox *combo, const QString &code);

// A grid column as designed: field, title (empty: the field's label), shown, editable (blue
// title), tag (1: a sale price, 2: a field with its own typed-text check).
struct ColumnDesign {
    const char *field;
    const char *title;
    bool visible;
    bool editable;
    int tag = 0;
};
// Adds the designed columns whose fields the dataset has to the grid (button cells on the codes
// SPBM and CKBM) and binds it to the dataset.
void AddDesignedColumns(grid::DataGrid &grid, db::Dataset &dataset, std::span<const ColumnDesign> columns);

// The partner's balance labels stYUFYE (预付余额), stYINFYE (应付余额), stYINSYE (应收余额) in a row.
QHBoxLayout *BalanceLabels(QWidget *parent, QLabel *&prepaid, QLabel *&payable, QLabel *&receivable);
// The partner's balances in them, two decimals, empty for 0 and without a partner.
void ShowBalances(const QString &partner, QLabel *prepaid, QLabel *payable, QLabel *receivable);

// The line grid's navigator: first, prior, next, last, a new line (while canEdit), removeLine.
QWidget *LineNavigator(QWidget *parent, db::Dataset &lines, const std::function<bool()> &canEdit,
                       const std::function<void()> &removeLine);
// The footers of the fields: their sums over the lines at width 12, empty for 0, with QtyDecimals
// for the quantity fields and 2 decimals otherwise.
void ShowLineFooters(grid::DataGrid &grid, db::Dataset &lines, const QStringList &fields, const QStringList &quantityFields);
// Enter moving to the next control, and the window's hot keys (the rows of keys) running run first.
void InstallHotKeys(QWidget *window, db::Dataset &keys, const std::function<void(int)> &run);

// The supplier a typed text names: none ("无符合条件的供货商！"), the only one, or the one the match
// list stands on when it closes (the supplier box takes the focus back unless one was confirmed).
SupplierRow TypedSupplier(QWidget *window, db::Dataset &partners, const QString &text, QWidget *supplierBox);
// The header check before a save: supplier, department, handler and settlement method filled,
// else the message and the focus on the box at fault. True when all are.
bool RequireHeader(QWidget *window, db::Dataset &header, QWidget *supplier, QWidget *dept, QWidget *handler, QWidget *method);
// No goods matched: the offer to add goods; the code of the goods added, empty when none.
QString OfferNewGoods(QWidget *window);

} // namespace purchase_form
