// 计算 and 保存 of a payroll month of 2,000 employees with 50 items (30 pay, 20 deduction, the
// shipped tax brackets) beside the same rows inserted by one prepared statement in one transaction
// on the bare sqlite3 or libpq API, in the same run (bench/interleaved.h). Each iteration first
// deletes every stored month and types the sheet's rows again (untimed). SQLite always;
// PostgreSQL when KV_TEST_PG names a server.
#include "assets_hr/Payroll.h"
#include "bench/BenchRun.h"
#include "bench/bare_of_kind.h"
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

const int Employees = bench::size(2000, 20);

// The stored columns of a line in order: ND, YF, BM, MC, F1..F30, YFXMHJ, K1..K20, SDS, KCXMHJ, SFGZ, FYLX.
std::string insertSql(const char *marker, bool numbered)
{
    // insertSql builds the column list and the placeholder list separately, so they agree only
    // while count equals the number of names appended here and lineValues supplies its values in
    // this same order.
    std::string columns = "ND,YF,BM,MC", values;
    for (int i = 1; i <= MaxPayItems; ++i)
        columns += ",F" + std::to_string(i);
    columns += ",YFXMHJ";
    for (int i = 1; i <= MaxDeductionItems; ++i)
        columns += ",K" + std::to_string(i);
    columns += ",SDS,KCXMHJ,SFGZ,FYLX";
    // With 30 pay and 20 deduction items this is 4 + 30 + 1 + 20 + 4 = 59, which must also be the
    // size of lineValues' result.
    const int count = 4 + MaxPayItems + 1 + MaxDeductionItems + 4;
    // SQLite takes a bare "?" for each value, while libpq needs numbered markers, giving
    // "$1,$2,...".
    for (int i = 1; i <= count; ++i)
        values += (i > 1 ? "," : "") + std::string(marker) + (numbered ? std::to_string(i) : "");
    return "insert into GZ_MX (" + columns + ") values (" + values + ")";
}

// One line's values as text, the computed totals included (pay 100 each, deductions 10 each).
std::vector<std::string> lineValues(int employee)
{
    // Employee 0 becomes BM 100000 in month 2024/12, whereas typeSheet enters BM from 0 in 2025/1,
    // so the two sides' rows differ in both month and BM.
    std::vector<std::string> values = {"2024", "12", std::to_string(100000 + employee), "员工"};
    for (int i = 0; i < MaxPayItems; ++i)
        values.push_back("100");
    values.push_back("3000");
    for (int i = 0; i < MaxDeductionItems; ++i)
        values.push_back("10");
    // The totals are literals: 30 x 100 = 3000 pay, 20 x 10 = 200 deducted, 0 tax, 2800 net.
    // Changing an item count or amount means changing them too.
    values.insert(values.end(), {"0", "200", "2800", "管理费用"});
    return values;
}

class SqliteBare {
public:
    explicit SqliteBare(const std::string &path) { sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr); }
    ~SqliteBare() { sqlite3_close(m_db); }
    bool save()
    {
        // Taking the write lock at the start makes a busy database fail here, and the loop is then
        // skipped, rather than at the first insert.
        bool ok = exec("begin immediate");
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(m_db, insertSql("?", false).c_str(), -1, &insert, nullptr);
        for (int e = 0; ok && e < Employees; ++e) {
            const std::vector<std::string> values = lineValues(e);
            // Bind positions count from 1. SQLITE_TRANSIENT makes SQLite copy the text, because
            // values dies at the end of each pass while the bindings outlast it.
            for (size_t i = 0; i < values.size(); ++i)
                sqlite3_bind_text(insert, int(i) + 1, values[i].c_str(), int(values[i].size()), SQLITE_TRANSIENT);
            ok = sqlite3_step(insert) == SQLITE_DONE;
            // A stepped statement must be reset before it accepts new bindings for the next line.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        // The trailing "&& ok" keeps a successful rollback from being reported as a successful
        // save.
        return exec(ok ? "commit" : "rollback") && ok;
    }

private:
    bool exec(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    sqlite3 *m_db = nullptr;
};

class PostgresBare {
public:
    explicit PostgresBare(const std::string &conninfo) : m_conn(PQconnectdb(conninfo.c_str()))
    {
        // The named statement lasts as long as the connection, so one prepare serves every save().
        // Passing no parameter types lets the server infer them from the target columns.
        PQclear(PQprepare(m_conn, "line", insertSql("$", true).c_str(), 0, nullptr));
    }
    ~PostgresBare() { PQfinish(m_conn); }
    bool save()
    {
        bool ok = BareCommand(m_conn, "begin");
        for (int e = 0; ok && e < Employees; ++e) {
            const std::vector<std::string> values = lineValues(e);
            // These pointers borrow from values, which must stay alive and unchanged until
            // PQexecPrepared returns.
            std::vector<const char *> pointers;
            for (const std::string &value : values)
                pointers.push_back(value.c_str());
            // Null lengths and formats mean that each parameter is a null-terminated string in
            // text format.
            PGresult *result = PQexecPrepared(m_conn, "line", int(pointers.size()), pointers.data(), nullptr, nullptr, 0);
            ok = PQresultStatus(result) == PGRES_COMMAND_OK;
            PQclear(result);
        }
        return BareCommand(m_conn, ok ? "commit" : "rollback") && ok;
    }

private:
    PGconn *m_conn;
};

void addItems(testing::AccountSet &set)
{
    for (int i = 1; i <= MaxPayItems; ++i)
        set.insert(QStringLiteral("GZ_XM"), {{"XH", i}, {"XM", QStringLiteral("应发%1").arg(i)}, {"KCXM", "F"}, {"SHOW", "T"},
                                             {"LH", QStringLiteral("F%1").arg(i)}});
    // The offset keeps deduction numbers (101 to 120) apart from the pay items' 1 to 30.
    for (int i = 1; i <= MaxDeductionItems; ++i)
        set.insert(QStringLiteral("GZ_XM"), {{"XH", 100 + i}, {"XM", QStringLiteral("扣除%1").arg(i)}, {"KCXM", "T"},
                                             {"SHOW", "T"}, {"LH", QStringLiteral("K%1").arg(i)}});
}

// The month typed afresh: every stored month deleted, the sheet's rows entered unsaved.
void typeSheet(testing::AccountSet &set, PayrollSheet &sheet)
{
    // With no month filter, this also removes the 2024/12 rows written by the bare save.
    set.connection().exec(QStringLiteral("delete from GZ_MX"));
    set.connection().exec(QStringLiteral("delete from GZ_ZB"));
    (void)sheet.open(QStringLiteral("2025"), QStringLiteral("1"));
    db::Dataset &lines = sheet.lines();
    for (int e = 0; e < Employees; ++e) {
        lines.append();
        lines[QStringLiteral("BM")].setValue(QString::number(e));
        lines[QStringLiteral("MC")].setValue(QStringLiteral("员工"));
        // Columns come from the loaded layout, so addItems and loadLayout must have run first. The
        // amounts match those in lineValues, and the totals are left unset.
        for (const SalaryItem &item : sheet.layout().payItems)
            lines[item.column].setValue(100);
        for (const SalaryItem &item : sheet.layout().deductionItems)
            lines[item.column].setValue(10);
        lines.post();
    }
}

void BM_ComputeAndSavePayroll(benchmark::State &state, int kind)
{
    testing::AccountSet set(kind, testing::BaseData::Formal);
    addItems(set);
    PayrollSheet sheet(set.connection());
    if (!sheet.loadLayout()) {
        // SkipWithError only marks the benchmark as failed; the return is what stops it.
        state.SkipWithError("items not read");
        return;
    }
    // Connecting here keeps connection setup out of the measured saves. Being declared last, it is
    // destroyed before sheet and set.
    const BareOfKind<SqliteBare, PostgresBare> bare(set.database().params());
    // The callables are the preparation, our save and the bare save. Ours stops at the first
    // failing step, so rows that fail compute or checkRows are never stored.
    interleaved(
        state, Employees, [&] { typeSheet(set, sheet); },
        [&] { return sheet.compute(true).ok() && sheet.checkRows().ok() && sheet.store().ok(); },
        [&] { return bare.sqlite ? bare.sqlite->save() : bare.postgres->save(); });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The last argument is passed on as kind. With manual time, the reported figure is what the
    // benchmark sets itself, not the duration of the whole loop.
    benchmark::RegisterBenchmark("BM_ComputeAndSavePayroll/sqlite", BM_ComputeAndSavePayroll, int(db::SQLite))
        ->UseManualTime()->Unit(benchmark::kMillisecond);
    if (testing::postgresAvailable())
        benchmark::RegisterBenchmark("BM_ComputeAndSavePayroll/postgresql", BM_ComputeAndSavePayroll, int(db::PostgreSQL))
            ->UseManualTime()->Unit(benchmark::kMillisecond);
    return bench::run(argc, argv);
}
