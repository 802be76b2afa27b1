// Approving a document of 50, 500 and 5,000 lines (stock lines, header, partner balance in one
// transaction) and a receipt into as many new stock rows, each beside the same work written on the
// bare sqlite3 or libpq API (bench/bare_posting) in the same run: "bare_ms" is the baseline's time,
// "ratio" the figure over it, "us_per_line" the cost per line. The two run interleaved, iteration
// by iteration, on two databases of the same kind. SQLite always; PostgreSQL when KV_TEST_PG names a server.
#include "bench/BenchRun.h"
#include "core/PartnerBalances.h"
#include "core/Settings.h"
#include "core/StockPosting.h"
#include "bench/bare_kind.h"
#include "bench/interleaved.h"
#include "testing/TestDb.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace {

// Builds two databases of one kind, posts the same document lines into each, one through the
// project's posting functions and one through the bare program, and hands both jobs to
// interleaved() as callables that report success. documentLines and bareLines describe the same
// goods, quantities and values, one as a dataset and one as plain structs, so a change to one has
// to be made in the other. Deliveries alternate approval and reversal and so keep their stock
// level, while receipts need the stock table emptied before a round. main sets the global
// settings, then registers the benchmarks, then runs them.
const QString Dept = QStringLiteral("01");
const QString Warehouse = QStringLiteral("0101");

QString goodsCode(int line)
{
    return QStringLiteral("G%1").arg(line, 4, 10, QLatin1Char('0'));
}

// The connection is declared after temp, so it is destroyed first and is closed before the
// temporary database goes away.
struct Database {
    testing::TempDatabase temp;
    std::unique_ptr<db::Connection> connection;

    explicit Database(int kind) : temp(kind), connection(temp.connect())
    {
        exec("create table KC_KCDTB (BMBM varchar(10) not null, CKBM varchar(10) not null, CKMC varchar(50), SPBM varchar(30) not null, "
             "KCSL numeric(16,4) default 0, JCSL numeric(16,4) default 0, JRSL numeric(16,4) default 0, YDSL numeric(16,4) default 0, "
             "KYSL numeric(16,4) default 0, KCJE numeric(16,4) default 0, CBJJ numeric(16,4) default 0, DEF1 varchar(50), "
             "DEF2 varchar(50), DEF3 varchar(50), DEF4 varchar(50), DEF5 varchar(50), primary key (BMBM, CKBM, SPBM))");
        exec("create table BM_WLDW (BM varchar(15) not null primary key, MC varchar(50), DWLX int, YINSYE numeric(16,4), "
             "YUSYE numeric(16,4), YINFYE numeric(16,4), YUFYE numeric(16,4), WLYE numeric(16,4))");
        exec("create table XSD_ZB (ID varchar(30) not null primary key, DWBM varchar(15), SH varchar(1), SHR varchar(20), WJS numeric(16,4))");
        // P1 starts with zero balances and S1 with SH 'F', the state from which the first delivery
        // run approves.
        exec("insert into BM_WLDW (BM,MC,DWLX,YINSYE,YUSYE,YINFYE,YUFYE,WLYE) values ('P1','客户',4,0,0,0,0,0)");
        exec("insert into XSD_ZB (ID,DWBM,SH,WJS) values ('S1','P1','F',100)");
    }
    // Ends the process when a statement fails, so a broken setup can't pass for a measurement.
    void exec(const QString &sql, const db::Params &params = {})
    {
        if (!connection->exec(sql, params))
            qFatal("%s: %s", qPrintable(sql), qPrintable(connection->lastError()));
    }
    // Replaces the stock with one row per goods code. The name :q fills both KCSL and KYSL, and
    // KCJE is the quantity times the CBJJ of 10, so 1,000 pieces are worth 10,000.
    void fillStock(int lines, double quantity)
    {
        exec(QStringLiteral("delete from KC_KCDTB"));
        db::Transaction transaction(*connection);
        for (int i = 0; i < lines; ++i)
            exec(QStringLiteral("insert into KC_KCDTB (BMBM,CKBM,SPBM,KCSL,KYSL,KCJE,CBJJ) values (:b,:c,:s,:q,:q,:v,10)"),
                 {{QStringLiteral("b"), Dept}, {QStringLiteral("c"), Warehouse}, {QStringLiteral("s"), goodsCode(i)},
                  {QStringLiteral("q"), quantity}, {QStringLiteral("v"), quantity * 10}});
        transaction.commit();
    }
};

// Builds the lines in memory, without a connection; the fields are declared before createDataset.
// XSCB 15 is 1.5 pieces at 10, the same unit cost that fillStock gives the stock rows.
std::unique_ptr<db::Dataset> documentLines(int count)
{
    auto lines = std::make_unique<db::Dataset>();
    lines->addField(QStringLiteral("CKBM"), db::FieldType::String, 10);
    lines->addField(QStringLiteral("CKMC"), db::FieldType::String, 50);
    lines->addField(QStringLiteral("SPBM"), db::FieldType::String, 30);
    lines->addField(QStringLiteral("SL"), db::FieldType::Float);
    lines->addField(QStringLiteral("XSCB"), db::FieldType::Float);
    lines->createDataset();
    for (int i = 0; i < count; ++i) {
        lines->append();
        (*lines)[QStringLiteral("CKBM")].setValue(Warehouse);
        (*lines)[QStringLiteral("CKMC")].setValue(QStringLiteral("一号仓"));
        (*lines)[QStringLiteral("SPBM")].setValue(goodsCode(i));
        (*lines)[QStringLiteral("SL")].setValue(1.5);
        (*lines)[QStringLiteral("XSCB")].setValue(15.0);
        lines->post();
    }
    return lines;
}

// One approval or reversal of the sales delivery S1, as its window runs it (without the message).
bool postDelivery(db::Connection &connection, db::Dataset &lines, bool approving)
{
    // Both rows are read afresh on each call, because the previous approval or reversal changed
    // them.
    db::Dataset header(&connection), partner(&connection);
    header.open(QStringLiteral("select * from XSD_ZB where ID='S1'"));
    partner.open(QStringLiteral("select * from BM_WLDW where BM='P1'"));
    const QString action = approving ? ApproveAction : ReverseAction;
    db::Transaction transaction(connection);
    QList<StockMove> moves;
    ForEachLineBackward(lines, true, [&] {
        moves << LineMove(lines, Dept, QStringLiteral("XSCB"), approving ? -1 : 1);
        return true;
    });
    // The chain stops at the first step that fails and then doesn't reach commit. The comma
    // expression stamps the header before WriteBatch saves it, and its value is WriteBatch's
    // result.
    return PostStockLines(moves, action, connection) && (StampApproval(header, approving), WriteBatch(header))
        && UpdatePartnerBalance(partner, QStringLiteral("YINSYE"), approving, false, header[QStringLiteral("WJS")].asFloat())
        && WriteBatch(partner) && transaction.commit();
}

// Sign -1 gives outgoing lines of -1.5 and -15, sign 1 the same lines incoming; quantity and value
// have to turn together.
std::vector<bare::Line> bareLines(int count, int sign)
{
    std::vector<bare::Line> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back({goodsCode(i).toStdString(), sign * 1.5, sign * 15.0});
    return lines;
}

// Approval of a delivery from stock rows that exist; every second run reverses it.
void BM_ApproveDelivery(benchmark::State &state, int kind)
{
    const int count = int(state.range(0));
    Database ours(kind), theirs(kind);
    ours.fillStock(count, 1000);
    theirs.fillStock(count, 1000);
    BarePostingForKind bare(theirs.temp.params());
    auto lines = documentLines(count);
    const std::vector<bare::Line> out = bareLines(count, -1), in = bareLines(count, 1);
    // Each side keeps its own flag. std::exchange hands over the current value and stores the
    // opposite, so the runs go approve, reverse, approve.
    bool approving = true, bareApproving = true;
    // Nothing is prepared between rounds: an approval takes a row from 1,000 to 998.5 pieces and
    // the reversal puts it back, so the stock doesn't drift with the number of rounds.
    interleaved(state, count, [] {}, [&] { return postDelivery(*ours.connection, *lines, std::exchange(approving, !approving)); },
                [&] { return bare.post(std::exchange(bareApproving, !bareApproving) ? out : in, true, 100); });
}

// Approval of a receipt into stock rows that it creates.
void BM_ApproveReceiptIntoNewRows(benchmark::State &state, int kind)
{
    const int count = int(state.range(0));
    Database ours(kind), theirs(kind);
    BarePostingForKind bare(theirs.temp.params());
    auto lines = documentLines(count);
    const std::vector<bare::Line> in = bareLines(count, 1);
    const auto receive = [&] {
        db::Transaction transaction(*ours.connection);
        QList<StockMove> moves;
        ForEachLineBackward(*lines, true, [&] {
            moves << LineMove(*lines, Dept, QStringLiteral("XSCB"), 1);
            return true;
        });
        return PostStockLines(moves, ApproveAction, *ours.connection) && transaction.commit();
    };
    // Both tables have to be empty before a round; rows left by the last one would be updated
    // instead of inserted.
    const auto empty = [&] {
        ours.exec(QStringLiteral("delete from KC_KCDTB"));
        theirs.exec(QStringLiteral("delete from KC_KCDTB"));
    };
    interleaved(state, count, empty, receive, [&] { return bare.post(in, false, 0); });
}

// Names come out as BM_ApproveDelivery/sqlite, so one function registered for two kinds stays
// distinguishable in the results.
void registerFor(const char *kindName, int kind)
{
    const std::string suffix = std::string("/") + kindName;
    for (auto *benchmark : {benchmark::RegisterBenchmark(("BM_ApproveDelivery" + suffix).c_str(), BM_ApproveDelivery, kind),
                            benchmark::RegisterBenchmark(("BM_ApproveReceiptIntoNewRows" + suffix).c_str(),
                                                         BM_ApproveReceiptIntoNewRows, kind)})
        bench::sizes(benchmark->UseManualTime()->Unit(benchmark::kMillisecond), {50, 500, 5000});
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    PriceDecimals = 2;
    CurrentOperatorName = QStringLiteral("管理员");
    registerFor("sqlite", db::SQLite);
    // Without a server the PostgreSQL variants aren't registered at all, so they don't appear as
    // skipped.
    if (testing::postgresAvailable())
        registerFor("postgresql", db::PostgreSQL);
    return bench::run(argc, argv);
}
