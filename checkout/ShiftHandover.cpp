/*
 * Totals an operator's open shift, closes it under a handover number and passes the cash float to
 * the successor. LoadShift collects document numbers, sums and one shared list of payment methods
 * for sales, returns and recharges. SaveHandover then stamps exactly those documents and books
 * those totals in one transaction, and it refuses when a document has left the open shift since
 * loading. SwitchToSuccessor changes the operator of the running program, and
 * HandoverPrintVariables answers the report's names from the stored header and lines.
 */
#include "checkout/ShiftHandover.h"

#include "checkout/ShiftLists.h"

#include "core/DataModule.h"
#include "core/Numbering.h"
#include "core/OperationLog.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "platform/report/ReportExpression.h"

#include <QSet>
#include <QSqlQuery>

namespace {

// The LX of a settlement line that goes into the kind's cash as well as into its payment method.
constexpr int CashKind = 0;

// A zero count or sum is left empty.
QVariant unlessZero(double value)
{
    return qAbs(value) < db::MoneyEpsilon ? QVariant() : QVariant(RoundStored(value));
}

// Finds the method by code or appends it, so one method used in sales, returns and recharges ends
// up on one line, under the name met first. The reference is good until the next append to the
// list, so use it at once.
ShiftMethodLine &methodLine(QList<ShiftMethodLine> &lines, const QString &code, const QString &name)
{
    for (ShiftMethodLine &line : lines)
        if (line.code == code)
            return line;
    ShiftMethodLine line;
    line.code = code;
    line.name = name;
    lines.append(line);
    return lines.last();
}

// The kind's documents and sums, then its settlement lines counted only for those documents, so
// that a document approved meanwhile is in neither.
bool loadKind(db::Connection &connection, const QString &operatorName, ShiftKindTotals &kind, bool withSums,
              QList<ShiftMethodLine> &methods, bool refunds)
{
    // One condition serves both queries, so they differ just by what changed in the database
    // between them.
    const BoundSql shift = ShiftCondition(connection, ShiftScope::Open, operatorName);
    const db::Params &params = shift.params;
    // The row positions 1 to 5 read below exist when these columns are asked for; recharges are
    // loaded without them and their five sums stay 0.
    const QString sums = withSums ? QStringLiteral(",Z.YJS,Z.EJS,Z.WJS,Z.TJE,Z.ZZK") : QString();
    if (!connection.forEachRow(QStringLiteral("select Z.ID") + sums + QStringLiteral(" from ") + kind.headerTable
                                   + QStringLiteral(" Z where ") + shift.sql + QStringLiteral(" order by Z.ID"),
                               params, [&](const db::Row &q) {
                                   kind.ids << q.value(0).toString();
                                   if (!withSums)
                                       return;
                                   kind.yjs += q.value(1).toDouble();
                                   kind.ejs += q.value(2).toDouble();
                                   kind.wjs += q.value(3).toDouble();
                                   kind.tje += q.value(4).toDouble();
                                   kind.zzk += q.value(5).toDouble();
                               }))
        return false;
    const QSet<QString> counted(kind.ids.cbegin(), kind.ids.cend());
    // The settlement table is derived from the header table's name, XSD_ZB giving XSD_JS, so a new
    // kind must follow the same naming.
    const QString lines = QString(kind.headerTable).replace(QStringLiteral("_ZB"), QStringLiteral("_JS"));
    return connection.forEachRow(
        QStringLiteral("select Z.ID,J.BM,J.MC,J.LX,J.JSJE from ") + kind.headerTable + QStringLiteral(" Z,") + lines
            + QStringLiteral(" J where Z.ID=J.ID and ") + shift.sql + QStringLiteral(" order by J.BM,Z.ID,J.XH"),
        params, [&](const db::Row &q) {
            // The second query may find a document approved after the first one ran. Counting its
            // payments would put money into the shift for a document that is not in ids and so
            // would not be stamped.
            if (!counted.contains(q.value(0).toString()))
                return;
            const double amount = q.value(4).toDouble();
            // Cash is summed in addition to the method line below, not instead of it: a cash
            // payment of 50 raises both by 50.
            if (q.value(3).toInt() == CashKind)
                kind.cash = RoundStored(kind.cash + amount);
            ShiftMethodLine &line = methodLine(methods, q.value(1).toString(), q.value(2).toString());
            (refunds ? line.refunded : line.received) += amount;
        });
}

// Puts a refusal where database errors are kept, so SaveHandover reports either kind through
// lastError().
bool fail(db::Connection &connection, const QString &reason)
{
    connection.setLastError(reason);
    return false;
}

// Marks the loaded documents as handed over, one update per number. The open-shift condition is
// repeated in the update, so a document handed over or no longer approved since LoadShift matches
// no row. Documents approved since then are not in ids and stay open for a later handover.
bool stampKind(db::Connection &connection, const ShiftKindTotals &kind, const QString &handoverId, const QString &cashier)
{
    const BoundSql shift = ShiftCondition(connection, ShiftScope::Open, cashier, QString());
    const QString sql = QStringLiteral("update ") + kind.headerTable + QStringLiteral(" set ID_JBD=:jbd where ID=:id and ") + shift.sql;
    for (const QString &id : kind.ids) {
        db::Params params = shift.params;
        params.insert(QStringLiteral("jbd"), handoverId);
        params.insert(QStringLiteral("id"), id);
        if (!connection.exec(sql, params))
            return false;
        // Zero rows is no database error, so exec() succeeds and the count has to be checked here.
        // Without it the handover would book sums of a document it did not mark.
        if (connection.lastRowsAffected() != 1)
            return fail(connection, kind.name + QStringLiteral("[") + id
                                        + QStringLiteral("]已交班或已取消审核，本班数据已变化，请重新打开交(接)班单！"));
    }
    return true;
}

// Writes the JBD_ZB row and its JBD_MX lines from the totals loaded earlier, without reading the
// documents again. It runs inside SaveHandover's transaction, after stamping has shown that these
// documents are still open.
bool writeHandover(db::Connection &connection, const ShiftTotals &shift, const HandoverInput &input, const QString &id)
{
    const double business = shift.businessCash();
    db::Params header{
        {QStringLiteral("ID"), id},
        {QStringLiteral("RQ"), ServerToday.startOfDay()},
        {QStringLiteral("JBR"), input.cashierName},
        {QStringLiteral("GBR"), input.successor.row.name},
        {QStringLiteral("BMBM"), input.cashierDept},
        {QStringLiteral("BMMC"), input.cashierDeptName},
        {QStringLiteral("CSJE"), unlessZero(input.initialCash)},
        {QStringLiteral("YYJE"), unlessZero(business)},
        {QStringLiteral("QXJE"), unlessZero(TotalCash(shift, input.initialCash))},
        {QStringLiteral("BBYE"), input.retainedCash ? QVariant(RoundStored(*input.retainedCash)) : QVariant()},
        {QStringLiteral("BZ"), input.remark},
    };
    // The column suffix is the kind's index plus one: SL1 and XJ1 for sales, SL2 and XJ2 for
    // returns, SL3 and XJ3 for recharges. The order in ShiftTotals::kind() therefore decides which
    // column a total lands in.
    for (int i = 0; i < 3; ++i) {
        const ShiftKindTotals &kind = shift.kind(i);
        const QString n = QString::number(i + 1);
        header.insert(QStringLiteral("SL") + n, kind.count() ? QVariant(kind.count()) : QVariant());
        header.insert(QStringLiteral("XJ") + n, unlessZero(kind.cash));
        // Recharges carry no such sums, so the five columns are filled with suffixes 1 and 2
        // alone.
        if (i == 2)
            continue;
        for (auto [column, value] : {std::pair{"YJS", kind.yjs}, {"EJS", kind.ejs}, {"WJS", kind.wjs}, {"TJE", kind.tje}, {"ZZK", kind.zzk}})
            header.insert(QLatin1String(column) + n, unlessZero(value));
    }
    // Column list and placeholders come from the same keys, so they cannot get out of step; a key
    // CSJE becomes the column CSJE and the value :CSJE. SH and SJ are written into the SQL
    // directly, because SJ is a database expression and not a bound value.
    QStringList columns = header.keys(), values;
    for (const QString &column : columns)
        values << QLatin1Char(':') + column;
    if (!connection.exec(QStringLiteral("insert into JBD_ZB (") + columns.join(QLatin1Char(',')) + QStringLiteral(",SH,SJ) values (")
                             + values.join(QLatin1Char(',')) + QStringLiteral(",'T',") + connection.nowSql() + QLatin1Char(')'),
                         header))
        return false;
    // XH counts from 1 in list order: methods met in sales by code, then those first met in
    // returns, then in recharges.
    int xh = 0;
    for (const ShiftMethodLine &line : shift.methods)
        if (!connection.exec(QStringLiteral("insert into JBD_MX (ID,XH,BM,MC,SK,TK,YE) values (:ID,:XH,:BM,:MC,:SK,:TK,:YE)"),
                             {{QStringLiteral("ID"), id}, {QStringLiteral("XH"), ++xh}, {QStringLiteral("BM"), line.code},
                              {QStringLiteral("MC"), line.name}, {QStringLiteral("SK"), unlessZero(line.received)},
                              {QStringLiteral("TK"), unlessZero(line.refunded)}, {QStringLiteral("YE"), unlessZero(line.balance())}}))
            return false;
    return true;
}

} // namespace

// The amounts are added up unrounded and rounded here, after the subtraction. It is negative when
// more was refunded than received by this method.
double ShiftMethodLine::balance() const
{
    return RoundStored(received - refunded);
}

// Cash of the shift without the opening float: sales of 1000, returns of 120 and recharges of 300
// give 1180.
double ShiftTotals::businessCash() const
{
    return RoundStored(sales.cash - returns.cash + recharges.cash);
}

// An index other than 0 or 1 gives the recharges, so callers must keep to 0 to 2.
const ShiftKindTotals &ShiftTotals::kind(int index) const
{
    return index == 0 ? sales : index == 1 ? returns : recharges;
}

// What should be in the drawer: with an initial 200 and business cash of 1180 it is 1380. The same
// figure is stored as QXJE and is the upper limit for the retained cash.
double TotalCash(const ShiftTotals &shift, double initialCash)
{
    return RoundStored(initialCash + shift.businessCash());
}

// Reads without changing anything, so it can be repeated until the handover is saved. Documents
// are chosen by the operator's name but the float by the code, so both must belong to the same
// employee.
Result<ShiftTotals> LoadShift(db::Connection &connection, const QString &operatorName, const QString &operatorCode)
{
    ShiftTotals shift;
    shift.sales.name = QStringLiteral("销售出库单");
    shift.sales.headerTable = QStringLiteral("XSD_ZB");
    shift.returns.name = QStringLiteral("销售退货单");
    shift.returns.headerTable = QStringLiteral("XTD_ZB");
    shift.recharges.name = QStringLiteral("会员充值单");
    shift.recharges.headerTable = QStringLiteral("CZD_ZB");
    // The last argument makes the payments of returns count as refunded. The || ends at the first
    // failure, so lastError() still belongs to the query that failed.
    if (!loadKind(connection, operatorName, shift.sales, true, shift.methods, false)
        || !loadKind(connection, operatorName, shift.returns, true, shift.methods, true)
        || !loadKind(connection, operatorName, shift.recharges, false, shift.methods, false))
        return Outcome::failure(connection.lastError());
    // Rounded once after adding up, so rounding does not build up over many documents. Cash is
    // left out because loadKind rounds it as it goes.
    for (ShiftKindTotals *kind : {&shift.sales, &shift.returns})
        for (double *sum : {&kind->yjs, &kind->ejs, &kind->wjs, &kind->tje, &kind->zzk})
            *sum = RoundStored(*sum);
    QSqlQuery q;
    if (!connection.run(q, QStringLiteral("select CSJE from BM_YG where BM=:BM"), {{QStringLiteral("BM"), operatorCode}}))
        return Outcome::failure(connection.lastError());
    // An operator without a row in BM_YG starts with a float of 0, which is not treated as an
    // error.
    shift.cashierFloat = q.next() ? RoundStored(q.value(0).toDouble()) : 0;
    return shift;
}

Result<QList<Successor>> LoadSuccessors(db::Connection &connection, const QString &operatorCode, const QString &operatorDept)
{
    QString sql = QStringLiteral("select BM,ID,MC,BMBM,DLMC,MM,QX_CD,QX_DJ,QX_BM,QX_QT,CSJE from BM_YG where BM<>:BM and QY_FLAG='T'");
    db::Params params{{QStringLiteral("BM"), operatorCode}};
    // The department is matched as a prefix: with "01" employees of "01" and "0102" are offered.
    if (LimitEmployeesByDept) {
        sql += QStringLiteral(" and BMBM like :dept");
        params.insert(QStringLiteral("dept"), QString(operatorDept + QLatin1Char('%')));
    }
    QList<Successor> successors;
    if (!connection.forEachRow(sql + QStringLiteral(" order by BMBM,BM"), params, [&](const db::Row &q) {
            Successor successor;
            // The values are taken by position, so the select list and these indexes must change
            // together. Positions 4, 5 and 10 go to the successor itself and not to its row.
            successor.row = {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                             q.value(6).toString(), q.value(7).toString(), q.value(8).toString(), q.value(9).toString()};
            successor.loginName = q.value(4).toString();
            successor.password = q.value(5).toString();
            successor.cashFloat = q.value(10).toDouble();
            successors << successor;
        }))
        return Outcome::failure(connection.lastError());
    return successors;
}

// Checks the cash left for the successor, where no entry is allowed and means nothing is passed
// on. Both limits are inclusive: with a cash total of 1380, 0 and 1380 pass and 1381 is refused.
Outcome CheckRetainedCash(const ShiftTotals &shift, const HandoverInput &input)
{
    if (!input.retainedCash)
        return {};
    if (RoundStored(*input.retainedCash) < 0)
        return Outcome::failure(QStringLiteral("[留存现金]不能小于零！"));
    if (RoundStored(*input.retainedCash) > TotalCash(shift, input.initialCash))
        return Outcome::failure(QStringLiteral("[留存现金]不能大于[现金合计]！"));
    return {};
}

// Checks the input before opening the transaction, then claims the number, stamps the documents,
// moves the float and writes the handover. The commit comes last, so an earlier return leaves
// without committing. The totals must come from LoadShift for the same cashier, since their
// document numbers are what gets stamped.
Result<QString> SaveHandover(db::Connection &connection, const ShiftTotals &shift, const HandoverInput &input)
{
    if (input.successor.row.code.isEmpty())
        return Outcome::failure(QStringLiteral("请先填写[接班人]！"));
    if (const Outcome retained = CheckRetainedCash(shift, input); !retained)
        return retained;
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Outcome::failure(connection.lastError());
    // The claimed number is the one to use from here on and to show afterwards, not proposedId.
    const QString id = ClaimDocNumber(connection, QStringLiteral("JBD"), input.proposedId, {QStringLiteral("JBD_ZB")});
    if (id.isEmpty())
        return Outcome::failure(connection.lastError());
    for (int i = 0; i < 3; ++i)
        if (!stampKind(connection, shift.kind(i), id, input.cashierName))
            return Outcome::failure(connection.lastError());
    // The cashier's float is cleared before the successor's is set, so the retained cash would
    // survive even if both were the same employee. Without an entry the successor's CSJE stays as
    // it was. The chain ends at the first failure, and commit() is reached when the writes before
    // it succeeded.
    if (!connection.exec(QStringLiteral("update BM_YG set CSJE=0 where BM=:BM"), {{QStringLiteral("BM"), input.cashierCode}})
        || (input.retainedCash
            && !connection.exec(QStringLiteral("update BM_YG set CSJE=:CSJE where BM=:BM"),
                                {{QStringLiteral("CSJE"), RoundStored(*input.retainedCash)},
                                 {QStringLiteral("BM"), input.successor.row.code}}))
        || !writeHandover(connection, shift, input, id) || !transaction.commit())
        return Outcome::failure(connection.lastError());
    return id;
}

// Removes the unposted sales whose maker is this name, whatever their day or department, and
// returns how many there were.
Result<int> DeleteHeldSales(db::Connection &connection, const QString &makerName)
{
    const db::Params params{{QStringLiteral("op"), makerName}};
    const QString held = QStringLiteral("select ID from XSD_ZB where ZDR=:op and SH='F'");
    db::Transaction transaction(connection);
    // Counted before the deletes, since afterwards no row matches; it counts sales and not their
    // lines.
    const QVariant count = connection.scalar(QStringLiteral("select count(*) from XSD_ZB where ZDR=:op and SH='F'"), params);
    if (!transaction.active() || !count.isValid())
        return Outcome::failure(connection.lastError());
    // Settlement and goods lines go first because the subquery finds them through XSD_ZB. Once the
    // headers were gone it would return nothing and the lines would be left behind.
    for (const QString &table : {QStringLiteral("XSD_JS"), QStringLiteral("XSD_MX")})
        if (!connection.exec(QStringLiteral("delete from ") + table + QStringLiteral(" where ID in (") + held + QLatin1Char(')'), params))
            return Outcome::failure(connection.lastError());
    if (!connection.exec(QStringLiteral("delete from XSD_ZB where ZDR=:op and SH='F'"), params) || !transaction.commit())
        return Outcome::failure(connection.lastError());
    return count.toInt();
}

// The order matters: the leaving entry is logged before the operator changes and the entering one
// after it. The right to see costs is asked again in between, because CostHidden still holds the
// answer for the previous operator.
void SwitchToSuccessor(const Successor &successor, const QString &typedPassword, const QString &role)
{
    WriteLog(QStringLiteral("退出系统(") + role + QStringLiteral(")-交班"));
    ApplyOperator(successor.row, successor.loginName, typedPassword);
    if (FormDM)
        FormDM->closeScratchQueries();
    CostHidden = OtherRightDenied(nullptr, QStringLiteral("SEE_CB"));
    WriteLog(QStringLiteral("进入系统(") + role + QStringLiteral(")-接班"));
}

// The returned function keeps references to both datasets and reads them at each call, so they
// must outlive it and the report using it.
std::function<QString(const QString &)> HandoverPrintVariables(db::Dataset &header, db::Dataset &lines)
{
    return [&header, &lines](const QString &name) -> QString {
        const QString upper = name.toUpper();
        const auto number = [](double value) { return QString::number(RoundStored(value), 'f', 2); };
        const auto column = [&](const char *field) { return header[QLatin1String(field)].asFloat(); };
        // A name matches when it contains the key, in upper or lower case, and the first match in
        // table order wins. Check a new key against the others for overlap. The entries without a
        // field are calculated below.
        static const std::pair<const char *, const char *> Columns[] = {
            {"JBR", "JBR"},   {"GBR", "GBR"},   {"KDSL", "SL1"},  {"TDSL", "SL2"},  {"CZSL", "SL3"},
            {"BBSK", "XJ1"},  {"BBTK", "XJ2"},  {"BBCZ", "XJ3"},  {"CSJE", "CSJE"}, {"QXJE", "QXJE"},
            {"YYJE", "YYJE"}, {"BBYE", "BBYE"}, {"SJJE", nullptr}, {"SKHJ", nullptr}, {"YJS_JB", "YJS1"},
            {"EJS_JB", "EJS1"}, {"WJS_JB", "WJS1"}, {"TJE_JB", "TJE1"}, {"ZZK_JB", "ZZK1"}};
        for (const auto &[key, field] : Columns) {
            if (!upper.contains(QLatin1String(key)))
                continue;
            const QString k = QLatin1String(key);
            // Cash taken out of the drawer: a total of 1380 with 500 retained prints 880.00.
            if (k == QLatin1String("SJJE"))
                return number(column("QXJE") - column("BBYE"));
            if (k == QLatin1String("SKHJ")) {
                double sum = 0;
                // Reads by row number, so the sum covers the whole list without moving the current
                // line the report is printing.
                for (int row = 0; row < lines.recordCount(); ++row)
                    sum += lines.numberAt(row, lines.fieldIndex(QStringLiteral("YE")));
                return number(sum);
            }
            if (k == QLatin1String("JBR") || k == QLatin1String("GBR"))
                return header[QLatin1String(field)].asString();
            if (k.endsWith(QLatin1String("SL")))
                return QString::number(header[QLatin1String(field)].asInteger());
            return number(column(field));
        }
        // The two names below depend on the current line, so they print blank when there is none,
        // while header values above do not need one.
        const bool onLine = lines.isActive() && !lines.isEmpty();
        if (upper.contains(QLatin1String("JSFS_JB")))
            return onLine ? lines[QStringLiteral("MC")].asString() : QString();
        if (upper.contains(QLatin1String("JSJE_JB")))
            return onLine ? number(lines[QStringLiteral("YE")].asFloat()) : QString();
        // Tells the report that the name is not one of these, which differs from a known name with
        // an empty value.
        return report::NoValue;
    };
}
