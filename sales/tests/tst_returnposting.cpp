// Approving and reversing a sales return without its window, on both kinds: stock back in at the
// lines' cost, the payable, the member's counters and stored value, the refusals that leave every
// row as it was, the counter's inbound moves without the available-stock test, and two
// workstations approving one return at once.
#include "sales/ReturnPosting.h"

#include "core/Pickers.h"
#include "core/Settings.h"
#include "sales/SalesDelivery.h"
#include "sales/SalesReturn.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"
#include "testing/Workstations.h"

#include <QtTest>
#include <memory>

namespace {

const char *const ApproveWorkerSwitch = "--approve-return";
const QString Dept = "D1";

void useSettings()
{
    AllowNegativeStock = false;
    PriceDecimals = 2;
    PointsDecimals = 0;
    CostItemPrefix = "FY";
    ServerToday = QDate(2026, 12, 20);
}

// A member M1 (purchases 500, 50 points, card balance 40 of 100 loaded); G1 in stock 2 worth 30,
// G2 without a stock row; the return R1 of 3 x G1 at cost 10, 1 x G2 at cost 5 and a freight cost
// item, 100 due, 40 paid now of which 30 to the card, 12 points.
void prepare(testing::AccountSet &set)
{
    useSettings();
    set.insert("BM_WLDW", {{"BM", "M1"}, {"MC", "会员甲"}, {"DWLX", 3}, {"QY_FLAG", "T"}, {"YINSYE", 0}, {"YUSYE", 40},
                           {"YINFYE", 0}, {"YUFYE", 0}, {"WLYE", -40}, {"LJXF", 500}, {"LJJF", 50}, {"DXJF", 0}, {"SYJF", 50},
                           {"CARD_CZ", 100}, {"CARD_XF", 60}, {"CARD_YE", 40}});
    set.insert("KC_KCDTB", {{"BMBM", Dept}, {"CKBM", "C1"}, {"CKMC", "一库"}, {"SPBM", "G1"}, {"KCSL", 2}, {"KYSL", 2},
                            {"KCJE", 30}, {"CBJJ", 15}, {"YDSL", 0}});
    set.insert("XTD_ZB", {{"ID", "R1"}, {"RQ", QDate(2026, 12, 20)}, {"DWBM", "M1"}, {"DWMC", "会员甲"}, {"BMBM", Dept},
                          {"JBRBM", "E1"}, {"JSFSBM", "01"}, {"SH", "F"}, {"FKQX", 30}, {"ZHJ", 100}, {"YJS", 100},
                          {"XJS", 40}, {"EJS", 40}, {"WJS", 60}, {"CZJE", 30}, {"BCJF", 12}, {"DXJF", 0}});
    const std::tuple<int, const char *, double, double> lines[] = {{1, "G1", 3, 30}, {2, "G2", 1, 5}, {3, "FY01", 1, 0}};
    for (const auto &[xh, goods, quantity, cost] : lines)
        set.insert("XTD_MX", {{"ID", "R1"}, {"XH", xh}, {"SPBM", goods}, {"SPMC", goods}, {"SL", quantity}, {"DJ", 25},
                              {"JE", 25 * quantity}, {"XSCB", cost}, {"CKBM", "C1"}, {"CKMC", "一库"}, {"ZP", "F"}});
}

// The return's datasets as a window opens them.
struct Return {
    db::Dataset header, lines, settlement, customer;
    explicit Return(db::Connection &connection)
        : header(&connection), lines(&connection), settlement(&connection), customer(&connection)
    {
        if (!OpenDeliveryDatasets("R1", header, lines, settlement, ReturnTables)
            || !OpenCustomerRow(customer, header["DWBM"].asString()))
            qFatal("the return could not be opened");
    }
    // The reason of a refusal, or empty.
    QString post(bool approving, bool checkNegative = true)
    {
        const Outcome posted = RunReturnPosting(*header.connection(), {header, lines, settlement, customer, &ReturnTables},
                                                Dept, {approving, checkNegative});
        return posted ? QString() : posted.message();
    }
};

QString storedState(testing::AccountSet &set)
{
    QStringList rows;
    const auto add = [&](const QString &sql) {
        (void)set.connection().forEachRow(sql, {}, [&](const db::Row &row) {
            QStringList values;
            for (int i = 0; i < row.record().count(); ++i)
                values << QString::number(row.value(i).toDouble());
            rows << row.value(0).toString() + ":" + values.mid(1).join('|');
        });
    };
    add("select SPBM,KCSL,KYSL,KCJE,CBJJ from KC_KCDTB order by SPBM");
    add("select BM,YINFYE,WLYE,LJXF,LJJF,SYJF,CARD_XF,CARD_YE,YUSYE from BM_WLDW where BM='M1'");
    add("select SH,XJS from XTD_ZB");
    return rows.join('\n');
}

double stock(testing::AccountSet &set, const char *column, const char *goods = "G1")
{
    return set.scalar(QString("select %1 from KC_KCDTB where BMBM=:d and CKBM='C1' and SPBM=:g").arg(column),
                      {{"d", Dept}, {"g", QString::fromLatin1(goods)}}).toDouble();
}

double member(testing::AccountSet &set, const char *column)
{
    return set.scalar(QString("select %1 from BM_WLDW where BM='M1'").arg(column)).toDouble();
}

// A second program on the same SQLite file: says "ready", waits for a line, approves R1 and prints
// the reason of a refusal (or nothing).
int runApproveWorker(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    useSettings();
    CurrentLoginName = "admin";
    CurrentOperatorName = QCoreApplication::arguments().value(3);
    return testing::RunSqliteStation(QCoreApplication::arguments().value(2), [](db::Connection &connection) {
        auto document = std::make_shared<Return>(connection);
        return [document] { return document->post(true); };
    });
}

} // namespace

class TestReturnPosting : public QObject {
    Q_OBJECT
private slots:
    void init() { useSettings(); }

    // Approval: goods back at their cost (a missing row created, a cost item moving none), the
    // unpaid part payable, the member's counters back and the card refunded; the reversal
    // restores every row.
    void approveAndReverse_data() { testing::addKindRows(); }
    void approveAndReverse()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        const QString before = storedState(set);
        Return doc(set.connection());
        QCOMPARE(doc.post(true), QString());
        QCOMPARE(stock(set, "KCSL"), 5.0);
        QCOMPARE(stock(set, "KYSL"), 5.0);
        QCOMPARE(stock(set, "KCJE"), 60.0);
        QCOMPARE(stock(set, "CBJJ"), 12.0);
        QCOMPARE(stock(set, "KCSL", "G2"), 1.0);
        QCOMPARE(set.scalar("select count(*) from KC_KCDTB where SPBM='FY01'").toInt(), 0);
        QCOMPARE(member(set, "YINFYE"), 60.0);
        QCOMPARE(member(set, "WLYE"), -130.0); // 0 - 70 advance - 60 payable
        QCOMPARE(member(set, "LJXF"), 400.0);
        QCOMPARE(member(set, "LJJF"), 38.0);
        QCOMPARE(member(set, "CARD_YE"), 70.0);
        QCOMPARE(member(set, "YUSYE"), 70.0);
        QCOMPARE(member(set, "CARD_XF"), 30.0);
        QCOMPARE(set.scalar("select SH from XTD_ZB").toString(), QString("T"));
        QCOMPARE(doc.header["SH"].asString(), QString("T"));

        QCOMPARE(doc.post(false), QString());
        QCOMPARE(storedState(set).remove("G2:0|0|0|5\n"), before); // the row the approval created stays, empty
        QCOMPARE(doc.header["SH"].asString(), QString("F"));
    }

    // Every refusal rolls the whole posting back; the reversal's own refusals are tested on the
    // stored row, locked by the state's move, so a change after opening still blocks it.
    void refusalsChangeNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("update");
        QTest::addColumn<QString>("message");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "pg: ";
            QTest::newRow(qPrintable(prefix + "stock taken meanwhile"))
                << kind << "update KC_KCDTB set KYSL=1 where SPBM='G1'" << "取消审核后，当前行商品的可用库存数量(1)将为负数！";
            QTest::newRow(qPrintable(prefix + "card spent meanwhile"))
                << kind << "update BM_WLDW set CARD_YE=20 where BM='M1'" << "会员甲(M1)的卡中没有足够的金额支付！";
            QTest::newRow(qPrintable(prefix + "vouchered")) << kind << "update XTD_ZB set PZH='记-1'"
                                                            << "该单已记帐，取消审核前，请先反记帐(编制)！";
            QTest::newRow(qPrintable(prefix + "settled later"))
                << kind << "update XTD_ZB set EJS=55" << "该单已有其它相关结算记录，不能取消审核！";
        }
    }
    void refusalsChangeNothing()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, update);
        QFETCH(QString, message);
        testing::AccountSet set(kind);
        prepare(set);
        Return doc(set.connection());
        QCOMPARE(doc.post(true), QString());
        QVERIFY(set.connection().exec(update));
        const QString before = storedState(set);
        QCOMPARE(doc.post(false), message);
        QCOMPARE(storedState(set), before);
        QCOMPARE(doc.header["SH"].asString(), QString("T"));
    }

    // Goods back into a row already below zero available: the back office keeps the shared test,
    // the counter's inbound moves make none.
    void negativeAvailableRow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("checkNegative");
        QTest::addColumn<QString>("message");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "pg: ";
            QTest::newRow(qPrintable(prefix + "back office"))
                << kind << true << "审核通过后，当前行商品的可用库存数量(-5)将为负数！";
            QTest::newRow(qPrintable(prefix + "counter")) << kind << false << "";
        }
    }
    void negativeAvailableRow()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, checkNegative);
        QFETCH(QString, message);
        testing::AccountSet set(kind);
        prepare(set);
        QVERIFY(set.connection().exec("update KC_KCDTB set KYSL=-5"));
        Return doc(set.connection());
        QCOMPARE(doc.post(true, checkNegative), message);
        QCOMPARE(stock(set, "KYSL"), message.isEmpty() ? -2.0 : -5.0);
    }

    // Two workstations approve one return at once: one posts, everything moves once, the other is
    // refused with the state's message. PostgreSQL: two connections; SQLite: two programs.
    void twoWorkstationsApproveAtOnce_data() { testing::addKindRows(); }
    void twoWorkstationsApproveAtOnce()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        const QString file = set.database().params().filePath;
        QStringList results = kind == db::PostgreSQL
            ? testing::RunStationThreads(set.database().params(), 2,
                                         [](db::Connection &connection, int) { return Return(connection).post(true); })
            : testing::RunStationPrograms({{ApproveWorkerSwitch, file, "甲"}, {ApproveWorkerSwitch, file, "乙"}});
        results.sort();
        QCOMPARE(results, QStringList({"", "该单的审核状态已被其它操作改变，请重新打开！"}));
        QCOMPARE(stock(set, "KCSL"), 5.0);
        QCOMPARE(member(set, "YINFYE"), 60.0);
        QCOMPARE(member(set, "CARD_YE"), 70.0);
        QCOMPARE(member(set, "LJJF"), 38.0);
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], ApproveWorkerSwitch) == 0)
        return runApproveWorker(argc, argv);
    QApplication app(argc, argv);
    TestReturnPosting test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_returnposting.moc"
