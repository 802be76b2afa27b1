// Bringing an account set of an earlier build up to this build's tables at 600,000 goods: BM_SP
// lacks JP and holds MC 30 characters wide (the set's dictionary copy saying so too); the upgrade
// (its plan read from the set, then the run in one transaction) adds JP and widens MC. Beside it,
// in the same run on a second database of the kind with the same goods and indexes, the bare
// program doing the same table changes in one transaction: on sqlite3 one copy of the goods into
// the table as the dictionary has it, swapped in, its indexes made again; on libpq the two "alter
// table" statements; on both the two rows of the dictionary copy and the version stamp. "bare_ms"
// is the baseline, "ratio" the upgrade over it, "us_per_line" per goods row. Before each run both
// sets are taken back to the earlier tables (not timed). PostgreSQL runs when KV_TEST_PG names a
// server.
#include "bench/BenchRun.h"
#include "bench/NumberedRows.h"
#include "accountsets/DatabaseUpgrade.h"
#include "bench/bare_kind.h"
#include "bench/interleaved.h"
#include "core/Dictionary.h"
#include "core/Registry.h"
#include "core/Settings.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

const int Goods = bench::size(600000, 1000);
constexpr int EarlierNameWidth = 30;

void must(db::Connection &connection, const QString &sql)
{
    if (!connection.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(connection.lastError()));
}

const DictTable &shippedGoods()
{
    return *testing::ShippedDictionary().table(QStringLiteral("BM_SP"));
}

// Takes BM_SP and the dictionary copy back to the earlier build's: no JP, MC 30 characters.
void makeEarlier(db::Connection &connection)
{
    must(connection, connection.isSQLite() ? QStringLiteral("alter table BM_SP drop column JP")
                                           : QStringLiteral("alter table BM_SP drop column JP cascade"));
    if (!connection.isSQLite())
        must(connection, QStringLiteral("alter table BM_SP alter column MC type varchar(%1)").arg(EarlierNameWidth));
    must(connection, QStringLiteral("delete from GG_TB_MX where TableName = 'BM_SP' and MC = 'JP'"));
    must(connection, QStringLiteral("update GG_TB_MX set KD = %1 where TableName = 'BM_SP' and MC = 'MC'").arg(EarlierNameWidth));
    connection.invalidateSchema();
}

void fillGoods(db::Connection &c)
{
    const QString code = bench::rowCodeSql(c);
    bench::insertNumberedRows(c, Goods, QStringLiteral("insert into BM_SP (BM, TM, MC, LB, JLDW, LSJ, QY_FLAG)"),
                              code + QStringLiteral(", ") + c.concatSql({"'69'", code}) + QStringLiteral(", ") +
                                  c.concatSql({"'商品'", code}) + QStringLiteral(", '0101', '个', 3.5, 'T'"));
}

// The indexes of BM_SP besides its key, as statements that make them.
QStringList goodsIndexes(db::Connection &c)
{
    QStringList statements;
    const QString sql = c.isSQLite()
        ? QStringLiteral("select sql from sqlite_master where type = 'index' and tbl_name = 'BM_SP' and sql is not null")
        : QStringLiteral("select indexdef from pg_indexes where tablename = 'bm_sp' and indexname <> 'bm_sp_index'");
    if (!c.forEachRow(sql, {}, [&](const db::Row &row) { statements << row.value(0).toString(); }))
        qFatal("indexes: %s", qPrintable(c.lastError()));
    return statements;
}

// The set of the earlier build the upgrade runs on: a shipped formal set without the search
// indexes (they came later than JP), with its goods.
void makeEarlierSet(db::Connection &c)
{
    if (c.isSQLite()) {
        QStringList triggers;
        c.forEachRow(QStringLiteral("select name from sqlite_master where type = 'trigger' and tbl_name = 'BM_SP'"), {},
                     [&](const db::Row &row) { triggers << row.value(0).toString(); });
        for (const QString &trigger : triggers)
            must(c, QStringLiteral("drop trigger ") + trigger);
    }
    must(c, QStringLiteral("drop index if exists INDEX_BM_SP_JP"));
    makeEarlier(c);
    fillGoods(c);
    must(c, QStringLiteral("update GG_XTBL set SoftVersion = 'Ver17.0514'"));
}

// The baseline's database: the same earlier goods table, indexes and dictionary copy.
void makeBaseline(db::Connection &baseline, db::Connection &ours)
{
    for (const QString &table : {QStringLiteral("GG_TB_ZB"), QStringLiteral("GG_TB_MX"), QStringLiteral("BM_SP")})
        must(baseline, CreateTableSql(*testing::ShippedDictionary().table(table), baseline.kind()));
    must(baseline, QStringLiteral("create table GG_XTBL (SoftVersion varchar(20))")); // the stamp is all the baseline writes there
    for (const QString &index : goodsIndexes(ours))
        must(baseline, index);
    Dictionary copy;
    if (const Outcome loaded = copy.loadFromDatabase(ours, QStringLiteral("GG_TB_ZB"), QStringLiteral("GG_TB_MX"));
        !loaded || !StoreDictionary(baseline, copy, QStringLiteral("GG_TB_ZB"), QStringLiteral("GG_TB_MX")))
        qFatal("dictionary copy: %s", qPrintable(baseline.lastError()));
    must(baseline, QStringLiteral("insert into GG_XTBL (SoftVersion) values ('Ver17.0514')"));
    makeEarlier(baseline);
    fillGoods(baseline);
}

// The statements of the bare upgrade, one transaction; the SQLite ones copy the goods.
std::vector<std::string> bareStatements(int kind, const QStringList &indexes, const QStringList &earlierColumns)
{
    const DictColumn &jp = *shippedGoods().column(QStringLiteral("JP"));
    const int nameWidth = shippedGoods().column(QStringLiteral("MC"))->width;
    QStringList sql{kind == db::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN")};
    if (kind == db::SQLite) {
        const QString columns = earlierColumns.join(QLatin1Char(','));
        sql << CreateTableSql(shippedGoods(), kind).replace(QStringLiteral("create table BM_SP("), QStringLiteral("create table BM_SP_new("))
            << QStringLiteral("insert into BM_SP_new (%1) select %1 from BM_SP").arg(columns) << QStringLiteral("drop table BM_SP")
            << QStringLiteral("alter table BM_SP_new rename to BM_SP") << indexes;
    } else {
        sql << QStringLiteral("alter table BM_SP add ") + ColumnDefinitionSql(jp, kind)
            << QStringLiteral("alter table BM_SP alter column MC type varchar(%1)").arg(nameWidth);
    }
    sql << QStringLiteral("update GG_TB_MX set KD = %1 where TableName = 'BM_SP' and MC = 'MC'").arg(nameWidth)
        << QStringLiteral("insert into GG_TB_MX (TableName, XH, MC, LX, KD, XSW, AllowNull, MR, BZ) values ('BM_SP', %1, 'JP', '%2', %3, %4, 'T', '', '%5')")
               .arg(jp.xh)
               .arg(jp.type)
               .arg(jp.width)
               .arg(jp.decimals)
               .arg(jp.caption)
        << QStringLiteral("update GG_XTBL set SoftVersion = '%1'").arg(ProgramVersion) << QStringLiteral("COMMIT");
    std::vector<std::string> statements;
    for (const QString &statement : sql)
        statements.push_back(statement.toStdString());
    return statements;
}

bool bareSqlite(const std::string &path, const std::vector<std::string> &statements)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK;
    for (size_t i = 0; ok && i < statements.size(); ++i)
        ok = sqlite3_exec(db, statements[i].c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

bool barePostgres(PGconn *conn, const std::vector<std::string> &statements)
{
    for (const std::string &statement : statements) {
        PGresult *result = PQexec(conn, statement.c_str());
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        if (!ok)
            return false;
    }
    return true;
}

Outcome upgrade(db::Connection &connection)
{
    const Result<UpgradePlan> plan = PlanUpgrade(connection, testing::ShippedDictionary());
    if (!plan)
        return plan.outcome();
    return RunUpgrade(connection, plan.value());
}

void BM_UpgradeGoods(benchmark::State &state)
{
    const int kind = int(state.range(0));
    if (kind == db::PostgreSQL && !testing::postgresAvailable()) {
        state.SkipWithError(bench::NoServer);
        return;
    }
    testing::AccountSet ours(kind, testing::BaseData::Formal);
    makeEarlierSet(ours.connection());
    testing::TempDatabase theirsDatabase(kind);
    std::unique_ptr<db::Connection> baseline = theirsDatabase.connect();
    makeBaseline(*baseline, ours.connection());
    const QStringList earlierColumns = baseline->tableColumns(QStringLiteral("BM_SP"));
    const std::vector<std::string> statements = bareStatements(kind, goodsIndexes(*baseline), earlierColumns);
    const db::ConnectionParams theirs = theirsDatabase.params();
    PGconn *pg = kind == db::PostgreSQL ? PQconnectdb(BareConninfo(theirs).c_str()) : nullptr;
    if (kind == db::SQLite)
        baseline.reset(); // the bare program opens the file itself
    bool first = true;
    interleaved(
        state, Goods,
        [&] {
            if (!first) {
                makeEarlier(ours.connection());
                std::unique_ptr<db::Connection> reverting = theirsDatabase.connect();
                makeEarlier(*reverting);
            }
            first = false;
        },
        [&] {
            const Outcome done = upgrade(ours.connection());
            if (!done)
                qWarning("upgrade: %s", qPrintable(done.message()));
            return done.ok();
        },
        [&] { return kind == db::SQLite ? bareSqlite(theirs.filePath.toStdString(), statements) : barePostgres(pg, statements); });
    const bool current = ours.connection().tableColumns(QStringLiteral("BM_SP")).contains(QStringLiteral("JP"), Qt::CaseInsensitive)
        && ours.scalar(QStringLiteral("select count(*) from BM_SP")).toInt() == Goods;
    if (!current)
        state.SkipWithError("upgraded goods table differs");
    if (pg)
        PQfinish(pg);
}

} // namespace

BENCHMARK(BM_UpgradeGoods)->Arg(db::SQLite)->Arg(db::PostgreSQL)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return bench::run(argc, argv);
}
