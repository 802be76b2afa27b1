/*
 * Carries two linked documents from line entry to posting: an expense to be spread over time, and
 * the amortisation that charges a part of it. While a document is edited, the functions work on
 * its datasets in memory, listing lines, keeping the ZJE total current and checking lines. The two
 * Apply functions read the stored rows by SQL instead, so changes in memory count for them only
 * once saved. The documents meet in the FSD_MX row, whose ETX and WTX the amortisation's posting
 * moves.
 */
#include "settlement/DeferredExpenses.h"

#include "core/Lookups.h"
#include "core/Rounding.h"
#include "settlement/Settling.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

const QString Approved = QStringLiteral("T");

bool fail(db::Connection &connection, const QString &reason)
{
    connection.setLastError(reason);
    return false;
}

void putTotal(db::Dataset &header, double total)
{
    if (db::sameValue(header[QStringLiteral("ZJE")].value(), total))
        return;
    header.edit();
    header[QStringLiteral("ZJE")].setValue(total);
    header.post();
}

// The whole path of a deferred-expense line, an empty part matching only an empty one.
QString pathCondition(const QString &alias)
{
    // An empty part may be bound as null: both sides are compared as text.
    return QStringLiteral(" and coalesce(%1KM1BM,'')=coalesce(:km1,'') and coalesce(%1KM2BM,'')=coalesce(:km2,'')"
                          " and coalesce(%1KM3BM,'')=coalesce(:km3,'')")
        .arg(alias);
}

db::Params pathParams(const QString &id, const QString &km1, const QString &km2, const QString &km3)
{
    return {{QStringLiteral("ID"), id}, {QStringLiteral("km1"), km1}, {QStringLiteral("km2"), km2}, {QStringLiteral("km3"), km3}};
}

// One stored amortisation line: the deferred-expense line it names and its amount.
struct AmortisedLine {
    // Handed back as failedLine when this line is refused; it takes no part in the sort key.
    int xh = 0;
    QString id, km1, km2, km3;
    double amount = 0;
    // Compares by document first and then down the account path. The tuple holds references, so it
    // must not outlive the line.
    auto key() const { return std::tie(id, km1, km2, km3); }
};

// Shifts the amount between ETX and WTX of one row, so their sum stays the same: with ETX 300 and
// WTX 900, approving 100 gives 400 and 800, and reversing it gives 300 and 900 again. The row lock
// lasts only as long as the transaction, so the caller must have one open.
bool moveDeferredRow(db::Connection &connection, const AmortisedLine &line, bool approving)
{
    const db::Params params = pathParams(line.id, line.km1, line.km2, line.km3);
    const QString where = QStringLiteral(" where ID=:ID") + pathCondition({});
    int rows = 0;
    double open = 0, amortised = 0;
    db::Params read = params;
    read.insert(QStringLiteral("approved"), Approved);
    // The row of a document still approved; the lock waits for a reversal of that document.
    if (!connection.forEachRow(QStringLiteral("select ETX, WTX from FSD_MX") + where
                                   + QStringLiteral(" and exists (select 1 from FSD_ZB where FSD_ZB.ID=FSD_MX.ID and FSD_ZB.SH=:approved)")
                                   + connection.forUpdateSql(),
                               read, [&](const db::Row &row) {
                                   ++rows;
                                   amortised = row.value(0).toDouble();
                                   open = row.value(1).toDouble();
                               }))
        return false;
    // No match means the document is no longer approved or has no such path. Two matches are
    // refused as well, because the update would then take the amount from both.
    if (rows != 1)
        return fail(connection, QStringLiteral("待摊费用发生单[") + line.id + QStringLiteral("]已没有该费用，不能摊销！"));
    // An approval takes from what is open, a reversal gives back from what was amortised, so the
    // limit changes with the direction.
    if (approving ? !WithinOpen(line.amount, open) : !WithinOpen(line.amount, amortised))
        return fail(connection, approving ? QStringLiteral("当前行的[本次摊销金额]大于[未摊销金额]！")
                                          : QStringLiteral("当前行的[本次摊销金额]大于[已摊销金额]！"));
    db::Params moved = params;
    // A negative amount lets one statement serve the reversal: ETX + (-100) and WTX - (-100).
    moved.insert(QStringLiteral("x"), approving ? line.amount : -line.amount);
    // In SQL a sum with null is null, so without coalesce an empty ETX would swallow the amount.
    return connection.exec(QStringLiteral("update FSD_MX set ETX=coalesce(ETX,0)+:x, WTX=coalesce(WTX,0)-:x") + where, moved);
}

} // namespace

const SettlementKind &DeferredExpenseKind()
{
    static const SettlementKind kind = [] {
        SettlementKind deferred{QStringLiteral("FSD"), QStringLiteral("待摊费用发生单"), QStringLiteral("ZJE"), QStringLiteral("DTX")};
        deferred.dropsZeroLines = false; // a line without amount stops the save instead
        return deferred;
    }();
    return kind;
}

const SettlementKind &AmortisationKind()
{
    static const SettlementKind kind = [] {
        SettlementKind amortisation{QStringLiteral("TXD"), QStringLiteral("待摊费用摊销单"), QStringLiteral("ZJE"), QStringLiteral("XTX")};
        amortisation.hasSettlementLine = false;
        amortisation.dropsZeroLines = false; // a save keeps empty amounts; the approval drops them
        return amortisation;
    }();
    return kind;
}

Result<QList<ListedAccount>> LoadDeferredAccounts(db::Connection &connection)
{
    return LoadAccountSubtrees(connection, {SubjectCodeByName(QStringLiteral("待摊费用"))});
}

// Takes the whole DTX as open without looking at ETX, and leaves the line in edit state for the
// caller to post.
void DeferredAmountChanged(db::Dataset &lines)
{
    lines.edit();
    lines[QStringLiteral("WTX")].setValue(lines[QStringLiteral("DTX")].value());
}

void RecomputeDeferredTotal(SettlementDocument &document, bool editing)
{
    if (!document.isOpen())
        return;
    putTotal(document.header,
             RoundMoney(QStringLiteral("结算金额[\"待摊销金额\"合计]"), SumLineField(document.lines, QStringLiteral("DTX"))));
    if (editing)
        document.copyAmountToSettlement();
}

ItemLinesCheck CheckDeferredLines(SettlementDocument &document)
{
    const ItemLinesCheck checked = CheckEnteredLines(
        document, {QStringLiteral("DTX"), QStringLiteral("待摊销金额"), QStringLiteral("还没有填写费用明细呢！")});
    // The deleted line's amount is still part of ZJE: with lines of 100 and 40, the second without
    // account, ZJE drops from 140 to 100. This runs even when the check stopped at a later line.
    if (checked.droppedAmount)
        RecomputeDeferredTotal(document, true);
    return checked;
}

// Checks the stored document and changes no row; true means the posting may go on.
bool ApplyDeferredExpense(SettlementDocument &document, bool approving)
{
    db::Connection &connection = document.connection();
    const db::Params id{{QStringLiteral("ID"), document.storedId()}};
    if (approving) {
        bool repeated = false;
        // One returned row is enough to refuse. Two lines on one account could share a path, and
        // moveDeferredRow accepts a path only when exactly one row has it.
        if (!connection.forEachRow(QStringLiteral("select KMBM, count(*) from FSD_MX where ID=:ID group by KMBM having count(*)>1"), id,
                                   [&](const db::Row &) { repeated = true; }))
            return false;
        if (repeated)
            return fail(connection, QStringLiteral("该单中有重复的[费用(科目)编码]！"));
    }
    double toAmortise = 0, amortised = 0;
    // The lock on a reversal keeps a concurrent amortisation, which locks the same rows in
    // moveDeferredRow, from raising ETX after it was read here. The sums are made in code because
    // databases commonly refuse a row lock on an aggregate query.
    if (!connection.forEachRow(QStringLiteral("select DTX, ETX from FSD_MX where ID=:ID order by XH") + (approving ? QString() : connection.forUpdateSql()),
                               id, [&](const db::Row &row) {
                                   toAmortise += row.value(0).toDouble();
                                   amortised += row.value(1).toDouble();
                               }))
        return false;
    if (!approving && qAbs(amortised) >= db::MoneyEpsilon)
        return fail(connection, QStringLiteral("该单已有其它相关摊销记录，不能取消审核！"));
    const double total = connection.scalar(QStringLiteral("select ZJE from FSD_ZB where ID=:ID"), id).toDouble();
    // Rounding the difference first removes the residue of adding doubles. Lines of 100.00 and
    // 50.50 against a ZJE of 150.50 give 0 and pass; against 150.00 they give 0.50 and are
    // refused.
    if (RoundValueChecked(2, {}, RoundStored(toAmortise - total)).value != 0)
        return fail(connection, QStringLiteral("[结算金额]与[待摊销金额]合计不平！"));
    return true;
}

Result<QList<ListedAccount>> LoadAmortisationAccounts(db::Connection &connection)
{
    return LoadAccountsNamed(connection, {QStringLiteral("营业费用"), QStringLiteral("管理费用"), QStringLiteral("财务费用")});
}

Outcome ListOpenDeferredLines(SettlementDocument &document, const QString &department)
{
    db::Dataset &lines = document.lines;
    const SettlementDocument::LineFill fill(document);
    const db::Dataset::BulkChange bulk(lines);
    while (lines.last())
        if (!lines.remove())
            return Outcome::failure(lines.lastError());
    if (department.isEmpty())
        return {};
    std::vector<int> columns;
    // The order must match the select list below, since a row's values go into these fields by
    // position: Z.ID into DJID, Z.RQ into DJRQ.
    for (const char *name : {"DJID", "DJRQ", "KM1BM", "KM2BM", "KM3BM", "KMBM", "KMQC", "DTX", "ETX", "WTX", "JBRMC", "ZDR", "SHR", "ZY", "BZ"})
        columns.push_back(lines.fieldIndex(QLatin1String(name)));
    Outcome listed;
    if (!document.connection().forEachRow(
            QStringLiteral("select Z.ID,Z.RQ,M.KM1BM,M.KM2BM,M.KM3BM,M.KMBM,M.KMQC,M.DTX,M.ETX,M.WTX,Z.JBRMC,Z.ZDR,Z.SHR,Z.ZY,M.BZ "
                           "from FSD_ZB Z,FSD_MX M where Z.ID=M.ID and Z.SH=:approved and Z.BMBM=:dept and M.WTX>0 order by Z.ID, M.XH"),
            {{QStringLiteral("approved"), Approved}, {QStringLiteral("dept"), department}}, [&](const db::Row &row) {
                if (!listed || !document.appendLine())
                    return;
                for (int column = 0; column < int(columns.size()); ++column)
                    lines.field(columns[size_t(column)]).setValue(row.value(column));
                if (!lines.post())
                    listed = Outcome::failure(lines.lastError());
            }))
        return Outcome::failure(document.connection().lastError());
    lines.first();
    return listed;
}

void RecomputeAmortisationTotal(SettlementDocument &document)
{
    if (document.isOpen())
        putTotal(document.header, RoundMoney(QStringLiteral("\"本次摊销金额\"合计"), SumLineField(document.lines, QStringLiteral("XTX"))));
}

ItemLinesCheck PrepareAmortisationLines(SettlementDocument &document)
{
    db::Dataset &lines = document.lines;
    for (int row = 1; row <= lines.recordCount();) {
        lines.setRecNo(row);
        const double amount = lines[QStringLiteral("XTX")].asFloat();
        if (qAbs(amount) < db::MoneyEpsilon) {
            lines.remove();
            continue;
        }
        // WTX here is the copy made when the lines were listed; moveDeferredRow checks the stored
        // row again.
        if (!WithinOpen(amount, lines[QStringLiteral("WTX")].asFloat()))
            return {QStringLiteral("当前行的[本次摊销金额]大于[未摊销金额]！"), row, {}};
        if (lines[QStringLiteral("XH")].asInteger() != row) {
            lines.edit();
            lines[QStringLiteral("XH")].setValue(row);
            lines.post();
        }
        ++row;
    }
    lines.first();
    return {{}, 0, lines.isEmpty() ? QString() : lines[QStringLiteral("KMQC")].asString()};
}

bool ApplyAmortisation(SettlementDocument &document, bool approving, int *failedLine)
{
    db::Connection &connection = document.connection();
    std::vector<AmortisedLine> stored;
    // The columns fill AmortisedLine by position. All rows are read before the first is moved, as
    // the sort needs them together.
    if (!connection.forEachRow(QStringLiteral("select XH, DJID, KM1BM, KM2BM, KM3BM, XTX from TXD_MX where ID=:ID"),
                               {{QStringLiteral("ID"), document.storedId()}}, [&](const db::Row &row) {
                                   stored.push_back({row.value(0).toInt(), row.value(1).toString(), row.value(2).toString(),
                                                     row.value(3).toString(), row.value(4).toString(), row.value(5).toDouble()});
                               }))
        return false;
    // One locking order on every workstation: two postings never wait on each other crosswise.
    std::sort(stored.begin(), stored.end(), [](const AmortisedLine &a, const AmortisedLine &b) { return a.key() < b.key(); });
    for (const AmortisedLine &line : stored) {
        if (!moveDeferredRow(connection, line, approving)) {
            if (failedLine)
                *failedLine = line.xh;
            // Lines moved before the refused one stay changed in the transaction, so the caller
            // has to roll it back.
            return false;
        }
    }
    return true;
}

bool OpenAmortisationHistory(db::Dataset &rows, const QString &documentId, const QString &km1, const QString &km2, const QString &km3)
{
    db::Params params = pathParams(documentId, km1, km2, km3);
    params.insert(QStringLiteral("approved"), Approved);
    return rows.open(QStringLiteral("select Z.ID,Z.RQ,M.XTX,Z.JBRMC,Z.BZ from TXD_ZB Z,TXD_MX M where Z.ID=M.ID and Z.SH=:approved "
                                    "and M.DJID=:ID")
                         + pathCondition(QStringLiteral("M.")) + QStringLiteral(" order by Z.RQ,Z.ID"),
                     params);
}
