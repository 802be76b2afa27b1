// A counter program killed while it finishes a sale: a child process runs 落单 with the drawer
// off and the receipt on, and is killed at a named point. Afterwards the sale is absent (after the
// payment), held with its payment and posted once later (after the save), or posted with CS 0 and
// printable without the right to reprint (after the commit, in the middle of the print); nothing is
// doubled and no number is used twice.
#include "CounterFixture.h"

#include "checkout/CounterSteps.h"
#include "checkout/HeldSales.h"
#include "testing/TestDb.h"
#include "testing/Workstations.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace counter;

namespace {

const char *const WorkerSwitch = "--counter-worker";

// The child: the same login and number site as the test, 落单 of a new sale paid in cash, killed
// at the point. Prints the sale's number first.
int runWorker(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    testing::ProgramFolder folder;
    const db::ConnectionParams params = testing::ConnectionFromArguments(args, 2);
    const QString point = args.value(8);
    DefaultIni->writeString("Ports", "LPT1", args.value(9));
    if (!FormDM->MainConnection.open(params)) {
        std::fprintf(stderr, "open: %s\n", qPrintable(FormDM->MainConnection.lastError()));
        return 2;
    }
    CurrentDbType = params.kind;
    DocNumberSite = QString::number(params.kind) + QLatin1Char('0');
    CurrentLoginName = "admin";
    CurrentOperatorCode = "000";
    CurrentOperatorName = "管理员";
    useSettings();
    usePaymentStandIn();
    NextPayment = QList<Tender>{{"01", 100}};
    (void)ServerDate();
    CounterReceipt receipt;
    receipt.LoadPrintFormat();
    Sale sale(FormDM->MainConnection, NextDocNumber(DeliveryKind, {DeliveryHeaderTable}));
    sale.sale.switches = {true, false, true, false, false};
    sale.sale.receipt = &receipt;
    std::printf("%s\n", qPrintable(sale.header["ID"].asString()));
    std::fflush(stdout);
    CounterStepReached = [&](const char *reached) {
        if (point == QLatin1String(reached))
            ::kill(::getpid(), SIGKILL);
    };
    const SaleFinished finished = FinishSale(nullptr, sale.sale);
    std::fprintf(stderr, "not killed: stage %d, %s\n", int(finished.stage), qPrintable(folder.ui().texts().join('|')));
    return 3;
}

} // namespace

class TestCounterReliability : public QObject {
    Q_OBJECT
private slots:
    void init() { useSettings(); }

    void killedWhileFinishing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("point");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)})
            for (const char *point : {"paid", "saved", "posted", "printing"})
                QTest::newRow(qPrintable(QString(kind == db::SQLite ? "sqlite: " : "pg: ") + point)) << kind << QString(point);
    }
    void killedWhileFinishing()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, point);
        testing::AccountSet set(kind);
        prepare(set);
        addPrintFormat(set, 1);
        const QString printer = set.appDir() + "printer.bin"; // the receipt printer's device
        QFile device(printer);
        QVERIFY(device.open(QIODevice::WriteOnly));
        device.close();
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{WorkerSwitch} + testing::ConnectionArguments(set.database().params()) + QStringList{point, printer});
        QVERIFY(child.waitForFinished(60000));
        QVERIFY2(child.exitStatus() == QProcess::CrashExit, child.readAllStandardError().constData());
        const QString id = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        QVERIFY(!id.isEmpty());

        // the program starts again
        QVERIFY(NextDocNumber(DeliveryKind, {DeliveryHeaderTable}) != id);
        const QString state = set.scalar("select SH from XSD_ZB where ID=:id", {{"id", id}}).toString();
        const int payments = set.scalar("select count(*) from XSD_JS where ID=:id", {{"id", id}}).toInt();
        if (point == "paid") {
            QCOMPARE(set.scalar("select count(*) from XSD_ZB").toInt(), 0);
            QCOMPARE(stock(set), 10.0);
            return;
        }
        QCOMPARE(payments, 1);
        QCOMPARE(set.scalar("select count(*) from XSD_MX where ID=:id", {{"id", id}}).toInt(), 1);
        if (point == "saved") {
            QCOMPARE(state, QString("F"));
            QCOMPARE(stock(set), 10.0);
            Sale recalled(set.connection(), id, "K1", 0, true);
            QCOMPARE(recalled.settlement.recordCount(), 1);
            RemoveAllLines(recalled.settlement);
            NextPayment = QList<Tender>{{"01", 100}};
            QCOMPARE(int(FinishSale(nullptr, recalled.sale).stage), int(SaleStage::Posted));
            QCOMPARE(stock(set), 0.0);
            COMPARE_EXACT(set.scalar("select YINSYE from BM_WLDW where BM='K1'").toDouble(), 0.0);
            return;
        }
        QCOMPARE(state, QString("T"));
        QCOMPARE(stock(set), 0.0);
        QCOMPARE(set.scalar("select CS from XSD_ZB where ID=:id", {{"id", id}}).toInt(), 0);
        QCOMPARE(QFileInfo(printer).size() > 0, point == "printing");
        // printable once more by a cashier without the right to reprint
        DefaultIni->writeString("Ports", "LPT1", printer);
        CounterReceipt receipt;
        receipt.LoadPrintFormat();
        set.loginEmployee("E9", "收银员", "0009", {}, "'XSD5','XSD6'");
        Sale posted(set.connection(), id, "K1", 0, true);
        QVERIFY(receipt.PrintSale(nullptr, {posted.header, posted.lines, posted.settlement, {}}));
        QCOMPARE(set.scalar("select CS from XSD_ZB where ID=:id", {{"id", id}}).toInt(), 1);
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], WorkerSwitch) == 0)
        return runWorker(argc, argv);
    QApplication app(argc, argv);
    TestCounterReliability test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_counterreliability.moc"
