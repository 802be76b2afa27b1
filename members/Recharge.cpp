/*
 * Fills a recharge document from a chosen type, a payment method or a typed amount, and carries
 * its approval or reversal onto the member row. The amount is held twice, as JE in the header and
 * JSJE in the settlement line, and the functions here keep both equal. The posting works from HJ,
 * so the total has to be computed before it.
 */
#include "members/Recharge.h"

#include "core/PartnerBalances.h"
#include "core/Rounding.h"

namespace {

bool fail(db::Dataset &row, const QString &reason)
{
    row.connection()->setLastError(reason);
    return false;
}

QString memberNamed(db::Dataset &member)
{
    return member[QStringLiteral("MC")].asString() + QLatin1Char('(') + member[QStringLiteral("BM")].asString() + QLatin1Char(')');
}

} // namespace

// A type with CZJE 500 and ZSJE 50 gives JE 500, ZS 50 and HJ 550, and returns true. The total
// comes last because it reads both JE and ZS.
bool ApplyRechargeType(MemberDocument &recharge, db::Dataset &type)
{
    db::Dataset &header = recharge.header;
    const double bonus = type[QStringLiteral("ZSJE")].asFloat();
    header.edit();
    header[QStringLiteral("LXBM")].setValue(type[QStringLiteral("BM")].value());
    header[QStringLiteral("LXMC")].setValue(type[QStringLiteral("MC")].value());
    header[QStringLiteral("ZS")].setValue(RoundStored(bonus));
    header.post();
    SetRechargeAmount(recharge, type[QStringLiteral("CZJE")].asFloat());
    ComputeRechargeTotal(header);
    return bonus > 0;
}

void ApplyRechargeMethod(MemberDocument &recharge, db::Dataset &method)
{
    db::Dataset &header = recharge.header, &line = recharge.settlement;
    header.edit();
    header[QStringLiteral("JSFSBM")].setValue(method[QStringLiteral("BM")].value());
    header[QStringLiteral("JSFSMC")].setValue(method[QStringLiteral("MC")].value());
    header.post();
    // Choosing another method overwrites the existing line, so the document does not gain a second
    // one.
    if (line.isEmpty())
        line.append();
    else
        line.edit();
    line[QStringLiteral("ID")].setValue(recharge.storedId());
    line[QStringLiteral("XH")].setValue(1);
    for (const char *field : {"BM", "MC", "KM1BM", "KM2BM", "KM3BM", "KMBM", "KMQC", "LX"})
        line[QLatin1String(field)].setValue(method[QLatin1String(field)].value());
    // Picks up an amount entered before the method was chosen; later amounts reach the line
    // through SetRechargeAmount.
    line[QStringLiteral("JSJE")].setValue(header[QStringLiteral("JE")].value());
    line.post();
}

void SetRechargeAmount(MemberDocument &recharge, double amount)
{
    recharge.header.edit();
    recharge.header[QStringLiteral("JE")].setValue(RoundStored(amount));
    recharge.header.post();
    // Before a method is chosen there may be no line, and then only the header takes the amount.
    // HJ is not updated here.
    if (recharge.settlement.isActive() && !recharge.settlement.isEmpty()) {
        recharge.settlement.edit();
        recharge.settlement[QStringLiteral("JSJE")].setValue(RoundStored(amount));
        recharge.settlement.post();
    }
}

void ComputeRechargeTotal(db::Dataset &header)
{
    header.edit();
    header[QStringLiteral("HJ")].setValue(RoundStored(header[QStringLiteral("JE")].asFloat() + header[QStringLiteral("ZS")].asFloat()));
    header.post();
}

bool ApplyRechargeEffects(db::Dataset &member, db::Dataset &header, bool approving)
{
    if (member[QStringLiteral("DWLX")].asInteger() != MemberPartnerType)
        return fail(member, memberNamed(member) + QStringLiteral("不是会员，不能充值！"));
    const double amount = header[QStringLiteral("HJ")].asFloat();
    if (!approving) {
        // Queried from the table because the header's copy may be older than the booking; null or
        // blank means not booked.
        const QVariant voucher = member.connection()->scalar(QStringLiteral("select PZH from CZD_ZB where ID=:ID"),
                                                             {{QStringLiteral("ID"), header[QStringLiteral("ID")].value()}});
        if (!voucher.toString().trimmed().isEmpty())
            return fail(member, QStringLiteral("该单已记帐，取消审核前，请先反记帐(编制)！"));
        const double balance = member[QStringLiteral("CARD_YE")].asFloat();
        // With HJ 550, a balance of 550 leaves 0 and may be reversed, while 500 would leave -50
        // and is refused.
        if (RoundStored(balance - amount) < 0)
            return fail(member, memberNamed(member) + QStringLiteral("的卡中余额(") + QString::number(balance, 'f', 2)
                                    + QStringLiteral(")已不足本单的充值金额，不能取消审核！"));
    }
    const double signedAmount = approving ? amount : -amount;
    AddToColumn(member, QStringLiteral("CARD_CZ"), signedAmount);
    AddToColumn(member, QStringLiteral("CARD_YE"), signedAmount);
    // Takes the plain amount with the approving flag, unlike the two calls above, where the sign
    // already carries the direction.
    return UpdatePartnerBalance(member, QStringLiteral("YUSYE"), approving, true, amount);
}
