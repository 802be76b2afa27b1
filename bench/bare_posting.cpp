/*
 * Posts the lines of a stock document straight through sqlite3 or libpq, as the bare side of the
 * benchmarks. Both post() methods work in one transaction: they read the stock row of each goods
 * code, apply the lines in memory with move() from last to first, write one final row per code
 * and, if asked, mark the document and add the amount to the partner. A failed step rolls
 * everything back. SQLite works row by row with prepared statements, PostgreSQL in chunks of
 * codes.
 */
#include "bench/bare_posting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unordered_map>

namespace bare {

// Rounding after each sum keeps binary errors from piling up over many lines: 0.1 + 0.2 becomes
// 0.3 again.
double round4(double value)
{
    return std::round(value * 10000) / 10000;
}

// Fifteen significant digits hide the binary tail, so 0.1 is sent as 0.1 and not as
// 0.10000000000000001.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// On success with a result pointer the caller owns the answer and must PQclear it. Otherwise it is
// cleared here and *result stays untouched, so callers set it to null first.
bool execParams(pg_conn *connection, const std::string &sql, const std::vector<std::string> &values, pg_result **result)
{
    std::vector<const char *> pointers;
    for (const std::string &value : values)
        pointers.push_back(value.c_str());
    PGresult *answer = PQexecParams(connection, sql.c_str(), int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(answer);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (ok && result)
        *result = answer;
    else
        PQclear(answer);
    return ok;
}

namespace {

// The PostgreSQL statements spell out these same two codes in their SQL, so a change here must be
// made there as well.
const char *const Dept = "01";
const char *const Warehouse = "0101";
// The writes take five parameters per row, so a full chunk uses 1500, well below PostgreSQL's
// limit of 65535 per statement.
const size_t KeysPerStatement = 300;

struct Row {
    double kcsl = 0, kysl = 0, kcje = 0, cbjj = 0;
    bool exists = false;
};

// The move of one line; false when it leaves the available quantity below 0.
bool move(Row &row, const Line &line)
{
    row.kcsl = round4(row.kcsl + line.quantity);
    row.kysl = round4(row.kysl + line.quantity);
    row.kcje = round4(row.kcje + line.value);
    // The average cost follows only while stock remains; otherwise the last cost is kept and no
    // division by zero occurs. With 10 pieces worth 100, adding 5 worth 65 gives 165 / 15 = 11.
    if (row.kcsl > 0)
        row.cbjj = std::round(row.kcje / row.kcsl * 100) / 100;
    return row.kysl >= 0;
}

} // namespace

SqlitePosting::SqlitePosting(const std::string &path)
{
    sqlite3_open(path.c_str(), &m_db);
    sqlite3_busy_timeout(m_db, 15000);
    sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    // The three stock statements share ?1 to ?3 as the key, and update and insert share ?4 to ?7
    // as values, so post() can bind either through one pointer.
    sqlite3_prepare_v2(m_db, "select KCSL,KYSL,KCJE,CBJJ from KC_KCDTB where BMBM=?1 and CKBM=?2 and SPBM=?3", -1, &m_select, nullptr);
    sqlite3_prepare_v2(m_db, "update KC_KCDTB set KCSL=?4,KYSL=?5,KCJE=?6,CBJJ=?7 where BMBM=?1 and CKBM=?2 and SPBM=?3", -1, &m_update,
                       nullptr);
    sqlite3_prepare_v2(m_db,
                       "insert into KC_KCDTB (BMBM,CKBM,CKMC,SPBM,KCSL,JCSL,JRSL,YDSL,KYSL,KCJE,CBJJ) "
                       "values (?1,?2,?8,?3,?4,0,0,0,?5,?6,?7)",
                       -1, &m_insert, nullptr);
    sqlite3_prepare_v2(m_db, "update XSD_ZB set SH='T',SHR=?1 where ID='S1'", -1, &m_header, nullptr);
    sqlite3_prepare_v2(m_db, "update BM_WLDW set YINSYE=YINSYE+?1,WLYE=WLYE+?1 where BM='P1'", -1, &m_partner, nullptr);
}

SqlitePosting::~SqlitePosting()
{
    // Statements must be finalized first, because sqlite3_close refuses to close a connection that
    // still has some.
    for (sqlite3_stmt *statement : {m_select, m_update, m_insert, m_header, m_partner})
        sqlite3_finalize(statement);
    sqlite3_close(m_db);
}

bool SqlitePosting::post(const std::vector<Line> &lines, bool header, double amount)
{
    // IMMEDIATE takes the write lock before the first read, so no other writer can change the
    // stock between the select and the update.
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    std::unordered_map<std::string, Row> rows;
    bool ok = true;
    // The direction matters because KYSL is checked after each line. From a stock of 0, the lines
    // -5, +10 pass backwards (10, then 5) but would fail forwards.
    for (auto line = lines.rbegin(); ok && line != lines.rend(); ++line) {
        auto found = rows.find(line->goods);
        if (found == rows.end()) {
            Row row;
            sqlite3_bind_text(m_select, 1, Dept, -1, SQLITE_STATIC);
            sqlite3_bind_text(m_select, 2, Warehouse, -1, SQLITE_STATIC);
            sqlite3_bind_text(m_select, 3, line->goods.c_str(), -1, SQLITE_STATIC);
            if (sqlite3_step(m_select) == SQLITE_ROW)
                row = {sqlite3_column_double(m_select, 0), sqlite3_column_double(m_select, 1), sqlite3_column_double(m_select, 2),
                       sqlite3_column_double(m_select, 3), true};
            sqlite3_reset(m_select);
            found = rows.emplace(line->goods, row).first;
        }
        ok = move(found->second, *line);
    }
    for (auto it = rows.begin(); ok && it != rows.end(); ++it) {
        sqlite3_stmt *write = it->second.exists ? m_update : m_insert;
        sqlite3_bind_text(write, 1, Dept, -1, SQLITE_STATIC);
        sqlite3_bind_text(write, 2, Warehouse, -1, SQLITE_STATIC);
        sqlite3_bind_text(write, 3, it->first.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_double(write, 4, it->second.kcsl);
        sqlite3_bind_double(write, 5, it->second.kysl);
        sqlite3_bind_double(write, 6, it->second.kcje);
        sqlite3_bind_double(write, 7, it->second.cbjj);
        // Only the insert has an eighth parameter, the warehouse name.
        if (!it->second.exists)
            sqlite3_bind_text(write, 8, "一号仓", -1, SQLITE_STATIC);
        ok = sqlite3_step(write) == SQLITE_DONE;
        sqlite3_reset(write);
    }
    if (ok && header) {
        sqlite3_bind_text(m_header, 1, "管理员", -1, SQLITE_STATIC);
        sqlite3_bind_double(m_partner, 1, amount);
        ok = sqlite3_step(m_header) == SQLITE_DONE && sqlite3_step(m_partner) == SQLITE_DONE;
        sqlite3_reset(m_header);
        sqlite3_reset(m_partner);
    }
    // The final "&& ok" keeps the result false when a ROLLBACK itself succeeds.
    return sqlite3_exec(m_db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
}

// A connection that could not be made shows up in post(), where "begin" fails and false is
// returned.
PostgresPosting::PostgresPosting(const std::string &conninfo) : m_conn(PQconnectdb(conninfo.c_str())) {}

PostgresPosting::~PostgresPosting()
{
    PQfinish(m_conn);
}

bool PostgresPosting::exec(const std::string &sql, const std::vector<std::string> &values, pg_result **result)
{
    return execParams(m_conn, sql, values, result);
}

// Per chunk of keys in key order: one locked read, then one update of the rows found and one
// insert of the missing ones, each with all the chunk's rows.
bool PostgresPosting::post(const std::vector<Line> &lines, bool header, double amount)
{
    if (!exec("begin", {}))
        return false;
    std::unordered_map<std::string, Row> rows;
    std::vector<std::string> keys;
    for (const Line &line : lines)
        if (rows.emplace(line.goods, Row{}).second)
            keys.push_back(line.goods);
    // Byte order here matches collate "C" in the select, so rows are locked in one order across
    // chunks, and postings that share codes wait for each other instead of deadlocking.
    std::sort(keys.begin(), keys.end());
    bool ok = true;
    for (size_t first = 0; ok && first < keys.size(); first += KeysPerStatement) {
        const size_t count = std::min(KeysPerStatement, keys.size() - first);
        std::string sql = "select k.SPBM,k.KCSL,k.KYSL,k.KCJE,k.CBJJ from (values ";
        std::vector<std::string> values;
        for (size_t i = 0; i < count; ++i) {
            sql += (i ? ",($" : "($") + std::to_string(i + 1) + ")";
            values.push_back(keys[first + i]);
        }
        // The join returns only codes that have a stock row; the others keep exists = false and
        // are inserted later. The row locks last until the transaction ends.
        sql += ") as v join KC_KCDTB k on k.BMBM='01' and k.CKBM='0101' and k.SPBM=v.column1 "
               "order by k.SPBM collate \"C\" for update of k";
        PGresult *result = nullptr;
        ok = exec(sql, values, &result);
        for (int r = 0; ok && r < PQntuples(result); ++r)
            rows[PQgetvalue(result, r, 0)] = {std::atof(PQgetvalue(result, r, 1)), std::atof(PQgetvalue(result, r, 2)),
                                              std::atof(PQgetvalue(result, r, 3)), std::atof(PQgetvalue(result, r, 4)), true};
        PQclear(result);
    }
    for (auto line = lines.rbegin(); ok && line != lines.rend(); ++line)
        ok = move(rows[line->goods], *line);
    for (size_t first = 0; ok && first < keys.size(); first += KeysPerStatement) {
        std::string update = "update KC_KCDTB set KCSL=v.column2,KYSL=v.column3,KCJE=v.column4,CBJJ=v.column5 from (values ";
        std::string insert = "insert into KC_KCDTB (BMBM,CKBM,CKMC,SPBM,KCSL,JCSL,JRSL,YDSL,KYSL,KCJE,CBJJ) values ";
        std::vector<std::string> updates, inserts;
        for (size_t i = first; i < std::min(keys.size(), first + KeysPerStatement); ++i) {
            const Row &row = rows[keys[i]];
            std::vector<std::string> &values = row.exists ? updates : inserts;
            // Updates and inserts number their parameters separately, from the size of their own
            // list: the third row of a list has at = 10 and uses $11 to $15.
            const size_t at = values.size();
            std::string tuple;
            // The code stays text, but the numbers need a cast, since untyped parameters in a
            // VALUES list are taken as text.
            for (int c = 1; c <= 5; ++c)
                tuple += (c > 1 ? ",$" : "$") + std::to_string(at + c) + (c > 1 ? "::numeric" : "");
            if (row.exists)
                update += (at ? ",(" : "(") + tuple + ")";
            else
                insert += std::string(at ? "," : "") + "('01','0101','一号仓',$" + std::to_string(at + 1) + ",$" + std::to_string(at + 2)
                    + "::numeric,0,0,0,$" + std::to_string(at + 3) + "::numeric,$" + std::to_string(at + 4) + "::numeric,$"
                    + std::to_string(at + 5) + "::numeric)";
            values.insert(values.end(), {keys[i], number(row.kcsl), number(row.kysl), number(row.kcje), number(row.cbjj)});
        }
        update += ") as v where KC_KCDTB.BMBM='01' and KC_KCDTB.CKBM='0101' and KC_KCDTB.SPBM=v.column1";
        // A chunk may have only found or only missing codes; the statement without rows would not
        // be valid SQL and is skipped.
        ok = (updates.empty() || exec(update, updates)) && (inserts.empty() || exec(insert, inserts));
    }
    if (ok && header)
        ok = exec("update XSD_ZB set SH='T',SHR=$1 where ID='S1'", {"管理员"})
            && exec("update BM_WLDW set YINSYE=YINSYE+$1::numeric,WLYE=WLYE+$1::numeric where BM='P1'", {number(amount)});
    // After an error PostgreSQL refuses further commands until the transaction ends, so the
    // rollback also readies the connection for the next post().
    return exec(ok ? "commit" : "rollback", {}) && ok;
}

} // namespace bare
