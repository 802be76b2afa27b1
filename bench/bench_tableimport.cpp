// The replace-import of 200,000 goods rows (BM_SP) from a ".dat" recordset file (reading and
// checking the file, deleting the table's rows and appending the file's, in one transaction)
// beside the bare work of inserting the same rows, already in memory, in one transaction on
// sqlite3 (one prepared statement) or libpq (inserts of 300 rows), in the same run on a second
// database of the kind: "bare_ms" is the baseline, "ratio" the import over it, "us_per_line" per
// goods row. PostgreSQL runs when KV_TEST_PG names a server.
#include "bench/BenchRun.h"
#include "accountsets/TableTransfer.h"
#include "bench/interleaved.h"
#include "core/DataModule.h"
#include "core/Dictionary.h"
#include "core/Registry.h"
#include "platform/files/AdoXml.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QDir>
#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

// Both sides work from the same goods, built once as text cells: recordsOf turns them into the
// file that ImportTables reads, while bareSqlite or barePostgres binds the strings directly.
// BM_ReplaceImport sets up an account set for the import and a second database with its own BM_SP,
// then gives interleaved one callable for each side. Either callable first deletes the rows it
// finds and reports success as a bool, so the pair can be repeated without a reset.
const int Goods = bench::size(200000, 1000);
// Names only, without spaces: recordsOf splits at the commas and uses the pieces as field names.
// ColumnCount and the cells in goodsRows must follow any change here, since the binding loop
// indexes each row up to ColumnCount.
const char *const Columns = "BM,TM,MC,JP,LB,JLDW,SX01,JJ,PFJ,LSJ,QY_FLAG";
constexpr size_t ColumnCount = 11;

// The goods as text cells, in the order of Columns.
std::vector<std::vector<std::string>> goodsRows()
{
    std::vector<std::vector<std::string>> rows;
    rows.reserve(Goods);
    for (int i = 0; i < Goods; ++i) {
        const std::string n = std::to_string(i);
        // Row 7 has BM "G7" and TM "697"; the running number keeps BM distinct. Prices stay text
        // here, and only recordsOf turns them into numbers.
        rows.push_back({"G" + n, "69" + n, "商品名称" + n, "SPMC" + n, "01", "个", "红色", "12.5", "15.25", "19.9", "T"});
    }
    return rows;
}

files::RecordSet recordsOf(const std::vector<std::vector<std::string>> &rows)
{
    using files::FieldKind;
    files::RecordSet set;
    for (const QString &name : QString::fromLatin1(Columns).split(QLatin1Char(','))) {
        const bool number = name == QLatin1String("JJ") || name == QLatin1String("PFJ") || name == QLatin1String("LSJ");
        set.fields.append({name, number ? FieldKind::Numeric : FieldKind::String, 0, number ? 16 : 0, number ? 4 : 0});
    }
    for (const auto &row : rows) {
        QList<QVariant> values;
        for (size_t c = 0; c < row.size(); ++c) {
            const QString text = QString::fromStdString(row[c]);
            // The field at the cell's position decides the type: "12.5" under JJ becomes the
            // double 12.5, while "G7" under BM stays a string. A row with more cells than Columns
            // has names would index past the fields.
            values << (set.fields[int(c)].kind == FieldKind::Numeric ? QVariant(text.toDouble()) : QVariant(text));
        }
        set.rows.append(values);
    }
    return set;
}

// Builds one bracketed group per row. PostgreSQL numbers its parameters across the whole
// statement, so n is not restarted: two rows give ($1,...,$11),($12,...,$22). SQLite's question
// marks are numbered by their position.
std::string placeholders(size_t count, bool dollar)
{
    std::string text;
    size_t n = 1;
    for (size_t row = 0; row < count; ++row) {
        text += row ? ",(" : "(";
        for (size_t c = 0; c < ColumnCount; ++c) {
            text += c ? "," : "";
            text += dollar ? "$" + std::to_string(n++) : "?";
        }
        text += ")";
    }
    return text;
}

const std::string Insert = std::string("insert into BM_SP (") + Columns + ") values ";

bool bareSqlite(const std::string &path, const std::vector<std::vector<std::string>> &rows)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    sqlite3_stmt *statement = nullptr;
    // IMMEDIATE takes the write lock at once, so a competing writer shows up here and not midway
    // through the inserts. If either step fails, the loop is skipped.
    bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE; delete from BM_SP", nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, (Insert + placeholders(1, false)).c_str(), -1, &statement, nullptr) == SQLITE_OK;
    for (size_t r = 0; ok && r < rows.size(); ++r) {
        // SQLite counts parameters from 1, hence c + 1. SQLITE_STATIC makes it use the string
        // without copying, which holds because rows stays unchanged until the step is done.
        for (size_t c = 0; c < ColumnCount; ++c)
            sqlite3_bind_text(statement, int(c) + 1, rows[r][c].c_str(), int(rows[r][c].size()), SQLITE_STATIC);
        ok = sqlite3_step(statement) == SQLITE_DONE;
        // A stepped statement refuses new bindings until it is reset. The old values survive the
        // reset, but the next row overwrites all eleven.
        sqlite3_reset(statement);
    }
    // This must come before the close, which fails while a statement is still open; a null
    // statement is ignored. After a failure COMMIT is skipped, and closing the connection rolls
    // the transaction back.
    sqlite3_finalize(statement);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

bool barePostgres(PGconn *conn, const std::vector<std::vector<std::string>> &rows)
{
    // libpq reports a null result as a fatal error and PQclear accepts null, so no separate null
    // check is needed.
    const auto command = [&](const char *sql) {
        PGresult *result = PQexec(conn, sql);
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        return ok;
    };
    if (!command("BEGIN") || !command("delete from BM_SP"))
        return false;
    for (size_t start = 0; start < rows.size(); start += 300) {
        // The last batch may be shorter: 200,000 rows make 666 full batches and one of 200. A full
        // batch binds 3,300 values, well below the protocol's limit of 65,535.
        const size_t count = std::min<size_t>(300, rows.size() - start);
        std::vector<const char *> values;
        for (size_t i = start; i < start + count; ++i)
            for (const std::string &cell : rows[i])
                values.push_back(cell.c_str());
        // The text is built for this batch's count, and values was filled row by row in the same
        // order, so values[11] is $12, the BM of the batch's second row.
        const std::string sql = Insert + placeholders(count, true);
        PGresult *result = PQexecParams(conn, sql.c_str(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        // Stopping here matters: after a failed statement the server answers COMMIT with a
        // rollback yet still reports a completed command, so the function would return true.
        if (!ok)
            return false;
    }
    return command("COMMIT");
}

void BM_ReplaceImport(benchmark::State &state)
{
    const int kind = int(state.range(0));
    if (kind == db::PostgreSQL && !testing::postgresAvailable()) {
        state.SkipWithError("KV_TEST_PG not set");
        return;
    }
    testing::AccountSet ours(kind);
    if (const Outcome stored = StoreDictionary(ours.connection(), testing::ShippedDictionary(), QStringLiteral("GG_TB_ZB"),
                                               QStringLiteral("GG_TB_MX"));
        !stored)
        qFatal("dictionary: %s", qPrintable(stored.message()));
    const std::vector<std::vector<std::string>> rows = goodsRows();
    const QString folder = DefaultTransferFolder();
    QDir().mkpath(folder);
    // Written once, before the measuring. Folder, table name and format must agree with those
    // given to ImportTables below, or the import would look for another file.
    if (const Outcome written = files::writeAdoXmlFile(TransferFilePath(folder, QStringLiteral("BM_SP"), TransferFormat::Dat), recordsOf(rows));
        !written)
        qFatal("goods file: %s", qPrintable(written.message()));

    testing::TempDatabase theirsDatabase(kind);
    std::unique_ptr<db::Connection> baseline = theirsDatabase.connect();
    if (!baseline->exec(CreateTableSql(*testing::ShippedDictionary().table(QStringLiteral("BM_SP")), kind)))
        qFatal("baseline: %s", qPrintable(baseline->lastError()));
    const db::ConnectionParams theirs = theirsDatabase.params();
    // The server setting holds host and port separated by a comma: "localhost,5432" gives
    // host=localhost port=5432. On SQLite the pointer stays null, and bareSqlite opens the file
    // itself on each call.
    PGconn *pg = kind == db::PostgreSQL ? PQconnectdb(qPrintable(QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                                                                     .arg(theirs.server.section(',', 0, 0), theirs.server.section(',', 1, 1),
                                                                          theirs.login, theirs.database)))
                                        : nullptr;
    interleaved(
        state, Goods, [] {},
        [&] { return ImportTables(ours.connection(), {QStringLiteral("BM_SP")}, folder, TransferFormat::Dat, true).ok(); },
        [&] { return kind == db::SQLite ? bareSqlite(theirs.filePath.toStdString(), rows) : barePostgres(pg, rows); });
    // The baseline callable uses pg, so the connection is closed only after interleaved has
    // returned.
    if (pg)
        PQfinish(pg);
}

} // namespace

// The iteration count is fixed, so the library does not repeat this long run to reach its minimum
// time. Manual time means that it reports the times set on the state, not its own clock.
BENCHMARK(BM_ReplaceImport)->Arg(db::SQLite)->Arg(db::PostgreSQL)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while the application object is constructed, so this must be
    // set first; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return bench::run(argc, argv);
}
