// The cash drawer: the pulse of each command choice, where each port leads (read back from a file
// and a pseudo-terminal), the USB on-line test, the program port and the ports that do nothing.
#include "core/CashDrawer.h"
#include "core/Settings.h"
#include "platform/devices/RawPort.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/PseudoTerminal.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Gives an empty array for a file that cannot be opened as well as for an empty one, so a polling
// comparison simply fails until the content is there.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening for writing creates the file; the local QFile closes it on return. The path is good only
// while dir lives.
QString emptyFile(const QTemporaryDir &dir, const QString &name)
{
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    return file.fileName();
}

// Sets the global drawer settings that the sending functions use. They outlive a test, so each
// test that sends calls this first instead of relying on values left by an earlier one.
void useDrawer(const QString &port, const QString &command, const QString &baud = QStringLiteral("9600"))
{
    DrawerPort = port;
    DrawerCommand = command;
    DrawerBaud = baud;
}

} // namespace

class TestCashDrawer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pulseOfEachChoice_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("01") << "01:chr(27)+'p'+chr(7)" << QByteArray::fromHex("1b7007");
        // The text after the colon holds no codes here, so the number alone must choose the bytes.
        QTest::newRow("02") << "02:..." << QByteArray::fromHex("1b70001108");
        QTest::newRow("03") << "03:Chr(27)+'p'+Chr(0)+Chr(5)+Chr(255)" << QByteArray::fromHex("1b700005ff");
        QTest::newRow("05") << "05:..." << QByteArray::fromHex("1b70003cff");
        QTest::newRow("06") << "06:..." << QByteArray::fromHex("1b70003cf0");
        QTest::newRow("07") << "07:Chr(27)+'p'+Chr(0)+Chr(100)+Chr(150)" << QByteArray::fromHex("1b70006496");
        // An empty choice, 08 and text without a number share one pulse: 1b 70 00 32 c8, which is
        // 27, 'p', 0, 50, 200.
        QTest::newRow("empty") << "" << QByteArray::fromHex("1b700032c8");
        QTest::newRow("08") << "08:..." << QByteArray::fromHex("1b700032c8");
        QTest::newRow("not a number") << "/usr/bin/drawer" << QByteArray::fromHex("1b700032c8");
    }
    void pulseOfEachChoice()
    {
        QFETCH(QString, choice);
        QFETCH(QByteArray, bytes);
        QCOMPARE(DrawerPulseBytes(choice).toHex(' '), bytes.toHex(' '));
    }

    // The port name leads to the device of its kind; a name holding both LPT and USB is a parallel port.
    void portsLeadToTheirDevices_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("target");
        QTest::newRow("LPT1") << "LPT1" << "/dev/lp0";
        QTest::newRow("USB2") << "USB2" << "/dev/usb/lp1";
        // COM ports count from 1 and ttyS devices from 0, so COM10 becomes ttyS9. Both digits must
        // be read: taking only the first would give ttyS0.
        QTest::newRow("COM10 is port 10") << "COM10" << "serial:/dev/ttyS9,19200";
        QTest::newRow("LPT before USB") << "USB-LPT2" << ""; // a parallel port of no known device
        QTest::newRow("driver") << "驱动" << "queue:";
    }
    void portsLeadToTheirDevices()
    {
        QFETCH(QString, port);
        QFETCH(QString, target);
        testing::AccountSet set(db::SQLite);
        devices::ScriptedPorts ports;
        // The baud rate is the same for each row but appears only in the target of the serial
        // port.
        useDrawer(port, "03:", "19200");
        VERIFY_OK(SendDrawerPulse());
        QCOMPARE(ports.sent().size(), 1);
        QCOMPARE(ports.sent().first().target.text(), target);
        QCOMPARE(ports.sent().first().bytes, QByteArray::fromHex("1b700005ff"));
    }

    void reachesAFileAndASerialPort()
    {
        testing::AccountSet set(db::SQLite);
        QTemporaryDir dir;
        const QString printer = emptyFile(dir, "lp0");
        // An entry in the Ports section replaces the device that the port name would lead to, so
        // the pulse for USB1 lands in a plain file.
        DefaultIni->writeString("Ports", "USB1", printer);
        useDrawer("USB1", "01:chr(27)+'p'+chr(7)");
        VERIFY_OK(SendDrawerPulse());
        QCOMPARE(fileBytes(printer).toHex(' '), QByteArray("1b 70 07"));

        testing::PseudoTerminal pty;
        QVERIFY(pty.opened());
        DefaultIni->writeString("Ports", "COM3", "serial:" + pty.path());
        useDrawer("COM3", "07:Chr(27)+'p'+Chr(0)+Chr(100)+Chr(150)", "19200");
        OpenCashDrawer();
        OpenCashDrawer(); // the second pulse goes through the port kept open
        // Ten bytes are two pulses of five; 100 and 150 of the command are 64 and 96 in hex.
        QCOMPARE(pty.read(10).toHex(' '), QByteArray("1b 70 00 64 96 1b 70 00 64 96"));
        // OpenCashDrawer returns nothing to check here and reports a failure on screen, so an
        // empty list means that both openings worked.
        QVERIFY(set.ui().shown().isEmpty());
    }

    void failuresAreShown_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("message");
        QTest::newRow("LPT device missing") << "LPT3" << "弹出钱箱失败！原因：未能打开LPT3端口！\n";
        QTest::newRow("USB printer off line") << "USB1" << "打印机联机失败！\n";
        // The bare name has no number and gets no Ports entry below, which leads to a message of
        // its own instead of the off-line one.
        QTest::newRow("USB port nobody names") << "USB" << "打开端口读写接口(PortApi.dll)失败！";
        QTest::newRow("COM device missing") << "COM4" << "弹出钱箱失败！原因：未能打开COM4端口！\n";
    }
    void failuresAreShown()
    {
        QFETCH(QString, port);
        QFETCH(QString, message);
        testing::AccountSet set(db::SQLite);
        QTemporaryDir dir;
        // The entries point into a new, empty folder, so the failures do not depend on which
        // devices the machine has.
        for (const char *name : {"LPT3", "USB1"})
            DefaultIni->writeString("Ports", name, dir.filePath("missing"));
        DefaultIni->writeString("Ports", "COM4", "serial:" + dir.filePath("missing"));
        useDrawer(port, "03:");
        OpenCashDrawer();
        QCOMPARE(set.ui().shown().size(), 1);
        // Only the start is compared, because the rest of the text varies with the path and the
        // cause.
        QVERIFY2(set.ui().lastText().startsWith(message), qPrintable(set.ui().lastText()));
        QCOMPARE(set.ui().shown().first().caption, QString("提示"));
        if (port == "USB1")
            QVERIFY2(set.ui().lastText().contains(dir.filePath("missing")), qPrintable(set.ui().lastText()));
    }

    // Only the program port runs the command, as a program without a shell; other ports do nothing.
    void programPortRunsTheCommandAlone()
    {
        testing::AccountSet set(db::SQLite);
        devices::ScriptedPorts ports;
        QTemporaryDir dir;
        const QString mark = dir.filePath("opened");
        const QString script = dir.filePath("drawer.sh");
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(("#!/bin/sh\necho $# > '" + mark + "'\n").toUtf8());
        // The script must be closed before it is started: Linux refuses to run a file that is
        // still open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // A shell would run the script and then touch. Were the line merely split at spaces, the
        // script would start with arguments and the sending would succeed, so failure is expected
        // here.
        useDrawer("指令", script + " ; touch " + dir.filePath("shell"));
        QVERIFY(!SendDrawerPulse().ok()); // no shell reads the line
        for (const QString &port : {QString(), QStringLiteral("NET1")}) {
            useDrawer(port, script);
            VERIFY_OK(SendDrawerPulse());
        }
        // A program started by mistake needs time to write its mark, so looking at once could miss
        // it. The wait covers the failed line above and both other ports.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(mark));
        useDrawer("指令", script);
        VERIFY_OK(SendDrawerPulse());
        // The script writes $#, its number of arguments, so "0" proves that it ran with none. It
        // runs on its own, hence the polling.
        QTRY_VERIFY_WITH_TIMEOUT(fileBytes(mark) == "0\n", 5000);
        QVERIFY(!QFile::exists(dir.filePath("shell")));
        QVERIFY(ports.sent().isEmpty());
        // The program port with an empty command counts as a success, not as a failed start.
        useDrawer("指令", "");
        VERIFY_OK(SendDrawerPulse());
    }
};

QTEST_MAIN(TestCashDrawer)
#include "tst_cashdrawer.moc"
