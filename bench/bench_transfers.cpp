// A transfer's 全部调拨 of a warehouse holding 50,000 stock rows among 600,000 goods (the stock
// rows with their goods read, one line each, the totals once at the end) and the repricing of
// those 50,000 lines (the prices read together, the totals once), beside a bare sqlite3 or libpq
// program reading the same rows in the same run (bench/interleaved.h). SQLite always; PostgreSQL
// when KV_TEST_PG names a server.
#include "bench/BenchRun.h"
#include "bench/interleaved.h"
#include "core/DataModule.h"
#include "inventory/Transfers.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// The server generates the goods and stock rows, then runTransfer times the program's own line
// building or repricing against a plain read of the same rows. SqliteReader and PostgresReader
// differ only in how they fetch a column; bareRow turns either into a BareRow. The readers borrow
// the native handle beneath the account set's Qt connection, so both sides share one connection
// and one database. On either side a run counts as successful only if its steps succeed, and the
// bare read must also return StockRows rows.
const int Goods = bench::size(600000, 600);
const int StockRows = bench::size(50000, 50);
// The two differ only in the price column. Lines are made with Retail and repriced with Wholesale,
// so the repricing reads a column that the lines were not built from.
const TransferPricing Retail{QStringLiteral("01"), QStringLiteral("0101"), QStringLiteral("LSJ")};
const TransferPricing Wholesale{QStringLiteral("01"), QStringLiteral("0101"), QStringLiteral("PFJ")};

// bareRow reads these columns by position, from BM at 0 to LSJ at 12, so a change of order here
// must be made there too.
const char *const StockSelect = "select S.BM,S.TM,S.MC,S.SX01,S.SX02,S.SX03,S.SX04,S.JLDW,S.MJSL,S.JJ,K.KYSL,K.CBJJ,S.LSJ "
                                "from KC_KCDTB K join BM_SP S on K.SPBM=S.BM where K.BMBM='01' and K.CKBM='0101' "
                                "and K.KYSL>0 order by K.SPBM";
// Has no KYSL condition, yet returns as many rows as StockSelect, because fillGoods gives every
// stock row a KYSL of 25.
const char *const PriceSelect = "select S.BM,S.PFJ from KC_KCDTB K join BM_SP S on K.SPBM=S.BM "
                                "where K.BMBM='01' and K.CKBM='0101'";

// The goods G0000001.. and every twelfth one's stock row, made by the server itself.
bool fillGoods(db::Connection &connection, bool sqlite)
{
    // Both forms yield the numbers 1 to %1 as n(i). The count is put in with arg before the rest
    // of the statement is joined on, which keeps the marker apart from the percent sign in code's
    // printf format.
    const QString numbers = sqlite ? QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<%1) ")
                                   : QStringLiteral("with n(i) as (select generate_series(1,%1)) ");
    // Both dialects must give the same code: 12 becomes G0000012. Seven digits are enough for
    // 600,000 goods; beyond that lpad would cut the number while printf would lengthen it.
    const auto code = [sqlite](const QString &number) {
        return sqlite ? QString(QStringLiteral("printf('G%07d',") + number + QLatin1Char(')'))
                      : QString(QStringLiteral("'G'||lpad((") + number + QStringLiteral(")::text,7,'0')"));
    };
    const QString goods = code(QStringLiteral("i"));
    // Goods 12 gets PFJ 2 + 5 = 7 and LSJ 3 + 2 = 5. Stock row i belongs to goods i * 12, so the
    // last of 50,000 rows meets goods 600,000 exactly. StockRows * 12 must not exceed Goods, or
    // the joins would drop rows and the count checks would fail.
    return connection.exec(QStringLiteral("insert into BM_SP (BM,TM,MC,JP,LB,JLDW,MJSL,JJ,PFJ,LSJ,QY_FLAG) ") + numbers.arg(Goods)
                           + QStringLiteral("select ") + goods + QLatin1Char(',') + goods
                           + QStringLiteral(",'商品','SP','01','个',12,1.5,2+i%7,3+i%5,'T' from n"))
        && connection.exec(QStringLiteral("insert into KC_KCDTB (BMBM,CKBM,SPBM,KCSL,KYSL,KCJE,CBJJ,JCSL,JRSL,YDSL) ")
                           + numbers.arg(StockRows) + QStringLiteral("select '01','0101',") + code(QStringLiteral("i*12"))
                           + QStringLiteral(",30,25,60,2,0,0,0 from n"));
}

struct BareRow {
    std::string code, barcode, name, sx1, sx2, sx3, sx4, unit;
    double perPack = 0, purchase = 0, available = 0, cost = 0, price = 0;
};

// A row of StockSelect (wide) or PriceSelect through the API's column readers.
template <typename Text, typename Number>
BareRow bareRow(bool wide, Text text, Number number)
{
    // text and number are callables that take a column index. A narrow row fills only code and
    // price and leaves the other members at their defaults.
    BareRow row;
    row.code = text(0);
    if (!wide) {
        row.price = number(1);
        return row;
    }
    // Each pair ties a column to the member it fills. The pairs of one list must share a type, so
    // the strings and the doubles need separate loops.
    for (auto [column, field] : {std::pair{1, &BareRow::barcode}, std::pair{2, &BareRow::name}, std::pair{3, &BareRow::sx1},
                                 std::pair{4, &BareRow::sx2}, std::pair{5, &BareRow::sx3}, std::pair{6, &BareRow::sx4},
                                 std::pair{7, &BareRow::unit}})
        row.*field = text(column);
    for (auto [column, field] : {std::pair{8, &BareRow::perPack}, std::pair{9, &BareRow::purchase}, std::pair{10, &BareRow::available},
                                 std::pair{11, &BareRow::cost}, std::pair{12, &BareRow::price}})
        row.*field = number(column);
    return row;
}

class SqliteReader {
public:
    // The handle is only borrowed: the reader never closes it, and the connection must outlive the
    // reader.
    explicit SqliteReader(sqlite3 *db) : m_db(db) {}
    bool read(const char *sql, std::vector<BareRow> &rows, bool wide)
    {
        // Clearing keeps the vector's capacity, so later runs need not grow it again.
        rows.clear();
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            return false;
        // SQLite returns a null pointer for an SQL NULL, which std::string cannot take, so it
        // becomes empty text. The copy is needed because the pointer is valid only until the next
        // step.
        const auto text = [statement](int column) {
            const auto *value = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
            return std::string(value ? value : "");
        };
        const auto number = [statement](int column) { return sqlite3_column_double(statement, column); };
        int step;
        // The loop ends on any code other than a row; keeping that code lets the return value tell
        // a finished read from one broken off by an error.
        while ((step = sqlite3_step(statement)) == SQLITE_ROW)
            rows.push_back(bareRow(wide, text, number));
        sqlite3_finalize(statement);
        return step == SQLITE_DONE;
    }

private:
    sqlite3 *m_db;
};

class PostgresReader {
public:
    explicit PostgresReader(PGconn *conn) : m_conn(conn) {}
    bool read(const char *sql, std::vector<BareRow> &rows, bool wide)
    {
        rows.clear();
        // PQexec returns only when the whole result is in memory, so the loop below makes no
        // further calls to the server.
        PGresult *result = PQexec(m_conn, sql);
        const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK;
        for (int i = 0; ok && i < PQntuples(result); ++i) {
            // libpq returns an empty string for an SQL NULL, so no null check is needed here, and
            // strtod reads it as 0.
            const auto text = [result, i](int column) { return std::string(PQgetvalue(result, i, column)); };
            const auto number = [result, i](int column) { return std::strtod(PQgetvalue(result, i, column), nullptr); };
            rows.push_back(bareRow(wide, text, number));
        }
        PQclear(result);
        return ok;
    }

private:
    PGconn *m_conn;
};

// Transfer-all (reprice false) or the repricing of its lines, ours beside the bare reader.
template <typename Reader>
void runTransfer(benchmark::State &state, testing::AccountSet &set, Reader reader, bool reprice)
{
    db::Connection &connection = set.connection();
    if (!fillGoods(connection, connection.kind() == db::SQLite))
        return state.SkipWithError(qPrintable(connection.lastError()));
    db::Dataset header(&connection), lines(&connection);
    // The false condition gives each dataset its columns without any rows. The header then gets
    // one new record, to be there when the totals are recalculated.
    if (!header.open(QStringLiteral("select * from DBD_ZB where 1=0")) || !lines.open(QStringLiteral("select * from DBD_MX where 1=0"))
        || !header.append())
        return state.SkipWithError("datasets failed");
    std::vector<BareRow> rows;
    // Reopening with the false condition empties lines first; otherwise each run would add its
    // 50,000 lines to those of the run before.
    const auto transferAll = [&] {
        lines.close();
        return lines.open(QStringLiteral("select * from DBD_MX where 1=0")) && AddAllStockLines(connection, lines, Retail, QStringLiteral("%"))
            && RecalcTransferTotals(header, lines).ok();
    };
    // Repricing needs lines to work on, so they are made once, outside the measured callables.
    if (reprice && !transferAll())
        return state.SkipWithError("transfer-all failed");
    interleaved(
        state, StockRows, [] {},
        [&] {
            if (!reprice)
                return transferAll() && lines.recordCount() == StockRows;
            // The lines stay in place between runs, so from the second run on they already carry
            // the Wholesale prices when they are repriced.
            return RepriceTransferLines(connection, lines, Wholesale) && RecalcTransferTotals(header, lines).ok();
        },
        [&] { return reader.read(reprice ? PriceSelect : StockSelect, rows, !reprice) && int(rows.size()) == StockRows; });
}

template <typename Handle>
Handle *bareHandle(db::Connection &connection)
{
    // Qt hands out the native handle as a QVariant holding a pointer, so data() is the address of
    // that pointer and is read as Handle**. Nothing checks the type: Handle must be sqlite3 for
    // SQLite and PGconn for PostgreSQL. Qt's driver still owns the handle.
    return *static_cast<Handle **>(connection.database().driver()->handle().data());
}

void BM_TransferAll(benchmark::State &state, int kind, bool reprice)
{
    if (kind == db::PostgreSQL && !testing::postgresAvailable())
        return state.SkipWithError(bench::NoServer);
    testing::AccountSet set(kind);
    // The kind is known only at run time but the reader is a template argument, so each branch
    // instantiates its own runTransfer. set is declared before the reader is made and outlives it.
    if (kind == db::SQLite)
        runTransfer(state, set, SqliteReader(bareHandle<sqlite3>(set.connection())), reprice);
    else
        runTransfer(state, set, PostgresReader(bareHandle<PGconn>(set.connection())), reprice);
}

} // namespace

BENCHMARK_CAPTURE(BM_TransferAll, sqlite_transfer_all, int(db::SQLite), false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TransferAll, sqlite_reprice, int(db::SQLite), true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TransferAll, postgres_transfer_all, int(db::PostgreSQL), false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TransferAll, postgres_reprice, int(db::PostgreSQL), true)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Qt loads its SQL drivers as plugins and needs an application object before a connection is
    // opened.
    QCoreApplication app(argc, argv);
    return bench::run(argc, argv);
}
