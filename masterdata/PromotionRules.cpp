/*
 * Decides whether a promotion plan applies and what it grants, and maintains the plans and the
 * goods assigned to them. The decisions are plain calculations on the values passed in and touch
 * no database. Plans are edited as rows of BM_ZPCX, while membership is kept on the goods side,
 * where each BM_SP row holds at most one plan code in ZPCX. LoadPlanGoods reads a category's goods
 * once, and FilterPlanGoods then switches between members and the rest without reading again.
 */
#include "masterdata/PromotionRules.h"

#include "core/Codes.h"
#include "core/Paging.h"
#include "core/Rounding.h"
#include "masterdata/GoodsSubTableRules.h"
#include "masterdata/MasterSave.h"
#include "masterdata/PickerRules.h"
#include "platform/ui/Messages.h"

namespace {

// The quantity ZPSL belongs to the group, so clearing the gift leaves no amount behind without
// goods.
const char *const GiftGoodsFields[] = {"ZPBM", "ZPMC", "SX01", "SX02", "SX03", "SX04", "JLDW", "ZPSL"};

// A typed first or last day ("2026/05/01", "2026-05-01" or "20260501"); an empty text changes
// nothing, a text that is no date is refused with its message.
FieldTextHandler planDayHandler(QWidget *window, const QString &label)
{
    return [window, label](db::Field &field, const QString &text) {
        if (text.trimmed().isEmpty())
            return;
        // Tried in turn until one gives a real calendar day. "2026/02/30" fails all three, and the
        // field keeps its old day after the message.
        for (const char *format : {"yyyy/MM/dd", "yyyy-MM-dd", "yyyyMMdd"}) {
            const QDate day = QDate::fromString(text.trimmed(), QLatin1String(format));
            if (day.isValid()) {
                field.setValue(day.startOfDay());
                return;
            }
        }
        ui::ShowMsg(window, QStringLiteral("[") + label + QStringLiteral("]不是有效的日期！"), ui::DefaultCaption, ui::IconWarning);
    };
}

} // namespace

bool PlanInForce(bool enabled, const QDate &firstDay, const QDate &lastDay, const QDateTime &moment)
{
    // The last day counts in full: with 2026-05-03 the plan holds until just before 2026-05-04
    // 00:00. A missing first or last day means not in force.
    return enabled && firstDay.isValid() && lastDay.isValid() && moment >= firstDay.startOfDay()
           && moment < lastDay.addDays(1).startOfDay();
}

PlanGift SingleItemGift(const SingleItemPlan &plan, double quantity, double amount)
{
    double multiple = 0;
    // A reached quantity threshold decides alone, and the amount is looked at only otherwise. With
    // a threshold of 3, a quantity of 7 gives 7 / 3 = 2.33, so 2 multiples. Testing the thresholds
    // for above 0 also keeps the divisions from dividing by zero.
    if (plan.quantityThreshold > 0 && quantity >= plan.quantityThreshold)
        multiple = WholePart(quantity / plan.quantityThreshold);
    else if (plan.amountThreshold > 0 && amount >= plan.amountThreshold)
        multiple = WholePart(amount / plan.amountThreshold);
    PlanGift gift;
    if (multiple <= 0)
        return gift;
    // Only one kind of gift is given, the first one filled in this order, even if the plan holds
    // terms for several.
    if (plan.sameGoodsQuantity > 0) {
        gift.kind = PlanGift::SameGoodsQuantity;
        gift.quantity = RoundStored(plan.sameGoodsQuantity * multiple);
    } else if (plan.sameGoodsAmount > 0) {
        gift.kind = PlanGift::SameGoodsAmount;
        // The amount is negative because it lowers the bill: 5 per multiple at 2 multiples gives
        // -10.
        gift.amount = -RoundStored(plan.sameGoodsAmount * multiple);
    } else if (!plan.giftGoods.isEmpty()) {
        gift.kind = PlanGift::OtherGoods;
        gift.goods = plan.giftGoods;
        gift.quantity = RoundStored(plan.giftQuantity * multiple);
    }
    return gift;
}

double CombinationReduction(const QList<ReductionTier> &tiers, double sum)
{
    if (sum <= 0)
        return 0;
    // Searches from the last tier back, so the tiers must be listed with rising thresholds. With
    // 100 giving 10 and 200 giving 25, a sum of 450 gets 25, once and not per multiple. Tiers with
    // a threshold of 0 are passed over.
    for (auto tier = tiers.crbegin(); tier != tiers.crend(); ++tier)
        if (tier->threshold > 0 && sum >= tier->threshold)
            return tier->reduction;
    return 0;
}

QString NextPlanCode(const QString &lastListedCode)
{
    return NextCode(lastListedCode, {}, QStringLiteral("01"), {}, QStringLiteral("BM_ZPCX"));
}

Outcome SetGoodsPlan(db::Connection &connection, const QStringList &goodsCodes, const QString &plan)
{
    if (!connection.begin())
        return Outcome::failure(connection.lastError());
    // An empty plan takes the goods out of their plan by storing null. That statement has no
    // :plan, which is why the parameter is added only for the other one.
    const QString sql = plan.isEmpty() ? QStringLiteral("update BM_SP set ZPCX=null where BM=:bm")
                                       : QStringLiteral("update BM_SP set ZPCX=:plan where BM=:bm");
    for (const QString &code : goodsCodes) {
        db::Params params{{QStringLiteral("bm"), code}};
        if (!plan.isEmpty())
            params.insert(QStringLiteral("plan"), plan);
        if (!connection.exec(sql, params)) {
            // The error text is read before the rollback, which could replace it. One failed goods
            // code undoes the whole set.
            const QString error = connection.lastError();
            connection.rollback();
            return Outcome::failure(error);
        }
    }
    if (!connection.commit())
        return Outcome::failure(connection.lastError());
    return {};
}

bool OpenPlanList(db::Dataset &plans)
{
    plans.setUpdateTable(PlanTable, {QStringLiteral("BM")});
    // Disabled plans are left out, so a plan switched off and saved is gone from the list at the
    // next opening.
    return plans.open(QStringLiteral("select * from BM_ZPCX where QY_FLAG='T' order by BM"));
}

void SetNewPlanDefaults(db::Dataset &plans, const QString &proposal, const QDate &today)
{
    plans.field(QStringLiteral("BM")).setValue(NextPlanCode(proposal));
    plans.field(QStringLiteral("LX")).setValue(QStringLiteral("0"));
    // First and last day both start as today, so an unchanged new plan is in force for this one
    // day.
    plans.field(QStringLiteral("QSSJ")).setValue(today.startOfDay());
    plans.field(QStringLiteral("JZSJ")).setValue(today.startOfDay());
    plans.field(QStringLiteral("QY_FLAG")).setValue(QStringLiteral("T"));
}

void HookPlanRules(db::Dataset &plans, QWidget *window)
{
    HookCodeAndInitialsRules(plans, PlanTable, window);
    plans.field(QStringLiteral("QSSJ")).info().onSetText = planDayHandler(window, QStringLiteral("起始日期"));
    plans.field(QStringLiteral("JZSJ")).info().onSetText = planDayHandler(window, QStringLiteral("截止日期"));
    for (const char *field : {"MZSL", "MZJE", "ZSSL", "ZSJE", "ZPSL", "JE1", "JE2", "JE3", "ZS1", "ZS2", "ZS3"})
        plans.field(QLatin1String(field)).info().onSetText = DecimalFieldTextHandler();
    plans.field(QStringLiteral("ZPBM")).info().onSetText = [window](db::Field &field, const QString &text) {
        if (text.trimmed().isEmpty())
            ClearGiftGoods(*field.dataset());
        else
            FillGiftGoods(*field.dataset(), text.trimmed(), GoodsLookupMatch::CodeOrInitials, window);
    };
}

bool FillGiftGoods(db::Dataset &plans, const QString &text, GoodsLookupMatch match, QWidget *window)
{
    // The search uses its own dataset on the plans' connection, so the plan row being edited is
    // not disturbed.
    db::Dataset goods(plans.connection());
    const bool opened = OpenGoodsMatches(goods, text, match, true);
    return FillGoodsPart(plans, goods, opened, {QStringLiteral("ZPBM"), QStringLiteral("ZPMC"), QStringLiteral("ZPSL")}, window);
}

void ClearGiftGoods(db::Dataset &plans)
{
    for (const char *field : GiftGoodsFields)
        plans.field(QLatin1String(field)).clear();
}

void ClearPlanTerms(db::Dataset &plans)
{
    // Only the single-item terms and the gift goods go; the tiers JE1 to JE3 and ZS1 to ZS3, the
    // days and the name stay.
    for (const char *field : {"MZSL", "MZJE", "ZSSL", "ZSJE"})
        plans.field(QLatin1String(field)).clear();
    ClearGiftGoods(plans);
}

bool SavePlans(QWidget *window, db::Dataset &plans)
{
    return SaveMasterRows(window, plans, PlanTable,
                          {{QStringLiteral("BM"), QStringLiteral("编码"), QStringLiteral("当前行[编码]还没有填呢！")}});
}

bool LoadPlanGoods(db::Dataset &goods, const QString &plan, const QString &category,
                   const QList<PriceCondition> &conditions, PlanGoodsTab tab)
{
    // Without a plan or category there is nothing to show, which counts as success; the closed
    // list makes later FilterPlanGoods calls do nothing.
    if (plan.isEmpty() || category.isEmpty()) {
        goods.close();
        return true;
    }
    if (!OpenPriceList(goods, category, conditions, QStringLiteral("%")))
        return false;
    // Filters by tab only, with no search text yet.
    FilterPlanGoods(goods, plan, tab, {}, {});
    return true;
}

void FilterPlanGoods(db::Dataset &goods, const QString &plan, PlanGoodsTab tab, const QStringList &searchColumns,
                     const QString &text)
{
    if (!goods.isActive())
        return;
    const db::Dataset::RowFilter matches = text.isEmpty() ? db::Dataset::RowFilter() : LikeRowFilter(searchColumns, text);
    const bool inPlan = tab == PlanGoodsTab::InPlan;
    // Everything is captured by value because the filter stays on the dataset after this call
    // returns.
    goods.setFilter([plan, inPlan, matches](const db::RowView &row) {
        // Comparing the match with inPlan serves both tabs: the member tab keeps rows whose ZPCX
        // equals the plan, the other keeps the rest, including goods with no plan or a different
        // one.
        return (row.string(QStringLiteral("ZPCX")) == plan) == inPlan && (!matches || matches(row));
    });
}
