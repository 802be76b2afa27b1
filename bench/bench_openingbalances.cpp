// Approving an opening partner-balance document of 500 and 5,000 receivable lines over as many
// partners (a carried-over year: the stored header locked, every partner row read with a lock in
// code order and moved, the header written, in one transaction), every second run reversing it
// (with the check that no settling document names a line), beside the same work on the bare
// sqlite3 or libpq API in the same run on a second database of the kind (bench/interleaved.h gives
// "bare_ms", "ratio" and "us_per_line"). PostgreSQL runs when KV_TEST_PG names a server.
#include "bench/settlement_posting.h"
#include "core/Dictionary.h"
#include "settlement/OpeningBalances.h"
#include "testing/AccountSet.h"

#include <memory>
#include <string>

namespace {

using settlement_bench::cents;
using settlement_bench::must;

constexpr double Open = 100;
const QDateTime Day(QDate(2026, 1, 1), QTime());

// The partners, the opening document Q1 with one receivable line each, approved or not.
void fillOpening(db::Connection &connection, int count)
{
    db::Transaction transaction(connection);
    must(connection, QStringLiteral("insert into QCWLD_ZB (ID,RQ,SH,ZDR) values ('Q1',:rq,'F','管理员')"), {{QStringLiteral("rq"), Day}});
    for (int i = 0; i < count; ++i) {
        const QString code = QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0'));
        must(connection, QStringLiteral("insert into BM_WLDW (BM,MC,DWLX,QY_FLAG,YINSYE,YUSYE,YINFYE,YUFYE,WLYE) values (:bm,:bm,2,'T',0,0,0,0,0)"),
             {{QStringLiteral("bm"), code}});
        must(connection,
             QStringLiteral("insert into QCWLD_MX (ID,XH,DJLX,DJID,DWBM,DWMC,KXLX,YJS,EJS,WJS) values ('Q1',:xh,:typed,'Q1',:bm,:bm,'应收账款',:open,0,:open)"),
             {{QStringLiteral("xh"), i + 1}, {QStringLiteral("typed"), TypedOpeningLine}, {QStringLiteral("bm"), code}, {QStringLiteral("open"), Open}});
    }
    if (!transaction.commit())
        qFatal("opening: %s", qPrintable(connection.lastError()));
}

void fillBaseline(db::Connection &connection, int kind, int count)
{
    for (const char *table : {"QCWLD_ZB", "QCWLD_MX", "BM_WLDW", "SKD_ZB", "SKD_MX", "FKD_ZB", "FKD_MX", "HXD_ZB", "HXD_MX"})
        must(connection, CreateTableSql(*testing::ShippedDictionary().table(QLatin1String(table)), kind));
    fillOpening(connection, count);
}

enum Statement { Header, LockLines, Settling, Lines, Partner, MovePartner, Stamp };
const std::vector<settlement_bench::BareSql> Statements{
    {"select SH from QCWLD_ZB where ID=?", true},
    {"select XH from QCWLD_MX where ID=?", true},
    {"select (select count(*) from SKD_MX M, SKD_ZB Z where Z.ID=M.ID and Z.SH='T' and M.QCID=?)"
     " + (select count(*) from FKD_MX M, FKD_ZB Z where Z.ID=M.ID and Z.SH='T' and M.QCID=?)"
     " + (select count(*) from HXD_MX M, HXD_ZB Z where Z.ID=M.ID and Z.SH='T' and M.QCID=?)",
     false},
    {"select DWBM, WJS from QCWLD_MX where ID=? order by DWBM", false},
    {"select YINSYE, WLYE from BM_WLDW where BM=?", true},
    {"update BM_WLDW set YINSYE=?, WLYE=? where BM=?", false},
    {"update QCWLD_ZB set SH=?, SHR=? where ID=?", false},
};

bool postBare(settlement_bench::BareStatements &bare, bool approving)
{
    const std::string id = "Q1";
    settlement_bench::BareRows rows;
    if (!bare.headerAwaits(Header, id, approving))
        return false;
    if (!approving && (!bare.run(LockLines, {id}, nullptr) || !bare.run(Settling, {id, id, id}, &rows) || rows[0][0] != "0"))
        return false;
    if (!bare.run(Lines, {id}, &rows))
        return false;
    const settlement_bench::BareRows lines = rows;
    for (const auto &line : lines) {
        if (!bare.run(Partner, {line[0]}, &rows))
            return false;
        if (rows.empty())
            continue;
        const double change = approving ? std::stod(line[1]) : -std::stod(line[1]);
        if (!bare.run(MovePartner, {std::to_string(cents(std::stod(rows[0][0]) + change)), std::to_string(cents(std::stod(rows[0][1]) + change)), line[0]},
                      nullptr))
            return false;
    }
    return bare.run(Stamp, {approving ? "T" : "F", "管理员", id}, nullptr);
}

void BM_ApproveOpeningBalances(benchmark::State &state, int kind)
{
    const int count = int(state.range(0));
    testing::AccountSet ours(kind);
    fillOpening(ours.connection(), count);
    SettlementDocument document(OpeningBalancesDocumentKind(), ours.connection());
    if (!document.openHeader(QStringLiteral("Q1")).value() || !document.openLines())
        qFatal("opening: %s", qPrintable(ours.connection().lastError()));
    testing::TempDatabase theirsDatabase(kind);
    std::unique_ptr<db::Connection> baseline = theirsDatabase.connect();
    fillBaseline(*baseline, kind, count);
    baseline.reset();
    const std::unique_ptr<settlement_bench::BareStatements> bare = settlement_bench::OpenBare(kind, theirsDatabase, Statements);
    settlement_bench::approveAndReverse(
        state, count, document, [&](bool forward) { return ApplyOpeningBalances(document, forward); },
        [&](bool forward) { return bare->inTransaction([&] { return postBare(*bare, forward); }); });
}

} // namespace

int main(int argc, char **argv)
{
    return settlement_bench::run(argc, argv, "BM_ApproveOpeningBalances", BM_ApproveOpeningBalances, {500, 5000});
}
