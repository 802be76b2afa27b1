#pragma once
// Promotion plans (BM_ZPCX): when a plan is in force, the gift a single-item plan gives and the
// reduction of a combination plan, as the sales windows apply them; the next plan code; the
// moves of goods into and out of a plan (BM_SP.ZPCX).
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// Enabled, and the moment lies between the first day and the end of the last day.
bool PlanInForce(bool enabled, const QDate &firstDay, const QDate &lastDay, const QDateTime &moment);

struct SingleItemPlan {
    double quantityThreshold = 0; // MZSL
    double amountThreshold = 0;   // MZJE
    double sameGoodsQuantity = 0; // ZSSL
    double sameGoodsAmount = 0;   // ZSJE
    QString giftGoods;            // ZPBM
    double giftQuantity = 0;      // ZPSL
};
// The gift line of one goods item's ordinary lines: none (kind None) removes an earlier gift line.
struct PlanGift {
    enum Kind { None, SameGoodsQuantity, SameGoodsAmount, OtherGoods } kind = None;
    double quantity = 0;
    double amount = 0; // negative: money off
    QString goods;     // OtherGoods: ZPBM
};
PlanGift SingleItemGift(const SingleItemPlan &plan, double quantity, double amount);

struct ReductionTier {
    double threshold = 0; // JEn
    double reduction = 0; // ZSn
};
// The reduction of the highest tier (of three, ascending) that the sum reaches; a tier with a
// threshold of 0 never counts.
double CombinationReduction(const QList<ReductionTier> &tiers, double sum);

// The next free plan code after the larger of the last listed (maybe unsaved) code and the stored
// ones, starting at "01".
QString NextPlanCode(const QString &lastListedCode);

// Puts the goods into the plan (an empty plan takes them out), all in one transaction.
Outcome SetGoodsPlan(db::Connection &connection, const QStringList &goodsCodes, const QString &plan);
