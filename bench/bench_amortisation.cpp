// Deferred expenses among 50,000 deferred-expense lines (25,000 approved documents of two lines,
// 2,000 lines in the listed department): listing the department's open lines into an
// amortisation, and approving an amortisation of those 2,000 lines (the stored header locked,
// every deferred-expense row read again with a lock on its whole path in one key order, checked
// and moved, the header written, in one transaction), every second run reversing it; beside the
// same query and the same locked reads and updates on the bare sqlite3 or libpq API in the same run
// on a second database of the kind (bench/interleaved.h gives "bare_ms", "ratio" and
// "us_per_line"). PostgreSQL runs when KV_TEST_PG names a server.
#include "bench/settlement_posting.h"
#include "core/Dictionary.h"
#include "core/Numbering.h"
#include "settlement/DeferredExpenses.h"
#include "testing/AccountSet.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using settlement_bench::cents;
using settlement_bench::must;

// Listed is handed to the runner in main, and both benchmarks take their listed count from
// state.range(0).
constexpr int DeferredLines = 50000, Listed = 2000;
constexpr double Amortised = 10;

// 25,000 approved deferred-expense documents of two lines (on 1801 and its sub-account 180101),
// each line 1000 open; the first documents' 2,000 lines in department 01, the others in 02.
void fillDeferredExpenses(db::Connection &connection, int lines, int listed)
{
    // With listed at 2000 the condition i < 1000 puts 1,000 headers, and so 2,000 lines, in
    // department 01; the count checks of the listing benchmark rest on this.
    const QString i = QStringLiteral("i");
    bench::insertSeries(connection, QStringLiteral("FSD_ZB"), QStringLiteral("ID,RQ,BMBM,SH,ZJE"),
                        bench::code(connection, QStringLiteral("F"), i) + QStringLiteral(",") + bench::day(connection, i)
                            + QStringLiteral(",case when i < %1 then '01' else '02' end,'T',2000").arg(listed / 2),
                        lines / 2);
    bench::insertSeries(connection, QStringLiteral("FSD_MX"), QStringLiteral("ID,XH,KM1BM,KM2BM,KMBM,KMQC,DTX,ETX,WTX"),
                        bench::code(connection, QStringLiteral("F"), QStringLiteral("(i/2)"))
                            + QStringLiteral(",1+i%2,'1801',case when i%2=1 then '180101' end,"
                                             "case when i%2=1 then '180101' else '1801' end,'长期待摊费用',1000,0,1000"),
                        lines);
}

// Any failure here ends the process through qFatal, so callers go on without a check.
void openNew(SettlementDocument &document)
{
    if (!document.openHeader(DocNumberPrefix() + QStringLiteral("0001")) || !document.openLines())
        qFatal("amortisation: %s", qPrintable(document.connection().lastError()));
    document.startNew({});
    document.header.edit();
    document.header[QStringLiteral("BMBM")].setValue(QStringLiteral("01"));
    document.header.post();
}

// The bare programs' statements by role.
enum Statement { List, Header, Lines, Deferred, Move, Stamp };
// The flag is set on the two reads whose rows the run updates afterwards, the header and the
// FSD_MX row. Account levels may be null, and null = '' is not true in SQL, so they are compared
// through coalesce on both sides. Lines come sorted by document and path, which makes runs that
// overlap reach the FSD_MX rows in one order.
const std::vector<settlement_bench::BareSql> Statements{
    {"select Z.ID,Z.RQ,M.KM1BM,M.KM2BM,M.KM3BM,M.KMBM,M.KMQC,M.DTX,M.ETX,M.WTX,Z.JBRMC,Z.ZDR,Z.SHR,Z.ZY,M.BZ "
     "from FSD_ZB Z,FSD_MX M where Z.ID=M.ID and Z.SH='T' and Z.BMBM=? and M.WTX>0 order by Z.ID, M.XH",
     false},
    {"select SH from TXD_ZB where ID=?", true},
    {"select DJID, coalesce(KM1BM,''), coalesce(KM2BM,''), coalesce(KM3BM,''), XTX from TXD_MX where ID=? "
     "order by DJID, KM1BM, KM2BM, KM3BM",
     false},
    {"select ETX, WTX from FSD_MX where ID=? and coalesce(KM1BM,'')=? and coalesce(KM2BM,'')=? and coalesce(KM3BM,'')=?", true},
    {"update FSD_MX set ETX=?, WTX=? where ID=? and coalesce(KM1BM,'')=? and coalesce(KM2BM,'')=? and coalesce(KM3BM,'')=?", false},
    {"update TXD_ZB set SH=?, SHR=? where ID=?", false},
};

// The baseline's database: the same tables and rows; with the amortisation as stored.
std::unique_ptr<settlement_bench::BareStatements> baseline(testing::TempDatabase &database, int kind, int lines, int listed,
                                                           const QString &amortisationId)
{
    // An empty amortisationId leaves the TXD tables without rows, which is enough for the listing
    // benchmark.
    std::unique_ptr<db::Connection> connection = database.connect();
    for (const char *table : {"FSD_ZB", "FSD_MX", "TXD_ZB", "TXD_MX"})
        must(*connection, CreateTableSql(*testing::ShippedDictionary().table(QLatin1String(table)), kind));
    fillDeferredExpenses(*connection, lines, listed);
    if (!amortisationId.isEmpty()) {
        must(*connection, QStringLiteral("insert into TXD_ZB (ID,BMBM,SH) values (:id,'01','F')"), {{QStringLiteral("id"), amortisationId}});
        // One amortisation line is made for each line of department 01, numbered from 1 across all
        // documents. KM3BM is not filled and stays null, and the bare reads turn it into ''.
        must(*connection,
             QStringLiteral("insert into TXD_MX (ID,XH,DJID,KM1BM,KM2BM,KMBM,XTX) select :id, row_number() over (order by M.ID, M.XH), "
                            "M.ID, M.KM1BM, M.KM2BM, M.KMBM, :x from FSD_MX M, FSD_ZB Z where Z.ID=M.ID and Z.BMBM='01'"),
             {{QStringLiteral("id"), amortisationId}, {QStringLiteral("x"), Amortised}});
    }
    // The filling connection is closed before the bare API opens the same database.
    connection.reset();
    return settlement_bench::OpenBare(kind, database, Statements);
}

// Approving moves each line's XTX from WTX to ETX, and reversing moves it back: 10 on a fresh line
// turns ETX 0 and WTX 1000 into 10 and 990, then back into 0 and 1000. Rows moved before a false
// return are not undone here, so the call belongs inside a transaction.
bool amortiseBare(settlement_bench::BareStatements &bare, const std::string &id, bool approving)
{
    settlement_bench::BareRows rows;
    if (!bare.headerAwaits(Header, id, approving))
        return false;
    if (!bare.run(Lines, {id}, &rows))
        return false;
    // The loop below reuses rows for each deferred-expense read, so the amortisation's lines are
    // copied first.
    const settlement_bench::BareRows lines = rows;
    for (const auto &line : lines) {
        // Document and account path together must find exactly one row; none or several stop the
        // run.
        if (!bare.run(Deferred, {line[0], line[1], line[2], line[3]}, &rows) || rows.size() != 1)
            return false;
        const double amount = std::stod(line[4]), amortised = std::stod(rows[0][0]), open = std::stod(rows[0][1]);
        // Approval may take no more than is still open, reversal no more than was amortised, and a
        // negative amount is refused both ways.
        if (amount < 0 || amount > (approving ? open : amortised))
            return false;
        // The change is added to one column and taken from the other, so ETX + WTX of a row keeps
        // its sum.
        const double change = approving ? amount : -amount;
        if (!bare.run(Move, {std::to_string(cents(amortised + change)), std::to_string(cents(open - change)), line[0], line[1], line[2], line[3]},
                      nullptr))
            return false;
    }
    // SHR is written on reversal too, so it names the last operator in either direction.
    return bare.run(Stamp, {approving ? "T" : "F", "管理员", id}, nullptr);
}

void BM_ListOpenLines(benchmark::State &state, int kind)
{
    const int listed = int(state.range(0)), lines = bench::size(DeferredLines, 2 * listed);
    testing::AccountSet ours(kind);
    fillDeferredExpenses(ours.connection(), lines, listed);
    SettlementDocument amortisation(AmortisationKind(), ours.connection());
    openNew(amortisation);
    testing::TempDatabase theirs(kind);
    const std::unique_ptr<settlement_bench::BareStatements> bare = baseline(theirs, kind, lines, listed, {});
    // Every run lists into the same document, so the count check would also fail if lines piled up
    // from run to run.
    interleaved(
        state, listed, [] {},
        [&] { return ListOpenDeferredLines(amortisation, QStringLiteral("01")) && amortisation.lines.recordCount() == listed; },
        [&] {
            settlement_bench::BareRows rows;
            return bare->run(List, {"01"}, &rows) && int(rows.size()) == listed;
        });
}

void BM_ApproveAmortisation(benchmark::State &state, int kind)
{
    const int listed = int(state.range(0)), lines = bench::size(DeferredLines, 2 * listed);
    testing::AccountSet ours(kind);
    must(ours.connection(), QStringLiteral("insert into GG_PZ (ShortName,FullName) values ('TXD','待摊费用摊销单')"));
    fillDeferredExpenses(ours.connection(), lines, listed);
    SettlementDocument amortisation(AmortisationKind(), ours.connection());
    openNew(amortisation);
    if (!ListOpenDeferredLines(amortisation, QStringLiteral("01")))
        qFatal("listing: %s", qPrintable(ours.connection().lastError()));
    // Each listed line gets the same amount that the baseline stores in its own XTX.
    for (bool more = amortisation.lines.first(); more; more = amortisation.lines.next()) {
        amortisation.lines.edit();
        amortisation.lines[QStringLiteral("XTX")].setValue(Amortised);
        amortisation.lines.post();
    }
    // The total is recomputed once, after the last line is posted and before the save that stores
    // it.
    RecomputeAmortisationTotal(amortisation);
    if (const Outcome saved = amortisation.save({}, true); !saved)
        qFatal("save: %s", qPrintable(saved.message()));
    testing::TempDatabase theirs(kind);
    // The baseline can be built only after the save, because it stores its copy of the
    // amortisation under the same ID.
    const std::unique_ptr<settlement_bench::BareStatements> bare = baseline(theirs, kind, lines, listed, amortisation.storedId());
    const std::string id = amortisation.storedId().toStdString();
    // Both sides take the direction as a flag. The bare side wraps its reads and updates in a
    // single transaction.
    settlement_bench::approveAndReverse(
        state, listed, amortisation, [&](bool forward) { return ApplyAmortisation(amortisation, forward); },
        [&](bool forward) { return bare->inTransaction([&] { return amortiseBare(*bare, id, forward); }); });
}

} // namespace

int main(int argc, char **argv)
{
    return settlement_bench::run(argc, argv, {{"BM_ListOpenLines", BM_ListOpenLines}, {"BM_ApproveAmortisation", BM_ApproveAmortisation}},
                                 {Listed});
}
