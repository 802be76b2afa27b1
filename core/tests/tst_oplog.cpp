/*
 * Checks how the operation log is written, read back by days and filtered for display, and how the
 * host address stored with a row is chosen. WriteLog gets the text alone and takes the operator
 * and host from global state, so a test sets these before the call and then reads GG_LOG. The
 * address choice and the filter are tested on plain values and an in-memory dataset, without a
 * database.
 */
#include "core/OperationLog.h"
#include "testing/AccountSet.h"

#include <QSysInfo>
#include <QtTest>

namespace {

net::InterfaceAddress address(const char *text)
{
    const QString address = QString::fromLatin1(text);
    return {address, !address.contains(QLatin1Char(':')), net::IsLoopbackAddress(address)};
}

} // namespace

class TestOperationLog : public QObject {
    Q_OBJECT
private slots:
    void writeLogRecordsOperatorHostAndDatabaseTime_data() { testing::addKindRows(); }
    void writeLogRecordsOperatorHostAndDatabaseTime()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        // The quote and the Chinese character in the name must come back unchanged from the log
        // row.
        set.loginEmployee("0101", "O'Neil 张");
        HostName = "收银台-1";
        HostIp = "10.0.0.7";
        WriteLog("进入系统(后台)");
        db::Dataset row(&set.connection());
        QVERIFY(row.open("select * from GG_LOG"));
        QCOMPARE(row.recordCount(), 1);
        QCOMPARE(row["BM"].asString(), QString("0101"));
        QCOMPARE(row["MC"].asString(), QString("O'Neil 张"));
        QCOMPARE(row["CONTENT"].asString(), QString("进入系统(后台)"));
        QCOMPARE(row["COMPUTER_NAME"].asString(), QString("收银台-1"));
        QCOMPARE(row["COMPUTER_IP"].asString(), QString("10.0.0.7"));
        // Compared with the database's own clock, because that is where LOGIN_TIME comes from; the
        // five seconds allow for the time between the write and this query.
        const QDateTime databaseNow = set.scalar("select " + set.connection().nowSql()).toDateTime();
        QVERIFY(qAbs(row["LOGIN_TIME"].asDateTime().secsTo(databaseNow)) <= 5);
    }

    // A failed write neither shows a box, nor changes the last error, nor spoils the caller's
    // transaction.
    void writeLogSwallowsEveryFailure_data() { testing::addKindRows(); }
    void writeLogSwallowsEveryFailure()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        db::Connection &c = set.connection();
        // Without its table the insert fails while the connection itself still works; the closed
        // connection further down is the second way to fail.
        QVERIFY(c.exec("drop table GG_LOG"));
        c.setLastError("earlier error");
        // PostgreSQL refuses further statements in a transaction after one has failed, so the
        // insert below succeeds only if WriteLog keeps its own failure apart from the caller's
        // work.
        QVERIFY(c.begin());
        WriteLog("退出系统(后台)");
        QCOMPARE(c.lastError(), QString("earlier error"));
        QVERIFY2(c.exec("insert into GG_PZ (ShortName, FullName) values ('RKD', '采购入库单')"), qPrintable(c.lastError()));
        QVERIFY(c.commit());
        QCOMPARE(set.scalar("select count(*) from GG_PZ").toInt(), 1);

        c.close();
        WriteLog("退出系统(后台)");
        QVERIFY(set.ui().shown().isEmpty());
    }

    void writeLogWithoutDataModule()
    {
        // Makes sure the case is really the one meant: no data module exists, and WriteLog has to
        // return without using it.
        QCOMPARE(FormDM, nullptr);
        WriteLog("退出系统(后台)");
    }

    void hostIpIsTheLastIpv4Address_data()
    {
        QTest::addColumn<QList<net::InterfaceAddress>>("addresses");
        QTest::addColumn<QString>("ip");
        QTest::newRow("two addresses") << QList{address("192.168.1.5"), address("10.0.0.7")} << "10.0.0.7";
        QTest::newRow("loopback last") << QList{address("10.0.0.7"), address("127.0.0.1")} << "10.0.0.7";
        QTest::newRow("ipv6 last") << QList{address("10.0.0.7"), address("fe80::1"), address("::1")} << "10.0.0.7";
        QTest::newRow("loopback only") << QList{address("127.0.0.1"), address("::1")} << "0.0.0.0";
        QTest::newRow("none") << QList<net::InterfaceAddress>() << "0.0.0.0";
    }
    void hostIpIsTheLastIpv4Address()
    {
        QFETCH(QList<net::InterfaceAddress>, addresses);
        QFETCH(QString, ip);
        QCOMPARE(HostIpOf(addresses), ip);
    }

    void loadHostInfoSetsNameAndAddress()
    {
        // Emptied first, so that the values checked must come from LoadHostInfo and not from an
        // earlier test.
        HostName.clear();
        HostIp.clear();
        LoadHostInfo();
        QCOMPARE(HostName, QSysInfo::machineHostName());
        QVERIFY2(net::IsNumericAddress(HostIp) && !HostIp.contains(QLatin1Char(':')), qPrintable(HostIp));
    }

    void loadSystemLogTakesWholeDaysNewestFirst_data() { testing::addKindRows(); }
    void loadSystemLogTakesWholeDaysNewestFirst()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        const QDate from(2024, 3, 10), to(2024, 3, 11);
        // The times lie one second either side of the limits: 23:59:59 on the 9th and midnight
        // starting the 12th are out, midnight starting the 10th and 23:59:59 on the 11th are in.
        // They are inserted oldest first, so the expected order cannot come from the insertion.
        const QList<QPair<QString, QDateTime>> rows = {
            {"before", QDateTime(from.addDays(-1), QTime(23, 59, 59))},
            {"first", QDateTime(from, QTime(0, 0, 0))},
            {"middle", QDateTime(to, QTime(12, 0, 0))},
            {"last", QDateTime(to, QTime(23, 59, 59))},
            {"after", QDateTime(to.addDays(1), QTime(0, 0, 0))},
        };
        for (const auto &[content, time] : rows)
            set.insert("GG_LOG", {{"BM", "000"}, {"CONTENT", content}, {"LOGIN_TIME", time}});
        db::Dataset log(&set.connection());
        QVERIFY2(LoadSystemLog(log, from, to), qPrintable(log.lastError()));
        QStringList contents;
        for (log.first(); !log.eof(); log.next())
            contents << log["CONTENT"].asString();
        QCOMPARE(contents, QStringList({"last", "middle", "first"}));
    }

    void systemLogFilter_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("codes");
        const QStringList every{"001", "100", "200", "300", "400", "500", "000"};
        // The codes 100 to 500 also contain "00", but not at their start, so they must not match.
        QTest::newRow("code from its start") << "员工编码" << "00" << QStringList{"001", "000"};
        // 200 matches by its name, 300 by its content, 400 by its computer name and 500 by its
        // address. 100 has "00" only at the end of its code and stays out.
        QTest::newRow("all: code from its start, the rest anywhere")
            << "全部" << "00" << QStringList{"001", "200", "300", "400", "500", "000"};
        QTest::newRow("name") << "员工名称" << "李" << QStringList{"200"};
        QTest::newRow("content") << "操作内容" << "交班" << QStringList{"300"};
        QTest::newRow("computer name, any case") << "计算机名称" << "pos" << QStringList{"400"};
        QTest::newRow("computer address") << "计算机IP" << ".100" << QStringList{"500"};
        // An empty text or an unknown column must not hide anything, so the result is the full
        // list in the order of appending.
        QTest::newRow("empty text shows every row") << "员工编码" << "" << every;
        QTest::newRow("unknown column shows every row") << "备注" << "00" << every;
    }
    void systemLogFilter()
    {
        QFETCH(QString, item);
        QFETCH(QString, text);
        QFETCH(QStringList, codes);
        db::Dataset log;
        // The fields are filled by index below, so their order must match the columns of the rows.
        for (const char *field : {"BM", "MC", "CONTENT", "COMPUTER_NAME", "COMPUTER_IP"})
            log.addField(field, db::FieldType::String);
        log.createDataset();
        const QList<QStringList> rows = {
            {"001", "张三", "进入系统(后台)", "PC-1", "10.0.0.1"},
            {"100", "王五", "进入系统(后台)", "PC-1", "10.0.0.1"},
            {"200", "李00", "进入系统(后台)", "PC-1", "10.0.0.1"},
            {"300", "赵六", "退出系统(00)-交班", "PC-1", "10.0.0.1"},
            {"400", "钱七", "进入系统(前台)", "POS-002", "10.0.0.2"},
            {"500", "孙八", "进入系统(后台)", "PC-1", "192.168.0.100"},
            {"000", "管理员", "进入系统(后台)", "PC-1", "10.0.0.1"},
        };
        for (const QStringList &values : rows) {
            log.append();
            for (int i = 0; i < values.size(); ++i)
                log.field(i).setValue(values[i]);
            log.post();
        }
        QCOMPARE(SystemLogFilterItems(),
                 QStringList({"全部", "员工编码", "员工名称", "操作内容", "计算机名称", "计算机IP"}));
        log.setFilter(SystemLogFilter(item, text));
        QStringList shown;
        for (log.first(); !log.eof(); log.next())
            shown << log["BM"].asString();
        QCOMPARE(shown, codes);
    }
};

QTEST_MAIN(TestOperationLog)
#include "tst_oplog.moc"
