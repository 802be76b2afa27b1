// Closing a month and the two statements over a year's books on the shipped chart and
// definitions: 200,000 approved vouchers of 5 lines (1,000,000 lines), 40,000 vouchers (200,000
// lines) in each month from January to May, each line on one of ten accounts of classes 1, 2 and 5
// (level 1 and 2). The carry-forward of May writes its vouchers and advances the period; in the
// same run a bare sqlite3 / libpq program locks the period, runs the same grouped statement, reads
// the greatest number of the prefix, inserts the same rows and advances the period, in one transaction (each iteration starts from
// the month open again, untimed). The statements fill the windows' datasets beside the bare
// program reading the same statements with the same bound values. "bare_ms" is the baseline,
// "ratio" ours over it. PostgreSQL runs when KV_TEST_PG names a server.
#include "accounting/PeriodClosing.h"
#include "accounting/Statements.h"
#include "bench/bare_reports.h"
#include "testing/ShippedRows.h"

#include <map>

namespace {

using namespace bench;

// Both sizes divide evenly by Months, so Vouchers * VoucherLines / Months, the line count
// BM_CarryForward reports, is exact: 1,000,000 / 5 = 200,000.
const int Vouchers = bench::size(200000, 200);
const int VoucherLines = 5;
const int Months = 5;
// The same year, start month and month as the QYND, QYYF and DQYF that booksOf and reopenMay
// write. bareCarryForward also spells May out in literals (its dates, summaries, "20245" and the
// DQYF=6 it advances to), so another month means changing all of them together.
const AccountPeriod May{2024, 1, 5};
const ReportPeriod MayRange{QDate(2024, 5, 1), QDate(2024, 5, 31)};

// SQL of a voucher date: month 1 + n % 5, day 1 + n / 5 % 28, at nine.
QString voucherDay(const db::Connection &c, const QString &n)
{
    // n = 7 gives month 1 + 7 % 5 = 3 and day 1 + 7 / 5 % 28 = 2, so 2 March. The day stops at 28
    // and is therefore valid in February too. A single arg() replaces just the lowest-numbered
    // marker, %1, which leaves the %02d of SQLite's printf alone; a further arg() would take it
    // for marker 2.
    return c.isSQLite()
        ? QStringLiteral("'2024-' || printf('%02d', 1 + (%1) % 5) || '-' || printf('%02d', 1 + (%1) / 5 % 28) || ' 09:00:00'").arg(n)
        : QStringLiteral("timestamp '2024-01-01 09:00:00' + ((%1) % 5) * interval '1 month' + ((%1) / 5 % 28) * interval '1 day'")
              .arg(n);
}

// The account columns of a line numbered i: ten posting codes, cash and revenue alternating.
QString lineAccount(const char *level)
{
    // Level 1 code, level 2 code (empty where the account has none) and posting code. There are
    // ten rows, an even count, so a row's parity is the parity of i: fillBooks debits the accounts
    // at even places and credits those at odd ones.
    static const char *const accounts[][3] = {{"1001", "", "1001"},       {"5001", "500101", "500101"}, {"1002", "", "1002"},
                                              {"5001", "500102", "500102"}, {"1122", "", "1122"},       {"5401", "", "5401"},
                                              {"1405", "", "1405"},       {"5602", "", "5602"},       {"2202", "", "2202"},
                                              {"5603", "", "5603"}};
    // Any level other than "1" or "2" selects the posting code; fillBooks passes "3" for it.
    const int column = QByteArray(level) == "1" ? 0 : QByteArray(level) == "2" ? 1 : 2;
    QString sql = QStringLiteral("case i % 10");
    // An empty code becomes SQL null, not an empty string.
    for (int n = 0; n < 10; ++n)
        sql += QStringLiteral(" when %1 then %2").arg(n).arg(*accounts[n][column] ? QStringLiteral("'%1'").arg(accounts[n][column])
                                                                                   : QStringLiteral("null"));
    return sql + QStringLiteral(" end");
}

void fillBooks(db::Connection &c)
{
    insertSeries(c, "JZPZ_ZB", "ID, RQ, PZZ, FJS, DJLX, DJMC, DJID, SH",
                 code(c, "V", "i") + ", " + voucherDay(c, "i") + ", '记帐', 1, 'XSD', '销售出库单', " + code(c, "X", "i") + ", 'T'",
                 Vouchers);
    // i = 7 gives voucher 1, line number 7 % 5 + 1 = 3, account 5602 and 10 in DFJE.
    insertSeries(c, "JZPZ_MX", "ID, XH, ZY, KM1BM, KM2BM, KMBM, KMQC, JFJE, DFJE",
                 code(c, "V", QStringLiteral("i / %1").arg(VoucherLines)) + QStringLiteral(", i % %1 + 1, '摘要', ").arg(VoucherLines)
                     + lineAccount("1") + ", " + lineAccount("2") + ", " + lineAccount("3")
                     + ", 'K', case when i % 2 = 0 then 10 else 0 end, case when i % 2 = 0 then 0 else 10 end",
                 Vouchers * VoucherLines);
    // The opening balance is dated in 2024 with SH 'T' because the opening read in statementReads
    // selects by exactly that year and mark.
    must(c, "insert into QCKMD_ZB (ID, RQ, SH, ZY) values ('QC1', :rq, 'T', '期初会计科目余额')",
         {{"rq", QDateTime(QDate(2024, 1, 1), QTime())}});
    must(c, "insert into QCKMD_MX (ID, KMID, KMBM, KMMC, FL, FX, NC_JF, NC_DF, LJ_JF, LJ_DF, YE_JF, YE_DF)"
            " values ('QC1', '1001', '1001', '库存现金', '1', '借', 1000, 0, 0, 0, 1000, 0)");
}

ReportHistory Books(fillBooks);

// The history with the shipped chart, the definitions and the period May 2024.
testing::AccountSet *booksOf(int kind)
{
    testing::AccountSet *set = Books.of(kind);
    // An empty GG_LRB means the shipped rows are not loaded yet. The three benchmarks all come
    // through here, so the first one of a kind loads them and the later ones reuse the set.
    if (set->scalar(QStringLiteral("select count(*) from GG_LRB")).toInt() == 0) {
        for (const QString table : {"BM_KM", "GG_LRB", "GG_ZCFZB", "GG_XTBL"})
            testing::LoadShippedRows(*set, table);
        // Has to follow the loading of GG_XTBL, whose row it changes.
        must(set->connection(), "update GG_XTBL set QYBJ='T', QYND=2024, QYYF=1, DQYF=5");
        must(set->connection(), "analyze");
    }
    return set;
}

// --- the bare carry-forward ----------------------------------------------------------------------

// One statement with its values on the bare API of the kind, the rows' texts kept.
class BareWriter {
public:
    // Opens one of the two handles, and the one that is set selects the API from then on. The
    // result is not tested here: a PostgreSQL connection that failed shows up as false from the
    // first exec. SQLite gets no create flag, so the account file must exist already.
    explicit BareWriter(const db::ConnectionParams &params)
    {
        if (params.kind == db::SQLite)
            sqlite3_open_v2(params.filePath.toUtf8().constData(), &m_sqlite, SQLITE_OPEN_READWRITE, nullptr);
        else
            m_postgres = PQconnectdb(BareConninfo(params).c_str());
        // The account set's own connection is open on the same file, so a lock it holds is waited
        // for, up to 10 seconds, instead of failing at once.
        if (m_sqlite)
            sqlite3_busy_timeout(m_sqlite, 10000);
    }
    ~BareWriter()
    {
        if (m_sqlite)
            sqlite3_close(m_sqlite);
        if (m_postgres)
            PQfinish(m_postgres);
    }
    bool exec(const BareStatement &statement, std::vector<std::vector<std::string>> *rows = nullptr)
    {
        return m_sqlite ? sqliteExec(statement, rows) : postgresExec(statement, rows);
    }
    bool exec(const std::string &sql, std::vector<std::vector<std::string>> *rows = nullptr)
    {
        // For statements without values, whose text is the same on both databases.
        return exec(BareStatement{sql, sql, {}, {}}, rows);
    }

private:
    // Returns true when the statement ran to its end. The rows are appended to what the caller's
    // vector already holds.
    bool sqliteExec(const BareStatement &statement, std::vector<std::vector<std::string>> *rows)
    {
        sqlite3_stmt *prepared = nullptr;
        if (sqlite3_prepare_v2(m_sqlite, statement.sqliteText.c_str(), -1, &prepared, nullptr) != SQLITE_OK)
            return false;
        // Without names the values go to parameters 1, 2, 3 and so on; with names each is bound
        // where its name stands in the text. SQLITE_STATIC makes no copy, so the statement's
        // values must stay unchanged until the finalize below.
        for (size_t i = 0; i < statement.values.size(); ++i)
            sqlite3_bind_text(prepared, statement.names.empty() ? int(i) + 1
                                                                : sqlite3_bind_parameter_index(prepared, statement.names[i].c_str()),
                              statement.values[i].c_str(), -1, SQLITE_STATIC);
        int step;
        while ((step = sqlite3_step(prepared)) == SQLITE_ROW)
            if (rows) {
                rows->emplace_back();
                for (int column = 0; column < sqlite3_column_count(prepared); ++column) {
                    // The pointer is valid just until the next step, so the text is copied. A null
                    // becomes an empty string, as PQgetvalue gives it on the other side.
                    const unsigned char *text = sqlite3_column_text(prepared, column);
                    rows->back().emplace_back(text ? reinterpret_cast<const char *>(text) : "");
                }
            }
        // The last step code is kept in a variable, so the statement is released before success is
        // judged, after an error too.
        sqlite3_finalize(prepared);
        return step == SQLITE_DONE;
    }
    bool postgresExec(const BareStatement &statement, std::vector<std::vector<std::string>> *rows)
    {
        // These pointers refer into statement.values, which outlives the call. Values go as text
        // and the null type array leaves their types to the server.
        std::vector<const char *> values;
        for (const std::string &value : statement.values)
            values.push_back(value.c_str());
        PGresult *result = PQexecParams(m_postgres, statement.postgresText.c_str(), int(values.size()), nullptr, values.data(),
                                        nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(result);
        // A select ends with PGRES_TUPLES_OK, while begin, insert and commit end with
        // PGRES_COMMAND_OK; both count as success.
        const bool ok = status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
        for (int row = 0; ok && rows && row < PQntuples(result); ++row) {
            rows->emplace_back();
            for (int column = 0; column < PQnfields(result); ++column)
                rows->back().emplace_back(PQgetvalue(result, row, column));
        }
        PQclear(result);
        return ok;
    }

    // One of the two stays null for the object's whole life, and exec and the destructor rely on
    // that.
    sqlite3 *m_sqlite = nullptr;
    PGconn *m_postgres = nullptr;
};

// The carry-forward's work on the bare API: the period row locked, the grouped lines and the
// greatest machine number of the prefix read, one voucher per type with its lines and the closing
// line inserted, the period advanced.
bool bareCarryForward(BareWriter &bare, bool postgres)
{
    // For failures after the transaction has begun: the vouchers written so far are undone.
    const auto fail = [&bare] {
        bare.exec("rollback");
        return false;
    };
    // SQLite has no "for update", so the write lock is taken at the start; PostgreSQL locks the
    // period row in the select below.
    if (!bare.exec(postgres ? "begin" : "begin immediate"))
        return false;
    std::vector<std::vector<std::string>> period, lines, greatest;
    const QString prefix = VoucherNumberPrefix(May.last(), CurrentOperatorCode, VoucherSource::CarryForward);
    // The period comes first so that its row is locked before the lines and the greatest number
    // are read. Just the lines are used further on; the other two results are read for the work
    // they cost.
    if (!bare.exec(std::string("select QYND,QYYF,DQYF from GG_XTBL") + (postgres ? " for update" : ""), &period)
        || !bare.exec(bareStatement(ClosingLinesStatement(May)), &lines)
        || !bare.exec(bareStatement({QStringLiteral("select max(PZH) from JZPZ_ZB where substr(PZH,1,:width)=:prefix"),
                                     {{QStringLiteral("width"), prefix.size()}, {QStringLiteral("prefix"), prefix}}}),
                      &greatest))
        return fail();
    // Keyed by the first column, the type's name, which is matched with ProfitLossType::name
    // below.
    std::map<std::string, std::vector<std::vector<std::string>>> byType;
    for (const std::vector<std::string> &line : lines)
        byType[line[0]].push_back(line);
    // marks(9, 3) gives "($9,$10,$11)" for PostgreSQL and "(?,?,?)" for SQLite, where position
    // alone numbers the parameters.
    const auto marks = [postgres](int first, int count) {
        std::string text = "(";
        for (int n = 0; n < count; ++n)
            text += (n ? "," : "") + (postgres ? "$" + std::to_string(first + n) : std::string("?"));
        return text + ")";
    };
    int serial = 0;
    for (const ProfitLossType &type : ProfitLossTypes()) {
        const auto found = byType.find(type.name.toStdString());
        // A type without lines gets no voucher and uses up no serial number.
        if (found == byType.end())
            continue;
        // The first voucher is B2405310000800001. The leading B keeps these apart from the
        // program's own vouchers when BM_CarryForward counts them, and DJLX 'JZ' lets reopenMay
        // find them.
        const std::string id = "B2405310000" + std::to_string(800000 + ++serial);
        if (!bare.exec(BareStatement{"insert into JZPZ_ZB (ID,RQ,PZZ,PZH,FJS,DJLX,ZDR,SH,SHR,SSNY) values " + marks(1, 10),
                                     "insert into JZPZ_ZB (ID,RQ,PZZ,PZH,FJS,DJLX,ZDR,SH,SHR,SSNY) values " + marks(1, 10),
                                     {},
                                     {id, "2024-05-31 00:00:00", "记", id, "1", "JZ", "管理员", "T", "管理员", "20245"}}))
            return fail();
        std::vector<std::string> values;
        std::string tuples;
        double sum = 0;
        int xh = 0;
        for (const std::vector<std::string> &line : found->second) {
            // The amount is entered on the side opposite to the type's own. With line[6] = 100 and
            // line[7] = 500, a creditSide type gives 400, which goes to JFJE with 0 in DFJE.
            const double amount = type.creditSide ? std::stod(line[7]) - std::stod(line[6]) : std::stod(line[6]) - std::stod(line[7]);
            sum += amount;
            // The marks must be added before the values, since their numbers start from the count
            // so far: 1 to 8 for the first line, 9 to 16 for the second.
            tuples += (xh ? "," : "") + marks(int(values.size()) + 1, 8);
            values.insert(values.end(), {id, std::to_string(++xh), "结转5月份损益-" + type.name.toStdString(), line[1], line[4],
                                         line[5], type.creditSide ? std::to_string(amount) : "0",
                                         type.creditSide ? "0" : std::to_string(amount)});
        }
        // The closing line carries the sum on the other side, so the voucher balances. The comma
        // needs no test because a type found in the map has at least one line.
        tuples += "," + marks(int(values.size()) + 1, 8);
        values.insert(values.end(), {id, std::to_string(++xh), "结转5月份损益-" + type.name.toStdString(), "3103", "3103",
                                     "本年利润", type.creditSide ? "0" : std::to_string(sum), type.creditSide ? std::to_string(sum) : "0"});
        const std::string insert = "insert into JZPZ_MX (ID,XH,ZY,KM1BM,KMBM,KMQC,JFJE,DFJE) values " + tuples;
        if (!bare.exec(BareStatement{insert, insert, {}, values}))
            return fail();
    }
    return bare.exec("update GG_XTBL set QYND=2024,QYYF=1,DQYF=6") && bare.exec("commit");
}

// The month open again: no carry-forward voucher of May, the period May.
void reopenMay(db::Connection &c)
{
    // The lines go first: they are found through their headers, which the next statement deletes.
    must(c, "delete from JZPZ_MX where ID in (select ID from JZPZ_ZB where DJLX='JZ')");
    must(c, "delete from JZPZ_ZB where DJLX='JZ'");
    must(c, "update GG_XTBL set QYND=2024, QYYF=1, DQYF=5");
}

void BM_CarryForward(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    testing::AccountSet *set = booksOf(int(state.range(0)));
    db::Connection &connection = set->connection();
    // A second connection to the same account set, so each side sees the other's work once it is
    // committed.
    BareWriter bare(set->database().params());
    const ClosingRequest request{May, QStringLiteral("记"), ClosingSummary(5), QStringLiteral("3103")};
    // Both sides close the same May, so each needs the month open when it starts; reopenMay also
    // removes the bare program's vouchers, as they carry DJLX 'JZ' too.
    interleaved(
        state, Vouchers * VoucherLines / Months, [&] { reopenMay(connection); },
        [&] {
            const Result<AccountPeriod> closed = CarryForwardProfitLoss(connection, request);
            if (!closed)
                qWarning("%s", qPrintable(closed.message()));
            return closed.ok();
        },
        [&] { return bareCarryForward(bare, !connection.isSQLite()); });
    // Leaves out the vouchers of bareCarryForward, whose IDs begin with B.
    state.counters["vouchers"] = connection.scalar(QStringLiteral("select count(*) from JZPZ_ZB where DJLX='JZ' and ID not like 'B%'")).toInt();
}

// What CalcSubjectBalances reads first (the chart, the year's approved opening lines), then the
// definition and the movements.
QList<ReportStatement> statementReads(const db::Connection &c, const QString &chart, StatementKind kind,
                                      const ReportStatement &movements)
{
    // The chart's select is a parameter because the balance sheet leaves out the accounts with FL
    // '*', while the income statement reads the whole chart.
    return {{chart, {}},
            {QStringLiteral("select M.* from QCKMD_ZB Z,QCKMD_MX M where Z.ID=M.ID and ") + c.yearSql(QStringLiteral("Z.RQ"))
                 + QStringLiteral("=:year and Z.SH=:yes"),
             {{QStringLiteral("year"), 2024}, {QStringLiteral("yes"), QStringLiteral("T")}}},
            {QStringLiteral("select * from ") + DefinitionTable(kind) + QStringLiteral(" order by ID"), {}},
            movements};
}

void BM_IncomeStatement(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    testing::AccountSet *set = booksOf(int(state.range(0)));
    measureReport(state, set, Vouchers * VoucherLines,
                  statementReads(set->connection(), QStringLiteral("select * from BM_KM order by BM"), StatementKind::Income,
                                 IncomeStatementMovements(MayRange)),
                  [](db::Connection &c, db::Dataset &rows) {
                      DeclareIncomeStatementFields(rows);
                      return FillIncomeStatement(c, rows, MayRange);
                  });
}

void BM_BalanceSheet(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    testing::AccountSet *set = booksOf(int(state.range(0)));
    // The balance sheet is drawn up at a day, so it takes just the last day of the range, where
    // the income statement takes both ends.
    measureReport(state, set, Vouchers * VoucherLines,
                  statementReads(set->connection(), QStringLiteral("select * from BM_KM where FL<>'*' order by BM"),
                                 StatementKind::BalanceSheet, BalanceSheetMovements(MayRange.to)),
                  [](db::Connection &c, db::Dataset &rows) {
                      DeclareBalanceSheetFields(rows);
                      return FillBalanceSheet(c, rows, MayRange.to);
                  });
}

} // namespace

// The last line has no semicolon, so that a use of the macro ends like a statement. The three
// benchmarks of a kind work on the one account set booksOf returns for it.
#define STATEMENT_BENCHMARKS(kind)                                                                                        \
    BENCHMARK(BM_CarryForward)->Arg(kind)->Iterations(bench::size(3, 1))->UseManualTime()->Unit(benchmark::kMillisecond);    \
    BENCHMARK(BM_IncomeStatement)->Arg(kind)->Iterations(bench::size(3, 1))->UseManualTime()->Unit(benchmark::kMillisecond); \
    BENCHMARK(BM_BalanceSheet)->Arg(kind)->Iterations(bench::size(3, 1))->UseManualTime()->Unit(benchmark::kMillisecond)
STATEMENT_BENCHMARKS(db::SQLite);
STATEMENT_BENCHMARKS(db::PostgreSQL);

int main(int argc, char **argv)
{
    return bench::runReportBenchmarks(argc, argv, Books);
}
