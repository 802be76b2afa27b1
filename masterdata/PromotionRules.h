#pragma once
// Promotion plans (BM_ZPCX): when a plan is in force, the gift a single-item plan gives and the
// reduction of a combination plan, as the sales windows apply them; the next plan code; the
// moves of goods into and out of a plan (BM_SP.ZPCX).
#include "masterdata/GoodsLookup.h"
#include "masterdata/PriceManagerRules.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class QWidget;

inline const QString PlanTable = QStringLiteral("BM_ZPCX");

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

// --- the plan editor -----------------------------------------------------------------------------
// The enabled plans in code order, written back in a batch.
bool OpenPlanList(db::Dataset &plans);
// A new plan after the proposal (the last listed code): the next code ("01" the first),
// single-item, valid today only, enabled.
void SetNewPlanDefaults(db::Dataset &plans, const QString &proposal, const QDate &today);
// A typed code the table has is refused and an empty one ignored; the name refills JP; a typed
// day must be a date ("2026/05/01", "2026-05-01", "20260501"); the
// quantities and amounts go through the decimal check; a typed gift code is looked up (by code or initials), an
// emptied one clears the gift goods.
void HookPlanRules(db::Dataset &plans, QWidget *window);
// The gift goods of the current plan from the goods matching the text (enabled ones only):
// ZPBM, ZPMC, SX01 .. SX04, JLDW and ZPSL 1. False when nothing was chosen (plan unchanged).
bool FillGiftGoods(db::Dataset &plans, const QString &text, GoodsLookupMatch match, QWidget *window);
void ClearGiftGoods(db::Dataset &plans);
// The conditions and gifts of a single-item plan emptied (MZSL, MZJE, ZSSL, ZSJE, the gift goods).
void ClearPlanTerms(db::Dataset &plans);
// The first plan without a code stops the save ("当前行[编码]还没有填呢！"); then the batch.
bool SavePlans(QWidget *window, db::Dataset &plans);

// --- the promotion manager -------------------------------------------------------------------------
enum class PlanGoodsTab { InPlan, Addable };
// The enabled goods of the category (and those below it) meeting the price conditions of the
// price manager, shown when they carry the plan (InPlan) or carry none or another (Addable) and
// match the search text over the columns. Without a plan or a category the goods are closed.
bool LoadPlanGoods(db::Dataset &goods, const QString &plan, const QString &category,
                   const QList<PriceCondition> &conditions, PlanGoodsTab tab);
// Shows, of the loaded goods, those of the tab that match the search text (none: all of the tab).
void FilterPlanGoods(db::Dataset &goods, const QString &plan, PlanGoodsTab tab, const QStringList &searchColumns,
                     const QString &text);
