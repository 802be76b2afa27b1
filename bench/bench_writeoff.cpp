// Approving a write-off of 50 + 50 and 500 + 500 lines (advances received against deliveries; the
// stored header locked, every advance and delivery row read again with a lock in one key order,
// checked and moved, the partner's two balances and the header written, in one transaction),
// every second run reversing it, beside the same work on the bare sqlite3 or libpq API in the same
// run on a second database of the kind (bench/interleaved.h gives "bare_ms", "ratio" and
// "us_per_line", per line of both lists). PostgreSQL runs when KV_TEST_PG names a server.
#include "bench/settlement_posting.h"
#include "core/Dictionary.h"
#include "core/Numbering.h"
#include "settlement/WriteOff.h"
#include "testing/AccountSet.h"

#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

using settlement_bench::cents;
using settlement_bench::must;

constexpr double Open = 100, Settled = 10;
const QDateTime Day(QDate(2026, 3, 2), QTime());

// The partner, count advances received and count deliveries, each open 100.
void fillOpenItems(db::Connection &connection, int count)
{
    must(connection, QStringLiteral("insert into BM_WLDW (BM,MC,DWLX,QY_FLAG,LLBM,YINSYE,YUSYE,YINFYE,YUFYE,WLYE) "
                                    "values ('P1','张三',2,'T','01',:open,:open,0,0,0)"),
         {{QStringLiteral("open"), Open * count}});
    db::Transaction transaction(connection);
    for (int i = 0; i < count; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        must(connection,
             QStringLiteral("insert into SKD_ZB (ID,RQ,DWBM,BMBM,SH,BJ,ZJE,EJS,WJS) values (:id,:rq,'P1','01','T','T',:open,0,:open)"),
             {{QStringLiteral("id"), QString(QStringLiteral("A") + n)}, {QStringLiteral("rq"), Day}, {QStringLiteral("open"), Open}});
        must(connection,
             QStringLiteral("insert into XSD_ZB (ID,RQ,DWBM,BMBM,SH,YJS,EJS,WJS) values (:id,:rq,'P1','01','T',:open,0,:open)"),
             {{QStringLiteral("id"), QString(QStringLiteral("D") + n)}, {QStringLiteral("rq"), Day}, {QStringLiteral("open"), Open}});
    }
    if (!transaction.commit())
        qFatal("open items: %s", qPrintable(connection.lastError()));
}

// The write-off as its window leaves it: both lists built, every line at 10, saved.
std::unique_ptr<SettlementDocument> savedWriteOff(db::Connection &connection)
{
    auto document = std::make_unique<SettlementDocument>(WriteOffDocumentKind(), connection);
    if (!document->openHeader(DocNumberPrefix() + QStringLiteral("0001")) || !document->openLines())
        qFatal("write-off: %s", qPrintable(connection.lastError()));
    document->startNew({});
    db::Dataset &header = document->header;
    header.edit();
    header[QStringLiteral("RQ")].setValue(Day);
    header[QStringLiteral("LX")].setValue(0);
    for (auto [field, value] : {std::pair{"DWBM", "P1"}, std::pair{"DWMC", "张三"}, std::pair{"BMBM", "01"}})
        header[QLatin1String(field)].setValue(QString::fromUtf8(value));
    header.post();
    for (int list : {1, 2})
        if (!LoadWriteOffList(*document, list, WriteOffKindOf(0), QDate(1899, 1, 1), true))
            qFatal("lists: %s", qPrintable(connection.lastError()));
    for (db::Dataset *lines : {&document->lines, &document->secondLines})
        for (bool more = lines->first(); more; more = lines->next()) {
            lines->edit();
            (*lines)[QStringLiteral("XJS")].setValue(Settled);
            lines->post();
        }
    if (const Outcome saved = document->save(QStringLiteral("预收冲应收：张三"), true); !saved)
        qFatal("save: %s", qPrintable(saved.message()));
    if (!document->openPartner(QStringLiteral("P1")))
        qFatal("partner: %s", qPrintable(connection.lastError()));
    return document;
}

// The baseline's database: the same tables and rows, the write-off as stored.
void fillBaseline(db::Connection &connection, int kind, int count, const QString &id)
{
    for (const char *table : {"SKD_ZB", "XSD_ZB", "HXD_ZB", "HXD_MX", "BM_WLDW"})
        must(connection, CreateTableSql(*testing::ShippedDictionary().table(QLatin1String(table)), kind));
    fillOpenItems(connection, count);
    must(connection, QStringLiteral("insert into HXD_ZB (ID,RQ,DWBM,BMBM,SH,LX) values (:id,:rq,'P1','01','F',0)"),
         {{QStringLiteral("id"), id}, {QStringLiteral("rq"), Day}});
    db::Transaction transaction(connection);
    for (int i = 0; i < count; ++i)
        for (auto [pos, kindCode, prefix] : {std::tuple{1, "SKD", "A"}, std::tuple{2, "XSD", "D"}})
            must(connection, QStringLiteral("insert into HXD_MX (ID,XH,POS,DJLX,DJID,XJS) values (:id,:xh,:pos,:kind,:djid,:xjs)"),
                 {{QStringLiteral("id"), id}, {QStringLiteral("xh"), i + 1}, {QStringLiteral("pos"), pos},
                  {QStringLiteral("kind"), QString::fromLatin1(kindCode)},
                  {QStringLiteral("djid"), QString(QString::fromLatin1(prefix) + QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')))},
                  {QStringLiteral("xjs"), Settled}});
    if (!transaction.commit())
        qFatal("write-off lines: %s", qPrintable(connection.lastError()));
}

// One stored line of the write-off.
struct BareLine {
    int list;
    std::string kind, id;
    double amount;
};

// The write-off's approval on a bare API: the statements by role, each database's own placeholder
// and lock; the rule is written once over them.
class BareWriteOff {
public:
    virtual ~BareWriteOff() = default;
    bool post(const std::string &id, bool approving)
    {
        if (!exec("BEGIN", {}))
            return false;
        if (!settle(id, approving)) {
            exec("ROLLBACK", {});
            return false;
        }
        return exec("COMMIT", {});
    }

protected:
    enum Statement { Header, Lines, Advance, MoveAdvance, Delivery, MoveDelivery, Partner, MovePartner, Stamp };
    // Runs a statement with text values; rows come back as text.
    virtual bool run(Statement statement, const std::vector<std::string> &values, std::vector<std::vector<std::string>> *rows) = 0;
    virtual bool exec(const char *sql, const std::vector<std::string> &values) = 0;

private:
    bool settle(const std::string &id, bool approving)
    {
        std::vector<std::vector<std::string>> rows;
        if (!run(Header, {id}, &rows) || rows.size() != 1 || rows[0][0] != (approving ? "F" : "T"))
            return false;
        if (!run(Lines, {id}, &rows))
            return false;
        std::vector<BareLine> lines;
        for (const auto &row : rows)
            lines.push_back({std::stoi(row[0]), row[1], row[2], std::stod(row[3])});
        double t1 = 0;
        for (const BareLine &line : lines) {
            const bool advance = line.kind == "SKD";
            if (!run(advance ? Advance : Delivery, {line.id}, &rows) || rows.size() != 1)
                return false;
            const double settled = std::stod(rows[0][0]), open = std::stod(rows[0][1]);
            if (approving ? line.amount > open : line.amount > settled)
                return false;
            const double change = approving ? line.amount : -line.amount;
            if (!run(advance ? MoveAdvance : MoveDelivery, {std::to_string(cents(settled + change)), std::to_string(cents(open - change)), line.id},
                     nullptr))
                return false;
            if (line.list == 1)
                t1 += line.amount;
        }
        if (!run(Partner, {}, &rows) || rows.size() != 1)
            return false;
        const double change = approving ? -t1 : t1;
        const double advances = std::stod(rows[0][0]) + change, receivable = std::stod(rows[0][1]) + change;
        return run(MovePartner, {std::to_string(cents(advances)), std::to_string(cents(receivable)),
                                 std::to_string(cents(receivable - advances))},
                   nullptr)
            && run(Stamp, {approving ? "T" : "F", "管理员", std::to_string(cents(t1)), id}, nullptr);
    }
};

// The statements in the order of BareWriteOff::Statement, "?" placeholders; libpq's get "$n" and
// its locks.
const char *const Statements[] = {
    "select SH from HXD_ZB where ID=?",
    "select POS, DJLX, DJID, XJS from HXD_MX where ID=? order by DJLX, DJID",
    "select EJS, WJS from SKD_ZB where ID=?",
    "update SKD_ZB set EJS=?, WJS=? where ID=?",
    "select EJS, WJS from XSD_ZB where ID=?",
    "update XSD_ZB set EJS=?, WJS=? where ID=?",
    "select YUSYE, YINSYE from BM_WLDW where BM='P1'",
    "update BM_WLDW set YUSYE=?, YINSYE=?, WLYE=? where BM='P1'",
    "update HXD_ZB set SH=?, SHR=?, ZJE=? where ID=?",
};
const bool Locked[] = {true, false, true, false, true, false, true, false, false};

class SqliteWriteOff : public BareWriteOff {
public:
    explicit SqliteWriteOff(const std::string &path)
    {
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK)
            qFatal("sqlite3_open: %s", sqlite3_errmsg(m_db));
        sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr); // as the project's connection
        for (const char *sql : Statements) {
            sqlite3_stmt *statement = nullptr;
            if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
                qFatal("%s: %s", sql, sqlite3_errmsg(m_db));
            m_statements.push_back(statement);
        }
    }
    ~SqliteWriteOff() override
    {
        for (sqlite3_stmt *statement : m_statements)
            sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }

protected:
    bool run(Statement which, const std::vector<std::string> &values, std::vector<std::vector<std::string>> *rows) override
    {
        sqlite3_stmt *statement = m_statements[which];
        for (int i = 0; i < int(values.size()); ++i)
            sqlite3_bind_text(statement, i + 1, values[i].c_str(), int(values[i].size()), SQLITE_TRANSIENT);
        if (rows)
            rows->clear();
        int step;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
                row.emplace_back(text ? text : "");
            }
            if (rows)
                rows->push_back(std::move(row));
        }
        sqlite3_reset(statement);
        return step == SQLITE_DONE;
    }
    bool exec(const char *sql, const std::vector<std::string> &) override
    {
        return sqlite3_exec(m_db, std::string(sql) == "BEGIN" ? "BEGIN IMMEDIATE" : sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    sqlite3 *m_db = nullptr;
    std::vector<sqlite3_stmt *> m_statements;
};

class PostgresWriteOff : public BareWriteOff {
public:
    explicit PostgresWriteOff(const db::ConnectionParams &params) : m_conn(settlement_bench::connectBare(params))
    {
        int index = 0;
        for (const char *sql : Statements) {
            std::string text;
            int parameter = 0;
            for (const char *c = sql; *c; ++c)
                text += *c == '?' ? "$" + std::to_string(++parameter) : std::string(1, *c);
            m_sql.push_back(text + (Locked[index++] ? " for update" : ""));
        }
    }
    ~PostgresWriteOff() override { PQfinish(m_conn); }

protected:
    bool run(Statement which, const std::vector<std::string> &values, std::vector<std::vector<std::string>> *rows) override
    {
        std::vector<const char *> pointers;
        for (const std::string &value : values)
            pointers.push_back(value.c_str());
        PGresult *result = PQexecParams(m_conn, m_sql[which].c_str(), int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(result);
        const bool ok = status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
        if (ok && rows) {
            rows->clear();
            for (int row = 0; row < PQntuples(result); ++row) {
                std::vector<std::string> values;
                for (int column = 0; column < PQnfields(result); ++column)
                    values.emplace_back(PQgetvalue(result, row, column));
                rows->push_back(std::move(values));
            }
        }
        PQclear(result);
        return ok;
    }
    bool exec(const char *sql, const std::vector<std::string> &) override
    {
        PGresult *result = PQexec(m_conn, sql);
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        return ok;
    }

private:
    PGconn *m_conn = nullptr;
    std::vector<std::string> m_sql;
};

void BM_ApproveWriteOff(benchmark::State &state, int kind)
{
    const int count = int(state.range(0));
    testing::AccountSet ours(kind);
    must(ours.connection(), QStringLiteral("insert into BM_BM (BM,MC,CC,QY_FLAG) values ('01','总店',0,'T')"));
    must(ours.connection(), QStringLiteral("insert into GG_PZ (ShortName,FullName) values ('HXD','核销单')"));
    fillOpenItems(ours.connection(), count);
    const std::unique_ptr<SettlementDocument> writeOff = savedWriteOff(ours.connection());
    const QString id = writeOff->storedId();
    testing::TempDatabase theirsDatabase(kind);
    std::unique_ptr<db::Connection> baseline = theirsDatabase.connect();
    fillBaseline(*baseline, kind, count, id);
    baseline.reset();
    std::unique_ptr<BareWriteOff> bare;
    if (kind == db::SQLite)
        bare = std::make_unique<SqliteWriteOff>(theirsDatabase.params().filePath.toStdString());
    else
        bare = std::make_unique<PostgresWriteOff>(theirsDatabase.params());
    const std::string bareId = id.toStdString();
    settlement_bench::approveAndReverse(
        state, 2 * count, *writeOff, [&](bool forward) { return ApplyWriteOff(*writeOff, forward, true); },
        [&](bool forward) { return bare->post(bareId, forward); });
}

} // namespace

int main(int argc, char **argv)
{
    return settlement_bench::run(argc, argv, "BM_ApproveWriteOff", BM_ApproveWriteOff, {50, 500});
}
