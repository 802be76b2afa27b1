// Approving a receipt that settles 50 and 500 sales deliveries (the stored header locked, every
// delivery row read again with a lock in key order, checked and moved, the partner's balances and
// the header written, in one transaction), every second run reversing it, beside the same work on
// the bare sqlite3 or libpq API in the same run on a second database of the kind (bench/interleaved.h
// gives "bare_ms", "ratio" and "us_per_line").
// PostgreSQL runs when KV_TEST_PG names a server.
#include "bench/settlement_posting.h"
#include "core/Dictionary.h"
#include "core/Numbering.h"
#include "settlement/Settling.h"
#include "testing/AccountSet.h"

#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

using settlement_bench::cents;
using settlement_bench::must;

// Each delivery starts with 100 open and the receipt settles 10 of it. Approving leaves 10 settled
// and 90 open, reversing brings back 0 and 100, so the runs can alternate on the same rows without
// refilling.
constexpr double Open = 100, Settled = 10;
const QDateTime Day(QDate(2026, 3, 2), QTime());

// The number is padded to five digits, so 7 gives D00007 and text order equals number order up to
// 99999.
QString deliveryId(int i)
{
    return QStringLiteral("D%1").arg(i, 5, 10, QLatin1Char('0'));
}

// Runs on both databases, so the two sides start from the same partner and deliveries. The
// partner's 100000 covers the largest case: 500 deliveries settled by 10 take off 5000.
void fillDeliveries(db::Connection &connection, int count)
{
    must(connection, QStringLiteral("insert into BM_WLDW (BM,MC,DWLX,QY_FLAG,LLBM,YINSYE,YUSYE,YINFYE,YUFYE,WLYE) "
                                    "values ('P1','张三',2,'T','01',100000,0,0,0,100000)"));
    // One transaction around all the rows spares a commit for each insert.
    db::Transaction transaction(connection);
    for (int i = 0; i < count; ++i)
        must(connection,
             QStringLiteral("insert into XSD_ZB (ID,RQ,DWBM,BMBM,SH,YJS,EJS,WJS,ZY) values (:id,:rq,'P1','01','T',:open,0,:open,:id)"),
             {{QStringLiteral("id"), deliveryId(i)}, {QStringLiteral("rq"), Day}, {QStringLiteral("open"), Open}});
    if (!transaction.commit())
        qFatal("deliveries: %s", qPrintable(connection.lastError()));
}

// The receipt as its window leaves it: the partner's open deliveries listed, each settled by 10, saved.
std::unique_ptr<SettlementDocument> savedReceipt(db::Connection &connection)
{
    auto document = std::make_unique<SettlementDocument>(ReceiptSide().kind, connection);
    if (!document->openHeader(DocNumberPrefix() + QStringLiteral("0001")) || !document->openLines())
        qFatal("receipt: %s", qPrintable(connection.lastError()));
    document->startNew(QStringLiteral("01"));
    db::Dataset &header = document->header;
    header.edit();
    header[QStringLiteral("RQ")].setValue(Day);
    // P1 is the partner fillDeliveries stored and gave to every delivery. It has to stand in the
    // header before the open deliveries are listed.
    for (auto [field, value] : {std::pair{"DWBM", "P1"}, std::pair{"DWMC", "张三"}, std::pair{"BMBM", "01"}, std::pair{"BJ", "F"}})
        header[QLatin1String(field)].setValue(QString::fromUtf8(value));
    header.post();
    if (!LoadOpenDocuments(*document, ReceiptSide(), QDate(1899, 1, 1), false))
        qFatal("open items: %s", qPrintable(connection.lastError()));
    db::Dataset &lines = document->lines;
    // Summed line by line, so 50 listed deliveries give 500, the figure fillBaseline computes as
    // Settled * count.
    double total = 0;
    for (bool more = lines.first(); more; more = lines.next()) {
        lines.edit();
        lines[QStringLiteral("XJS")].setValue(Settled);
        lines.post();
        total += Settled;
    }
    // The total is known only after the lines are filled in, so the posted header is opened for a
    // second edit before the save.
    header.edit();
    header[QStringLiteral("ZJE")].setValue(total);
    header.post();
    if (const Outcome saved = document->save(QStringLiteral("收款：张三"), true); !saved)
        qFatal("save: %s", qPrintable(saved.message()));
    if (!document->openPartner(QStringLiteral("P1")))
        qFatal("partner: %s", qPrintable(connection.lastError()));
    return document;
}

// The baseline's database: the same tables and rows, the receipt's header and lines as stored.
void fillBaseline(db::Connection &connection, int kind, int count, const QString &receiptId)
{
    // These four are the tables the bare statements touch. Their definitions come from the shipped
    // dictionary, so columns and types follow it and not a second hand-written schema.
    for (const char *table : {"XSD_ZB", "SKD_ZB", "SKD_MX", "BM_WLDW"})
        must(connection, CreateTableSql(*testing::ShippedDictionary().table(QLatin1String(table)), kind));
    fillDeliveries(connection, count);
    // SH must start as 'F': the bare programs refuse to approve a receipt in another state.
    must(connection, QStringLiteral("insert into SKD_ZB (ID,RQ,DWBM,BMBM,SH,BJ,ZJE) values (:id,:rq,'P1','01','F','F',:total)"),
         {{QStringLiteral("id"), receiptId}, {QStringLiteral("rq"), Day}, {QStringLiteral("total"), Settled * count}});
    db::Transaction transaction(connection);
    for (int i = 0; i < count; ++i)
        must(connection, QStringLiteral("insert into SKD_MX (ID,XH,DJLX,DJID,XJS) values (:id,:xh,'XSD',:djid,:xjs)"),
             {{QStringLiteral("id"), receiptId}, {QStringLiteral("xh"), i + 1}, {QStringLiteral("djid"), deliveryId(i)},
              {QStringLiteral("xjs"), Settled}});
    if (!transaction.commit())
        qFatal("receipt lines: %s", qPrintable(connection.lastError()));
}

// The settling rule's SQL, written for the bare APIs; "?" placeholders for sqlite3, "$n" for libpq.
struct BareSql {
    // Both initialisers below fill these by position. All are plain strings, so a swapped pair
    // would still compile and run the wrong statement.
    const char *header, *lines, *delivery, *moveDelivery, *partner, *movePartner, *stamp;
};
// No row locks here, as SQLite has no "for update"; BEGIN IMMEDIATE in post takes the write lock
// for the whole database instead.
const BareSql SqliteSql{
    "select SH from SKD_ZB where ID=?",
    "select DJID, XJS from SKD_MX where ID=? order by DJID",
    "select EJS, WJS from XSD_ZB where ID=?",
    "update XSD_ZB set EJS=?, WJS=? where ID=?",
    "select YINSYE, WLYE from BM_WLDW where BM='P1'",
    "update BM_WLDW set YINSYE=?, WLYE=? where BM='P1'",
    "update SKD_ZB set SH=?, SHR=? where ID=?",
};
// "for update" holds each row until the transaction ends, so the amounts checked are still the
// stored ones when the update runs. Reading the lines by DJID locks the deliveries in key order,
// so two transactions over the same deliveries wait for one another and do not deadlock.
const BareSql PostgresSql{
    "select SH from SKD_ZB where ID=$1 for update",
    "select DJID, XJS from SKD_MX where ID=$1 order by DJID",
    "select EJS, WJS from XSD_ZB where ID=$1 for update",
    "update XSD_ZB set EJS=$1, WJS=$2 where ID=$3",
    "select YINSYE, WLYE from BM_WLDW where BM='P1' for update",
    "update BM_WLDW set YINSYE=$1, WLYE=$2 where BM='P1'",
    "update SKD_ZB set SH=$1, SHR=$2 where ID=$3",
};

// The settling approval on sqlite3, statements prepared once.
class SqliteSettling {
public:
    // The tables must exist already, because sqlite3_prepare_v2 fails on an unknown table;
    // fillBaseline has to run first.
    explicit SqliteSettling(const std::string &path)
    {
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK)
            qFatal("sqlite3_open: %s", sqlite3_errmsg(m_db));
        sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr); // as the project's connection
        for (auto [statement, sql] : {std::pair{&m_header, SqliteSql.header}, std::pair{&m_lines, SqliteSql.lines},
                                      std::pair{&m_delivery, SqliteSql.delivery}, std::pair{&m_moveDelivery, SqliteSql.moveDelivery},
                                      std::pair{&m_partner, SqliteSql.partner}, std::pair{&m_movePartner, SqliteSql.movePartner},
                                      std::pair{&m_stamp, SqliteSql.stamp}})
            if (sqlite3_prepare_v2(m_db, sql, -1, statement, nullptr) != SQLITE_OK)
                qFatal("%s: %s", sql, sqlite3_errmsg(m_db));
    }
    ~SqliteSettling()
    {
        // Statements go before the connection: sqlite3_close refuses to close while a prepared
        // statement is left.
        for (sqlite3_stmt *statement : {m_header, m_lines, m_delivery, m_moveDelivery, m_partner, m_movePartner, m_stamp})
            sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }
    bool post(const std::string &id, bool approving)
    {
        // IMMEDIATE takes the write lock before the first read, so no other writer can change a
        // row between its check in settle and its update.
        if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
        // A refusal can come after earlier deliveries were already moved; the rollback undoes
        // them, so a receipt is applied whole or not at all.
        if (!settle(id, approving)) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        return sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    bool settle(const std::string &id, bool approving)
    {
        bindText(m_header, 1, id);
        // Approving needs SH 'F' and reversing needs 'T', which keeps a receipt from being applied
        // twice in the same direction. The text is compared before the reset because the reset
        // ends the life of the column's pointer.
        const bool stateFits = step(m_header) == SQLITE_ROW
            && (reinterpret_cast<const char *>(sqlite3_column_text(m_header, 0)) == std::string(approving ? "F" : "T"));
        sqlite3_reset(m_header);
        if (!stateFits)
            return false;
        // The lines are copied out first, so their cursor is finished before the updates begin.
        std::vector<std::pair<std::string, double>> lines;
        bindText(m_lines, 1, id);
        while (step(m_lines) == SQLITE_ROW)
            lines.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(m_lines, 0)), sqlite3_column_double(m_lines, 1));
        sqlite3_reset(m_lines);
        double total = 0;
        for (const auto &[delivery, amount] : lines) {
            bindText(m_delivery, 1, delivery);
            if (step(m_delivery) != SQLITE_ROW)
                return false;
            const double settled = sqlite3_column_double(m_delivery, 0), open = sqlite3_column_double(m_delivery, 1);
            sqlite3_reset(m_delivery);
            // Approving may take at most what is open, reversing at most what is settled. An equal
            // amount passes: 100 against 100 open settles the delivery in full.
            if (approving ? amount > open : amount > settled)
                return false;
            // The signed change moves between the two columns and leaves their sum alone: with 10
            // settled and 90 open, reversing gives a change of -10, hence 0 and 100.
            const double change = approving ? amount : -amount;
            sqlite3_bind_double(m_moveDelivery, 1, cents(settled + change));
            sqlite3_bind_double(m_moveDelivery, 2, cents(open - change));
            bindText(m_moveDelivery, 3, delivery);
            if (!done(m_moveDelivery))
                return false;
            total += amount;
        }
        if (step(m_partner) != SQLITE_ROW)
            return false;
        const double receivable = sqlite3_column_double(m_partner, 0), net = sqlite3_column_double(m_partner, 1);
        sqlite3_reset(m_partner);
        // The partner's balances run against the settled amount: approving 50 lines of 10 takes
        // 100000 down to 99500, reversing adds the 500 back.
        const double change = approving ? -total : total;
        sqlite3_bind_double(m_movePartner, 1, cents(receivable + change));
        sqlite3_bind_double(m_movePartner, 2, cents(net + change));
        if (!done(m_movePartner))
            return false;
        // The new SH is what the next run's state check reads, so approving and reversing have to
        // alternate.
        bindText(m_stamp, 1, approving ? "T" : "F");
        bindText(m_stamp, 2, "管理员");
        bindText(m_stamp, 3, id);
        return done(m_stamp);
    }
    static void bindText(sqlite3_stmt *statement, int index, const std::string &text)
    {
        // SQLITE_TRANSIENT makes sqlite3 copy the text, needed because callers pass literals whose
        // temporary string is gone before the statement is stepped. The length is in bytes, not
        // characters.
        sqlite3_bind_text(statement, index, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
    }
    static int step(sqlite3_stmt *statement) { return sqlite3_step(statement); }
    // For statements that return no rows. The reset follows in success and failure alike, since a
    // statement that was stepped takes no new bindings until it is reset.
    static bool done(sqlite3_stmt *statement)
    {
        const bool ok = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_reset(statement);
        return ok;
    }

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_header = nullptr, *m_lines = nullptr, *m_delivery = nullptr, *m_moveDelivery = nullptr, *m_partner = nullptr,
                 *m_movePartner = nullptr, *m_stamp = nullptr;
};

// The same on libpq, one parameterised statement per row.
class PostgresSettling {
public:
    explicit PostgresSettling(const db::ConnectionParams &params) : m_conn(settlement_bench::connectBare(params)) {}
    ~PostgresSettling() { PQfinish(m_conn); }
    bool post(const std::string &id, bool approving)
    {
        if (!command("BEGIN", {}))
            return false;
        // Rolls back after a refused amount and after a failed statement; in the latter case
        // PostgreSQL accepts nothing else in the transaction.
        if (!settle(id, approving)) {
            command("ROLLBACK", {});
            return false;
        }
        return command("COMMIT", {});
    }

private:
    bool settle(const std::string &id, bool approving)
    {
        PGresult *header = query(PostgresSql.header, {id});
        // The value is copied into a string before the result is cleared. A failed query gives
        // null, which the first test stops and PQclear accepts.
        const bool stateFits = header && PQntuples(header) == 1 && std::string(PQgetvalue(header, 0, 0)) == (approving ? "F" : "T");
        PQclear(header);
        if (!stateFits)
            return false;
        PGresult *lines = query(PostgresSql.lines, {id});
        if (!lines)
            return false;
        double total = 0;
        bool ok = true;
        // The loop carries ok instead of returning, so every way out passes the one PQclear of the
        // lines.
        for (int row = 0; ok && row < PQntuples(lines); ++row) {
            const std::string delivery = PQgetvalue(lines, row, 0);
            const double amount = std::stod(PQgetvalue(lines, row, 1));
            PGresult *stored = query(PostgresSql.delivery, {delivery});
            ok = stored && PQntuples(stored) == 1;
            // With no single stored row the values fall back to 0 unread; ok is already false, so
            // neither the check nor the update uses them.
            const double settled = ok ? std::stod(PQgetvalue(stored, 0, 0)) : 0, open = ok ? std::stod(PQgetvalue(stored, 0, 1)) : 0;
            PQclear(stored);
            ok = ok && !(approving ? amount > open : amount > settled);
            const double change = approving ? amount : -amount;
            ok = ok && command(PostgresSql.moveDelivery, {std::to_string(cents(settled + change)), std::to_string(cents(open - change)), delivery});
            total += amount;
        }
        PQclear(lines);
        if (!ok)
            return false;
        PGresult *partner = query(PostgresSql.partner, {});
        if (!partner || PQntuples(partner) != 1) {
            PQclear(partner);
            return false;
        }
        const double change = approving ? -total : total;
        const double receivable = std::stod(PQgetvalue(partner, 0, 0)) + change, net = std::stod(PQgetvalue(partner, 0, 1)) + change;
        PQclear(partner);
        // The stamp is sent only if the partner's update succeeded.
        return command(PostgresSql.movePartner, {std::to_string(cents(receivable)), std::to_string(cents(net))})
            && command(PostgresSql.stamp, {approving ? "T" : "F", "管理员", id});
    }
    // Returns the result only when its status is the expected one, and the caller must clear it;
    // otherwise it is cleared here and null comes back. Values travel as text, with the server
    // inferring the parameter types. The pointers borrow from values, which outlives the call.
    PGresult *run(const char *sql, const std::vector<std::string> &values, ExecStatusType expected)
    {
        std::vector<const char *> pointers;
        for (const std::string &value : values)
            pointers.push_back(value.c_str());
        PGresult *result = PQexecParams(m_conn, sql, int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0);
        if (PQresultStatus(result) == expected)
            return result;
        PQclear(result);
        return nullptr;
    }
    PGresult *query(const char *sql, const std::vector<std::string> &values) { return run(sql, values, PGRES_TUPLES_OK); }
    bool command(const char *sql, const std::vector<std::string> &values)
    {
        PGresult *result = run(sql, values, PGRES_COMMAND_OK);
        PQclear(result);
        // After the clear the pointer serves only as the success flag and is not read.
        return result != nullptr;
    }

    PGconn *m_conn = nullptr;
};

void BM_ApproveSettlingReceipt(benchmark::State &state, int kind)
{
    const int count = int(state.range(0));
    testing::AccountSet ours(kind);
    must(ours.connection(), QStringLiteral("insert into BM_BM (BM,MC,CC,QY_FLAG) values ('01','总店',0,'T')"));
    must(ours.connection(), QStringLiteral("insert into GG_PZ (ShortName,FullName) values ('SKD','收款单')"));
    // The shipped rows are removed first, so the one inserted next is the only row of BM_JSFS.
    must(ours.connection(), QStringLiteral("delete from BM_JSFS"));
    must(ours.connection(), QStringLiteral("insert into BM_JSFS (BM,MC,LX,QY_FLAG) values ('01','现金',0,'T')"));
    fillDeliveries(ours.connection(), count);
    // Comes after fillDeliveries, because the receipt lists the deliveries stored there. Its
    // stored id is then given to the baseline, so both sides work under the same key.
    const std::unique_ptr<SettlementDocument> receipt = savedReceipt(ours.connection());
    const QString receiptId = receipt->storedId();
    // Declared before the bare programs, so it is destroyed after them and their connections are
    // closed by then.
    testing::TempDatabase theirsDatabase(kind);
    std::unique_ptr<db::Connection> baseline = theirsDatabase.connect();
    fillBaseline(*baseline, kind, count, receiptId);
    // The filling connection is closed before the bare program opens its own.
    baseline.reset();
    // Only the one for this kind is created; the callback below picks it by testing bareSqlite for
    // null.
    std::unique_ptr<SqliteSettling> bareSqlite;
    std::unique_ptr<PostgresSettling> barePostgres;
    if (kind == db::SQLite)
        bareSqlite = std::make_unique<SqliteSettling>(theirsDatabase.params().filePath.toStdString());
    else
        barePostgres = std::make_unique<PostgresSettling>(theirsDatabase.params());
    const std::string bareId = receiptId.toStdString();
    // Both callbacks take the direction, true to approve and false to reverse, and do one whole
    // transaction's work on their own database.
    settlement_bench::approveAndReverse(
        state, count, *receipt, [&](bool forward) { return ApplySettling(*receipt, ReceiptSide(), forward, false); },
        [&](bool forward) { return bareSqlite ? bareSqlite->post(bareId, forward) : barePostgres->post(bareId, forward); });
}

} // namespace

int main(int argc, char **argv)
{
    return settlement_bench::run(argc, argv, "BM_ApproveSettlingReceipt", BM_ApproveSettlingReceipt, {50, 500});
}
