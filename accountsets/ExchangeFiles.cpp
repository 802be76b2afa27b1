#include "accountsets/ExchangeFiles.h"

#include "accountsets/TableTransfer.h"
#include "core/DataModule.h"
#include "core/HeadOffice.h"
#include "core/ReportRules.h"
#include "platform/db/Dataset.h"
#include "platform/files/FileReplacement.h"
#include "posapp/HeadOfficeUpload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>
#include <functional>
#include <optional>

namespace {

const QString Approved = QStringLiteral("T");

// Every read between construction and destruction sees one state of the set. On the embedded kind
// a deferred transaction (under the write-ahead log a reader holds its snapshot and blocks no
// writer); on the server kind a read-only repeatable-read one. Inside a caller's transaction its
// reads are already one state.
class ReadSnapshot {
public:
    explicit ReadSnapshot(db::Connection &set) : m_set(set)
    {
        if (set.transactionDepth() > 0)
            return;
        m_open = set.isSQLite() ? set.execPositional(QStringLiteral("BEGIN DEFERRED"), {})
                                : set.exec(QStringLiteral("begin transaction isolation level repeatable read, read only"));
        m_failed = !m_open;
    }
    ~ReadSnapshot()
    {
        if (m_open)
            (void)(m_set.isSQLite() ? m_set.execPositional(QStringLiteral("COMMIT"), {}) : m_set.exec(QStringLiteral("commit")));
    }
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;
    bool failed() const { return m_failed; }

private:
    db::Connection &m_set;
    bool m_open = false;
    bool m_failed = false;
};

QString countLine(const QString &caption, int count)
{
    return caption + QStringLiteral(": ") + QString::number(count) + QStringLiteral(" 条");
}

// The part of a header table's name up to and including its first "_": "XSD_" of "XSD_ZB".
QString documentPrefix(const QString &table)
{
    return table.left(table.indexOf(QLatin1Char('_')) + 1);
}

struct Copied {
    int selected = -1; // approved headers in the range; -1 when the copy failed
    int sent = 0;      // of them in the file
    bool ok() const { return selected >= 0; }
};

// One export: the file beside the target, the set's dictionary, the memo.
class FileExport {
public:
    FileExport(db::Connection &set, const QString &path) : m_set(set), m_path(path) {}

    // Checks the path, runs beforeRead (when given), makes and opens the file, runs fill in one
    // read of the set and one write of the file, and puts the file in place when fill succeeded.
    ExchangeExport run(const std::function<bool()> &beforeRead, const std::function<bool()> &fill);

    // The dictionary rows of a table; null with the failure set when the set's dictionary lacks it.
    const DictTable *dictionaryTable(const QString &name);
    bool createTable(const DictTable &table);
    // Copies the rows of the select into the file's table; count receives how many.
    bool copyRows(const QString &table, const QString &select, const db::Params &params, int *count = nullptr);
    // Copies the approved headers of the range with their lines and settlement rows (each table
    // made first). A ratio below 1 takes the integer part of its share of the headers, the
    // earliest by date and number; a share of none takes them all.
    Copied copyDocuments(const DictTable &header, const DictTable *lines, const DictTable *settlement,
                         const ReportPeriod &range, double ratio = 1);
    bool fail(const QString &text)
    {
        m_result.failure = text;
        return false;
    }
    bool copyFailed(const QString &reason) { return fail(QStringLiteral("导出失败！原因：") + reason); }
    void addCount(const QString &caption, int count)
    {
        if (count > 0)
            m_result.memo << countLine(caption, count) << QString();
    }
    ExchangeExport &result() { return m_result; }
    db::Connection &set() { return m_set; }
    db::Connection &file() { return m_exchange; }

private:
    db::Connection &m_set;
    QString m_path;
    std::optional<files::FileReplacement> m_file; // made once the folder is known to be there
    db::Connection m_exchange;
    Dictionary m_dictionary;
    ExchangeExport m_result;
};

ExchangeExport FileExport::run(const std::function<bool()> &beforeRead, const std::function<bool()> &fill)
{
    if (const Outcome checked = CheckExportPath(m_path); !checked) {
        m_result.failure = checked.message();
        return m_result;
    }
    m_result.pathChecked = true;
    if (beforeRead && !beforeRead())
        return m_result;
    m_file.emplace(m_path);
    if (!m_file->isValid()) {
        fail(QStringLiteral("创建数据库失败！原因：") + m_file->errorString());
        return m_result;
    }
    if (const Outcome created = CreateExchangeFile(m_file->tempPath()); !created) {
        fail(created.message());
        return m_result;
    }
    if (const Outcome opened = OpenExchangeFile(m_exchange, m_file->tempPath()); !opened) {
        fail(opened.message());
        return m_result;
    }
    bool filled = false;
    {
        const ReadSnapshot snapshot(m_set);
        if (snapshot.failed())
            copyFailed(m_set.lastError());
        else if (const Outcome read = m_dictionary.loadFromDatabase(m_set, QStringLiteral("GG_TB_ZB"), QStringLiteral("GG_TB_MX")); !read)
            copyFailed(read.message());
        else if (!m_exchange.begin())
            copyFailed(m_exchange.lastError());
        else
            filled = fill() && (m_exchange.commit() || copyFailed(m_exchange.lastError()));
    }
    if (m_exchange.transactionDepth() > 0)
        (void)m_exchange.rollback();
    m_exchange.close();
    QString error;
    if (filled && !m_file->commit(&error))
        copyFailed(error);
    return m_result;
}

const DictTable *FileExport::dictionaryTable(const QString &name)
{
    const DictTable *table = m_dictionary.table(name);
    if (!table)
        fail(QStringLiteral("创建") + name + QStringLiteral("失败！原因：数据字典中没有这张表"));
    return table;
}

bool FileExport::createTable(const DictTable &table)
{
    const Outcome created = CreateExchangeTable(m_exchange, table);
    return created || fail(created.message());
}

bool FileExport::copyRows(const QString &table, const QString &select, const db::Params &params, int *count)
{
    std::optional<ColumnCopy> copy;
    bool copied = true;
    int rows = 0;
    const bool read = m_set.forEachRow(select, params, [&](const db::Row &row) {
        if (!copied)
            return;
        if (!copy) {
            QStringList fields;
            const QSqlRecord record = row.record();
            for (int i = 0; i < record.count(); ++i)
                fields << record.fieldName(i);
            copy.emplace(m_exchange, table, fields, QHash<QString, QVariant>{}, QString(), ColumnCopy::batchRowsFor(fields.size()));
        }
        copied = copy->add([&row](int column) { return row.value(column); });
        ++rows;
    });
    copied = copied && (!copy || copy->flush());
    if (!read)
        return copyFailed(m_set.lastError());
    if (!copied)
        return copyFailed(m_exchange.lastError());
    if (count)
        *count = rows;
    return true;
}

Copied FileExport::copyDocuments(const DictTable &header, const DictTable *lines, const DictTable *settlement,
                                 const ReportPeriod &range, double ratio)
{
    for (const DictTable *table : {&header, lines, settlement})
        if (table && !createTable(*table))
            return {};
    db::Params params = range.params();
    params.insert(QStringLiteral("sh"), Approved);
    const QString approved = QStringLiteral(" where SH=:sh and RQ>=:rq1 and RQ<=:rq2");
    const QVariant count = m_set.scalar(QStringLiteral("select count(*) from ") + header.name + approved, params);
    if (count.isNull()) {
        copyFailed(m_set.lastError());
        return {};
    }
    const int selected = count.toInt();
    const int share = ratio < 1 ? int(ratio * selected + 1e-9) : 0; // 0.5 of 3 is 1, not 1.4999...
    QString ids = QStringLiteral("select ID from ") + header.name + approved;
    if (share > 0)
        ids = m_set.limitSql(ids + QStringLiteral(" order by RQ, ID"), share);
    for (const DictTable *table : {&header, lines, settlement})
        if (table && !copyRows(table->name, QStringLiteral("select * from ") + table->name + QStringLiteral(" where ID in (") + ids + QLatin1Char(')'), params))
            return {};
    return {selected, share > 0 ? share : selected};
}

// Partners registered and cards issued in the range, whose tables the file gets even when empty.
bool copyRegistered(FileExport &run, const QString &table, const QString &dateColumn, const QString &caption,
                    const ReportPeriod &range)
{
    const DictTable *dictionary = run.dictionaryTable(table);
    int count = 0;
    if (!dictionary || !run.createTable(*dictionary)
        || !run.copyRows(table, QStringLiteral("select * from ") + table + QStringLiteral(" where ") + dateColumn + QStringLiteral(">=:rq1 and ")
                                    + dateColumn + QStringLiteral("<=:rq2"),
                         range.params(), &count))
        return false;
    run.addCount(caption, count);
    return true;
}

// The store's identity and name in the file's GG_XTBL; the rest of the set's options stay home.
bool copyStoreIdentity(FileExport &run, const QString &storeId)
{
    const DictTable *options = run.dictionaryTable(QStringLiteral("GG_XTBL"));
    if (!options)
        return false;
    DictTable identityTable = *options;
    identityTable.columns.clear();
    for (const QString &name : {QStringLiteral("DWMC"), QStringLiteral("StoreID")})
        if (const DictColumn *column = options->column(name))
            identityTable.columns << *column;
    if (!run.createTable(identityTable))
        return false;
    db::Dataset rows(&run.set());
    if (!rows.open(QStringLiteral("select DWMC from GG_XTBL")))
        return run.copyFailed(rows.lastError());
    for (bool more = rows.first(); more; more = rows.next())
        if (!InsertByColumnName(run.file(), identityTable.name, rows, {{QStringLiteral("STOREID"), storeId}}))
            return run.copyFailed(run.file().lastError());
    return true;
}

} // namespace

QString DefaultBaseDataFile()
{
    return DefaultTransferFolder() + QStringLiteral("/BaseData.db");
}

QString DefaultBusinessDataFile(const QString &operatorDept)
{
    return DefaultTransferFolder() + QStringLiteral("/BusinessData") + operatorDept + QStringLiteral(".db");
}

Outcome CreateExchangeFile(const QString &path)
{
    const auto failed = [](const QString &reason) { return Outcome::failure(QStringLiteral("创建数据库失败！原因：") + reason); };
    QFile existing(path);
    if (existing.exists() && !existing.remove())
        return failed(existing.errorString());
    db::ConnectionParams params = db::ConnectionParams::sqliteFile(path);
    params.createIfMissing = true;
    db::Connection file;
    if (!file.open(params))
        return failed(file.lastError());
    file.close();
    return {};
}

Outcome OpenExchangeFile(db::Connection &exchange, const QString &path)
{
    exchange.close();
    if (!exchange.open(db::ConnectionParams::sqliteFile(path))
        // The file travels alone: none of it may wait in a write-ahead log beside it.
        || !exchange.exec(QStringLiteral("PRAGMA journal_mode=DELETE"))) {
        const QString reason = exchange.lastError();
        exchange.close();
        return Outcome::failure(QStringLiteral("数据库链接失败！原因：") + reason);
    }
    return {};
}

Outcome CreateExchangeTable(db::Connection &exchange, const DictTable &table)
{
    if (!exchange.exec(CreateTableSql(table, db::SQLite)))
        return Outcome::failure(QStringLiteral("创建") + table.name + QStringLiteral("失败！原因：") + exchange.lastError());
    return {};
}

Outcome CheckExportPath(const QString &path)
{
    if (path.trimmed().isEmpty())
        return Outcome::failure(QStringLiteral("[导出数据文件]还没有填写！"));
    const QFileInfo file(path);
    // The program's own exchange folder is made when missing; a folder the operator typed is not.
    if (QDir(file.absolutePath()) == QDir(DefaultTransferFolder()))
        QDir().mkpath(file.absolutePath());
    if (!QFileInfo(file.absolutePath()).isDir())
        return Outcome::failure(QStringLiteral("导出数据文件位置[") + file.path() + QStringLiteral("]不存在。请重新设置！"));
    return {};
}

ExchangeExport ExportBaseData(db::Connection &set, const BaseDataRequest &request)
{
    FileExport run(set, request.path);
    return run.run({}, [&] {
        for (const QString &name : request.tables) {
            const DictTable *table = run.dictionaryTable(name);
            int count = 0;
            if (!table || !run.createTable(*table) || !run.copyRows(table->name, QStringLiteral("select * from ") + table->name, {}, &count))
                return false;
            run.addCount(table->displayName, count);
        }
        if (!request.priceAdjustments)
            return true;
        const DictTable *header = run.dictionaryTable(QStringLiteral("TJD_ZB"));
        const DictTable *lines = header ? run.dictionaryTable(QStringLiteral("TJD_MX")) : nullptr;
        const Copied copied = lines ? run.copyDocuments(*header, lines, nullptr, {request.today.addDays(-7), request.today}) : Copied();
        run.addCount(QStringLiteral("调价(促销)单"), copied.sent);
        return copied.ok();
    });
}

ExchangeExport ExportBusinessData(db::Connection &set, const BusinessDataRequest &request)
{
    FileExport run(set, request.path);
    const ReportPeriod range{request.from, request.to};
    QString storeId;
    // The identity is made on first use: a write, so before the read begins.
    const auto identify = [&] {
        const Result<QString> identity = StoreIdentity(set);
        if (identity)
            storeId = identity.value();
        return identity || run.copyFailed(identity.message());
    };
    return run.run(identify, [&] {
        if (!copyStoreIdentity(run, storeId))
            return false;
        for (const QString &name : request.tables) {
            const DictTable *header = run.dictionaryTable(name);
            if (!header)
                return false;
            const QString prefix = documentPrefix(header->name);
            const DictTable *lines = nullptr;
            const DictTable *settlement = nullptr;
            if (header->upDownFlag.mid(0, 1) == QStringLiteral("1") && !(lines = run.dictionaryTable(prefix + QStringLiteral("MX"))))
                return false;
            if (header->upDownFlag.mid(1, 1) == QStringLiteral("1") && !(settlement = run.dictionaryTable(prefix + QStringLiteral("JS"))))
                return false;
            const Copied copied = run.copyDocuments(*header, lines, settlement, range, request.ratio);
            if (!copied.ok())
                return false;
            if (copied.sent < copied.selected)
                run.result().memo << countLine(header->displayName, copied.sent) + QStringLiteral("(共") + QString::number(copied.selected)
                                         + QStringLiteral(" 条，导出比例") + QString::number(request.ratio) + QLatin1Char(')')
                                  << QString();
            else
                run.addCount(header->displayName, copied.sent);
        }
        return !request.partnersAndCards
            || (copyRegistered(run, QStringLiteral("BM_WLDW"), QStringLiteral("DJRQ"), QStringLiteral("往来单位"), range)
                && copyRegistered(run, QStringLiteral("HY_CARD"), QStringLiteral("FKRQ"), QStringLiteral("会员卡"), range));
    });
}
