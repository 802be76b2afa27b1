// Approving a 500-line document (stock lines, header, partner balance in one transaction) against
// writing the same 500 stock-row changes raw in one transaction. The ratio of the two is the figure
// to watch. SQLite always; PostgreSQL when KV_TEST_PG names a server.
#include "core/PartnerBalances.h"
#include "core/Settings.h"
#include "core/StockPosting.h"
#include "testing/TestDb.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int Lines = 500;
const QString Dept = QStringLiteral("01");
const QString Warehouse = QStringLiteral("0101");

QString goodsCode(int line)
{
    return QStringLiteral("G%1").arg(line, 4, 10, QLatin1Char('0'));
}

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
        exec("insert into BM_WLDW (BM,MC,DWLX,YINSYE,YUSYE,YINFYE,YUFYE,WLYE) values ('P1','客户',4,0,0,0,0,0)");
        exec("insert into XSD_ZB (ID,DWBM,SH,WJS) values ('S1','P1','F',100)");
    }
    void exec(const QString &sql, const db::Params &params = {})
    {
        if (!connection->exec(sql, params))
            qFatal("%s: %s", qPrintable(sql), qPrintable(connection->lastError()));
    }
    void fillStock(double quantity)
    {
        exec(QStringLiteral("delete from KC_KCDTB"));
        db::Transaction transaction(*connection);
        for (int i = 0; i < Lines; ++i)
            exec(QStringLiteral("insert into KC_KCDTB (BMBM,CKBM,SPBM,KCSL,KYSL,KCJE,CBJJ) values (:b,:c,:s,:q,:q,:v,10)"),
                 {{QStringLiteral("b"), Dept}, {QStringLiteral("c"), Warehouse}, {QStringLiteral("s"), goodsCode(i)},
                  {QStringLiteral("q"), quantity}, {QStringLiteral("v"), quantity * 10}});
        transaction.commit();
    }
};

std::unique_ptr<db::Dataset> documentLines()
{
    auto lines = std::make_unique<db::Dataset>();
    lines->addField(QStringLiteral("CKBM"), db::FieldType::String, 10);
    lines->addField(QStringLiteral("CKMC"), db::FieldType::String, 50);
    lines->addField(QStringLiteral("SPBM"), db::FieldType::String, 30);
    lines->addField(QStringLiteral("SL"), db::FieldType::Float);
    lines->addField(QStringLiteral("XSCB"), db::FieldType::Float);
    lines->createDataset();
    for (int i = 0; i < Lines; ++i) {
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
    return PostStockLines(moves, action, connection) && (StampApproval(header, approving), WriteBatch(header))
        && UpdatePartnerBalance(partner, QStringLiteral("YINSYE"), approving, false, header[QStringLiteral("WJS")].asFloat())
        && WriteBatch(partner) && transaction.commit();
}

// Approval of a delivery from 500 stock rows that exist; every second run reverses it.
void BM_ApproveDelivery(benchmark::State &state, int kind)
{
    Database database(kind);
    database.fillStock(1000);
    auto lines = documentLines();
    bool approving = true;
    for (auto _ : state) {
        if (!postDelivery(*database.connection, *lines, approving))
            state.SkipWithError(qPrintable(database.connection->lastError()));
        approving = !approving;
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

// Approval of a receipt into 500 stock rows that it creates.
void BM_ApproveReceiptIntoNewRows(benchmark::State &state, int kind)
{
    Database database(kind);
    auto lines = documentLines();
    for (auto _ : state) {
        state.PauseTiming();
        database.exec(QStringLiteral("delete from KC_KCDTB"));
        state.ResumeTiming();
        db::Transaction transaction(*database.connection);
        QList<StockMove> moves;
        ForEachLineBackward(*lines, true, [&] {
            moves << LineMove(*lines, Dept, QStringLiteral("XSCB"), 1);
            return true;
        });
        if (!PostStockLines(moves, ApproveAction, *database.connection) || !transaction.commit())
            state.SkipWithError(qPrintable(database.connection->lastError()));
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

// The raw figure: the same 500 stock-row changes as plain inserts in one transaction.
void BM_RawStockInserts(benchmark::State &state, int kind)
{
    Database database(kind);
    for (auto _ : state) {
        state.PauseTiming();
        database.exec(QStringLiteral("delete from KC_KCDTB"));
        state.ResumeTiming();
        db::Transaction transaction(*database.connection);
        for (int i = 0; i < Lines; ++i)
            database.exec(QStringLiteral("insert into KC_KCDTB (BMBM,CKBM,CKMC,SPBM,KCSL,KYSL,KCJE,CBJJ) values (:b,:c,:n,:s,:q,:q,:v,:p)"),
                          {{QStringLiteral("b"), Dept}, {QStringLiteral("c"), Warehouse}, {QStringLiteral("n"), QStringLiteral("一号仓")},
                           {QStringLiteral("s"), goodsCode(i)}, {QStringLiteral("q"), 1.5}, {QStringLiteral("v"), 15.0},
                           {QStringLiteral("p"), 10.0}});
        transaction.commit();
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

void registerFor(const char *kindName, int kind)
{
    const std::string suffix = std::string("/") + kindName;
    benchmark::RegisterBenchmark(("BM_ApproveDelivery" + suffix).c_str(), BM_ApproveDelivery, kind)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_ApproveReceiptIntoNewRows" + suffix).c_str(), BM_ApproveReceiptIntoNewRows, kind)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_RawStockInserts" + suffix).c_str(), BM_RawStockInserts, kind)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    PriceDecimals = 2;
    CurrentOperatorName = QStringLiteral("管理员");
    registerFor("sqlite", db::SQLite);
    if (testing::postgresAvailable())
        registerFor("postgresql", db::PostgreSQL);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
