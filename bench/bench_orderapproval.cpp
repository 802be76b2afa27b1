// Approving a 500-line sales order with an advance (the approval state moved on its one row, the
// department's reservation rows read with a lock and moved, the customer's advance and the header's
// open advance written, in one transaction), every second run reversing it, beside the same
// reservation-row, header and customer changes on the bare sqlite3 or libpq API in the same run on
// a second database of the kind (bench/interleaved.h gives "bare_ms", "ratio" and "us_per_line").
// The bare reversal skips the stored-row checks and the lines' delivered quantities that ours
// reads, so the ratio errs against us. PostgreSQL runs when KV_TEST_PG names a server.
#include "bench/BenchRun.h"
#include "bench/Series.h"
#include "bench/bare_kind.h"
#include "bench/interleaved.h"
#include "core/DataModule.h"
#include "core/Dictionary.h"
#include "core/Settings.h"
#include "core/StockPosting.h"
#include "sales/SalesOrder.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QGuiApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <unordered_map>
#include <utility>

namespace {

using bench::must;

// Measures PostSalesOrder against hand-written SQL that makes the same reservation, header and
// customer changes. BM_ApproveSalesOrder fills two databases, opens our order datasets before the
// timing, picks BareSqlite or BarePostgres by kind and hands two closures to interleaved. Each
// closure flips its own flag, so approvals and reversals alternate, and the first run must be an
// approval because fillRows stores the order with SH 'F'. A failed step turns the bare post into a
// rollback and a false result.
const QString Dept = QStringLiteral("01");
constexpr double Quantity = 1.5, Advance = 100;

QString goodsCode(int line)
{
    return QStringLiteral("G%1").arg(line, 4, 10, QLatin1Char('0'));
}

// The customer P1, the order O1 and, with lines, its lines of Quantity each.
void fillRows(db::Connection &connection, int count, bool withLines)
{
    must(connection, QStringLiteral("insert into BM_WLDW (BM,MC,DWLX,QY_FLAG,YINSYE,YUSYE,YINFYE,YUFYE,WLYE) values ('P1','客户',1,'T',0,0,0,0,0)"));
    // SH 'F' is the state the bare header update demands for its first approval.
    must(connection, QStringLiteral("insert into XDD_ZB (ID,DWBM,BMBM,SH,ZHJ,YJS) values ('O1','P1','01','F',5000,:adv)"),
         {{QStringLiteral("adv"), Advance}});
    // The bare side takes its goods from a vector and its database has no XDD_MX table, so it has
    // to stop here.
    if (!withLines)
        return;
    // One transaction around the inserts; otherwise each line would be committed on its own and
    // the setup would be slow.
    db::Transaction transaction(connection);
    for (int i = 0; i < count; ++i)
        must(connection, QStringLiteral("insert into XDD_MX (ID,XH,SPBM,SL,WFSL) values ('O1',:xh,:s,:q,:q)"),
             {{QStringLiteral("s"), goodsCode(i)}, {QStringLiteral("xh"), i + 1}, {QStringLiteral("q"), Quantity}});
    if (!transaction.commit())
        qFatal("rows: %s", qPrintable(connection.lastError()));
}

// The defaults stand for a goods item without a reservation row: zero quantities and exists false,
// which sends it to the insert.
struct Reserved {
    double ydsl = 0, kysl = 0;
    bool exists = false;
};

// The bare reservation: each goods' reservation row read (locked on the server), moved by the
// quantity or created, written back; the header's state and open advance; the customer's advance.
class BareSqlite {
public:
    // The tables must already exist, because SQLite compiles each statement against the schema
    // when it is prepared.
    explicit BareSqlite(const std::string &path)
    {
        sqlite3_open(path.c_str(), &m_db);
        // Waits up to 15 seconds for another connection's lock instead of failing at once.
        sqlite3_busy_timeout(m_db, 15000);
        sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        prepare(m_select, "select YDSL,KYSL from KC_KCDTB where BMBM='01' and CKBM='' and SPBM=?1");
        // Numbers its parameters like the insert below (code, YDSL, KYSL), so post can bind
        // whichever of the two it picked with the same calls.
        prepare(m_update, "update KC_KCDTB set YDSL=?2,KYSL=?3 where BMBM='01' and CKBM='' and SPBM=?1");
        prepare(m_insert, "insert into KC_KCDTB (BMBM,CKBM,CKMC,SPBM,KCSL,JCSL,JRSL,YDSL,KYSL,KCJE,CBJJ) "
                          "values ('01','','预定',?1,0,0,0,?2,?3,0,0)");
        // The last parameter is the state the order must be in now, so an order already moved
        // matches no row.
        prepare(m_header, "update XDD_ZB set SH=?1,SHR='管理员',WJS=?2 where ID='O1' and SH=?3");
        // One signed amount moves both balances in opposite directions; a negative one undoes the
        // approval.
        prepare(m_partner, "update BM_WLDW set YUSYE=YUSYE+?1,WLYE=WLYE-?1 where BM='P1'");
    }
    ~BareSqlite()
    {
        // Statements go first, since sqlite3_close refuses to close a connection that still has
        // unfinalized ones.
        for (sqlite3_stmt *statement : {m_select, m_update, m_insert, m_header, m_partner})
            sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }
    bool post(const std::vector<std::string> &goods, bool approving)
    {
        // Takes the write lock at the start, so no other writer can change a row between its read
        // and its write-back. On failure no transaction is open, so there is nothing to roll back.
        if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
        sqlite3_bind_text(m_header, 1, approving ? "T" : "F", -1, SQLITE_STATIC);
        sqlite3_bind_double(m_header, 2, Advance);
        sqlite3_bind_text(m_header, 3, approving ? "F" : "T", -1, SQLITE_STATIC);
        // Running without an error is not enough: an update that matched no row also ends in
        // SQLITE_DONE, so the change count must be one.
        bool ok = sqlite3_step(m_header) == SQLITE_DONE && sqlite3_changes(m_db) == 1;
        sqlite3_reset(m_header);
        const double move = approving ? Quantity : -Quantity;
        // A failed header update skips the whole loop, and a failed write ends it at that goods
        // item.
        for (auto code = goods.rbegin(); ok && code != goods.rend(); ++code) {
            Reserved row;
            sqlite3_bind_text(m_select, 1, code->c_str(), -1, SQLITE_STATIC);
            if (sqlite3_step(m_select) == SQLITE_ROW)
                row = {sqlite3_column_double(m_select, 0), sqlite3_column_double(m_select, 1), true};
            // The values are already copied to row, so the read can be closed before the write;
            // the statement must also be reset before the next code is bound.
            sqlite3_reset(m_select);
            sqlite3_stmt *write = row.exists ? m_update : m_insert;
            sqlite3_bind_text(write, 1, code->c_str(), -1, SQLITE_STATIC);
            // Approving a goods item without a row stores YDSL 1.5 and KYSL -1.5; the reversal
            // brings both back to 0. The row itself stays, so later runs update it.
            sqlite3_bind_double(write, 2, bare::round4(row.ydsl + move));
            sqlite3_bind_double(write, 3, bare::round4(row.kysl - move));
            ok = sqlite3_step(write) == SQLITE_DONE;
            sqlite3_reset(write);
        }
        sqlite3_bind_double(m_partner, 1, approving ? Advance : -Advance);
        ok = ok && sqlite3_step(m_partner) == SQLITE_DONE;
        sqlite3_reset(m_partner);
        // A successful rollback still returns false because of the final "&& ok".
        return sqlite3_exec(m_db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    }

private:
    void prepare(sqlite3_stmt *&statement, const char *sql) { sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr); }
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_select = nullptr, *m_update = nullptr, *m_insert = nullptr, *m_header = nullptr, *m_partner = nullptr;
};

// On the server, per chunk of keys in key order: one locked read, one update of the rows found and
// one insert of the missing ones.
class BarePostgres {
public:
    explicit BarePostgres(const std::string &conninfo) : m_conn(PQconnectdb(conninfo.c_str())) {}
    ~BarePostgres() { PQfinish(m_conn); }
    // Does the same work as BareSqlite::post, but in sets: the sorted codes are cut into chunks,
    // and each chunk costs at most three statements.
    bool post(const std::vector<std::string> &goods, bool approving)
    {
        if (!exec("begin", {}))
            return false;
        bool ok = exec("update XDD_ZB set SH=$1,SHR='管理员',WJS=$2::numeric where ID='O1' and SH=$3",
                       {approving ? "T" : "F", bare::number(Advance), approving ? "F" : "T"});
        std::vector<std::string> keys = goods;
        // Byte order here matches the collate "C" order of the locking read, so row locks are
        // requested in ascending key order across chunks too. Transactions that keep to one order
        // do not deadlock on these rows.
        std::sort(keys.begin(), keys.end());
        std::unordered_map<std::string, Reserved> rows;
        const double move = approving ? Quantity : -Quantity;
        // 500 goods make one chunk of 300 and one of 200. At three parameters a row a write
        // carries at most 900, far below the protocol's limit.
        for (size_t first = 0; ok && first < keys.size(); first += Chunk) {
            const size_t count = std::min(Chunk, keys.size() - first);
            std::string sql = "select k.SPBM,k.YDSL,k.KYSL from (values ";
            std::vector<std::string> values(keys.begin() + long(first), keys.begin() + long(first + count));
            // Builds "($1),($2),..."; PostgreSQL names the column of such a list column1, which
            // the join uses.
            for (size_t i = 0; i < count; ++i)
                sql += (i ? ",($" : "($") + std::to_string(i + 1) + ")";
            // The join returns just the rows that exist, so a missing code is known by its
            // absence. "of k" limits the lock to the stock rows, as the value list has none to
            // lock.
            sql += ") as v join KC_KCDTB k on k.BMBM='01' and k.CKBM='' and k.SPBM=v.column1 order by k.SPBM collate \"C\" for update of k";
            PGresult *result = nullptr;
            ok = exec(sql, values, &result);
            for (int r = 0; ok && r < PQntuples(result); ++r)
                rows[PQgetvalue(result, r, 0)] = {std::atof(PQgetvalue(result, r, 1)), std::atof(PQgetvalue(result, r, 2)), true};
            PQclear(result);
            std::string update = "update KC_KCDTB set YDSL=v.column2,KYSL=v.column3 from (values ";
            std::string insert = "insert into KC_KCDTB (BMBM,CKBM,CKMC,SPBM,KCSL,JCSL,JRSL,YDSL,KYSL,KCJE,CBJJ) values ";
            std::vector<std::string> updates, inserts;
            for (size_t i = first; i < first + count; ++i) {
                // For a code the read did not return, operator[] adds a default Reserved, whose
                // exists is false.
                const Reserved &row = rows[keys[i]];
                std::vector<std::string> &into = row.exists ? updates : inserts;
                // Numbers are taken before the values are appended and count within the chosen
                // statement's own list: the second updated row gets $4, $5 and $6 whatever went to
                // the insert.
                const std::string at = std::to_string(into.size() + 1), next = std::to_string(into.size() + 2),
                                  last = std::to_string(into.size() + 3);
                if (row.exists)
                    update += std::string(updates.empty() ? "(" : ",(") + "$" + at + ",$" + next + "::numeric,$" + last + "::numeric)";
                else
                    insert += std::string(inserts.empty() ? "" : ",") + "('01','','预定',$" + at + ",0,0,0,$" + next + "::numeric,$" + last
                        + "::numeric,0,0)";
                // The order must stay code, YDSL, KYSL to match the three markers just written.
                into.insert(into.end(), {keys[i], bare::number(bare::round4(row.ydsl + move)), bare::number(bare::round4(row.kysl - move))});
            }
            update += ") as v where KC_KCDTB.BMBM='01' and KC_KCDTB.CKBM='' and KC_KCDTB.SPBM=v.column1";
            // A statement without rows would be a syntax error, so an empty list is skipped. The
            // first approval inserts everything; later runs find the rows and update.
            ok = ok && (updates.empty() || exec(update, updates)) && (inserts.empty() || exec(insert, inserts));
        }
        ok = ok && exec("update BM_WLDW set YUSYE=YUSYE+$1::numeric,WLYE=WLYE-$1::numeric where BM='P1'",
                        {bare::number(approving ? Advance : -Advance)});
        return exec(ok ? "commit" : "rollback", {}) && ok;
    }

private:
    static constexpr size_t Chunk = 300;
    bool exec(const std::string &sql, const std::vector<std::string> &values, PGresult **result = nullptr)
    {
        return bare::execParams(m_conn, sql, values, result);
    }
    PGconn *m_conn = nullptr;
};

void BM_ApproveSalesOrder(benchmark::State &state, int kind)
{
    const int count = int(state.range(0));
    testing::AccountSet ours(kind);
    fillRows(ours.connection(), count, true);
    db::Dataset header(&ours.connection()), lines(&ours.connection()), settlement(&ours.connection()), customer(&ours.connection());
    if (!OpenDeliveryDatasets(QStringLiteral("O1"), header, lines, settlement, SalesOrderTables)
        || !OpenCustomerRow(customer, QStringLiteral("P1")))
        qFatal("order: %s", qPrintable(ours.connection().lastError()));

    testing::TempDatabase theirsDatabase(kind);
    {
        // The scope closes this connection before the bare program opens its own on the same
        // database.
        std::unique_ptr<db::Connection> baseline = theirsDatabase.connect();
        for (const char *table : {"KC_KCDTB", "XDD_ZB", "BM_WLDW"})
            must(*baseline, CreateTableSql(*testing::ShippedDictionary().table(QLatin1String(table)), kind));
        fillRows(*baseline, count, false);
    }
    // Just one of the two is created, and the bare closure tells the kind by testing bareSqlite.
    std::unique_ptr<BareSqlite> bareSqlite;
    std::unique_ptr<BarePostgres> barePostgres;
    if (kind == db::SQLite)
        bareSqlite = std::make_unique<BareSqlite>(theirsDatabase.params().filePath.toStdString());
    else
        barePostgres = std::make_unique<BarePostgres>(BareConninfo(theirsDatabase.params()));
    std::vector<std::string> goods;
    for (int i = 0; i < count; ++i)
        goods.push_back(goodsCode(i).toStdString());

    bool approving = true, bareApproving = true;
    const auto approve = [&] {
        // Returns the old flag and stores its opposite, giving true, false, true and so on. The
        // flag flips even if the posting then fails.
        const bool approve = std::exchange(approving, !approving);
        const bool posted = RunPosting([&] { return PostSalesOrder(ours.connection(), {header, lines, settlement, customer, &SalesOrderTables}, Dept, approve); },
                                       {&header, &customer}, ours.connection());
        if (!posted)
            qWarning("%s", qPrintable(ours.connection().lastError()));
        return posted;
    };
    const auto bare = [&] {
        const bool approve = std::exchange(bareApproving, !bareApproving);
        return bareSqlite ? bareSqlite->post(goods, approve) : barePostgres->post(goods, approve);
    };
    interleaved(state, count, [] {}, approve, bare);
}

// Manual time makes the library use the durations reported to it instead of timing the whole loop,
// which also runs the bare program.
void registerFor(const char *kindName, int kind)
{
    benchmark::RegisterBenchmark((std::string("BM_ApproveSalesOrder/") + kindName).c_str(), BM_ApproveSalesOrder, kind)
        ->Arg(bench::size(500, 5))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the application object, which loads the platform plugin; offscreen needs
    // no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    PriceDecimals = 2;
    ServerToday = QDate::currentDate();
    CurrentOperatorCode = QStringLiteral("000");
    CurrentOperatorName = QStringLiteral("管理员");
    registerFor("sqlite", db::SQLite);
    // Without a server the PostgreSQL benchmark is not registered at all, so the run does not fail
    // on it.
    if (testing::postgresAvailable())
        registerFor("postgresql", db::PostgreSQL);
    return bench::run(argc, argv);
}
