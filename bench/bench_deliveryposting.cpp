// Approving a 500-line member delivery paid partly by two vouchers (the approval state moved on its
// one row, the stock rows read with a lock and moved, the member's balances and counters, the
// header and the two vouchers written, in one transaction), every second run reversing it, beside
// the stock, header and balance work on the bare sqlite3 or libpq API (bench/bare_posting) in the
// same run on a second database of the kind (bench/interleaved.h gives "bare_ms", "ratio" and
// "us_per_line"). The baseline leaves out the two voucher rows and the member counters, so the
// ratio errs against us. Beside it the same for a 500-line member return refunded partly to the
// stored-value card (stock back in, the payable, the member's counters and card), every second run
// reversed, against the same baseline (its header and balance rows are of the delivery's tables,
// the same work). PostgreSQL runs when KV_TEST_PG names a server.
#include "bench/BenchRun.h"
#include "bench/Series.h"
#include "bench/bare_kind.h"
#include "bench/interleaved.h"
#include "core/DataModule.h"
#include "core/Dictionary.h"
#include "core/Settings.h"
#include "core/StockPosting.h"
#include "sales/DeliveryPosting.h"
#include "sales/ReturnPosting.h"
#include "sales/SalesReturn.h"
#include "sales/SalesDelivery.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <memory>
#include <utility>

namespace {

using bench::must;

const QString Dept = QStringLiteral("01");
const QString Warehouse = QStringLiteral("0101");

QString goodsCode(int line)
{
    return QStringLiteral("G%1").arg(line, 4, 10, QLatin1Char('0'));
}

// The stock rows of the lines, the partner P1 and the delivery S1 (as a member's when lines > 0).
void fillRows(db::Connection &connection, int count, bool withLines)
{
    must(connection, QStringLiteral("insert into BM_WLDW (BM,MC,DWLX,QY_FLAG,YINSYE,YUSYE,YINFYE,YUFYE,WLYE,LJXF,LJJF,DXJF,SYJF) "
                                    "values ('P1','会员',3,'T',0,0,0,0,0,0,0,0,0)"));
    must(connection, QStringLiteral("insert into XSD_ZB (ID,DWBM,BMBM,SH,YJS,XJS,EJS,WJS,BCJF) values ('S1','P1','01','F',850,750,750,100,85)"));
    db::Transaction transaction(connection);
    for (int i = 0; i < count; ++i) {
        const db::Params row{{QStringLiteral("s"), goodsCode(i)}, {QStringLiteral("xh"), i + 1}};
        must(connection, QStringLiteral("insert into KC_KCDTB (BMBM,CKBM,CKMC,SPBM,KCSL,KYSL,KCJE,CBJJ,YDSL) "
                                        "values ('01','0101','一号仓',:s,1000,1000,10000,10,0)"),
             {{QStringLiteral("s"), goodsCode(i)}});
        if (withLines)
            must(connection, QStringLiteral("insert into XSD_MX (ID,XH,SPBM,SL,DJ,JE,XSCB,CKBM,CKMC,ZP) "
                                            "values ('S1',:xh,:s,1.5,20,30,15,'0101','一号仓','F')"),
                 row);
    }
    if (!transaction.commit())
        qFatal("rows: %s", qPrintable(connection.lastError()));
}

std::vector<bare::Line> bareLines(int count, int sign)
{
    std::vector<bare::Line> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back({goodsCode(i).toStdString(), sign * 1.5, sign * 15.0});
    return lines;
}

// The baseline's database: the stock rows, the partner and the header it writes.
std::unique_ptr<testing::TempDatabase> baselineDatabase(int kind, int count)
{
    auto database = std::make_unique<testing::TempDatabase>(kind);
    std::unique_ptr<db::Connection> baseline = database->connect();
    for (const char *table : {"KC_KCDTB", "XSD_ZB", "BM_WLDW"})
        must(*baseline, CreateTableSql(*testing::ShippedDictionary().table(QLatin1String(table)), kind));
    fillRows(*baseline, count, false);
    return database;
}

void BM_ApproveMemberDelivery(benchmark::State &state, int kind)
{
    const int count = int(state.range(0));
    testing::AccountSet ours(kind);
    fillRows(ours.connection(), count, true);
    must(ours.connection(), QStringLiteral("insert into XSD_JS (ID,XH,BM,LX,JSJE,PH) values ('S1',1,'04',4,100,'V1,V2')"));
    must(ours.connection(), QStringLiteral("insert into DJQ_ZB (PH,MC,SL,MZ,QQ,ZQ) values ('B1','五十元券',2,50,:from,:to)"),
         {{QStringLiteral("from"), ServerToday.addDays(-1)}, {QStringLiteral("to"), ServerToday.addDays(1)}});
    for (const char *number : {"V1", "V2"})
        must(ours.connection(), QStringLiteral("insert into DJQ_MX (PH,HM,ZT) values ('B1',:hm,'0')"),
             {{QStringLiteral("hm"), QString::fromLatin1(number)}});
    db::Dataset header(&ours.connection()), lines(&ours.connection()), settlement(&ours.connection()), customer(&ours.connection());
    if (!OpenDeliveryDatasets(QStringLiteral("S1"), header, lines, settlement) || !OpenCustomerRow(customer, QStringLiteral("P1")))
        qFatal("delivery: %s", qPrintable(ours.connection().lastError()));
    DeliveryInput input;
    input.stockDept = Dept;
    input.member = true;
    const QStringList vouchers = VoucherNumbersOf(settlement);

    const std::unique_ptr<testing::TempDatabase> theirs = baselineDatabase(kind, count);
    BarePostingForKind bare(theirs->params());
    const std::vector<bare::Line> out = bareLines(count, -1), in = bareLines(count, 1);

    bool approving = true, bareApproving = true;
    const auto approve = [&] {
        PostingChoice choice;
        choice.approving = std::exchange(approving, !approving);
        const bool posted = RunPosting([&] { return PostDelivery(ours.connection(), {header, lines, settlement, customer}, input, vouchers, choice); },
                                       {&header, &lines, &settlement, &customer}, ours.connection());
        if (!posted)
            qWarning("%s", qPrintable(ours.connection().lastError()));
        return posted;
    };
    interleaved(state, count, [] {}, approve,
                [&] { return bare.post(std::exchange(bareApproving, !bareApproving) ? out : in, true, 100); });
}

// The member return R1 of the lines back into the stock rows: 850 due, 750 paid now of which 300
// to the card, 85 points.
void fillReturn(db::Connection &connection, int count)
{
    fillRows(connection, count, false);
    must(connection, QStringLiteral("update BM_WLDW set CARD_CZ=1000,CARD_XF=1000,CARD_YE=0 where BM='P1'"));
    must(connection, QStringLiteral("insert into XTD_ZB (ID,DWBM,BMBM,SH,YJS,XJS,EJS,WJS,CZJE,BCJF,DXJF) "
                                    "values ('R1','P1','01','F',850,750,750,100,300,85,0)"));
    must(connection, QStringLiteral("insert into XTD_JS (ID,XH,BM,LX,JSJE) values ('R1',1,'01',0,450),('R1',2,'05',2,300)"));
    db::Transaction transaction(connection);
    for (int i = 0; i < count; ++i)
        must(connection, QStringLiteral("insert into XTD_MX (ID,XH,SPBM,SL,DJ,JE,XSCB,CKBM,CKMC,ZP) "
                                        "values ('R1',:xh,:s,1.5,20,30,15,'0101','一号仓','F')"),
             {{QStringLiteral("s"), goodsCode(i)}, {QStringLiteral("xh"), i + 1}});
    if (!transaction.commit())
        qFatal("return: %s", qPrintable(connection.lastError()));
}

void BM_ApproveMemberReturn(benchmark::State &state, int kind)
{
    const int count = int(state.range(0));
    testing::AccountSet ours(kind);
    fillReturn(ours.connection(), count);
    db::Dataset header(&ours.connection()), lines(&ours.connection()), settlement(&ours.connection()), customer(&ours.connection());
    if (!OpenDeliveryDatasets(QStringLiteral("R1"), header, lines, settlement, ReturnTables)
        || !OpenCustomerRow(customer, QStringLiteral("P1")))
        qFatal("return: %s", qPrintable(ours.connection().lastError()));
    const std::unique_ptr<testing::TempDatabase> theirs = baselineDatabase(kind, count);
    BarePostingForKind bare(theirs->params());
    const std::vector<bare::Line> in = bareLines(count, 1), out = bareLines(count, -1);

    bool approving = true, bareApproving = true;
    const auto approve = [&] {
        const Outcome posted = RunReturnPosting(ours.connection(), {header, lines, settlement, customer, &ReturnTables}, Dept,
                                                {std::exchange(approving, !approving), true});
        if (!posted)
            qWarning("%s", qPrintable(posted.message()));
        return posted.ok();
    };
    interleaved(state, count, [] {}, approve,
                [&] { return bare.post(std::exchange(bareApproving, !bareApproving) ? in : out, true, 100); });
}

void registerFor(const char *kindName, int kind)
{
    using Run = void (*)(benchmark::State &, int);
    for (const auto &[name, run] : {std::pair<const char *, Run>{"BM_ApproveMemberDelivery/", BM_ApproveMemberDelivery},
                                    std::pair<const char *, Run>{"BM_ApproveMemberReturn/", BM_ApproveMemberReturn}})
        benchmark::RegisterBenchmark((std::string(name) + kindName).c_str(), run, kind)
            ->Arg(bench::size(500, 5))
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    PriceDecimals = 2;
    ServerToday = QDate::currentDate();
    CurrentOperatorCode = QStringLiteral("000");
    CurrentOperatorName = QStringLiteral("管理员");
    registerFor("sqlite", db::SQLite);
    if (testing::postgresAvailable())
        registerFor("postgresql", db::PostgreSQL);
    return bench::run(argc, argv);
}
