/*
 * Lists what a partner still has open, spreads an amount over those lines, and at posting settles
 * the rows behind them. LoadOpenDocuments goes through ListOpenItems and AppendOpenItems, which
 * copy source rows into the document's lines with their open amount in WJS; AllocateAmount then
 * fills XJS, and CheckReceivedAmount and FirstLineBeyondOpen test the result. ApplySettling does
 * not use those line datasets: it reads the stored rows again, sorts them by LocksBefore, has
 * SettleSourceDoc move EJS and WJS on each, and finally moves the partner's balances. Receipt and
 * payment share this code and differ in the SettlingSide they pass in.
 */
#include "settlement/Settling.h"

#include "core/PartnerBalances.h"
#include "core/Rounding.h"

#include <QSqlQuery>
#include <algorithm>

namespace {

// Bound as :approved too, so one parameter serves both the SH test and the BJ test of the advance
// condition.
const QString Yes = QStringLiteral("T");

// Fills the first four members of SettlementKind by position and leaves the others at their
// defaults, so a member inserted before lineAmountField would shift these values. The caption goes
// through fromUtf8 because it is Chinese text; the code is plain ASCII.
SettlementKind kindOf(const char *code, const char *caption)
{
    return {QString::fromLatin1(code), QString::fromUtf8(caption), QStringLiteral("ZJE"), QStringLiteral("XJS")};
}

// The settled kinds a line may name: its header table, the column of its amount to settle and
// the condition of an open item. Nothing else ever names a table.
struct SettledKind {
    QString table;
    // Read as the fourth column when listing and as the upper bound of the settled amount when a
    // reversal is checked.
    QString totalColumn;
    // SQL text with named placeholders; AppendOpenItems has to bind each name used here, so a new
    // placeholder needs a matching parameter there.
    QString openCondition;
};

// Built once, on the first call. Listing and settling both look kinds up here before a table or
// column name is concatenated into SQL, so a DJLX value from a line selects an entry but never
// becomes part of a statement itself.
const QMap<QString, SettledKind> &SettledKinds()
{
    static const QMap<QString, SettledKind> kinds = [] {
        const QString approved = QStringLiteral("SH=:approved");
        // A receipt or payment can be settled by another document only when it is an advance (BJ)
        // as well as approved; an ordinary one has already used its amount on its own lines.
        const QString advance = QStringLiteral("SH=:approved and BJ=:approved");
        QMap<QString, SettledKind> map;
        for (const char *code : {"DHD", "XSD", "THD", "RKD", "XTD", "XDD"})
            map.insert(QString::fromLatin1(code), {QString::fromLatin1(code) + QStringLiteral("_ZB"), QStringLiteral("YJS"), approved});
        // This kind counts as open by its QJZT state and not by SH, hence the separate :picked
        // parameter.
        map.insert(QStringLiteral("WXD"), {QStringLiteral("WXD_ZB"), QStringLiteral("YJS"), QStringLiteral("QJZT=:picked")});
        for (const char *code : {"SKD", "FKD"})
            map.insert(QString::fromLatin1(code), {QString::fromLatin1(code) + QStringLiteral("_ZB"), QStringLiteral("ZJE"), advance});
        for (const char *code : {"SRD", "ZCD"})
            map.insert(QString::fromLatin1(code), {QString::fromLatin1(code) + QStringLiteral("_ZB"), QStringLiteral("ZJE"), approved});
        return map;
    }();
    return kinds;
}

QString money(double value)
{
    return QString::number(value, 'f', 2);
}

// Returns false so that a caller can store the reason and leave in one statement; the posting
// reports what lastError() holds.
bool fail(db::Connection &connection, const QString &reason)
{
    connection.setLastError(reason);
    return false;
}

// Copies one query row into a new line by column position. Both selects in AppendOpenItems must
// therefore keep the same first ten columns in the order of the fields array, whatever the columns
// are called in their table.
void appendOpenItem(SettlementDocument &document, db::Dataset &list, const QString &kind, const db::Row &row, const QString &summary)
{
    if (!document.appendLine(list))
        return;
    list[QStringLiteral("DJLX")].setValue(kind);
    const char *fields[] = {"DJID", "DJRQ", "ZY", "YJS", "EJS", "WJS", "JBRMC", "ZDR", "SHR", "BZ"};
    for (int column = 0; column < 10; ++column)
        list[QLatin1String(fields[column])].setValue(row.value(column));
    // Columns 10 and 11 exist only in the opening-balance select. Stored as QCID and QCXH, they
    // let the settling find exactly this opening line again, and the composed summary replaces the
    // ZY copied by the loop.
    if (IsOpeningKind(kind)) {
        list[QStringLiteral("ZY")].setValue(summary);
        list[QStringLiteral("QCID")].setValue(row.value(10));
        list[QStringLiteral("QCXH")].setValue(row.value(11));
    }
    list.post();
}

} // namespace

// Initialised by position in the member order of SettlingSide, so the two must change together.
// The second kind list marks the advance side: a line for an FKD on a receipt takes back a
// prepayment and lowers YUFYE, while an XSD line lowers YINSYE.
const SettlingSide &ReceiptSide()
{
    static const SettlingSide side{
        kindOf("SKD", "收款单"), QStringLiteral("实收金额"), QStringLiteral("收款合计"), QStringLiteral("本次收款"),
        QStringLiteral("本款是预收款"), QStringLiteral("本款是代收款"), QStringLiteral("DSK"), 331, QStringLiteral("KH"),
        {QStringLiteral("DHD"), QStringLiteral("XSD"), QStringLiteral("THD"), QStringLiteral("WXD"), QStringLiteral("FKD"),
         QStringLiteral("SRD"), OpeningReceivableKind, OpeningPayableKind},
        {QStringLiteral("DHD"), QStringLiteral("FKD"), OpeningPayableKind},
        {{OpeningReceivableKind, QStringLiteral("应收账款")}, {OpeningPayableKind, QStringLiteral("预付账款")}},
        QStringLiteral("YINSYE"), QStringLiteral("YUFYE"), QStringLiteral("YUSYE"),
        QStringLiteral("YSE"), QStringLiteral("应收额"), QStringLiteral("YFE"), QStringLiteral("预付额"),
        QStringLiteral("预收："), QStringLiteral("收款："), QStringLiteral("预收货款"), QStringLiteral("收货款")};
    return side;
}

// The mirror of the receipt: the two opening kinds swap sides, and so do the advance balances.
// YUSYE, raised by an advance receipt, is the one a payment lowers when it refunds through an SKD
// line; YUFYE works the other way round.
const SettlingSide &PaymentSide()
{
    static const SettlingSide side{
        kindOf("FKD", "付款单"), QStringLiteral("实付金额"), QStringLiteral("付款合计"), QStringLiteral("本次付款"),
        QStringLiteral("本款是预付款"), QStringLiteral("本款是代付款"), QStringLiteral("DFK"), 332, QStringLiteral("GHS"),
        {QStringLiteral("XDD"), QStringLiteral("RKD"), QStringLiteral("XTD"), QStringLiteral("SKD"), QStringLiteral("ZCD"),
         OpeningPayableKind, OpeningReceivableKind},
        {QStringLiteral("XDD"), QStringLiteral("SKD"), OpeningReceivableKind},
        {{OpeningPayableKind, QStringLiteral("应付账款")}, {OpeningReceivableKind, QStringLiteral("预收账款")}},
        QStringLiteral("YINFYE"), QStringLiteral("YUSYE"), QStringLiteral("YUFYE"),
        QStringLiteral("YFE"), QStringLiteral("应付额"), QStringLiteral("YSE"), QStringLiteral("预收额"),
        QStringLiteral("预付："), QStringLiteral("付款："), QStringLiteral("预付货款"), QStringLiteral("付货款")};
    return side;
}

// These three codes all stand for rows of QCWLD_MX, which are keyed by ID and XH, unlike the
// documents, which are keyed by ID alone.
bool IsOpeningKind(const QString &kindCode)
{
    return kindCode == OpeningKind || kindCode == OpeningReceivableKind || kindCode == OpeningPayableKind;
}

// Works for either sign because 0 and the bound are put in order first. With a bound of 100, 40
// passes and 120 fails; with a bound of -50, -30 passes and 10 fails. A bound of 0 admits nothing
// but 0, within the epsilon.
bool WithinOpen(double amount, double bound)
{
    return amount >= qMin(0.0, bound) - db::MoneyEpsilon && amount <= qMax(0.0, bound) + db::MoneyEpsilon;
}

// Adds the raw amounts and rounds each side once at the end. The walk moves the dataset's cursor,
// so the position is noted first and restored afterwards; a closed dataset gives zero totals.
SettlingTotals SumLines(db::Dataset &lines, const SettlingSide &side)
{
    SettlingTotals totals;
    if (!lines.isActive())
        return totals;
    const int current = lines.recNo();
    for (bool more = lines.first(); more; more = lines.next()) {
        const double amount = lines[QStringLiteral("XJS")].asFloat();
        (side.isAdvanceKind(lines[QStringLiteral("DJLX")].asString()) ? totals.advance : totals.own) += amount;
    }
    totals.own = RoundStored(totals.own);
    totals.advance = RoundStored(totals.advance);
    if (current > 0)
        lines.setRecNo(current);
    return totals;
}

// Runs one of two queries, chosen by whether the source has an opening balance kind. Names of
// tables and columns are fixed text or come from SettledKinds, and the filter values are bound as
// parameters. An unknown kind fails before any query runs.
Outcome AppendOpenItems(SettlementDocument &document, db::Dataset &list, const OpenItemSource &source, const OpenItemFilter &filter)
{
    const bool allDepartments = filter.department.isEmpty();
    // The date is bound as the start of its day, so items dated on the start date itself are
    // included at any time of day.
    db::Params params{{QStringLiteral("dw"), filter.partner},
                      {QStringLiteral("rq"), filter.start.startOfDay()},
                      {QStringLiteral("approved"), Yes}};
    if (!allDepartments)
        params.insert(QStringLiteral("bm"), filter.department);
    // A negative open amount is a normal open item, for instance one from a return, so the general
    // case tests for not zero and not for above zero.
    const QString open = filter.negativeOnly ? QStringLiteral("WJS<0") : QStringLiteral("WJS<>0");
    QString sql;
    if (!source.openingBalanceKind.isEmpty()) {
        params.insert(QStringLiteral("kxlx"), source.openingBalanceKind);
        sql = QStringLiteral("select M.DJID, M.DJRQ, M.ZY, M.YJS, M.EJS, M.WJS, M.JBRMC, M.ZDR, M.SHR, M.BZ, M.ID, M.XH"
                             " from QCWLD_ZB Z, QCWLD_MX M where Z.ID=M.ID and Z.RQ>=:rq and M.")
            + open + QStringLiteral(" and M.KXLX=:kxlx and M.DWBM=:dw")
            + (allDepartments ? QString() : QStringLiteral(" and M.BMBM=:bm"))
            + QStringLiteral(" and Z.SH=:approved order by Z.RQ, M.ID, M.XH");
    } else {
        const auto settled = SettledKinds().constFind(source.lineKind);
        if (settled == SettledKinds().constEnd())
            return Outcome::failure(QStringLiteral("未知的单据类型[") + source.lineKind + QStringLiteral("]！"));
        // Bound just for this kind, as no other open condition mentions :picked.
        if (source.lineKind == QStringLiteral("WXD"))
            params.insert(QStringLiteral("picked"), QStringLiteral("已取件"));
        sql = QStringLiteral("select ID, RQ, ZY, ") + settled->totalColumn
            + QStringLiteral(", EJS, WJS, JBRMC, ZDR, SHR, BZ from ") + settled->table + QStringLiteral(" where DWBM=:dw")
            + (allDepartments ? QString() : QStringLiteral(" and BMBM=:bm")) + QStringLiteral(" and RQ>=:rq and ")
            + settled->openCondition + QStringLiteral(" and ") + open + QStringLiteral(" order by RQ, ID");
    }
    // Prefix of the summary on opening lines, for example "期初往来余额-应收账款"; a row with its own ZY
    // gets that text after a further dash. For document kinds appendOpenItem ignores it.
    const QString caption = QStringLiteral("期初往来余额-") + source.openingBalanceKind;
    db::Connection &connection = document.connection();
    if (!connection.forEachRow(sql, params, [&](const db::Row &row) {
            const QString summary = row.value(2).toString();
            appendOpenItem(document, list, source.lineKind, row, summary.isEmpty() ? caption : caption + QLatin1Char('-') + summary);
        }))
        return Outcome::failure(connection.lastError());
    return {};
}

// The old lines go before partner and department are checked, so clearing either one leaves an
// empty list and not the previous partner's items. If a source fails, the lines of the sources
// before it stay in the list.
Outcome ListOpenItems(SettlementDocument &document, db::Dataset &list, const QList<OpenItemSource> &sources, const QDate &start,
                      bool allDepartments, bool negativeOnly)
{
    if (!list.isActive())
        return {};
    // Lets appendLine work until this function is left; the destructor ends the permission on the
    // early returns as well.
    const SettlementDocument::LineFill fill(document);
    while (list.last())
        list.remove();
    db::Dataset &header = document.header;
    const QString partner = header[QStringLiteral("DWBM")].asString();
    const QString department = header[QStringLiteral("BMBM")].asString();
    if (partner.isEmpty() || department.isEmpty())
        return {};
    // From here on an empty department means all departments, which is why an empty header
    // department had to be turned away above.
    const OpenItemFilter filter{partner, allDepartments ? QString() : department, start, negativeOnly};
    for (const OpenItemSource &source : sources)
        if (const Outcome appended = AppendOpenItems(document, list, source, filter); !appended)
            return appended;
    list.first();
    return {};
}

// An advance document still goes through ListOpenItems, with no sources, because that call is what
// deletes the lines listed earlier. For document kinds the map lookup gives an empty balance kind,
// which makes AppendOpenItems take its document query.
Outcome LoadOpenDocuments(SettlementDocument &document, const SettlingSide &side, const QDate &startDate, bool onBehalf)
{
    QList<OpenItemSource> sources; // none for an advance document
    if (document.header.isActive() && document.header[QStringLiteral("BJ")].asString() != Yes)
        for (const QString &kind : side.listKinds)
            sources.append({kind, side.openingBalanceKinds.value(kind)});
    return ListOpenItems(document, document.lines, sources, startDate, onBehalf, false);
}

// With 100 received and open amounts 60, 50 and 30, the first line gets 60, the second the
// remaining 40, and the third keeps its old XJS. An amount above the sum of all open amounts
// leaves its excess unspread, which CheckReceivedAmount then catches.
void AllocateAmount(db::Dataset &lines, double received, bool inAmountSign)
{
    const bool everything = qAbs(received) < db::MoneyEpsilon;
    const double sign = inAmountSign && received < 0 ? -1 : 1;
    double rest = received;
    for (bool more = lines.first(); more; more = lines.next()) {
        const double open = lines[QStringLiteral("WJS")].asFloat();
        // Multiplying both sides by the sign compares sizes for a negative amount: with -100 over
        // -60 and -50, 60 fits into 100, then 50 does not fit into 40 and the line gets -40. In
        // the plain mode a negative open amount fits any positive rest and enlarges it: 100 over
        // -20 leaves 120.
        const bool fits = everything || sign * open <= sign * rest + db::MoneyEpsilon;
        lines.edit();
        lines[QStringLiteral("XJS")].setValue(fits ? open : RoundStored(rest));
        lines.post();
        if (!fits)
            break;
        // Rounded at each step so that binary fractions do not pile up and make a last line that
        // fits exactly look too large.
        rest = RoundStored(rest - open);
    }
}

// Passes when either ZJE or the reduction TJE is filled in. For a settling document ZJE may exceed
// the lines' total by no more than a cent: 100.02 against 100 is refused. An advance document
// skips that comparison, as it has no lines to cover its amount.
QString CheckReceivedAmount(db::Dataset &header, const SettlingSide &side, double total)
{
    const double received = header[QStringLiteral("ZJE")].asFloat();
    const bool advance = header[QStringLiteral("BJ")].asString() == Yes;
    if (qAbs(received) < db::MoneyEpsilon && qAbs(header[QStringLiteral("TJE")].asFloat()) < db::MoneyEpsilon)
        return QStringLiteral("还没有填写[") + side.amountLabel + (advance ? QStringLiteral("]呢！") : QStringLiteral("]或[调减]呢！"));
    if (!advance && RoundStored(received - total) > 0.01)
        return QLatin1Char('[') + side.amountLabel + QStringLiteral("]不能大于[") + side.totalLabel + QStringLiteral("]！");
    return {};
}

// On a hit the dataset is left standing on the offending line; the original position is not
// restored.
int FirstLineBeyondOpen(db::Dataset &lines)
{
    for (bool more = lines.first(); more; more = lines.next())
        if (!WithinOpen(lines[QStringLiteral("XJS")].asFloat(), lines[QStringLiteral("WJS")].asFloat()))
            return lines.recNo();
    return 0;
}

QString LineBeyondOpenText(const SettlingSide &side)
{
    return QStringLiteral("当前行的[") + side.lineLabel + QStringLiteral("]大于[未结算金额]！");
}

// Compares by kind, opening key and then number. The opening kinds are folded into one name
// because they share a table: left apart, the same two rows could be locked in different orders by
// documents that list them under different kinds.
bool LocksBefore(const SettledLine &a, const SettledLine &b)
{
    // Static so that the captureless lambda can use it and std::tie can hold a reference to it.
    static const QString openingTable = OpeningKind;
    const auto order = [](const SettledLine &line) {
        return std::tie(IsOpeningKind(line.kind) ? openingTable : line.kind, line.openingId, line.openingLine, line.id);
    };
    return order(a) < order(b);
}

// Reads the row with a lock, checks it against the scope and the amounts as they are now, and
// writes the new EJS and WJS. Amounts shown when the lines were listed are not relied on, since
// another workstation may have settled the same row since.
bool SettleSourceDoc(db::Connection &connection, const SettledLine &line, const SettlingScope &scope, bool approving)
{
    QString table, select, where;
    db::Params params;
    if (IsOpeningKind(line.kind)) {
        table = QStringLiteral("QCWLD_MX");
        select = QStringLiteral("select EJS, WJS, YJS, ID, XH, DWBM, KXLX from QCWLD_MX where ");
        // A line that carries the opening key is found by it. Without one, the reference number,
        // partner and balance kind are searched, newest ID first, and the callback below keeps the
        // first row.
        if (!line.openingId.isEmpty()) {
            where = QStringLiteral("ID=:ID and XH=:XH");
            params = {{QStringLiteral("ID"), line.openingId}, {QStringLiteral("XH"), line.openingLine}};
        } else {
            where = QStringLiteral("DJID=:DJID and DWBM=:DW and KXLX=:KXLX")
                + (scope.department.isEmpty() ? QString() : QStringLiteral(" and BMBM=:BM"))
                + QStringLiteral(" order by ID desc");
            params = {{QStringLiteral("DJID"), line.id}, {QStringLiteral("DW"), scope.partner},
                      {QStringLiteral("KXLX"), scope.openingBalanceKind}};
            if (!scope.department.isEmpty())
                params.insert(QStringLiteral("BM"), scope.department);
        }
    } else {
        const auto settled = SettledKinds().constFind(line.kind);
        if (settled == SettledKinds().constEnd())
            return fail(connection, QStringLiteral("未知的单据类型[") + line.kind + QStringLiteral("]，不能结算单据") + line.id + QStringLiteral("！"));
        table = settled->table;
        select = QStringLiteral("select EJS, WJS, ") + settled->totalColumn + QStringLiteral(", ID from ") + table + QStringLiteral(" where ");
        where = QStringLiteral("ID=:ID");
        params = {{QStringLiteral("ID"), line.id}};
    }
    bool found = false;
    double settledSoFar = 0, open = 0, total = 0;
    QVariant key, lineKey;
    QString partner, balanceKind;
    if (!connection.forEachRow(select + where + connection.forUpdateSql(), params, [&](const db::Row &row) {
            if (found)
                return; // the newest opening line of the reference
            found = true;
            settledSoFar = row.value(0).toDouble();
            open = row.value(1).toDouble();
            total = row.value(2).toDouble();
            key = row.value(3);
            if (table == QStringLiteral("QCWLD_MX")) {
                lineKey = row.value(4);
                partner = row.value(5).toString();
                balanceKind = row.value(6).toString();
            }
        }))
        return false;
    if (!found)
        return fail(connection, QStringLiteral("单据") + line.id + QStringLiteral("已不存在，不能结算！"));
    // The lookup by key does not filter by partner or balance kind, so both are compared here;
    // otherwise a line could settle another partner's opening item while the balances of this one
    // move.
    if (table == QStringLiteral("QCWLD_MX") && (partner != scope.partner || balanceKind != scope.openingBalanceKind))
        return fail(connection, QStringLiteral("期初往来余额") + line.id + QStringLiteral("不是该往来单位的") + scope.openingBalanceKind
                                    + QStringLiteral("，不能结算！"));
    // An opening line settles only while its document is approved. Read after the line's lock: an
    // un-approval holding that lock has committed by now, and one still to come waits for this one.
    if (approving && table == QStringLiteral("QCWLD_MX")
        && connection.scalar(QStringLiteral("select SH from QCWLD_ZB where ID=:ID"), {{QStringLiteral("ID"), key}}).toString() != Yes)
        return fail(connection, QStringLiteral("期初往来余额单") + key.toString() + QStringLiteral("还没有审核，不能结算！"));
    // With 100 still open, a line of 120 is refused, as happens when part of the item was settled
    // elsewhere after listing.
    if (approving && !WithinOpen(line.amount, open))
        return fail(connection, QStringLiteral("单据") + line.id + QStringLiteral("现在的未结算金额为") + money(open)
                                    + QStringLiteral("，不能结算") + money(line.amount) + QStringLiteral("！"));
    // What remains settled after the reversal must lie between 0 and the total. With 40 settled,
    // taking back 60 would leave -20 and is refused.
    if (!approving && !WithinOpen(settledSoFar - line.amount, total))
        return fail(connection, QStringLiteral("单据") + line.id + QStringLiteral("现在的已结算金额为") + money(settledSoFar)
                                    + QStringLiteral("，不能取消结算") + money(line.amount) + QStringLiteral("！"));
    // EJS and WJS move by the same amount in opposite directions, so their sum stays the same:
    // settling 30 turns 0 and 100 into 30 and 70, and the reversal turns them back.
    const double change = approving ? line.amount : -line.amount;
    // Kept prepared for the next line: one statement text per settled table.
    QVariantList values{RoundStored(settledSoFar + change), RoundStored(open - change), key};
    QString sql = QStringLiteral("update ") + table + QStringLiteral(" set EJS=?, WJS=? where ID=?");
    // The ID of an opening document covers all its lines, so XH must narrow the update to the one
    // that was locked. The value is set just for rows of that table.
    if (lineKey.isValid()) {
        sql += QStringLiteral(" and XH=?");
        values << lineKey;
    }
    return connection.execPositional(sql, values);
}

// Looks at the loaded header, which may be out of date; ApplySettling repeats the test on the
// stored row and decides. For example, ZJE 500 with WJS 300 means 200 has been used by other
// documents.
bool AdvanceSettledSince(db::Dataset &header)
{
    return header[QStringLiteral("BJ")].asString() == Yes
        && qAbs(header[QStringLiteral("WJS")].asFloat() - header[QStringLiteral("ZJE")].asFloat()) > db::MoneyEpsilon;
}

// Takes one of two paths by the stored BJ: an advance moves a single balance, while a settling
// document settles its stored lines and then moves two. Returning false at any point leaves the
// reason in lastError() and relies on the posting to undo what was already done.
bool ApplySettling(SettlementDocument &document, const SettlingSide &side, bool approving, bool onBehalf)
{
    db::Connection &connection = document.connection();
    const db::Params id{{QStringLiteral("ID"), document.storedId()}};
    // The header as stored: the posting has locked it.
    QString advanceFlag, storedOnBehalf, partner, department;
    double amount = 0, open = 0;
    if (!connection.forEachRow(QStringLiteral("select BJ, DSBJ, DWBM, BMBM, ZJE, WJS from ") + side.kind.headerTable()
                                   + QStringLiteral(" where ID=:ID"),
                               id, [&](const db::Row &row) {
                                   advanceFlag = row.value(0).toString();
                                   storedOnBehalf = row.value(1).toString();
                                   partner = row.value(2).toString();
                                   department = row.value(3).toString();
                                   amount = row.value(4).toDouble();
                                   open = row.value(5).toDouble();
                               }))
        return false;
    db::Dataset &partnerRow = document.partner;
    if (advanceFlag == Yes) {
        // Once another document has used part of the advance, lowering the balance by the full
        // amount would take that part off twice.
        if (!approving && qAbs(open - amount) > db::MoneyEpsilon)
            return fail(connection, AdvanceSettledText);
        return UpdatePartnerBalance(partnerRow, side.advanceDocBalance, approving, false, amount);
    }
    // The reversal takes the stored choice, so opening lines searched by reference are looked for
    // in the same department range as at approval, whatever the window shows now.
    const bool allDepartments = approving ? onBehalf : storedOnBehalf == Yes;
    // This edit stays in the header dataset until the posting writes all datasets after the
    // effects.
    if (approving) {
        document.header.edit();
        document.header[QStringLiteral("DSBJ")].setValue(onBehalf ? Yes : QStringLiteral("F"));
        document.header.post();
    }
    std::vector<SettledLine> lines;
    SettlingTotals totals;
    if (!connection.forEachRow(QStringLiteral("select DJLX, DJID, XJS, QCID, QCXH from ") + side.kind.lineTable()
                                   + QStringLiteral(" where ID=:ID"),
                               id, [&](const db::Row &row) {
                                   lines.push_back({row.value(0).toString(), row.value(1).toString(), row.value(2).toDouble(),
                                                    row.value(3).toString(), row.value(4).toInt()});
                                   (side.isAdvanceKind(lines.back().kind) ? totals.advance : totals.own) += lines.back().amount;
                               }))
        return false;
    // Sorted before the first lock is taken; locking in the stored line order could make two
    // approvals that share source rows deadlock.
    std::sort(lines.begin(), lines.end(), LocksBefore);
    for (const SettledLine &line : lines) {
        const SettlingScope scope{partner, allDepartments ? QString() : department, side.openingBalanceKinds.value(line.kind)};
        if (!SettleSourceDoc(connection, line, scope, approving))
            return false;
    }
    // The direction flag is the opposite of the one for an advance document: approval lowers both
    // balances. A receipt with an XSD line of 300 and an FKD line of 100 lowers YINSYE by 300 and
    // YUFYE by 100. If the first update fails, the second is not tried.
    return UpdatePartnerBalance(partnerRow, side.ownBalance, !approving, false, RoundStored(totals.own))
        && UpdatePartnerBalance(partnerRow, side.advanceBalance, !approving, true, RoundStored(totals.advance));
}
