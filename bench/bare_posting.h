#pragma once
// The stock-posting work of bench_posting written on the bare C APIs, as the baselines its figures
// are measured against: the same rows read, the same values computed and written, in one
// transaction, with statements prepared once (sqlite3) or batched per chunk of keys (libpq).
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;
struct pg_result;

namespace bare {

// The helpers the bare programs share: a value at 4 decimals, a number as libpq's parameter text,
// and one PQexecParams whose result is kept (in result) only when it succeeded.
double round4(double value);
std::string number(double value);
bool execParams(pg_conn *connection, const std::string &sql, const std::vector<std::string> &values, pg_result **result = nullptr);

// One document line: goods code, signed quantity and cost value.
struct Line {
    std::string goods;
    double quantity;
    double value;
};

// The rows of the lines in department "01", warehouse "0101": read, moved (moving average cost at 2
// decimals, negative available stock refused), written back or inserted when missing; with
// header, the delivery header S1 and the partner P1's balance are written too. False on any error.
class SqlitePosting {
public:
    explicit SqlitePosting(const std::string &path);
    ~SqlitePosting();
    bool post(const std::vector<Line> &lines, bool header, double amount);

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_select = nullptr, *m_update = nullptr, *m_insert = nullptr, *m_header = nullptr, *m_partner = nullptr;
};

class PostgresPosting {
public:
    explicit PostgresPosting(const std::string &conninfo);
    ~PostgresPosting();
    bool post(const std::vector<Line> &lines, bool header, double amount);

private:
    bool exec(const std::string &sql, const std::vector<std::string> &values, pg_result **result = nullptr);
    pg_conn *m_conn = nullptr;
};

} // namespace bare
