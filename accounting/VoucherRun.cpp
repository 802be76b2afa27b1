/*
 * Books approved documents that have no voucher number yet, one document kind per transaction, and
 * takes such bookings back for a compile date. A run locks the kind, then the number prefix, loads
 * the pending documents as snapshots and passes them one by one to BuildDocumentVouchers. A
 * document is stamped with its number before its rows are collected, and the collected headers and
 * lines go to the database in bulk just before the commit. The reversal takes the same kind lock,
 * and finds its vouchers by the midnight date the run stores. Between kinds only the last drawn
 * serial is carried on.
 */
#include "accounting/VoucherRun.h"

#include "core/DataModule.h"
#include "core/Settings.h"

#include <QHash>
#include <QSqlRecord>

namespace {

// Decides the time of day in the selection's upper bound. With compile date 2024-02-29, a document
// dated 14:30 that day is within the bound for these kinds; for the others the bound is 00:00, so
// it waits for a later compile date.
bool IsSalesType(const QString &kind)
{
    return kind == QLatin1String("XSD") || kind == QLatin1String("XTD") || kind == QLatin1String("WXD");
}

QDate StoredDate(const QVariant &value)
{
    // Cutting at ten characters drops a time part: "2024-02-29 00:00:00" gives 2024-02-29. Text
    // that is no ISO date gives an invalid QDate.
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

// The rows of a query as maps keyed by upper-case column names (the server kind folds them).
bool ReadRows(db::Connection &connection, const QString &sql, const db::Params &params, QList<QVariantMap> &rows)
{
    // Filled from the first row and reused for the rest, so the column names are folded once per
    // query. The rows are appended; what the list already holds stays.
    QStringList names;
    return connection.forEachRow(sql, params, [&](const db::Row &row) {
        if (names.isEmpty()) {
            const QSqlRecord record = row.record();
            for (int i = 0; i < record.count(); ++i)
                names << record.fieldName(i).toUpper();
        }
        QVariantMap values;
        for (int i = 0; i < names.size(); ++i)
            values.insert(names[i], row.value(i));
        rows.append(values);
    });
}

// The kind's pending documents with the rows their rules read, in RQ, ID order.
class PendingDocuments {
public:
    // The condition and its parameter are built once because load() uses them twice: directly for
    // the headers, and inside a subselect for the line tables. Both must pick the same documents.
    PendingDocuments(db::Connection &connection, const QString &kind, const QDate &compileDate)
        : m_connection(connection), m_kind(kind),
          m_where(QStringLiteral(" where RQ<=:rq and PZH is null and SH='T'") + VoucherSelectionOf(kind)),
          m_params{{QStringLiteral("rq"), QDateTime(compileDate, IsSalesType(kind) ? QTime(23, 59, 59) : QTime(0, 0))}}
    {
    }

    // Reads each table with one query for the whole kind, not one per document, and then hands the
    // rows out to their documents by ID.
    Result<QList<DocumentSnapshot>> load()
    {
        const ColumnsRead read = VoucherColumnsRead(m_kind);
        if (const Outcome present = schemaPresent(read); !present)
            return present;
        QList<QVariantMap> headers, settlement, lines, sums;
        const QString selected = QStringLiteral(" where ID in (select ID from ") + table("ZB") + m_where + u')';
        // An empty column list means the kind does not read that table, which counts as success
        // without a query. The XH order matters: the rows are later appended to their document in
        // the order they arrive here.
        const auto rows = [&](const QStringList &columns, const char *part, QList<QVariantMap> &into) {
            return columns.isEmpty()
                || ReadRows(m_connection,
                            QStringLiteral("select ") + columns.join(u',') + QStringLiteral(" from ") + table(part) + selected
                                + QStringLiteral(" order by ID,XH"),
                            m_params, into);
        };
        // The chain stops at the first query that fails, so lastError() still belongs to it. For
        // GBD the sums give one row per document and department: lines of 100 and 50 for one
        // department and 30 for another become ZJE 150 and 30.
        if (!ReadRows(m_connection,
                      QStringLiteral("select ") + read.header.join(u',') + QStringLiteral(" from ") + table("ZB") + m_where
                          + QStringLiteral(" order by RQ,ID"),
                      m_params, headers)
            || !rows(read.settlement, "JS", settlement) || !rows(read.lines, "MX", lines)
            || (m_kind == QLatin1String("GBD")
                && !ReadRows(m_connection,
                             QStringLiteral("select ID,BMBM,BMMC,sum(JE) as ZJE from GBD_MX") + selected
                                 + QStringLiteral(" group by ID,BMBM,BMMC order by ID,BMBM"),
                             m_params, sums)))
            return Outcome::failure(m_connection.lastError());
        QHash<QString, DocumentSnapshot> byId;
        QList<DocumentSnapshot> documents;
        for (const QVariantMap &header : headers)
            byId.insert(header.value(QStringLiteral("ID")).toString(), {m_kind, header, {}, {}, {}});
        // The member pointer says which list of the snapshot to fill. A row whose ID has no loaded
        // header is skipped, so rows alone never create a snapshot.
        const auto attach = [&byId](const QList<QVariantMap> &rows, QList<QVariantMap> DocumentSnapshot::*member) {
            for (const QVariantMap &row : rows)
                if (auto found = byId.find(row.value(QStringLiteral("ID")).toString()); found != byId.end())
                    ((*found).*member).append(row);
        };
        attach(settlement, &DocumentSnapshot::settlement);
        attach(lines, &DocumentSnapshot::lines);
        attach(sums, &DocumentSnapshot::departmentSums);
        // The hash has no order, so the headers are walked again to restore RQ, ID order. Numbers
        // are drawn in that order, which gives earlier documents the lower serials.
        for (const QVariantMap &header : headers)
            documents.append(byId.value(header.value(QStringLiteral("ID")).toString()));
        return documents;
    }

    // "XSD" and "ZB" give "XSD_ZB". Public because runKind stamps the header table through it.
    QString table(const char *part) const { return m_kind + u'_' + QLatin1String(part); }

private:
    // A set made before a table or column was defined is told so in words, not by the server's text.
    Outcome schemaPresent(const ColumnsRead &read)
    {
        // The summing query names its columns itself and they are not in the kind's column list,
        // so they are added here to be checked too.
        QStringList lineColumns = read.lines;
        if (m_kind == QLatin1String("GBD"))
            lineColumns << QStringLiteral("ID") << QStringLiteral("BMBM") << QStringLiteral("BMMC") << QStringLiteral("JE");
        // The first missing table or column ends the check with its name. The comparison ignores
        // case because the server kind folds column names.
        for (const auto &[part, columns] : {std::pair{"ZB", read.header}, {"JS", read.settlement}, {"MX", lineColumns}}) {
            if (columns.isEmpty())
                continue;
            const QString name = table(part);
            if (!m_connection.tableExists(name))
                return Outcome::failure(QStringLiteral("数据库中没有数据表[") + name + QStringLiteral("]！"));
            const QStringList present = m_connection.tableColumns(name);
            for (const QString &column : columns)
                if (!present.contains(column, Qt::CaseInsensitive))
                    return Outcome::failure(QStringLiteral("数据表[") + name + QStringLiteral("]中没有字段[") + column
                                            + QStringLiteral("]！"));
        }
        return {};
    }

    db::Connection &m_connection;
    QString m_kind;
    QString m_where;
    db::Params m_params;
};

// Call it directly after the failing statement, while the connection still holds that statement's
// error.
Outcome Failure(db::Connection &connection)
{
    return Outcome::failure(connection.lastError());
}

// The counts stay 0 even when documents were already stamped, because the transaction they belong
// to is not committed.
KindRunResult Failed(Outcome failure, QStringList refused = {})
{
    KindRunResult result;
    result.outcome = std::move(failure);
    result.refused = std::move(refused);
    return result;
}

} // namespace

// max() over no rows still returns one row holding null, which is what leads to ZeroDate. A
// voucher whose DJLX is null does not pass "not in" and is not counted.
Result<QDate> LastCompileDate(db::Connection &connection)
{
    QVariant greatest;
    if (!connection.forEachRow(QStringLiteral("select max(RQ) from JZPZ_ZB where DJLX not in ('SG','JZ','JTGZ','ZFGZ')"), {},
                               [&](const db::Row &row) { greatest = row.value(0); }))
        return Failure(connection);
    return greatest.isNull() ? ZeroDate : StoredDate(greatest);
}

Result<QList<VoucherKindRow>> LoadVoucherKinds(db::Connection &connection)
{
    QList<VoucherKindRow> kinds;
    if (!connection.forEachRow(QStringLiteral("select ShortName,FullName,IsMake from GG_PZ where IsVoucher='T' order by ID"), {},
                               [&](const db::Row &row) {
                                   // Any IsMake other than "T", null included, leaves the kind
                                   // unticked.
                                   kinds.append({row.value(0).toString(), row.value(1).toString(),
                                                 row.value(2).toString() == QLatin1String("T")});
                               }))
        return Failure(connection);
    return kinds;
}

QString AccountingPeriod::message(const QString &dateName) const
{
    return QStringLiteral("当前会计期间是") + QString::number(year) + u'年' + QString::number(month) + QStringLiteral("月。\n\n[")
         + dateName + QStringLiteral("]应该介于") + first.toString(Qt::ISODate) + u'至' + last.toString(Qt::ISODate)
         + QStringLiteral("之间。");
}

std::optional<AccountingPeriod> CurrentAccountingPeriod()
{
    if (!AccountSetEnabled)
        return std::nullopt;
    // The last day is found by going one month on and one day back: 2024-02-01, 2024-03-01,
    // 2024-02-29. This also carries December over into the next year.
    const QDate first(AccountYear, CurrentPeriodMonth, 1);
    return AccountingPeriod{AccountYear, CurrentPeriodMonth, first, first.addMonths(1).addDays(-1)};
}

// The connection is kept by reference and must outlive the run. The account codes are held for the
// whole run, so a mapping changed meanwhile has no effect on it.
VoucherRun::VoucherRun(db::Connection &connection, const QDate &compileDate, VoucherAccountCodes codes)
    : m_connection(connection), m_compileDate(compileDate), m_codes(std::move(codes))
{
}

// A document the rules refuse is noted and the loop goes on; a failed statement or an exhausted
// serial ends the kind without a commit, which drops the stamps already made.
KindRunResult VoucherRun::runKind(const VoucherKindRow &kind)
{
    KindRunResult result;
    if (!VoucherKinds().contains(kind.code))
        return result; // no rules: nothing to do
    db::Transaction transaction(m_connection);
    if (!transaction.active())
        return Failed(Failure(m_connection));
    // Taken before the documents are read, so that a second run or a reversal of this kind waits
    // for this transaction instead of working on the same documents.
    if (const Outcome locked = LockUntilCommit(m_connection, QStringLiteral("voucher-run:") + kind.code); !locked)
        return Failed(locked);
    // Needs the open transaction. The prefix stays locked until it ends, so writers using the same
    // prefix wait, whatever their document kind.
    Result<VoucherNumbers> numbers = VoucherNumbers::start(m_connection, m_compileDate, VoucherSource::Documents);
    if (!numbers)
        return Failed(numbers.outcome());
    // If the last kind drew up to 7 and failed while the greatest stored serial is 4, this kind
    // goes on with 8.
    numbers.value().continueAfter(m_serial);
    PendingDocuments pending(m_connection, kind.code, m_compileDate);
    const Result<QList<DocumentSnapshot>> documents = pending.load();
    if (!documents)
        return Failed(documents.outcome());

    // PZH and SH are tested again because the document may have changed since it was loaded. If no
    // row matches, nothing is returned and the stamped value stays null.
    const QString stamp = QStringLiteral("update ") + pending.table("ZB")
                        + QStringLiteral(" set PZH=? where ID=? and PZH is null and SH='T' returning ID");
    RowsToInsert headers = VoucherHeaderRows();
    RowsToInsert lines = VoucherLineRows();
    const QVariant date = db::Connection::toStored(QDateTime(m_compileDate, QTime(0, 0)));
    for (const DocumentSnapshot &document : documents.value()) {
        const QString id = document.header.value(QStringLiteral("ID")).toString();
        // Built with the number peek() shows, which next() takes only once there is something to
        // book, so refused and empty documents use up no serial. Nothing advances the serial in
        // between, hence both give the same number. All vouchers of one document share it.
        const Result<QList<Voucher>> vouchers = BuildDocumentVouchers(
            document, m_codes, {numbers.value().peek(), m_compileDate, kind.name, CurrentOperatorName});
        if (!vouchers) {
            result.refused << vouchers.message();
            continue;
        }
        if (vouchers.value().isEmpty())
            continue; // nothing to book: the document keeps no number
        const Result<QString> number = numbers.value().next();
        if (!number)
            return Failed(number.outcome());
        m_serial = numbers.value().lastSerial(); // the serial never goes back, also past a failed kind
        QVariant stamped;
        if (!m_connection.execPositional(stamp, {number.value(), id}, &stamped))
            return Failed(Failure(m_connection));
        if (stamped.isNull())
            continue; // vouchered or un-approved meanwhile: its number stays unused
        // Collected only after the stamp has succeeded, so a document that was not stamped gets no
        // voucher rows.
        for (const Voucher &voucher : vouchers.value())
            AppendVoucher(voucher, date, headers, lines);
        ++result.vouchered;
        result.vouchers += int(vouchers.value().size());
    }
    // Without rows both writes succeed without a statement, and the commit just ends the
    // transaction.
    if (!headers.write(m_connection) || !lines.write(m_connection) || !transaction.commit())
        return Failed(Failure(m_connection), result.refused);
    return result;
}

Outcome ReverseKind(db::Connection &connection, const VoucherKindRow &kind, const QDate &compileDate)
{
    // The code becomes part of a table name below, so only codes from the rule list may go
    // further.
    if (!VoucherKinds().contains(kind.code))
        return {};
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Failure(connection);
    if (const Outcome locked = LockUntilCommit(connection, QStringLiteral("voucher-run:") + kind.code); !locked)
        return locked;
    // RQ is compared for equality, which works because runKind stores the compile date at midnight
    // for all kinds, also for those selected up to 23:59:59.
    const db::Params params{{QStringLiteral("rq"), QDateTime(compileDate, QTime(0, 0))}, {QStringLiteral("kind"), kind.code}};
    const QString vouchers = QStringLiteral("select %1 from JZPZ_ZB where RQ=:rq and DJLX=:kind");
    // The order is needed: the documents and the lines are both found through the headers, so the
    // headers go last. Clearing PZH makes an approved document pending again for the next run.
    if (!connection.exec(QStringLiteral("update ") + kind.code + QStringLiteral("_ZB set PZH=null where PZH in (")
                             + vouchers.arg(QStringLiteral("PZH")) + u')',
                         params)
        || !connection.exec(QStringLiteral("delete from JZPZ_MX where ID in (") + vouchers.arg(QStringLiteral("ID")) + u')', params)
        || !connection.exec(QStringLiteral("delete from JZPZ_ZB where RQ=:rq and DJLX=:kind"), params) || !transaction.commit())
        return Failure(connection);
    return {};
}

namespace {

// Statements of one insert carry at most this many rows.
constexpr qsizetype RowsPerInsert = 300;

// The side not used is stored as a typed null, not as 0. The cast comes before the division to
// keep the fraction: 1234500 units become 123.45.
QVariant Amount(qint64 units, bool written)
{
    return written ? QVariant(double(units) / AmountScale) : QVariant(QMetaType::fromType<double>());
}

} // namespace

// The values must fill whole rows and the column list must not be empty, since its size is the
// divisor. A failed chunk leaves the earlier ones written, so the caller has to give up its
// transaction.
bool RowsToInsert::write(db::Connection &connection) const
{
    const qsizetype width = columns.size();
    const QString tuple = u'(' + QStringList(width, QStringLiteral("?")).join(u',') + u')';
    const qsizetype rows = values.size() / width;
    // 650 rows go out as statements of 300, 300 and 50 rows; no rows means no statement.
    for (qsizetype start = 0; start < rows; start += RowsPerInsert) {
        const qsizetype count = std::min(RowsPerInsert, rows - start);
        const QString sql = QStringLiteral("insert into ") + table + QStringLiteral(" (") + columns.join(u',')
                          + QStringLiteral(") values ") + QStringList(count, tuple).join(u',');
        if (!connection.execPositional(sql, values.mid(start * width, count * width)))
            return false;
    }
    return true;
}

// Values are bound by position, so this column order and the order in which AppendVoucher adds its
// values must be changed together.
RowsToInsert VoucherHeaderRows()
{
    return {QStringLiteral("JZPZ_ZB"), {"ID", "RQ", "PZZ", "PZH", "FJS", "DJLX", "DJID", "DJMC", "ZDR", "SH", "SHR"}, {}};
}

RowsToInsert VoucherLineRows()
{
    return {QStringLiteral("JZPZ_MX"),
            {"ID", "XH", "ZY", "KM1BM", "KM2BM", "KM3BM", "KMBM", "KMQC", "JFJE", "DFJE", "DWBM", "BMBM", "YGBM"},
            {}};
}

void AppendVoucher(const Voucher &voucher, const QVariant &date, RowsToInsert &headers, RowsToInsert &lines)
{
    headers.values << voucher.id << date << voucher.word << voucher.pzh << 1 << voucher.origin << voucher.documentId
                   << voucher.documentName << voucher.maker << QStringLiteral("T") << voucher.maker;
    // VoucherLine has no employee field, so YGBM gets a null. It must still be added, or the
    // values of the following rows would shift by one column.
    for (const VoucherLine &line : voucher.lines)
        lines.values << voucher.id << line.xh << line.zy << line.km1 << line.km2 << line.km3 << line.kmbm << line.kmqc
                     << Amount(line.debit, line.debitSide) << Amount(line.credit, !line.debitSide) << line.dwbm << line.bmbm
                     << QVariant(QMetaType::fromType<QString>());
}
