#pragma once
// Repricing many goods at once: sale prices computed from a base price by percentages, and a
// department's prices (SP_PRICE) written for every listed goods item.
#include "core/Paging.h"
#include "platform/Outcome.h"
#include "platform/db/Dataset.h"

#include <QString>
#include <QStringList>

// The nine price types in window order: 进价 (JJ), 批发价 (PFJ), 零售价 (LSJ), 会员价 (HYJ), 售价一..五 (P1..P5).
extern const QStringList PriceManagerTypeNames;
extern const QStringList PriceTypeColumns;
// The eight sale prices (PriceTypeColumns without JJ), the order in which they are adjusted.
QStringList SalePriceColumns();

// For every shown row, last to first, each sale price whose percentage text is not empty becomes
// base × (percentage ÷ 100 + 1) rounded to the decimals; the base column is read anew for each
// price. percentTexts: the eight texts in SalePriceColumns order. A text that is not a number
// refuses the whole adjustment before any price changes.
Outcome AdjustPrices(db::Dataset &rows, const QString &baseColumn, const QStringList &percentTexts, int decimals);

// Writes the eight sale prices of every shown row into the department's SP_PRICE rows (read once;
// a missing row is added with the department's name), in one transaction; BM_SP is not touched.
// A failure rolls everything back.
Outcome SaveDepartmentPrices(db::Dataset &rows, const QString &department, const QString &departmentName);

// A price condition of the listing: a price column, an operator (0 "=", 1 ">", 2 "<") and a value
// text; a text that is not a number leaves the condition out.
struct PriceCondition {
    QString column;
    int op = 0;
    QString value;
};
// The enabled goods of the category (LB like category + "%") meeting the conditions, by LB, BM.
// With a department other than "%", its SP_PRICE prices replace the goods' sale prices as they
// were loaded (no unsaved edit: the department's prices are what a save there keeps).
bool OpenPriceList(db::Dataset &rows, const QString &category, const QList<PriceCondition> &conditions,
                   const QString &department);
// The same listing a page at a time for the window, in BM order (the key its pages follow); the
// department's prices are read for the page's goods only. Page size 0 lists every row.
bool OpenPriceListPage(db::Dataset &rows, PageState &paging, const QString &category, const QList<PriceCondition> &conditions,
                       const QString &department);
// The edited goods rows written to BM_SP in one transaction.
Outcome SaveGoodsPrices(db::Dataset &rows);
