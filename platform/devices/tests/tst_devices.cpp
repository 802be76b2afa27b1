// The ESC/POS writer, the customer displays' commands and the raw ports: bytes as the devices
// take them, a temporary file and a pseudo-terminal standing in for a printer device and a serial
// port, a missing print queue, and a printer that stops taking bytes.
#include "platform/devices/CustomerDisplay.h"
#include "platform/devices/EscPos.h"
#include "platform/devices/RawPort.h"
#include "testing/PseudoTerminal.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Enters Chinese mode (1C 26), prints 可口可乐 in GBK with a line end, and leaves the mode (1C 2E).
// The escapes end where they should because neither & nor the full stop is a hex digit.
const QByteArray Sample = QByteArray("\x1C&") + QByteArray::fromHex("bfc9bfdabfc9c0d6") + "\r\n\x1C.";

} // namespace

// QtTest runs each private slot as a test; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestDevices : public QObject {
    Q_OBJECT

private slots:
    // The number in each row picks the case in writerCommands(), so a new row needs a matching
    // case there.
    void writerCommands_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("chinese mode") << 0 << QByteArray::fromHex("1c26");
        QTest::newRow("leave chinese mode") << 1 << QByteArray::fromHex("1c2e");
        QTest::newRow("GBK line") << 2 << QByteArray::fromHex("bfc9bfdabfc9c0d6203132") + "\r\n";
        QTest::newRow("line ends") << 3 << QByteArray("\r\n\r\n");
        QTest::newRow("cut") << 4 << QByteArray::fromHex("1b69");
        QTest::newRow("drawer pulse") << 5 << QByteArray::fromHex("1b700032c8");
        QTest::newRow("bold on, off") << 6 << QByteArray::fromHex("1b45011b4500");
        // Each size byte holds width less one in the high half and height less one in the low
        // half: 2 by 2 gives 11. A width of 9 is held to 8, so 9 by 8 gives 77.
        QTest::newRow("double width and height, clamped") << 7 << QByteArray::fromHex("1d21111d2177");
    }

    void writerCommands()
    {
        QFETCH(int, command);
        QFETCH(QByteArray, bytes);
        devices::EscPosWriter writer;
        switch (command) {
        case 0: writer.chineseMode(); break;
        case 1: writer.leaveChineseMode(); break;
        case 2: writer.line(QStringLiteral("可口可乐 12")); break;
        // Zero and negative counts must add nothing, so the two line ends expected all come from
        // the first call.
        case 3: writer.lineEnds(2).lineEnds(0).lineEnds(-1); break;
        case 4: writer.cut(); break;
        case 5: writer.drawerPulse(0, 0x32, 0xC8); break;
        case 6: writer.bold(true).bold(false); break;
        case 7: writer.characterSize(2, 2).characterSize(9, 8); break;
        }
        // Compared as spaced hex so that a failure prints readable bytes.
        QCOMPARE(writer.bytes().toHex(' '), bytes.toHex(' '));
    }

    void portTargets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("baud");
        // The blanks around the path must be trimmed from the address.
        QTest::newRow("device file") << " /dev/usb/lp0 " << int(devices::PortTarget::Kind::DeviceFile) << "/dev/usb/lp0" << 9600;
        QTest::newRow("serial, default baud") << "serial:/dev/ttyUSB0" << int(devices::PortTarget::Kind::Serial) << "/dev/ttyUSB0" << 9600;
        QTest::newRow("serial with baud") << "serial:/dev/ttyS0,19200" << int(devices::PortTarget::Kind::Serial) << "/dev/ttyS0" << 19200;
        // When the text after the comma is no number, it stays part of the address and the baud
        // falls back to 9600.
        QTest::newRow("serial, bad baud") << "serial:/dev/ttyS0,fast" << int(devices::PortTarget::Kind::Serial) << "/dev/ttyS0,fast" << 9600;
        QTest::newRow("queue") << "queue:POS58" << int(devices::PortTarget::Kind::Queue) << "POS58" << 9600;
        QTest::newRow("default queue") << "queue:" << int(devices::PortTarget::Kind::Queue) << "" << 9600;
    }

    void portTargets()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, address);
        QFETCH(int, baud);
        const devices::PortTarget target = devices::PortTarget::parse(text);
        QCOMPARE(int(target.kind), kind);
        QCOMPARE(target.address, address);
        QCOMPARE(target.baud, baud);
        // Writing a target out and parsing it again must give an equal target, even for the
        // trimmed path and the bad baud.
        QCOMPARE(devices::PortTarget::parse(target.text()), target);
    }

    void deviceFileTakesTheBytes()
    {
        QTemporaryDir dir;
        const QString device = dir.filePath("lp0");
        QFile file(device);
        // Creates the empty file first, since a send opens only what already exists.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(devices::SendRaw(devices::PortTarget::parse(device), Sample).ok());
        QVERIFY(devices::SendRaw(devices::PortTarget::parse(device), Sample).ok()); // appended, as a printer takes it
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), Sample + Sample);

        // A device that is not there is never created.
        const QString missing = dir.filePath("lp1");
        const devices::SendResult result = devices::SendRaw(devices::PortTarget::parse(missing), Sample);
        QCOMPARE(int(result.outcome), int(devices::SendResult::Outcome::NotOpened));
        QVERIFY(result.reason.startsWith(missing));
        QVERIFY(!QFile::exists(missing));
        // Empty text parses as a device file with no path, which must fail to open rather than
        // count as sent.
        QCOMPARE(int(devices::SendRaw(devices::PortTarget::parse(""), Sample).outcome),
                 int(devices::SendResult::Outcome::NotOpened));
    }

    // Nothing reads the other end of the pseudo-terminal, so its buffer fills long before the 4
    // MiB (4 << 20 bytes) are taken and the 300 ms limit has to end the send. The 5000 ms bound is
    // loose to allow for a slow machine while still catching a send that ignores its limit.
    void stalledDeviceTimesOut()
    {
        testing::PseudoTerminal pty;
        QVERIFY(pty.opened());
        QElapsedTimer clock;
        clock.start();
        const devices::SendResult result =
            devices::SendRaw(devices::PortTarget::parse(pty.path()), QByteArray(4 << 20, 'x'), 300);
        QCOMPARE(int(result.outcome), int(devices::SendResult::Outcome::NotWritten));
        QVERIFY2(result.reason.contains(QStringLiteral("写入超时")), qPrintable(result.reason));
        QVERIFY(clock.elapsed() < 5000);
    }

    void serialPortTakesTheBytes()
    {
        testing::PseudoTerminal pty;
        QVERIFY(pty.opened());
        const auto target = devices::PortTarget::parse("serial:" + pty.path() + ",19200");
        const devices::SendResult result = devices::SendRaw(target, Sample);
        QVERIFY2(result.ok(), qPrintable(result.reason));
        // Sample contains a line feed, so a port left with terminal output processing on, turning
        // LF into CR LF, would fail this comparison.
        QCOMPARE(pty.read(int(Sample.size())), Sample);

        const auto missing = devices::SendRaw(devices::PortTarget::parse("serial:/dev/kv-no-such-tty"), Sample);
        QCOMPARE(int(missing.outcome), int(devices::SendResult::Outcome::NotOpened));
    }

    void missingQueueIsNotOpened()
    {
        // No print system answers at that address, so neither the queue nor a default exists.
        QTemporaryDir dir;
        // Points the CUPS client at a socket path inside the new, empty directory, so the result
        // does not depend on the queues of the machine running the test.
        qputenv("CUPS_SERVER", dir.filePath("no-cups.sock").toLocal8Bit());
        const devices::SendResult result = devices::SendRaw(devices::PortTarget::queue("KV_NO_SUCH_QUEUE"), Sample);
        // Unset before the comparison, because a failing QCOMPARE returns from the slot and would
        // leave the variable set for later tests.
        qunsetenv("CUPS_SERVER");
        QCOMPARE(int(result.outcome), int(devices::SendResult::Outcome::NotOpened));
    }

    void customerDisplay_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("amount");
        QTest::addColumn<int>("baud");
        QTest::addColumn<QByteArray>("bytes");
        // 987654.32 is nine characters long; the display gets the last eight, so the leading 9 is
        // dropped.
        const QByteArray value = QByteArray::fromHex("1b5141") + "87654.32\r";
        QTest::newRow("due, last 8 characters") << "VT-LED8CV" << 2 << 987654.32 << 2400 << value + QByteArray::fromHex("1b7332");
        // The digit after the final ESC s repeats the kind: 2 for due, 3 for received, 4 for
        // change. Kind 1 below has no such ending.
        QTest::newRow("received") << "DIY PD-LED8" << 3 << 5.0 << 2400 << QByteArray::fromHex("1b5141") + "5.00\r\x1bs3";
        QTest::newRow("change at 9600") << "HK-VC110" << 4 << 1.5 << 9600 << QByteArray::fromHex("1b5141") + "1.50\r\x1bs4";
        QTest::newRow("clear") << "HK-VC110" << 5 << 0.0 << 9600 << QByteArray("\x0c");
        QTest::newRow("other kind, no lamp") << "VT-LED8CV" << 1 << 2.0 << 2400 << QByteArray::fromHex("1b5141") + "2.00\r";
        // On this model the lamp commands come before the amount. Due sends 02 01 and then 05 00;
        // change sends 05 01 and then 02 00.
        QTest::newRow("LANPOS due") << "LANPOS IC-851" << 2 << 3.0 << 9600
                                    << QByteArray::fromHex("1b0c1b7302011b0c1b730500") + "\x1bQA3.00\r";
        QTest::newRow("LANPOS change") << "LANPOS IC-851" << 4 << 3.0 << 9600
                                       << QByteArray::fromHex("1b0c1b7305011b0c1b730200") + "\x1bQA3.00\r";
        // Clearing this model sends an amount of 0.00, where the HK-VC110 row above expects the
        // single byte 0C.
        QTest::newRow("LANPOS clears with a zero") << "LANPOS IC-851" << 5 << 0.0 << 9600 << QByteArray("\x1bQA0.00\r");
        // A model that is not known yields baud 0 and no bytes.
        QTest::newRow("unknown model") << "XYZ-100" << 2 << 3.0 << 0 << QByteArray();
    }

    void customerDisplay()
    {
        QFETCH(QString, model);
        QFETCH(int, kind);
        QFETCH(double, amount);
        QFETCH(int, baud);
        QFETCH(QByteArray, bytes);
        QCOMPARE(devices::CustomerDisplayBaud(model), baud);
        QCOMPARE(devices::CustomerDisplayBytes(model, kind, amount).toHex(' '), bytes.toHex(' '));
    }

    void scriptedPortsRecordAndAnswer()
    {
        // Sends are diverted only while this object lives; as a local it is gone before another
        // test needs the real ports.
        devices::ScriptedPorts ports;
        ports.answer({devices::SendResult::Outcome::NotWritten, QStringLiteral("缺纸")});
        const auto target = devices::PortTarget::parse("/dev/usb/lp0");
        const devices::SendResult refused = devices::SendRaw(target, Sample);
        QCOMPARE(refused.reason, QStringLiteral("缺纸"));
        // The refused send is not listed. The second send finds the answer queue empty, succeeds,
        // and becomes the single entry checked below.
        QVERIFY(ports.sent().isEmpty());
        QVERIFY(devices::SendRaw(target, Sample).ok());
        QCOMPARE(ports.sent().size(), 1);
        QCOMPARE(ports.sent().first().target, target);
        QCOMPARE(ports.sent().first().bytes, Sample);
    }
};

// Runs without a GUI application, so no display is needed. The moc include below is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDevices)
#include "tst_devices.moc"
