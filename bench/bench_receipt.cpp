// Approving a purchase receipt of 500 lines drawn on an order (stock rows, goods prices and
// supplier, order lines, the supplier's payable, the header, in one transaction) beside the same
// row changes written on the bare sqlite3 or libpq API in the same run (bench/interleaved.h).
// Ours and the baseline post their own receipt, order, goods and supplier in one account set;
// each iteration approves again an unapproved copy (the stock rows exist from the first). SQLite
// always; PostgreSQL when KV_TEST_PG names a server.
#include "bench/BenchRun.h"
#include "bench/interleaved.h"
#include "core/DataModule.h"
#include "core/Settings.h"
#include "purchasing/ReceiptPosting.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cmath>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

// Creates two identical sets of supplier, order, receipt and goods, told apart by the letters A
// and B, and approves A through PostPurchase and B through a hand-written class for the database
// kind. Both classes do the same work in one transaction: read the lines, then for each line move
// the stock, the goods prices and the order line, and finally the supplier and the header. Before
// a round the receipts are set back to unapproved, but stock, order and balances keep growing.
// Amounts fixed in addDocument reappear as constants in the baselines, so they have to be changed
// together.
const int Lines = bench::size(500, 5);

QString goodsCode(const QString &prefix, int line)
{
    return prefix + QStringLiteral("%1").arg(line, 4, 10, QLatin1Char('0'));
}

// Receipt R<p> of supplier S<p>, drawn on order D<p>, one line per goods <p>0000...
void addDocument(testing::AccountSet &set, const QString &p)
{
    // For "A" this writes supplier SA, receipt RA and order DA. The whole document goes into one
    // transaction, which spares a commit for each of the three inserts per line.
    db::Connection &c = set.connection();
    db::Transaction transaction(c);
    c.exec(QStringLiteral("insert into BM_WLDW (BM,MC,DWLX,QY_FLAG,YINFYE,YINSYE,YUSYE,YUFYE,WLYE) values (:S,'供货商',1,'T',0,0,0,0,0)"),
           {{QStringLiteral("S"), QString(QStringLiteral("S") + p)}});
    // WJS 100 is the amount that both baselines add to the supplier's YINFYE; it isn't the sum of
    // the lines, which comes to 1,500 for 500 lines of 3.
    c.exec(QStringLiteral("insert into RKD_ZB (ID,DWBM,DWMC,BMBM,SH,WJS) values (:R,:S,'供货商','01','F',100)"),
           {{QStringLiteral("R"), QString(QStringLiteral("R") + p)}, {QStringLiteral("S"), QString(QStringLiteral("S") + p)}});
    set.connection().exec(QStringLiteral("update RKD_ZB set ID_DHD=:D where ID=:R"),
                          {{QStringLiteral("D"), QString(QStringLiteral("D") + p)}, {QStringLiteral("R"), QString(QStringLiteral("R") + p)}});
    for (int i = 0; i < Lines; ++i) {
        // One parameter set serves the three inserts, and each uses the names it mentions. XH
        // starts at 1.
        const db::Params params{{QStringLiteral("G"), goodsCode(p, i)}, {QStringLiteral("R"), QString(QStringLiteral("R") + p)},
                                {QStringLiteral("D"), QString(QStringLiteral("D") + p)}, {QStringLiteral("X"), i + 1}};
        c.exec(QStringLiteral("insert into BM_SP (BM,MC,QY_FLAG,GZJ,JJ) values (:G,'商品','T',1,1)"), params);
        c.exec(QStringLiteral("insert into RKD_MX (ID,XH,SPBM,CKBM,CKMC,SL,DJ,JE,DEF1) values (:R,:X,:G,'0101','一号仓',2,1.5,3,'批')"), params);
        // The open quantity is large because the order isn't reset between rounds: at 2 pieces per
        // approval, 1,000,000 last for 500,000 approvals.
        c.exec(QStringLiteral("insert into DHD_MX (ID,XH,SPBM,SL,YDSL,WDSL) values (:D,:X,:G,1000000,0,1000000)"), params);
    }
    transaction.commit();
}

// --- the baselines ------------------------------------------------------------------------------

struct BareLine {
    // Holds copies of the column texts, so a line stays valid after its statement is reset.
    std::string goods, warehouse, warehouseName, attribute;
    double quantity, price, amount;
};

// Rounds halves away from zero, after binary representation has had its say: 1.236 gives 1.24, but
// 1.005 gives 1.00, because 1.005 * 100 is slightly below 100.5.
double round2(double value)
{
    return std::round(value * 100) / 100;
}

// Opens its own connection to the account set's file, separate from the project's, and keeps it
// with its prepared statements for the life of the object. Not meant to be copied, since the
// destructor releases both.
class SqliteBare {
public:
    explicit SqliteBare(const std::string &path) { sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr); }
    ~SqliteBare()
    {
        // The statements go first: sqlite3_close refuses to close a connection that still has
        // unfinalized statements.
        for (sqlite3_stmt *statement : m_statements)
            sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }
    bool approve(const std::string &p)
    {
        const std::string receipt = "R" + p, order = "D" + p, supplier = "S" + p;
        // "immediate" takes the write lock before anything is read, so no other writer can change
        // the stock between the select and the update. If the lock isn't granted, ok is false, the
        // loop is skipped and the method returns false.
        bool ok = exec("begin immediate");
        sqlite3_stmt *lines = statement("select SPBM,CKBM,CKMC,SL,DJ,JE,DEF1 from RKD_MX where ID=? order by XH");
        bind(lines, {receipt});
        // The lines are read completely and the statement is reset before the first write, so no
        // cursor stays open on the receipt during the updates.
        std::vector<BareLine> read;
        while (sqlite3_step(lines) == SQLITE_ROW)
            read.push_back({text(lines, 0), text(lines, 1), text(lines, 2), text(lines, 6), sqlite3_column_double(lines, 3),
                            sqlite3_column_double(lines, 4), sqlite3_column_double(lines, 5)});
        sqlite3_reset(lines);
        sqlite3_stmt *stock = statement("select KCSL,KYSL,KCJE,CBJJ from KC_KCDTB where BMBM='01' and CKBM=? and SPBM=?");
        sqlite3_stmt *update = statement("update KC_KCDTB set KCSL=?,KYSL=?,KCJE=?,CBJJ=?,DEF1=? where BMBM='01' and CKBM=? and SPBM=?");
        sqlite3_stmt *insert = statement("insert into KC_KCDTB (BMBM,CKBM,CKMC,SPBM,KCSL,KYSL,KCJE,CBJJ,DEF1) values ('01',?,?,?,?,?,?,?,?)");
        sqlite3_stmt *goods = statement("update BM_SP set GZJ=?,JJ=?,GHSBM=?,GHSMC='供货商' where BM=?");
        sqlite3_stmt *orderLine = statement("select XH,YDSL,WDSL from DHD_MX where ID=? and SPBM=? order by XH limit 1");
        sqlite3_stmt *moveOrder = statement("update DHD_MX set YDSL=?,WDSL=? where ID=? and XH=?");
        // Goes from the last line to the first, as the PostgreSQL baseline does, and stops after
        // the first line that fails.
        for (auto line = read.rbegin(); ok && line != read.rend(); ++line) {
            bind(stock, {line->warehouse, line->goods});
            // A missing stock row counts as zero on hand, so the same additions serve both the
            // insert and the update.
            double quantity = 0, available = 0, value = 0, cost = 0;
            const bool found = sqlite3_step(stock) == SQLITE_ROW;
            if (found) {
                quantity = sqlite3_column_double(stock, 0);
                available = sqlite3_column_double(stock, 1);
                value = sqlite3_column_double(stock, 2);
                cost = sqlite3_column_double(stock, 3);
            }
            // Comes after the column reads, because the row's values are no longer available once
            // the statement is reset.
            sqlite3_reset(stock);
            quantity += line->quantity;
            available += line->quantity;
            value += line->amount;
            // The average cost is value over quantity, recalculated only above zero, which also
            // avoids a division by zero. A first approval gives 3 / 2 = 1.5 and the next 6 / 4 =
            // 1.5, so repeated rounds keep the cost.
            if (quantity > 0)
                cost = round2(value / quantity);
            sqlite3_stmt *write = found ? update : insert;
            // The two statements number their parameters differently: the update has the four
            // figures at 1 to 4 and the texts from 5, the insert has three texts first, the
            // figures at 4 to 7 and the attribute at 8.
            if (found) {
                bindNumbers(write, {quantity, available, value, cost});
                bindTexts(write, 5, {line->attribute, line->warehouse, line->goods});
            } else {
                bindTexts(write, 1, {line->warehouse, line->warehouseName, line->goods});
                bindNumbers(write, {quantity, available, value, cost}, 4);
                bindTexts(write, 8, {line->attribute});
            }
            // Overwriting ok loses nothing, since the loop condition lets a line start only while
            // it is true.
            ok = step(write);
            bindNumbers(goods, {line->price, line->price});
            bindTexts(goods, 3, {supplier, line->goods});
            ok = ok && step(goods);
            bind(orderLine, {order, line->goods});
            // A goods item without an order line is skipped and doesn't count as a failure. Where
            // there is one, the quantity moves from WDSL to YDSL and their sum stays the same.
            if (sqlite3_step(orderLine) == SQLITE_ROW) {
                const int number = sqlite3_column_int(orderLine, 0);
                const double done = sqlite3_column_double(orderLine, 1), open = sqlite3_column_double(orderLine, 2);
                // Number and quantities are already in local variables here, so the select can be
                // released before the same table is updated.
                sqlite3_reset(orderLine);
                bindNumbers(moveOrder, {done + line->quantity, open - line->quantity});
                bindTexts(moveOrder, 3, {order});
                sqlite3_bind_int(moveOrder, 4, number);
                ok = ok && step(moveOrder);
            } else {
                sqlite3_reset(orderLine);
            }
        }
        // In SQL the right-hand sides see the row as it was before the update, so WLYE has to
        // repeat YINFYE+100. From zero balances the first approval gives YINFYE 100 and WLYE -100.
        sqlite3_stmt *partner = statement("update BM_WLDW set YINFYE=YINFYE+100, WLYE=YINSYE-YUSYE-(YINFYE+100)+YUFYE where BM=?");
        bindTexts(partner, 1, {supplier});
        sqlite3_stmt *header = statement("update RKD_ZB set SH='T',SHR='管理员' where ID=? and SH='F'");
        bindTexts(header, 1, {receipt});
        ok = ok && step(partner) && step(header);
        // A failed step rolls the whole approval back. The result is true only if the steps and
        // the commit succeeded.
        return exec(ok ? "commit" : "rollback") && ok;
    }

private:
    bool exec(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // Prepares a text on first use and returns the same statement afterwards, so from the second
    // approval on nothing is parsed again. m_sql and m_statements run parallel: an index in one
    // belongs to the same index in the other. The search compares the SQL text, not the pointer.
    sqlite3_stmt *statement(const char *sql)
    {
        for (size_t i = 0; i < m_sql.size(); ++i)
            if (m_sql[i] == sql)
                return m_statements[i];
        sqlite3_stmt *prepared = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &prepared, nullptr);
        m_sql.push_back(sql);
        m_statements.push_back(prepared);
        return prepared;
    }
    static std::string text(sqlite3_stmt *s, int column)
    {
        const auto *value = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
        // SQLite returns a null pointer for a NULL column, and a std::string can't be built from
        // one, so NULL becomes empty text.
        return value ? value : "";
    }
    static void bind(sqlite3_stmt *s, const std::vector<std::string> &values) { bindTexts(s, 1, values); }
    // first is the SQL parameter number, counted from 1, so {a, b} with first 3 fills parameters 3
    // and 4. The text is copied and may be a temporary.
    static void bindTexts(sqlite3_stmt *s, int first, const std::vector<std::string> &values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(s, first + int(i), values[i].c_str(), -1, SQLITE_TRANSIENT);
    }
    static void bindNumbers(sqlite3_stmt *s, const std::vector<double> &values, int first = 1)
    {
        for (size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_double(s, first + int(i), values[i]);
    }
    // For statements that return no rows; a select that finds a row would yield false. The reset
    // makes the statement ready for new values but keeps the old bindings, so callers bind each
    // parameter again. True means that the statement ran, not that it changed a row.
    static bool step(sqlite3_stmt *s)
    {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc == SQLITE_DONE;
    }
    sqlite3 *m_db = nullptr;
    std::vector<std::string> m_sql;
    std::vector<sqlite3_stmt *> m_statements;
};

// Owns one session of its own. Unlike the SQLite class it keeps no prepared statements: each call
// sends its SQL text again.
class PostgresBare {
public:
    explicit PostgresBare(const std::string &conninfo) : m_conn(PQconnectdb(conninfo.c_str())) {}
    ~PostgresBare() { PQfinish(m_conn); }
    bool approve(const std::string &p)
    {
        const std::string receipt = "R" + p, order = "D" + p, supplier = "S" + p;
        bool ok = command("begin", {});
        // Locks the header first, so a second approval of the same receipt would wait here until
        // this one ends. Only the lock is wanted, and the result is freed unread.
        PGresult *header = run("select SH from RKD_ZB where ID=$1 for update", {receipt});
        PQclear(header);
        // A failed select has no rows, so the loop is skipped; the error has by then aborted the
        // transaction, and the next command fails and leads to the rollback.
        PGresult *lines = run("select SPBM,CKBM,CKMC,SL,DJ,JE,DEF1 from RKD_MX where ID=$1 order by XH", {receipt});
        for (int row = PQntuples(lines) - 1; ok && row >= 0; --row) {
            const std::string goods = PQgetvalue(lines, row, 0), warehouse = PQgetvalue(lines, row, 1);
            const double quantity = std::stod(PQgetvalue(lines, row, 3)), price = std::stod(PQgetvalue(lines, row, 4)),
                         amount = std::stod(PQgetvalue(lines, row, 5));
            // "for update" holds the row until the end of the transaction, so the figures written
            // below are based on values nobody else can change meanwhile.
            PGresult *stock = run("select KCSL,KYSL,KCJE,CBJJ from KC_KCDTB where BMBM='01' and CKBM=$1 and SPBM=$2 for update",
                                  {warehouse, goods});
            const bool found = PQntuples(stock) == 1;
            double onHand = found ? std::stod(PQgetvalue(stock, 0, 0)) : 0, available = found ? std::stod(PQgetvalue(stock, 0, 1)) : 0,
                   value = found ? std::stod(PQgetvalue(stock, 0, 2)) : 0, cost = found ? std::stod(PQgetvalue(stock, 0, 3)) : 0;
            // The figures were converted to doubles above, so the result can be freed; PQgetvalue
            // pointers aren't valid beyond this point.
            PQclear(stock);
            onHand += quantity;
            available += quantity;
            value += amount;
            if (onHand > 0)
                cost = round2(value / onHand);
            // Parameters travel as text. std::to_string writes six decimals, so 1.5 is sent as
            // 1.500000.
            const std::vector<std::string> numbers{std::to_string(onHand), std::to_string(available), std::to_string(value),
                                                   std::to_string(cost)};
            ok = found ? command("update KC_KCDTB set KCSL=$1,KYSL=$2,KCJE=$3,CBJJ=$4,DEF1=$5 where BMBM='01' and CKBM=$6 and SPBM=$7",
                                 {numbers[0], numbers[1], numbers[2], numbers[3], PQgetvalue(lines, row, 6), warehouse, goods})
                       : command("insert into KC_KCDTB (BMBM,CKBM,CKMC,SPBM,KCSL,KYSL,KCJE,CBJJ,DEF1) values ('01',$1,$2,$3,$4,$5,$6,$7,$8)",
                                 {warehouse, PQgetvalue(lines, row, 2), goods, numbers[0], numbers[1], numbers[2], numbers[3],
                                  PQgetvalue(lines, row, 6)});
            ok = ok && command("update BM_SP set GZJ=$1,JJ=$1,GHSBM=$2,GHSMC='供货商' where BM=$3", {std::to_string(price), supplier, goods});
            PGresult *orderLine = run("select XH,YDSL,WDSL from DHD_MX where ID=$1 and SPBM=$2 order by XH limit 1 for update", {order, goods});
            // As in the SQLite version, a missing order line leaves ok as it is. The result may be
            // freed only after the command, which still takes values from it.
            if (PQntuples(orderLine) == 1)
                ok = ok && command("update DHD_MX set YDSL=$1,WDSL=$2 where ID=$3 and XH=$4",
                                   {std::to_string(std::stod(PQgetvalue(orderLine, 0, 1)) + quantity),
                                    std::to_string(std::stod(PQgetvalue(orderLine, 0, 2)) - quantity), order, PQgetvalue(orderLine, 0, 0)});
            PQclear(orderLine);
        }
        // Freed only after the loop, because each pass reads its texts straight from this result.
        PQclear(lines);
        ok = ok && command("update BM_WLDW set YINFYE=YINFYE+100, WLYE=YINSYE-YUSYE-(YINFYE+100)+YUFYE where BM=$1", {supplier})
            && command("update RKD_ZB set SH='T',SHR='管理员' where ID=$1", {receipt});
        return command(ok ? "commit" : "rollback", {}) && ok;
    }

private:
    // The caller owns the result and has to pass it to PQclear, even on failure. The pointers are
    // borrowed from values, which live until the synchronous call returns. Types are left to the
    // server to infer.
    PGresult *run(const char *sql, const std::vector<std::string> &values)
    {
        std::vector<const char *> pointers;
        for (const std::string &value : values)
            pointers.push_back(value.c_str());
        return PQexecParams(m_conn, sql, int(values.size()), nullptr, pointers.data(), nullptr, nullptr, 0);
    }
    // Succeeds only for statements that return no rows; a select reports a different status and
    // would give false.
    bool command(const char *sql, const std::vector<std::string> &values)
    {
        PGresult *result = run(sql, values);
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        return ok;
    }
    PGconn *m_conn;
};

// --- the benchmark ----------------------------------------------------------------------------

void BM_ApproveReceipt(benchmark::State &state, int kind)
{
    // Declared first and so destroyed last: the header dataset and the baseline's connection are
    // gone before the account set is.
    testing::AccountSet set(kind);
    set.connection().exec(QStringLiteral("insert into BM_BM (BM,MC,QY_FLAG,CC) values ('01','采购部','T',1)"));
    addDocument(set, QStringLiteral("A"));
    addDocument(set, QStringLiteral("B"));
    const db::ConnectionParams params = set.database().params();
    std::unique_ptr<SqliteBare> sqlite;
    std::unique_ptr<PostgresBare> postgres;
    // Exactly one of the two pointers is set, and the baseline callable below chooses by testing
    // sqlite.
    if (kind == db::SQLite) {
        sqlite = std::make_unique<SqliteBare>(params.filePath.toStdString());
    } else {
        // The server setting is "host" or "host,port"; without a second part the port is 5432.
        const QStringList server = params.server.split(QLatin1Char(','));
        postgres = std::make_unique<PostgresBare>(QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                                                      .arg(server.value(0), server.value(1, QStringLiteral("5432")), params.database,
                                                           params.login, params.password)
                                                      .toStdString());
    }
    db::Dataset header(&set.connection());
    interleaved(
        state, Lines,
        [&] {
            // Has no condition, so it resets RA and RB together. The header is then opened again,
            // because the dataset would otherwise still hold the row from the previous approval.
            set.connection().exec(QStringLiteral("update RKD_ZB set SH='F'"));
            header.open(QStringLiteral("select * from RKD_ZB where ID='RA'"));
        },
        [&] { return PostPurchase(set.connection(), ReceiptKind(), header, true).ok(); },
        [&] { return sqlite ? sqlite->approve("B") : postgres->approve("B"); });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Two decimals match round2 in the baselines, and the operator name is the one they write to
    // SHR. Both are set before a benchmark runs.
    PriceDecimals = 2;
    CurrentOperatorName = QStringLiteral("管理员");
    benchmark::RegisterBenchmark("BM_ApproveReceipt500/sqlite", BM_ApproveReceipt, int(db::SQLite))
        ->UseManualTime()->Unit(benchmark::kMillisecond);
    if (testing::postgresAvailable())
        benchmark::RegisterBenchmark("BM_ApproveReceipt500/postgresql", BM_ApproveReceipt, int(db::PostgreSQL))
            ->UseManualTime()->Unit(benchmark::kMillisecond);
    return bench::run(argc, argv);
}
