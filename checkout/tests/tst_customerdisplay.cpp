// The customer display on a pseudo-terminal standing in for its serial port: the speed and the
// bytes of each model as they arrive, the port map of "COMn", unknown models and a port that
// does not open.
#include "checkout/CustomerDisplay.h"

#include "core/DataModule.h"
#include "core/Settings.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/PseudoTerminal.h"

#include <QtTest>

class TestCustomerDisplay : public QObject {
    Q_OBJECT
private slots:
    void bytesOnThePort_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray due = QByteArray::fromHex("1b51413838 2e35300d1b7332");
        QTest::newRow("VT-LED8CV due") << "VT-LED8CV" << 2400 << 2 << 88.5 << due;
        QTest::newRow("VT-LED8CV clear") << "VT-LED8CV" << 2400 << 5 << 0.0 << QByteArray("\x0c");
        QTest::newRow("last 8 characters") << "VT-LED8CV" << 2400 << 3 << 987654.32 << QByteArray("\x1bQA87654.32\r\x1bs3");
        QTest::newRow("two decimals") << "DIY PD-LED8" << 2400 << 4 << 5.0 << QByteArray("\x1bQA5.00\r\x1bs4");
        QTest::newRow("HK-VC110 due") << "HK-VC110" << 9600 << 2 << 88.5 << due;
        QTest::newRow("LANPOS IC-851 due") << "LANPOS IC-851" << 9600 << 2 << 88.5
                                           << QByteArray::fromHex("1b0c1b7302011b0c1b730500") + "\x1bQA88.50\r";
        QTest::newRow("LANPOS IC-851 clear") << "LANPOS IC-851" << 9600 << 5 << 0.0 << QByteArray::fromHex("1b5141302e30300d");
    }
    void bytesOnThePort()
    {
        QFETCH(QString, model);
        QFETCH(int, baud);
        QFETCH(int, kind);
        QFETCH(double, amount);
        QFETCH(QByteArray, bytes);
        testing::ProgramFolder folder;
        testing::PseudoTerminal terminal;
        QVERIFY(terminal.opened());
        DefaultIni->writeString("Ports", "COM12", "serial:" + terminal.path());
        CustomerDisplay display;
        VERIFY_OK(display.open(model, "COM12"));
        QCOMPARE(display.baudRate(), baud);
        display.SendToDisplay(kind, amount);
        QCOMPARE(terminal.read(bytes.size()).toHex(' '), bytes.toHex(' '));
    }

    // An unknown model opens no port and sends nothing; a port that does not open is reported
    // once and the display stays silent.
    void unknownModelAndFailingPort()
    {
        testing::ProgramFolder folder;
        CustomerDisplay unknown;
        VERIFY_OK(unknown.open("XYZ-100", "COM1"));
        QVERIFY(!unknown.isOpen());
        unknown.SendToDisplay(2, 1);

        DefaultIni->writeString("Ports", "COM1", "serial:/dev/kv-no-such-port");
        DisplayModel = "VT-LED8CV";
        DisplayPort = "COM1";
        CustomerDisplay failing;
        failing.OpenDisplay(nullptr);
        failing.OpenDisplay(nullptr);
        QCOMPARE(folder.ui().texts(), QStringList{"打开COM1端口(顾显)失败！"});
        QVERIFY(!failing.isOpen());
        failing.SendToDisplay(2, 1);
        DisplayModel.clear();
        DisplayPort.clear();
    }
};

QTEST_GUILESS_MAIN(TestCustomerDisplay)
#include "tst_customerdisplay.moc"
