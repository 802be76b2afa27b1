#pragma once
// Held sales (挂单) and their recall (提单). A held sale is nothing but a saved, unposted sale: its
// XSD_ZB row with SH "F". The recall lists them (TFormXS_TD) and the screen opens the chosen one;
// whoever finishes a recalled sale becomes its maker.
#include "checkout/CounterPosting.h"
#include "core/Pickers.h"

#include <QDate>
#include <QStringList>

// The held-sales window: the chosen number, or nothing.
inline const PickerKey<QString, NoQuery> HeldSalesWindow{"TFormXS_TD"};

// The two limits of the list, "Default.ini" section Public (both on by default).
struct HeldSalesLimits {
    bool ownOnly = true;  // LIMIT_CZY: made by the operator
    bool ownDept = true;  // LIMIT_BM: of the operator's department
};
HeldSalesLimits ReadHeldSalesLimits();
void WriteHeldSalesLimits(const HeldSalesLimits &limits);

// The unposted XSD_ZB rows of the days from..to within the limits, by RQ and then by number
// descending. Counter sales and back-office deliveries share the table: both are listed.
Outcome OpenHeldSales(db::Dataset &list, const QDate &from, const QDate &to, const HeldSalesLimits &limits);

// The filter items, "全部" first, and the filter of the loaded rows: "全部" customer, number or
// salesperson containing the text, or, for a number, ZSL or ZJE equal to it; "客户", "单号",
// "经办人" containing it; "总数量", "总金额" equal to a number (another text keeps nothing).
// No filter for an empty text.
const QStringList &HeldSalesFilterItems();
db::Dataset::RowFilter HeldSalesFilter(const QString &item, const QString &text);

// 挂单: the save with its checks; true when the sale was stored and the screen may start a new
// one (under a number drawn whether or not DH is set).
bool HoldSale(QWidget *parent, CounterSale &sale);

// 提单: the held-sales window; the chosen number, empty when nothing was chosen.
QString ChooseHeldSale(QWidget *parent);
// After the recalled sale was opened: the recalling operator becomes its maker (stored with the
// next save or post).
void TakeOverRecalledSale(db::Dataset &header);
