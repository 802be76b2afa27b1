#pragma once
// Two stock documents that move no quantities: the cost difference adjustment TZD, which clears the
// values left on stock rows that hold no goods, and the price adjustment (promotion) TJD, whose
// approved lines price the sales of a department during a validity period (PromotionPrice,
// core/LineArithmetic.h). Saving, deleting and approval go through inventory/StockDocuments.h with
// these kinds; none shows a box.
#include "inventory/StockDocuments.h"

#include <QString>
#include <QStringList>
#include <functional>

const StockDocKind &CostAdjustmentKind();  // "TZD" 库存成本差额调整单, vouchered, value-only
const StockDocKind &PriceAdjustmentKind(); // "TJD" 调价(促销)单, no warehouse, flag-only approval

// --- cost difference adjustment -------------------------------------------------------------------

// Every line removed, then one line XH 1, 2, ... for each stock row of the stock department and
// warehouse that holds no goods but a value (KCSL 0, KCJE not 0), every goods item enabled or not,
// by category and code: its goods, JE := the row's KCJE. The summary ZY from the first goods, ZJE
// := the sum by RoundMoney ("总金额"; 0 without rows), the first line current. False on a
// database error, with the lines emptied.
Outcome FillLeftoverValues(db::Dataset &header, db::Dataset &lines, const QString &stockDept, const QString &warehouse);

// A save without lines is refused: "还没有填商品明细呢！". The lines keep the numbers of the fill.
Outcome CheckLeftoverLines(db::Dataset &lines);

// --- price adjustment --------------------------------------------------------------------------

// The goods row's fields onto the current line: SPBM, SPTM, SPMC, SX01..SX04, JLDW, the purchase
// price JJ, and the prices PFJ, LSJ, HYJ, P1..P5 both as the old (…_OLD) and the new ones.
// goodsField gives a column of the goods row (BM_SP) by name.
void SetPromotionLineGoods(db::Dataset &lines, const std::function<QVariant(const QString &)> &goodsField);
// A line appended with XH := the number of lines + 1, posted.
void AppendPromotionLine(db::Dataset &lines);

// Every enabled goods item that allows discounts (QY_FLAG and DZ_FLAG 'T'), of the category and its
// subcategories (every category for "%"), by category and code, onto the lines: the current line
// when it has no goods code, else a new one. Goods already on the lines are added again. The first
// line current at the end. False on a database error.
Outcome ExtractDiscountableGoods(db::Dataset &lines, const QString &category);

// The markup generator's choices, in the order of ComboBox_ZK: the item text, the new-price column
// it sets and the label its rounding names.
struct MarkupTarget {
    QString item;  // "零售价生成幅度"
    QString field; // "LSJ"
    QString label; // "零售价"
};
const QList<MarkupTarget> &MarkupTargets();
// Every line, from the last to the first, gets target.field := RoundValue (PriceDecimals, label,
// JJ x (percent / 100 + 1)); the other prices stay. A price out of range becomes 0, and the first
// such range message is the refusal (after every line was set).
Outcome ApplyMarkup(db::Dataset &lines, const MarkupTarget &target, double percent);
