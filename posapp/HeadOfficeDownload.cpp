#include "posapp/HeadOfficeDownload.h"

#include "core/Codes.h"
#include "core/DataModule.h"
#include "core/Rights.h"
#include "core/SearchIndex.h"
#include "posapp/HeadOfficeUpload.h"

#include <memory>

namespace {

const QString Promotions = QStringLiteral("TJD_ZB");
const QString PromotionLines = QStringLiteral("TJD_MX");
const QString Yes = QStringLiteral("T");
constexpr int BatchRows = 2000;       // rows of a fetch from the head office's cursor

// The rows of one select at the head office, read in batches: through a cursor in a read-only
// transaction on the server kind, so neither side ever holds the whole table; stepped on the
// embedded kind.
class HeadRows {
public:
    explicit HeadRows(db::Connection &head) : m_head(head) {}
    ~HeadRows() { close(); }

    // False when the select cannot be run (a table the head office lacks or may not be read).
    bool open(const QString &select)
    {
        m_select = select;
        if (m_head.isSQLite())
            return m_head.forEachRow(m_head.limitSql(select, 0), {}, [](const db::Row &) {});
        m_inTransaction = m_head.begin();
        if (m_inTransaction && m_head.exec(QStringLiteral("set transaction read only"))
            && m_head.exec(QStringLiteral("declare kv_download no scroll cursor for ") + select))
            return true;
        close();
        return false;
    }
    // The next batch to row; done once no row is left.
    bool next(const db::RowHandler &row, bool &done)
    {
        if (m_head.isSQLite()) {
            done = true;
            return m_head.forEachRow(m_select, {}, row);
        }
        int rows = 0;
        const bool read = m_head.forEachRow(QStringLiteral("fetch forward %1 from kv_download").arg(BatchRows), {}, [&](const db::Row &r) {
            ++rows;
            row(r);
        });
        done = rows < BatchRows;
        return read;
    }
    void close()
    {
        if (m_inTransaction)
            m_head.rollback(); // read only: nothing to keep
        m_inTransaction = false;
    }

private:
    db::Connection &m_head;
    QString m_select;
    bool m_inTransaction = false;
};

QStringList columnNames(const QSqlRecord &record)
{
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

class Downloader {
public:
    Downloader(db::Connection &store, db::Connection &head, const DownloadRequest &request, const DownloadProbe &probe)
        : m_store(store), m_head(head), m_request(request), m_probe(probe)
    {
    }

    DownloadRun run()
    {
        for (const DownloadTable &table : m_request.tables)
            if (!downloadTable(table))
                return m_run;
        if (m_request.promotions)
            downloadPromotions();
        return m_run;
    }

private:
    bool listed(const QString &table);
    bool downloadTable(const DownloadTable &table);
    bool refill(const QString &table, const QString &condition, HeadRows &rows, int &copied, QString &reason);
    void downloadPromotions();
    bool copyPromotions(const db::SelectedRows &headers, int &added, QString &reason);

    db::Connection &m_store;
    db::Connection &m_head;
    const DownloadRequest &m_request;
    const DownloadProbe &m_probe;
    DownloadRun m_run;
};

// Only a table the store's dictionary offers for download reaches the SQL text, and it must be
// one of the store's tables.
bool Downloader::listed(const QString &table)
{
    if (!IsPlainName(table) || !m_store.tableExists(table))
        return false;
    return m_store.scalar(QStringLiteral("select count(*) from GG_TB_ZB where TableName=:t and (IsType=:a or IsType=:b)"),
                          {{QStringLiteral("t"), table}, {QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("b"), QStringLiteral("3")}})
               .toInt()
           > 0;
}

bool Downloader::downloadTable(const DownloadTable &table)
{
    if (!listed(table.table)) {
        m_run.failure = QStringLiteral("[") + table.table + QStringLiteral("]不是可下载的基础数据表！");
        return false;
    }
    // A table the head office's dictionary binds to departments is read, and replaced, for the
    // operator's departments only.
    const QVariant bound = m_head.scalar(QStringLiteral("select count(*) from GG_TB_MX where TableName=:t and MC=:mc"),
                                         {{QStringLiteral("t"), table.table}, {QStringLiteral("mc"), QStringLiteral("BMBM")}});
    if (bound.isNull())
        return true; // the head office's dictionary cannot be read: nothing known to copy
    const QString condition = bound.toInt() > 0 ? DeptScopeFilter(QStringLiteral("BMBM"), QStringLiteral("where")) : QString();
    HeadRows rows(m_head);
    if (!rows.open(QStringLiteral("select * from ") + table.table + condition))
        return true; // skipped without a word, the store's rows untouched
    int copied = 0;
    QString reason;
    if (!refill(table.table, condition, rows, copied, reason)) {
        m_run.failure = QStringLiteral("下载[") + table.displayName + QStringLiteral("]失败！原因：") + reason;
        return false;
    }
    AddMemoCount(m_run.memo, table.displayName, copied);
    return true;
}

// The delete and the refill in one store transaction; a second writer (another counter) waits on
// the server kind's table lock, the embedded kind's write lock is taken at the start.
bool Downloader::refill(const QString &table, const QString &condition, HeadRows &rows, int &copied, QString &reason)
{
    db::Transaction transaction(m_store);
    const auto storeFailed = [&] {
        reason = m_store.lastError();
        return false;
    };
    if (!transaction.active()
        || (!m_store.isSQLite() && !m_store.exec(QStringLiteral("lock table ") + table + QStringLiteral(" in exclusive mode"))))
        return storeFailed();
    std::unique_ptr<ColumnCopy> copy;
    bool ok = true;
    const auto write = [&] {
        if (!m_store.exec(QStringLiteral("delete from ") + table + condition))
            return false;
        for (bool done = false; ok && !done;) {
            const bool read = rows.next(
                [&](const db::Row &row) {
                    if (!ok)
                        return;
                    if (!copy) {
                        const QStringList columns = columnNames(row.record());
                        copy = std::make_unique<ColumnCopy>(m_store, table, columns, QHash<QString, QVariant>{}, QString(),
                                                            ColumnCopy::batchRowsFor(columns.size()));
                    }
                    ok = copy->add([&row](int column) { return row.value(column); });
                    if (ok && m_probe && !m_probe(table, ++copied)) {
                        m_store.setLastError(QStringLiteral("与总店的连接已中断"));
                        ok = false;
                    }
                },
                done);
            if (!read) {
                reason = m_head.lastError();
                return false;
            }
        }
        return ok && (!copy || copy->flush());
    };
    if (!RefillSearchIndexed(m_store, table, write)) {
        if (reason.isEmpty())
            reason = m_store.lastError();
        return false;
    }
    if (!transaction.commit())
        return storeFailed();
    copied = copy ? copy->rowsWritten() : 0;
    return true;
}

void Downloader::downloadPromotions()
{
    db::Params approved = WholeDays(ServerToday.addDays(-7), ServerToday);
    approved.insert(QStringLiteral("sh"), Yes);
    db::SelectedRows headers;
    int added = 0;
    QString reason;
    if (!m_head.readAll(QStringLiteral("select * from TJD_ZB where RQ between :rq1 and :rq2 and SH=:sh order by RQ, ID"), approved, headers))
        reason = m_head.lastError();
    else if (copyPromotions(headers, added, reason)) {
        AddMemoCount(m_run.memo, QStringLiteral("调价(促销)单"), added);
        return;
    }
    m_run.promotionFailure = QStringLiteral("下载调价(促销)单失败！原因：") + reason;
}

// In one store transaction: each header the store does not hold, with its lines; a header it
// holds is passed over with its lines (the key decides, so a twin run at once adds it once).
bool Downloader::copyPromotions(const db::SelectedRows &headers, int &added, QString &reason)
{
    db::Transaction transaction(m_store);
    ColumnCopy header(m_store, Promotions, columnNames(headers.record), {}, QStringLiteral(" on conflict do nothing"));
    const int idColumn = headers.record.indexOf(QStringLiteral("ID"));
    bool ok = transaction.active();
    for (auto values = headers.rows.cbegin(); ok && values != headers.rows.cend(); ++values) {
        const int before = header.rowsWritten();
        ok = header.add([&values](int column) { return values->value(column); });
        if (!ok || header.rowsWritten() == before)
            continue;
        ++added;
        const db::Params id{{QStringLiteral("id"), values->value(idColumn)}};
        db::SelectedRows lines;
        if (!m_head.readAll(QStringLiteral("select * from TJD_MX where ID=:id order by XH"), id, lines)) {
            reason = m_head.lastError();
            return false;
        }
        // Lines without their header are leftovers of nothing: the header's own lines replace them.
        ColumnCopy copy(m_store, PromotionLines, columnNames(lines.record));
        ok = m_store.exec(QStringLiteral("delete from TJD_MX where ID=:id"), id);
        for (auto line = lines.rows.cbegin(); ok && line != lines.rows.cend(); ++line)
            ok = copy.add([&line](int column) { return line->value(column); });
    }
    if (ok && transaction.commit())
        return true;
    reason = m_store.lastError();
    return false;
}

} // namespace

QString DownloadRun::closingText() const
{
    return promotionFailure.isEmpty() ? QStringLiteral("下载成功！") : QStringLiteral("下载完成，但调价(促销)单未能下载！");
}

DownloadRun DownloadFromHeadOffice(db::Connection &store, db::Connection &headOffice, const DownloadRequest &request,
                                   const DownloadProbe &probe)
{
    return Downloader(store, headOffice, request, probe).run();
}
