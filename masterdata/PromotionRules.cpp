#include "masterdata/PromotionRules.h"

#include "core/Codes.h"
#include "core/Rounding.h"

bool PlanInForce(bool enabled, const QDate &firstDay, const QDate &lastDay, const QDateTime &moment)
{
    return enabled && firstDay.isValid() && lastDay.isValid() && moment >= firstDay.startOfDay()
           && moment < lastDay.addDays(1).startOfDay();
}

PlanGift SingleItemGift(const SingleItemPlan &plan, double quantity, double amount)
{
    double multiple = 0;
    if (plan.quantityThreshold > 0 && quantity >= plan.quantityThreshold)
        multiple = WholePart(quantity / plan.quantityThreshold);
    else if (plan.amountThreshold > 0 && amount >= plan.amountThreshold)
        multiple = WholePart(amount / plan.amountThreshold);
    PlanGift gift;
    if (multiple <= 0)
        return gift;
    if (plan.sameGoodsQuantity > 0) {
        gift.kind = PlanGift::SameGoodsQuantity;
        gift.quantity = RoundStored(plan.sameGoodsQuantity * multiple);
    } else if (plan.sameGoodsAmount > 0) {
        gift.kind = PlanGift::SameGoodsAmount;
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
    const QString sql = plan.isEmpty() ? QStringLiteral("update BM_SP set ZPCX=null where BM=:bm")
                                       : QStringLiteral("update BM_SP set ZPCX=:plan where BM=:bm");
    for (const QString &code : goodsCodes) {
        db::Params params{{QStringLiteral("bm"), code}};
        if (!plan.isEmpty())
            params.insert(QStringLiteral("plan"), plan);
        if (!connection.exec(sql, params)) {
            const QString error = connection.lastError();
            connection.rollback();
            return Outcome::failure(error);
        }
    }
    if (!connection.commit())
        return Outcome::failure(connection.lastError());
    return {};
}
