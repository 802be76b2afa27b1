// 生成折旧 and 审核通过 of a month of 50,000 straight-line assets beside the same work on the bare
// sqlite3 or libpq API in one transaction, in the same run (bench/interleaved.h): the generation
// reads the assets and inserts one row each by a prepared statement; the audit runs the two
// in-place updates. Ours works on March, the baseline on February (the same assets qualify), both
// emptied before each iteration (untimed). Also 固定资产清单 of 100,000 assets (在册) into the list's
// dataset beside the bare select reading every column. SQLite always; PostgreSQL when KV_TEST_PG
// names a server.
#include "accounting/VoucherRun.h"
#include "assets_hr/AssetCards.h"
#include "assets_hr/AssetLists.h"
#include "assets_hr/Depreciation.h"
#include "bench/BenchRun.h"
#include "bench/bare_of_kind.h"
#include "bench/bare_select.h"
#include "bench/interleaved.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

const int Assets = bench::size(50000, 50);
const int ListedAssets = bench::size(100000, 50);
const QString Ours = QStringLiteral("202403");
// A plain C string because it is bound as it stands through both interfaces. Having a month apart
// from Ours keeps the two sides' rows separate: both audit updates of the baseline are limited to
// this Period.
const char *const Bare = "202402";

// The asset columns read and the row's columns written, in the order of the bare statements.
const std::string SelectSql = "select Code,Name,Specs,Factory,Unit,TypeCode,TypeName,UseDept,UseState,Locat,Remark,DepMode,"
                              "OrgValue,LifeSpan,PerRate,PerValue,WorkUnit,NetValue,AccDepSubCode,AccDepSubName,DepExpSubCode,"
                              "DepExpSubName,AccDepPerid,AccDepValue from FA_Info where InDate<%1 and InState=%2 "
                              "and coalesce(DepMode,'')<>%3 order by Code";
// The order must match rowOf: Period, then the first 22 columns of SelectSql under their names in
// FA_Depreciation, then seven values for CurWork to Audit, 1 + 22 + 7 = 30. Values are bound by
// position, so moving a name here without moving its value stores it in the wrong column.
const std::string InsertColumns = "Period,FaCode,FaName,Specs,Factory,Unit,TypeCode,TypeName,UseDept,UseState,Locat,Remark,DepMode,"
                                  "OrgValue,LifeSpan,PerRate,PerValue,WorkUnit,NetValue,AccDepSubCode,AccDepSubName,"
                                  "DepExpSubCode,DepExpSubName,CurWork,AccDepPerid,CurDepValue,AccDepValue,RemainderValue,"
                                  "AddDate,Audit";
constexpr int SelectedColumns = 24, InsertedColumns = 30;
// Two statements, run in this order. The right-hand sides of an update see the row's old values,
// so RemainderValue has to subtract the month's figure itself: 12000 - 1200 - 100 = 10700 while
// AccDepValue becomes 1300. The closing where keeps assets without a row in the period from being
// set to null by empty subselects. %1 recurs, so a numbered marker lets it be bound once.
const std::string AuditSql[] = {
    "update FA_Info set AccDepPerid=AccDepPerid+(select CurWork from FA_Depreciation D where D.Period=%1 and D.FaCode=FA_Info.Code),"
    "AccDepValue=AccDepValue+(select CurDepValue from FA_Depreciation D where D.Period=%1 and D.FaCode=FA_Info.Code),"
    "RemainderValue=OrgValue-AccDepValue-(select CurDepValue from FA_Depreciation D where D.Period=%1 and D.FaCode=FA_Info.Code) "
    "where Code in (select FaCode from FA_Depreciation where Period=%1)",
    "update FA_Depreciation set Audit='T', AuditMan='管理员' where Period=%1"};

// The statement with %1..%3 replaced by the interface's markers ("?1" or "$1").
std::string withMarkers(const std::string &sql, const char *marker, bool numbered)
{
    std::string out;
    for (size_t i = 0; i < sql.size(); ++i) {
        // A % followed by something other than 1, 2 or 3 is copied as it stands, and the length
        // check covers a % at the very end. With "$" and numbered set, "InState=%2" becomes
        // "InState=$2".
        if (sql[i] == '%' && i + 1 < sql.size() && sql[i + 1] >= '1' && sql[i + 1] <= '3') {
            out += marker;
            if (numbered)
                out += sql[++i];
            else
                ++i;
        } else {
            out += sql[i];
        }
    }
    return out;
}

// Markers follow InsertColumns one for one: "?" unnumbered gives "?,?,...", "$" numbered gives
// "$1,$2,...,$30". Either way the values of rowOf are bound in their order.
std::string insertSql(const char *marker, bool numbered)
{
    std::string values;
    for (int i = 1; i <= InsertedColumns; ++i)
        values += (i > 1 ? "," : "") + std::string(marker) + (numbered ? std::to_string(i) : "");
    return "insert into FA_Depreciation (" + InsertColumns + ") values (" + values + ")";
}

// The inserted row of an asset as text: the period, the copied columns, the month's figures.
std::vector<std::string> rowOf(const std::vector<std::string> &asset)
{
    std::vector<std::string> row{Bare};
    // Copies asset[0] to asset[21], Code to DepExpSubName. The last two, AccDepPerid and
    // AccDepValue, stay out because they are stored only after this month has been added to them.
    row.insert(row.end(), asset.begin(), asset.begin() + 22);
    // std::stod throws on text that does not begin with a number, so both callers turn null into
    // "0" first. Index 12 is OrgValue, 15 PerValue, 22 AccDepPerid and 23 AccDepValue; a change to
    // the select list shifts them.
    const double org = std::stod(asset[12]), per = std::stod(asset[15]);
    const double accDep = std::stod(asset[23]) + per;
    // In the order CurWork, AccDepPerid, CurDepValue, AccDepValue, RemainderValue. A new asset of
    // addAssets (12000 in all, 100 a month, 12 months and 1200 so far) gives 1, 13, 100, 1300 and
    // 10700.
    for (const double value : {1.0, std::stod(asset[22]) + 1, per, accDep, org - accDep})
        row.push_back(std::to_string(value));
    row.insert(row.end(), {"2024-04-02 00:00:00", "F"});
    return row;
}

// Works on a connection of its own, so each call must end its transaction; one left open would
// hold SQLite's single write lock against the other side of the benchmark.
class SqliteBare {
public:
    // Without the create flag a wrong path fails instead of making an empty database.
    explicit SqliteBare(const std::string &path) { sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr); }
    ~SqliteBare() { sqlite3_close(m_db); }
    bool generate()
    {
        // Takes the write lock at once. A plain begin would start as a reader at the select and
        // could be refused the lock at the first insert.
        bool ok = exec("begin immediate");
        sqlite3_stmt *select = nullptr, *insert = nullptr;
        sqlite3_prepare_v2(m_db, withMarkers(SelectSql, "?", true).c_str(), -1, &select, nullptr);
        sqlite3_prepare_v2(m_db, insertSql("?", false).c_str(), -1, &insert, nullptr);
        // SQLITE_STATIC makes no copy, so this array has to live until the select has been stepped
        // for the last time.
        const std::string bind[] = {"2024-02-01 00:00:00", "在册", "不计提折旧"};
        for (int i = 0; i < 3; ++i)
            sqlite3_bind_text(select, i + 1, bind[i].c_str(), -1, SQLITE_STATIC);
        while (ok && sqlite3_step(select) == SQLITE_ROW) {
            std::vector<std::string> asset;
            for (int c = 0; c < SelectedColumns; ++c) {
                // The pointer lasts only until the select moves on, hence the copy. Null becomes
                // "0" in text columns too, just as in the libpq version.
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(select, c));
                asset.emplace_back(text ? text : "0");
            }
            const std::vector<std::string> row = rowOf(asset);
            // The bindings stay on the statement after row is gone at the end of the pass, so
            // SQLite is told to copy them.
            for (size_t i = 0; i < row.size(); ++i)
                sqlite3_bind_text(insert, int(i) + 1, row[i].c_str(), int(row[i].size()), SQLITE_TRANSIENT);
            ok = sqlite3_step(insert) == SQLITE_DONE;
            // A stepped statement must be reset before it can be bound again; the next pass
            // overwrites all 30 bindings.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(select);
        sqlite3_finalize(insert);
        // The exec stands on the left so that the transaction is ended in either case. A rollback
        // that succeeds still returns false.
        return exec(ok ? "commit" : "rollback") && ok;
    }
    bool audit()
    {
        bool ok = exec("begin immediate");
        for (const std::string &sql : AuditSql) {
            sqlite3_stmt *statement = nullptr;
            sqlite3_prepare_v2(m_db, withMarkers(sql, "?", true).c_str(), -1, &statement, nullptr);
            sqlite3_bind_text(statement, 1, Bare, -1, SQLITE_STATIC);
            // Once a statement has failed, the next one is prepared and finalized but not run.
            ok = ok && sqlite3_step(statement) == SQLITE_DONE;
            sqlite3_finalize(statement);
        }
        return exec(ok ? "commit" : "rollback") && ok;
    }

private:
    bool exec(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    sqlite3 *m_db = nullptr;
};

class PostgresBare {
public:
    // Both statements are prepared here, before the timed calls, with their parameter types left
    // for the server to infer. A failed preparation shows up when the statement is first executed,
    // and generate then returns false.
    explicit PostgresBare(const std::string &conninfo) : m_conn(PQconnectdb(conninfo.c_str()))
    {
        PQclear(PQprepare(m_conn, "assets", withMarkers(SelectSql, "$", true).c_str(), 0, nullptr));
        PQclear(PQprepare(m_conn, "row", insertSql("$", true).c_str(), 0, nullptr));
    }
    ~PostgresBare() { PQfinish(m_conn); }
    bool generate()
    {
        bool ok = BareCommand(m_conn, "begin");
        const char *bind[] = {"2024-02-01 00:00:00", "在册", "不计提折旧"};
        PGresult *assets = PQexecPrepared(m_conn, "assets", 3, bind, nullptr, nullptr, 0);
        ok = ok && PQresultStatus(assets) == PGRES_TUPLES_OK;
        // The whole result is already in the client's memory, so the inserts can use the same
        // connection while the loop reads it.
        for (int r = 0; ok && r < PQntuples(assets); ++r) {
            std::vector<std::string> asset;
            for (int c = 0; c < SelectedColumns; ++c)
                asset.emplace_back(PQgetisnull(assets, r, c) ? "0" : PQgetvalue(assets, r, c));
            const std::vector<std::string> row = rowOf(asset);
            // The pointers borrow from row, which must not change until the insert has been sent.
            // Null lengths and formats below mean zero-terminated text.
            std::vector<const char *> pointers;
            for (const std::string &value : row)
                pointers.push_back(value.c_str());
            PGresult *result = PQexecPrepared(m_conn, "row", int(pointers.size()), pointers.data(), nullptr, nullptr, 0);
            ok = PQresultStatus(result) == PGRES_COMMAND_OK;
            PQclear(result);
        }
        PQclear(assets);
        return BareCommand(m_conn, ok ? "commit" : "rollback") && ok;
    }
    bool audit()
    {
        bool ok = BareCommand(m_conn, "begin");
        for (const std::string &sql : AuditSql) {
            const char *period = Bare;
            // After a failed update the server refuses further statements until the rollback, so
            // carrying on changes nothing and ok stays false.
            PGresult *result = PQexecParams(m_conn, withMarkers(sql, "$", true).c_str(), 1, nullptr, &period, nullptr, nullptr, 0);
            ok = ok && PQresultStatus(result) == PGRES_COMMAND_OK;
            PQclear(result);
        }
        return BareCommand(m_conn, ok ? "commit" : "rollback") && ok;
    }

private:
    PGconn *m_conn;
};

// The register: straight-line assets entered in 2023 with a year depreciated.
void addAssets(testing::AccountSet &set, int count = Assets)
{
    // The values are one flat list, so each pass of the loop must add exactly 17, in the order of
    // these columns.
    RowsToInsert assets{QStringLiteral("FA_Info"),
                        {"Code", "Name", "InState", "DepMode", "InDate", "OrgValue", "LifeSpan", "PerValue", "NetValue",
                         "LastDepPerid", "AccDepPerid", "LastDepValue", "AccDepValue", "RemainderValue", "UseDept",
                         "DepExpSubCode", "AccDepSubCode"},
                        {}};
    // Earlier than the baseline's bound of 2024-02-01, so its select takes every asset.
    const QVariant entered = db::Connection::toStored(QDate(2023, 1, 5));
    // Zero padding to six digits makes text order equal number order: FA000000, FA000001. The
    // figures agree with each other: 12000 over 120 months is 100 a month, twelve months make
    // 1200, and 10800 remains.
    for (int i = 0; i < count; ++i)
        assets.values << QStringLiteral("FA%1").arg(i, 6, 10, QChar(u'0')) << QStringLiteral("资产") << InRegister << StraightLine
                      << entered << 12000.0 << 120.0 << 100.0 << 0.0 << 0.0 << 12.0 << 0.0 << 1200.0 << 10800.0
                      << QStringLiteral("总店") << QStringLiteral("5602") << QStringLiteral("1602");
    db::Transaction transaction(set.connection());
    if (!assets.write(set.connection()) || !transaction.commit())
        qFatal("assets not stored: %s", qPrintable(set.connection().lastError()));
}

// Clears both months together but leaves FA_Info alone: what an audit added to the assets stays,
// and the baseline's next generation starts from those figures.
void emptyPeriods(testing::AccountSet &set)
{
    set.connection().exec(QStringLiteral("delete from FA_Depreciation"));
}

void BM_GenerateDepreciation(benchmark::State &state, int kind)
{
    testing::AccountSet set(kind, testing::BaseData::Formal);
    addAssets(set);
    const BareOfKind<SqliteBare, PostgresBare> bare(set.database().params());
    // Only the emptying is passed as preparation. Each side then fills its own month, and the
    // result of each lambda tells whether its run succeeded.
    interleaved(
        state, Assets, [&] { emptyPeriods(set); },
        [&] { return GenerateDepreciation(set.connection(), Ours, QDate(2024, 4, 2)).ok(); },
        [&] { return bare.sqlite ? bare.sqlite->generate() : bare.postgres->generate(); });
}

void BM_AuditDepreciation(benchmark::State &state, int kind)
{
    testing::AccountSet set(kind, testing::BaseData::Formal);
    addAssets(set);
    const BareOfKind<SqliteBare, PostgresBare> bare(set.database().params());
    interleaved(
        state, Assets,
        [&] {
            // Our code generates both months, so the two audits work on rows made the same way,
            // and from the same asset figures, since neither month is audited yet.
            emptyPeriods(set);
            (void)GenerateDepreciation(set.connection(), Ours, QDate(2024, 4, 2));
            (void)GenerateDepreciation(set.connection(), QString::fromLatin1(Bare), QDate(2024, 4, 2));
        },
        [&] { return AuditDepreciation(set.connection(), Ours).ok(); },
        [&] { return bare.sqlite ? bare.sqlite->audit() : bare.postgres->audit(); });
}

void BM_AssetList(benchmark::State &state, int kind)
{
    testing::AccountSet set(kind, testing::BaseData::Formal);
    addAssets(set, ListedAssets);
    const BareSelect select{QStringLiteral("select * from FA_Info where InState=:InState order by Code"), {QStringLiteral("InState")},
                            {InRegister.toStdString()}};
    const BareOfKind<BareSqliteSelect, BarePostgresSelect> bare(set.database().params(), select);
    db::Dataset rows(&set.connection());
    // Nothing needs preparing because neither side writes. A side succeeds only if it delivers the
    // full number of assets, so a filter that lost rows would not pass as a fast run.
    interleaved(
        state, ListedAssets, [] {},
        [&] { return OpenAssetList(rows, {AnyCategory, AllItems, AllItems, true, false}) && rows.recordCount() == ListedAssets; },
        [&] { return (bare.sqlite ? bare.sqlite->run() : bare.postgres->run()) == ListedAssets; });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (const auto &[name, kind] : {std::pair{"sqlite", int(db::SQLite)}, {"postgresql", int(db::PostgreSQL)}}) {
        // Without a server the PostgreSQL benchmarks are not registered at all, rather than
        // registered and reported as errors.
        if (kind == db::PostgreSQL && !testing::postgresAvailable())
            continue;
        // Manual time, because one iteration holds untimed preparation and the work of both sides;
        // the clock of the library would count it all.
        benchmark::RegisterBenchmark((std::string("BM_GenerateDepreciation/") + name).c_str(), BM_GenerateDepreciation, kind)
            ->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_AuditDepreciation/") + name).c_str(), BM_AuditDepreciation, kind)
            ->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_AssetList/") + name).c_str(), BM_AssetList, kind)
            ->UseManualTime()->Unit(benchmark::kMillisecond);
    }
    return bench::run(argc, argv);
}
