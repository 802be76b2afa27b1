/*
 * Turns the list's filter into a where text with bound values, sums balances under it, and formats
 * the net balance of each row. OperatorPartnerTypeRights supplies the rights the filter carries,
 * PartnerBalanceCondition makes the condition and PartnerBalanceTotals sums under it;
 * PageBalanceTotals and SetBalanceNetTexts work on a page already read. The debt choice given to
 * the text functions must be the one the condition was built with, or signs and brackets would not
 * fit the rows.
 */
#include "queries/PartnerBalances.h"

#include "core/Paging.h"
#include "core/Rights.h"
#include "core/TextFormat.h"

#include <QStringList>
#include <cmath>
#include <iterator>

namespace {

// Same order as the members of BalanceTotals, which PageBalanceTotals fills by position.
const char *const TotalColumns[] = {"YUSYE", "YUFYE", "YINSYE", "YINFYE", "WLYE"};

bool isZero(double value)
{
    return std::abs(value) < db::MoneyEpsilon;
}

} // namespace

const QString BalanceListColumns = QStringLiteral("*,'' as HJYE");

bool PartnerTypeRights::allows(int partnerType) const
{
    if (partnerType == SupplierType)
        return suppliers;
    if (partnerType == DealerType || partnerType == VipMemberType)
        return members;
    return true;
}

PartnerTypeRights OperatorPartnerTypeRights()
{
    return {!OtherRightDenied(nullptr, QStringLiteral("SEE_GHS")), !OtherRightDenied(nullptr, QStringLiteral("HY_SEE"))};
}

int StartingPartnerType(const PartnerTypeRights &rights)
{
    if (rights.suppliers)
        return SupplierType;
    return rights.members ? VipMemberType : OrdinaryCustomerType;
}

BalanceCondition PartnerBalanceCondition(const BalanceListFilter &filter)
{
    QStringList parts;
    BalanceCondition condition;
    if (filter.partnerType != AllPartnerTypes) {
        parts << QStringLiteral("DWLX=:dwlx");
        condition.params.insert(QStringLiteral("dwlx"), filter.partnerType);
    } else {
        QStringList hidden;
        for (int type : {SupplierType, DealerType, VipMemberType})
            if (!filter.rights.allows(type)) {
                const QString name = QStringLiteral("hidden%1").arg(type);
                hidden << QLatin1Char(':') + name;
                condition.params.insert(name, type);
            }
        // For a null DWLX the "not in" test is unknown and would drop the partner, hence the
        // separate null test. With members denied and suppliers allowed, the list is
        // :hidden2,:hidden3.
        if (!hidden.isEmpty())
            parts << QStringLiteral("(DWLX is null or DWLX not in (") + hidden.join(QLatin1Char(',')) + QStringLiteral("))");
    }
    switch (filter.debt) {
    case DebtChoice::WeOwe:
        parts << QStringLiteral("WLYE<0");
        break;
    case DebtChoice::TheyOwe:
        parts << QStringLiteral("WLYE>0");
        break;
    case DebtChoice::Even:
        parts << QStringLiteral("(WLYE=0 or WLYE is null)");
        break;
    case DebtChoice::All:
        break;
    }
    // In parentheses so that an "or" inside the search cannot loosen the conditions joined before
    // it.
    if (const QString search = PartnerSearchFilter(filter.searchChoice, filter.searchText, {}, 0); !search.isEmpty())
        parts << QLatin1Char('(') + search + QLatin1Char(')');
    condition.text = parts.join(QStringLiteral(" and "));
    return condition;
}

QString BalanceNetText(double net, DebtChoice debt)
{
    switch (debt) {
    case DebtChoice::All:
        // A net within MoneyEpsilon of 0 is passed on as 0, so a rounding rest gets neither sign
        // nor brackets. Under 我欠对方 a net of -250 is turned into 250.
        return net < 0 && !isZero(net) ? QLatin1Char('(') + FormatNumber(2, false, -net) + QLatin1Char(')')
                                       : FormatNumber(2, false, isZero(net) ? 0 : net);
    case DebtChoice::WeOwe:
        return FormatNumber(2, false, isZero(net) ? 0 : -net);
    case DebtChoice::TheyOwe:
        return FormatNumber(2, false, isZero(net) ? 0 : net);
    case DebtChoice::Even:
        break;
    }
    return {};
}

bool BalanceNetInBrackets(double net, DebtChoice debt)
{
    // Must stay the same test as the bracket case of BalanceNetText, or colour and brackets would
    // disagree.
    return debt == DebtChoice::All && net < 0 && !isZero(net);
}

Result<BalanceTotals> PartnerBalanceTotals(db::Connection &connection, const BalanceCondition &condition)
{
    QString sql = QStringLiteral("select sum(YUSYE),sum(YUFYE),sum(YINSYE),sum(YINFYE),sum(WLYE) from BM_WLDW");
    if (!condition.text.isEmpty())
        sql += QStringLiteral(" where ") + condition.text;
    BalanceTotals totals;
    // An aggregate without grouping gives one row even when no partner matches; its null sums read
    // as 0.
    const bool read = connection.forEachRow(sql, condition.params, [&](const db::Row &row) {
        totals = {row.value(0).toDouble(), row.value(1).toDouble(), row.value(2).toDouble(), row.value(3).toDouble(),
                  row.value(4).toDouble()};
    });
    if (!read)
        return Outcome::failure(connection.lastError());
    return totals;
}

BalanceTotals PageBalanceTotals(const db::Dataset &page)
{
    double sums[std::size(TotalColumns)] = {};
    for (size_t column = 0; column < std::size(TotalColumns); ++column) {
        const int field = page.fieldIndex(QLatin1String(TotalColumns[column]));
        // A column the page lacks leaves its sum at 0.
        for (int row = 0; field >= 0 && row < page.recordCount(); ++row)
            sums[column] += page.numberAt(row, field);
    }
    return {sums[0], sums[1], sums[2], sums[3], sums[4]};
}

void SetBalanceNetTexts(db::Dataset &page, DebtChoice debt)
{
    const int net = page.fieldIndex(QStringLiteral("WLYE")), shown = page.fieldIndex(QStringLiteral("HJYE"));
    for (int row = 0; row < page.recordCount(); ++row)
        page.setCalculatedValue(row, shown, BalanceNetText(page.numberAt(row, net), debt));
}
