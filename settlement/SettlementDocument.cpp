/*
 * Holds one settlement document as a set of datasets (header, one or two line lists, a settlement
 * line and the partner) and opens, edits, saves, deletes and posts it as its SettlementKind
 * prescribes. openHeader comes first because it fixes the number that openLines, startNew and the
 * later steps use. Saving, deleting and posting each run in a transaction, and the last two test
 * the approval flag on the locked stored row instead of the loaded one. On a failed save or
 * posting, a BatchGuard over the datasets keeps the window's copy in step with the rolled back
 * database.
 */
#include "settlement/SettlementDocument.h"

#include "platform/db/BatchGuard.h"

#include "core/Numbering.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/StockPosting.h"
#include "platform/db/TypedLookup.h"

#include <vector>

namespace {

const QString Approved = QStringLiteral("T");

// Brings one dataset's changes to the database. An inactive dataset counts as success, so callers
// can pass all of datasets() whatever the kind uses.
bool write(db::Connection &connection, db::Dataset &dataset)
{
    if (!dataset.isActive())
        return true;
    // A row still being edited has to be posted first to be part of the batch. The error is copied
    // to the connection because the callers report from there.
    if (dataset.state() != db::DatasetState::Browse && !dataset.post()) {
        connection.setLastError(dataset.lastError());
        return false;
    }
    return WriteBatch(dataset);
}

// Sets a field only when its value differs, so that unchanged rows stay unchanged.
void setIfDifferent(db::Dataset &dataset, const QString &field, const QVariant &value)
{
    if (db::sameValue(dataset[field].value(), value))
        return;
    // Leaves the dataset in edit state; the caller has to post it.
    dataset.edit();
    dataset[field].setValue(value);
}

using db::BatchGuard;

} // namespace

// Walks the list and returns to the line that was current. A list that is not open sums to 0, and
// rounding happens once at the end so that it does not add up over the lines.
double SumLineField(db::Dataset &lines, const QString &field)
{
    double total = 0;
    if (!lines.isActive())
        return total;
    const int current = lines.recNo();
    for (bool more = lines.first(); more; more = lines.next())
        total += lines[field].asFloat();
    if (current > 0)
        lines.setRecNo(current);
    return RoundStored(total);
}

SettlementDocument::SettlementDocument(const SettlementKind &kind, db::Connection &connection)
    : header(&connection), lines(&connection), secondLines(&connection), settlement(&connection), partner(&connection), m_kind(kind),
      m_connection(connection)
{
}

bool SettlementDocument::isApproved()
{
    // The loaded header decides here, which is enough to block editing. checkStored and remove
    // read the flag again from the database, where it may have changed since.
    return isOpen() && header[QStringLiteral("SH")].asString() == Approved;
}

void SettlementDocument::close()
{
    // The partner stays open, unlike in openHeader, which closes it as well.
    header.close();
    lines.close();
    secondLines.close();
    settlement.close();
    m_isNew = false;
}

Result<bool> SettlementDocument::openHeader(const QString &id)
{
    close();
    partner.close();
    // Kept even when no row is found, since startNew and openLines take the number from here.
    m_storedId = id;
    if (!header.open(QStringLiteral("select * from ") + m_kind.headerTable() + QStringLiteral(" where ID=:ID"),
                     {{QStringLiteral("ID"), id}}))
        return Outcome::failure(header.lastError());
    // False means that no such document exists, which is not a failure: the header is then open
    // and empty, ready for startNew to append to it.
    return !header.isEmpty();
}

Outcome SettlementDocument::openLines()
{
    const db::Params params{{QStringLiteral("ID"), m_storedId}};
    const QString linesSql = QStringLiteral("select * from ") + m_kind.lineTable() + QStringLiteral(" where ID=:ID");
    const QString order = QStringLiteral(" order by ") + m_kind.lineOrder;
    // With two lists both live in one table, told apart by POS: 1 for lines, 2 for secondLines.
    // Without the filter the first list would hold the rows of both.
    if (m_kind.hasLines && !lines.open(linesSql + (m_kind.twoLists ? QStringLiteral(" and POS=1") : QString()) + order, params))
        return Outcome::failure(lines.lastError());
    if (m_kind.twoLists && !secondLines.open(linesSql + QStringLiteral(" and POS=2") + order, params))
        return Outcome::failure(secondLines.lastError());
    if (m_kind.hasSettlementLine
        && !settlement.open(QStringLiteral("select * from ") + m_kind.settlementTable() + QStringLiteral(" where ID=:ID order by XH"),
                            params))
        return Outcome::failure(settlement.lastError());
    return {};
}

void SettlementDocument::startNew(const QString &settlementMethod)
{
    // Makes save claim a number and remove treat the document as not stored. The ID set below is
    // provisional until then.
    m_isNew = true;
    header.append();
    header[QStringLiteral("ID")].setValue(m_storedId);
    header[QStringLiteral("ZDR")].setValue(CurrentOperatorName);
    if (!settlementMethod.isEmpty())
        header[QStringLiteral("JSFSBM")].setValue(settlementMethod);
    header[QStringLiteral("SH")].setValue(QStringLiteral("F"));
    header.post();
}

Outcome SettlementDocument::findPartners(const QString &codeOrInitials, bool typed)
{
    // An exact match on BM. Typed text also finds partners whose JP contains it, so several rows
    // may come back, lowest code first.
    QString sql = QStringLiteral("select * from BM_WLDW where BM=:BM");
    db::Params params{{QStringLiteral("BM"), codeOrInitials}};
    if (typed) {
        sql += QStringLiteral(" or ") + db::containsSql(QStringLiteral("JP"), QStringLiteral("JP"));
        params.insert(QStringLiteral("JP"), db::containsPattern(codeOrInitials, 50));
    }
    if (!partner.open(sql + QStringLiteral(" order by BM"), params))
        return Outcome::failure(partner.lastError());
    return {};
}

Outcome SettlementDocument::openPartner(const QString &code)
{
    return findPartners(code, false);
}

void SettlementDocument::putPartner()
{
    // With no partner found, the header's partner fields are emptied, and department and handler
    // fall back to those of the current operator. Each falls back on its own, so a partner with a
    // department but no handler keeps its department.
    const bool found = partner.isActive() && !partner.isEmpty();
    header.edit();
    header[QStringLiteral("DWBM")].setValue(found ? partner[QStringLiteral("BM")].value() : QVariant());
    header[QStringLiteral("DWMC")].setValue(found ? partner[QStringLiteral("MC")].value() : QVariant());
    QString dept = found ? partner[QStringLiteral("LLBM")].asString() : QString();
    if (dept.isEmpty())
        dept = CurrentOperatorDept;
    QString handler = found ? partner[QStringLiteral("LLR")].asString() : QString();
    if (handler.isEmpty())
        handler = CurrentOperatorCode;
    // The department first: a new department empties the handler.
    setDepartment(dept, nameOf(QStringLiteral("BM_BM"), dept));
    setHandler(handler, nameOf(QStringLiteral("BM_YG"), handler));
}

void SettlementDocument::putOperator()
{
    setDepartment(CurrentOperatorDept, nameOf(QStringLiteral("BM_BM"), CurrentOperatorDept));
    setHandler(CurrentOperatorCode, nameOf(QStringLiteral("BM_YG"), CurrentOperatorCode));
}

QString SettlementDocument::nameOf(const QString &table, const QString &code)
{
    if (code.isEmpty())
        return {};
    return m_connection.scalar(QStringLiteral("select MC from ") + table + QStringLiteral(" where BM=:BM"), {{QStringLiteral("BM"), code}})
        .toString();
}

void SettlementDocument::setDepartment(const QString &code, const QString &plainName)
{
    header.edit();
    // The handler is dropped only when the department really changes; choosing the same one again
    // keeps it.
    if (header[QStringLiteral("BMBM")].asString() != code) {
        header[QStringLiteral("JBRBM")].clear();
        header[QStringLiteral("JBRMC")].clear();
    }
    // An empty code is stored as null, and the name goes with it, so that no name remains without
    // its code.
    header[QStringLiteral("BMBM")].setValue(code.isEmpty() ? QVariant() : QVariant(code));
    header[QStringLiteral("BMMC")].setValue(code.isEmpty() ? QVariant() : QVariant(plainName));
    header.post();
}

void SettlementDocument::setHandler(const QString &code, const QString &name)
{
    header.edit();
    header[QStringLiteral("JBRBM")].setValue(code.isEmpty() ? QVariant() : QVariant(code));
    header[QStringLiteral("JBRMC")].setValue(code.isEmpty() ? QVariant() : QVariant(name));
    header.post();
}

void SettlementDocument::setSettlementMethod(db::Dataset &method)
{
    header.edit();
    header[QStringLiteral("JSFSBM")].setValue(method[QStringLiteral("BM")].value());
    header[QStringLiteral("JSFSMC")].setValue(method[QStringLiteral("MC")].value());
    header.post();
    // The header takes the method for every kind; only kinds with a settlement line also copy its
    // accounts there.
    if (!m_kind.hasSettlementLine || !settlement.isActive())
        return;
    // There is one settlement row per document, so an existing row is overwritten and XH is fixed
    // at 1.
    if (settlement.isEmpty())
        settlement.append();
    else
        settlement.edit();
    settlement[QStringLiteral("ID")].setValue(m_storedId);
    settlement[QStringLiteral("XH")].setValue(1);
    for (const char *field : {"BM", "MC", "KM1BM", "KM2BM", "KM3BM", "KMBM", "KMQC"})
        settlement[QLatin1String(field)].setValue(method[QLatin1String(field)].value());
    // The amount mirrors the header's amount field. When that changes later,
    // copyAmountToSettlement has to run, or the two drift apart.
    settlement[QStringLiteral("JSJE")].setValue(header[m_kind.amountField].value());
    settlement.post();
}

void SettlementDocument::copyAmountToSettlement()
{
    if (!m_kind.hasSettlementLine || !settlement.isActive() || settlement.isEmpty())
        return;
    settlement.first();
    setIfDifferent(settlement, QStringLiteral("JSJE"), header[m_kind.amountField].value());
    settlement.post();
}

bool SettlementDocument::appendLine(db::Dataset &list)
{
    // Without m_lineFill set, no line can be added at all. An approved document refuses as well.
    if (!m_lineFill || isApproved() || !list.isActive())
        return false;
    // Counted before the append, so a list of 3 lines gives the new one XH 4. The number is
    // provisional, as numberLines counts again by position on saving.
    const int present = list.recordCount();
    if (!list.append())
        return false;
    list[QStringLiteral("ID")].setValue(m_storedId);
    if (m_kind.numberedLines)
        list[QStringLiteral("XH")].setValue(present + 1);
    // The list is recognised by its address, so callers must pass this document's own lines or
    // secondLines.
    if (m_kind.twoLists)
        list[QStringLiteral("POS")].setValue(&list == &secondLines ? 2 : 1);
    return true;
}

bool SettlementDocument::deleteLine(db::Dataset &list)
{
    if (isApproved() || !list.isActive() || list.isEmpty())
        return false;
    return list.remove();
}

QList<db::Dataset *> SettlementDocument::datasets()
{
    // The order in which save and post write. The partner is left out, so no guard covers it and
    // post has to handle it separately.
    return {&header, &lines, &secondLines, &settlement};
}

void SettlementDocument::numberLines(db::Dataset &list, bool dropZeroLines)
{
    // Lines without an amount go only if the caller asks for it, the kind allows it and names an
    // amount field.
    const bool drop = dropZeroLines && m_kind.dropsZeroLines && !m_kind.lineAmountField.isEmpty();
    // Keeps the lines' field handlers from running on every renumbered row. The function must not
    // return before they are switched on again.
    list.setFieldEventsEnabled(false);
    for (int row = 1; row <= list.recordCount();) {
        list.setRecNo(row);
        if (drop && qAbs(list[m_kind.lineAmountField].asFloat()) < db::MoneyEpsilon) {
            list.remove();
            continue;
        }
        if (m_kind.numberedLines)
            setIfDifferent(list, QStringLiteral("XH"), row);
        setIfDifferent(list, QStringLiteral("ID"), m_storedId);
        list.post();
        ++row;
    }
    list.setFieldEventsEnabled(true);
    list.first();
}

Outcome SettlementDocument::save(const QString &summaryText, bool quiet)
{
    if (!isOpen())
        return Outcome::failure(QStringLiteral("该单还没有打开！"));
    SetDocSummary(m_kind.code, header, summaryText);
    header.post();
    for (db::Dataset *list : {&lines, &secondLines})
        if (list->isActive())
            numberLines(*list, quiet);
    // Taken before the transaction, so it is destroyed after it. Each return below without dismiss
    // leaves the guard to act once the transaction is gone.
    BatchGuard guard(datasets());
    db::Transaction transaction(m_connection);
    if (!transaction.active())
        return Outcome::failure(m_connection.lastError());
    QString id = m_storedId;
    if (m_isNew) {
        const DocSeries series = m_kind.numberSeries();
        // Claimed inside the transaction, and it may differ from the provisional number; hence
        // every row of every open dataset is given the ID again below.
        id = ClaimDocNumber(m_connection, series.kind, m_storedId, series.headerTables);
        if (id.isEmpty())
            return Outcome::failure(m_connection.lastError());
        for (db::Dataset *dataset : datasets()) {
            if (!dataset->isActive())
                continue;
            for (bool more = dataset->first(); more; more = dataset->next()) {
                setIfDifferent(*dataset, QStringLiteral("ID"), id);
                dataset->post();
            }
        }
    }
    for (db::Dataset *dataset : datasets())
        if (!write(m_connection, *dataset))
            return Outcome::failure(m_connection.lastError());
    if (!transaction.commit())
        return Outcome::failure(m_connection.lastError());
    guard.dismiss();
    // Updated only after the commit, so a failed save keeps its old number and still counts as new
    // on the next try.
    m_storedId = id;
    m_isNew = false;
    return {};
}

Outcome SettlementDocument::remove()
{
    if (!isOpen() || m_isNew)
        return {}; // nothing stored: the unsaved document is discarded
    db::Transaction transaction(m_connection);
    if (!transaction.active())
        return Outcome::failure(m_connection.lastError());
    QString flag;
    bool found = false;
    // Locks the header row while reading the flag, so that nobody can approve the document between
    // this test and the deletes.
    if (!m_connection.forEachRow(QStringLiteral("select SH from ") + m_kind.headerTable() + QStringLiteral(" where ID=:ID")
                                     + m_connection.forUpdateSql(),
                                 {{QStringLiteral("ID"), m_storedId}}, [&](const db::Row &row) {
                                     found = true;
                                     flag = row.value(0).toString();
                                 }))
        return Outcome::failure(m_connection.lastError());
    if (flag == Approved)
        return Outcome::failure(QStringLiteral("该单已审核通过，不能删除！"));
    // If the row is already gone there is nothing to delete, and the call still succeeds. The
    // prepends put the header last: settlement line, lines, header. One delete by ID covers both
    // lists, as they share a table.
    if (found) {
        QStringList tables{m_kind.headerTable()};
        if (m_kind.hasLines)
            tables.prepend(m_kind.lineTable());
        if (m_kind.hasSettlementLine)
            tables.prepend(m_kind.settlementTable());
        for (const QString &table : tables)
            if (!m_connection.exec(QStringLiteral("delete from ") + table + QStringLiteral(" where ID=:ID"),
                                   {{QStringLiteral("ID"), m_storedId}}))
                return Outcome::failure(m_connection.lastError());
    }
    if (!transaction.commit())
        return Outcome::failure(m_connection.lastError());
    return {};
}

// Runs inside the posting transaction and locks the stored header, so the state found here holds
// until the posting ends.
Outcome SettlementDocument::checkStored(bool approving)
{
    bool found = false;
    QString flag, voucher;
    // Kinds without a voucher select an empty constant in place of PZH, which keeps the second
    // column present and lets the reversal test below pass.
    if (!m_connection.forEachRow(QStringLiteral("select SH, ") + (m_kind.vouchered ? QStringLiteral("PZH") : QStringLiteral("''"))
                                     + QStringLiteral(" from ") + m_kind.headerTable()
                                     + QStringLiteral(" where ID=:ID") + m_connection.forUpdateSql(),
                                 {{QStringLiteral("ID"), m_storedId}}, [&](const db::Row &row) {
                                     found = true;
                                     flag = row.value(0).toString();
                                     voucher = row.value(1).toString();
                                 }))
        return Outcome::failure(m_connection.lastError());
    if (!found)
        return Outcome::failure(QStringLiteral("该单还没有保存！"));
    if (approving && flag == Approved)
        return Outcome::failure(QStringLiteral("该单已审核通过！"));
    if (!approving && flag != Approved)
        return Outcome::failure(QStringLiteral("该单还没有审核！"));
    // A document with a voucher number cannot be reversed until that number is cleared, or the
    // books would keep an entry for an unapproved document.
    if (!approving && !voucher.isEmpty())
        return Outcome::failure(QStringLiteral("该单已记帐，取消审核前，请先反记帐(编制)！"));
    return {};
}

Outcome SettlementDocument::post(bool approving, const Effects &effects)
{
    BatchGuard guard(datasets());
    const auto step = [&] {
        // RunPosting may run the step more than once, and changes left by a failed attempt would
        // otherwise be applied twice.
        guard.restore(); // every attempt starts from the datasets as they were
        if (const Outcome stored = checkStored(approving); !stored) {
            m_connection.setLastError(stored.message());
            return false;
        }
        // The effects run before the stamp, so they see the header with its former approval state.
        // An effect that returns false has to leave its reason on the connection.
        if (effects && !effects(approving))
            return false;
        header.edit();
        StampApproval(header, approving);
        for (db::Dataset *dataset : datasets())
            if (!write(m_connection, *dataset))
                return false;
        // The effects may have changed the partner row, which datasets() does not contain.
        return write(m_connection, partner);
    };
    if (!RunPosting(step, {}, m_connection)) {
        // Copied first, because reopening the partner runs a query on the same connection and
        // could replace the message.
        const QString reason = m_connection.lastError();
        guard.restore();
        // The guard does not cover the partner, so it is read again to drop amounts that were
        // changed but never committed. The result is ignored because the posting's own reason
        // matters more.
        if (partner.isActive())
            (void)openPartner(header[QStringLiteral("DWBM")].asString());
        return Outcome::failure(reason);
    }
    guard.dismiss();
    return {};
}
