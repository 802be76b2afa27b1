/*
 * Offsets a partner's open amounts across two lists, with a table of kinds steering the steps. A
 * list is filled from its kind's sources, amounts are allocated into XJS, CheckWriteOff cleans and
 * validates both open lists, and ApplyWriteOff settles the source documents and moves the
 * balances. That last step reads HXD_ZB and HXD_MX rather than the open lists, so checked lines
 * have to be saved before it runs.
 */
#include "settlement/WriteOff.h"

#include "core/PartnerBalances.h"
#include "core/Rounding.h"

#include <algorithm>

namespace {

// These names go both into the source that lists opening lines and into the scope that settles
// them, so the two steps must share the same text.
const QString Advances = QStringLiteral("预收账款"), Prepaid = QStringLiteral("预付账款"),
              Receivable = QStringLiteral("应收账款"), Payable = QStringLiteral("应付账款");

WriteOffList advancesReceived()
{
    return {{QStringLiteral("XDD"), QStringLiteral("SKD")}, Advances};
}
WriteOffList prepayments()
{
    return {{QStringLiteral("DHD"), QStringLiteral("FKD")}, Prepaid};
}
// With negativeOnly this serves as the second list of a same-side offset, where 300 in list 1 is
// met by -300 here.
WriteOffList receivables(bool negativeOnly = false)
{
    return {{QStringLiteral("XSD"), QStringLiteral("THD"), QStringLiteral("WXD"), QStringLiteral("SRD")}, Receivable, negativeOnly};
}
WriteOffList payables(bool negativeOnly = false)
{
    return {{QStringLiteral("RKD"), QStringLiteral("XTD"), QStringLiteral("ZCD")}, Payable, negativeOnly};
}

const QString Xjs = QStringLiteral("XJS");

// Judged at two decimals, so the residue of adding doubles does not count as a difference: 0.1 +
// 0.2 - 0.3 is not exactly 0 but passes as zero.
bool isZero(double value)
{
    return RoundValueChecked(2, {}, value).value == 0;
}

} // namespace

const SettlementKind &WriteOffDocumentKind()
{
    static const SettlementKind kind = [] {
        SettlementKind k{QStringLiteral("HXD"), QStringLiteral("核销单"), QStringLiteral("ZJE"), Xjs, false};
        k.twoLists = true;
        // A saved draft keeps its untouched items; CheckWriteOff removes them at approval.
        k.dropsZeroLines = false;
        return k;
    }();
    return kind;
}

// The index is the LX stored in HXD_ZB, so reordering entries or inserting one before the end
// would change the meaning of stored documents. The two Cancel kinds name no partner balances,
// since amounts that sum to zero on one side leave its total unchanged.
const QList<WriteOffKind> &WriteOffKinds()
{
    static const QList<WriteOffKind> kinds{
        {QStringLiteral("预收冲应收"), {advancesReceived(), receivables()}, WriteOffBalance::Equal, {QStringLiteral("YUSYE"), QStringLiteral("YINSYE")}},
        {QStringLiteral("预付冲应付"), {prepayments(), payables()}, WriteOffBalance::Equal, {QStringLiteral("YUFYE"), QStringLiteral("YINFYE")}},
        {QStringLiteral("应收冲应付"), {receivables(), payables()}, WriteOffBalance::Equal, {QStringLiteral("YINSYE"), QStringLiteral("YINFYE")}},
        {QStringLiteral("应收冲应收"), {receivables(), receivables(true)}, WriteOffBalance::Cancel, {}},
        {QStringLiteral("应付冲应付"), {payables(), payables(true)}, WriteOffBalance::Cancel, {}},
    };
    return kinds;
}

const WriteOffKind &WriteOffKindOf(int lx)
{
    return WriteOffKinds().at(lx >= 0 && lx < WriteOffKinds().size() ? lx : 0);
}

double WriteOffTotal(db::Dataset &list)
{
    return SumLineField(list, Xjs);
}

Outcome LoadWriteOffList(SettlementDocument &document, int list, const WriteOffKind &kind, const QDate &start, bool byDepartment)
{
    // list counts from 1 and the array from 0; only 1 and 2 have an entry.
    const WriteOffList &shown = kind.lists[list - 1];
    QList<OpenItemSource> sources;
    for (const QString &settled : shown.kinds)
        sources.append({settled, {}});
    sources.append({OpeningKind, shown.openingBalanceKind});
    return ListOpenItems(document, list == 1 ? document.lines : document.secondLines, sources, start, !byDepartment, shown.negativeOnly);
}

void AllocateWriteOff(db::Dataset &own, db::Dataset &other, const WriteOffKind &kind)
{
    const bool cancel = kind.balance == WriteOffBalance::Cancel;
    // Field events are off while the lines are filled, so field handlers do not run for each line,
    // and the cursor ends on the first line. For a Cancel kind the target is negated: another list
    // at -300 gives this one 300 to spread.
    const auto allocate = [cancel](db::Dataset &list, double otherTotal) {
        if (list.isEmpty())
            return;
        list.setFieldEventsEnabled(false);
        AllocateAmount(list, cancel ? -otherTotal : otherTotal, cancel);
        list.setFieldEventsEnabled(true);
        list.first();
    };
    const double otherTotal = WriteOffTotal(other);
    allocate(own, otherTotal);
    // Read after the first allocation, which may have changed this list. The reverse pass needs
    // the other list at zero: with own at 200, the other is given 200, or -200 for a Cancel kind.
    const double ownTotal = WriteOffTotal(own);
    if (qAbs(otherTotal) < db::MoneyEpsilon && ownTotal > db::MoneyEpsilon)
        allocate(other, ownTotal);
}

WriteOffRefusal CheckWriteOff(const WriteOffKind &kind, db::Dataset &list1, db::Dataset &list2)
{
    const double t1 = WriteOffTotal(list1), t2 = WriteOffTotal(list2);
    const QString missing = QStringLiteral("还没有填写[") + WriteOffAmountLabel + QStringLiteral("]呢！");
    if (isZero(t1))
        return {missing, 1};
    if (isZero(t2))
        return {missing, 2};
    // Equal wants 500 against 500 (500 - 500 = 0), Cancel wants 300 against -300 (300 + -300 = 0).
    // No single line is at fault, so list and line stay 0.
    if (!isZero(kind.balance == WriteOffBalance::Equal ? t1 - t2 : t1 + t2))
        return {QLatin1Char('[') + WriteOffAmountLabel + QStringLiteral("]不平！")};
    int listNumber = 0;
    for (db::Dataset *list : {&list1, &list2}) {
        ++listNumber;
        list->setFieldEventsEnabled(false);
        // After a removal the next line moves into the same position, so row advances only past a
        // line that stays, and recordCount is read afresh on each pass.
        for (int row = 1; row <= list->recordCount();) {
            list->setRecNo(row);
            const double amount = (*list)[Xjs].asFloat();
            if (qAbs(amount) < db::MoneyEpsilon) {
                list->remove();
                continue;
            }
            if (!WithinOpen(amount, (*list)[QStringLiteral("WJS")].asFloat())) {
                // This exit has to switch field events back on itself. The cursor stays on the
                // refused line, and row already allows for the zero lines removed above it.
                list->setFieldEventsEnabled(true);
                return {QStringLiteral("当前行的[") + WriteOffAmountLabel + QStringLiteral("]大于[未结算金额]！"), listNumber, row};
            }
            // Only lines whose number moved are edited: with 1, 2, 3 and the second at zero, the
            // third becomes 2 and the first is untouched.
            if ((*list)[QStringLiteral("XH")].asInteger() != row) {
                list->edit();
                (*list)[QStringLiteral("XH")].setValue(row);
                list->post();
            }
            ++row;
        }
        list->setFieldEventsEnabled(true);
        list->first();
    }
    return {};
}

// Stops with false at the first failing step, when earlier lines may already be settled, so the
// caller must roll its transaction back.
bool ApplyWriteOff(SettlementDocument &document, bool approving, bool byDepartment)
{
    db::Connection &connection = document.connection();
    const db::Params id{{QStringLiteral("ID"), document.storedId()}};
    // The header as stored: the posting has locked it.
    int lx = 0;
    QString partner, department;
    if (!connection.forEachRow(QStringLiteral("select LX, DWBM, BMBM from HXD_ZB where ID=:ID"), id, [&](const db::Row &row) {
            lx = row.value(0).toInt();
            partner = row.value(1).toString();
            department = row.value(2).toString();
        }))
        return false;
    const WriteOffKind &kind = WriteOffKindOf(lx);
    // Keeps the list number beside the settled line, because sorting mixes both lists and the
    // opening balance kind is still chosen by list. The common sort order keeps two postings that
    // share documents from waiting on each other in a circle.
    struct Line {
        int list;
        SettledLine settled;
    };
    std::vector<Line> lines;
    double t1 = 0;
    if (!connection.forEachRow(QStringLiteral("select POS, DJLX, DJID, XJS, QCID, QCXH from HXD_MX where ID=:ID"), id,
                               [&](const db::Row &row) {
                                   // A POS other than 2 counts as list 1, and only list 1 adds to
                                   // t1; adding both would double an Equal kind and bring a Cancel
                                   // kind to 0.
                                   const int list = row.value(0).toInt() == 2 ? 2 : 1;
                                   lines.push_back({list, {row.value(1).toString(), row.value(2).toString(), row.value(3).toDouble(),
                                                           row.value(4).toString(), row.value(5).toInt()}});
                                   if (list == 1)
                                       t1 += lines.back().settled.amount;
                               }))
        return false;
    // Both lists in the one lock order.
    std::sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) { return LocksBefore(a.settled, b.settled); });
    for (const Line &line : lines) {
        const SettlingScope scope{partner, byDepartment ? department : QString(), kind.lists[line.list - 1].openingBalanceKind};
        if (!SettleSourceDoc(connection, line.settled, scope, approving))
            return false;
    }
    // Rounded once here, so ZJE and both balances receive the same figure.
    t1 = RoundStored(t1);
    document.header.edit();
    document.header[QStringLiteral("ZJE")].setValue(t1);
    document.header.post();
    if (kind.balances.size() != 2)
        return true;
    // Approval and reversal differ only in the direction flag, so a reversal puts back the same
    // t1. For LX 0 and 500, approval lowers YUSYE and YINSYE by 500 each; the second is tried only
    // if the first succeeded.
    return UpdatePartnerBalance(document.partner, kind.balances[0], !approving, false, t1)
        && UpdatePartnerBalance(document.partner, kind.balances[1], !approving, true, t1);
}
