/*
 * Runs ReadCard and WriteCard against several reader models and checks the number returned, the
 * calls that reached the device and the last message shown. Model and port go in through the
 * globals CardReaderModel and CardReaderPort, so a test configures them before its first call.
 * Vendor libraries are replaced by doubles that log into the shared journal, while the
 * identity-card readers talk to a thread at the far end of a pseudo-terminal. The state the
 * doubles share is reset in init, and cleanup empties the configuration.
 */
#include "core/DataModule.h"
#include "core/Secrets.h"
#include "core/Settings.h"
#include "members/devices/CardReader.h"
#include "members/devices/CardReaderLayouts.h"
#include "members/devices/CardReaderLibraries.h"
#include "members/devices/CardReaderSerial.h"
#include "platform/settings/IniFile.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "members/tests/VendorLibraryDoubles.h"
#include "testing/PseudoTerminal.h"

#include <QTest>
#include <cstring>
#include <thread>

namespace {

// Two empty strings mean no reader is set up: ReadCard then returns an empty string and WriteCard
// false, both without a message.
void configure(const QString &model, const QString &port)
{
    CardReaderModel = model;
    CardReaderPort = port;
}

// The identity-card reader's side of the pseudo-terminal: one reply per request, in turn (an
// empty reply: silence).
std::thread answering(testing::PseudoTerminal &terminal, QList<QByteArray> replies)
{
    // The thread copies the replies but only refers to the terminal, so the terminal must outlive
    // it; callers join before it goes out of scope.
    return std::thread([&terminal, replies] {
        for (const QByteArray &reply : replies) {
            // A request is ten bytes long, like the find frame compared in layouts(). A shorter
            // read ends the thread and leaves the remaining replies unsent.
            if (terminal.read(10).size() < 10)
                return;
            if (!reply.isEmpty())
                terminal.write(reply);
        }
    });
}

// Builds the data of a read reply: 4 header bytes, 256 of text and 1024 zero bytes, 1284 in all.
// The header holds the two lengths, 0x0100 and 0x0400. The number sits at byte 122 of the text in
// UTF-16, so 18 characters fill bytes 122 to 157; replacing as many bytes as it inserts keeps the
// text at 256.
QByteArray baseMessage(const QString &idNumber)
{
    QByteArray text(256, ' ');
    QByteArray number(reinterpret_cast<const char *>(idNumber.utf16()), idNumber.size() * 2);
    text.replace(122, number.size(), number);
    return QByteArray::fromHex("01000400") + text + QByteArray(1024, '\0');
}

} // namespace

class TestCardReader : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::AccountSet> m_set;

private slots:
    void init()
    {
        // QtTest calls init before each test and each data row. Clock address 3 and record result
        // 0 are the case in which the card clock is found and read.
        m_set = std::make_unique<testing::AccountSet>(db::SQLite);
        journal.clear();
        chipMemory.fill('\0');
        clockAddress = 3;
        recordResult = 0;
    }
    void cleanup()
    {
        // Runs after a failed test too, so a model set there does not reach the next one.
        configure({}, {});
        m_set.reset();
    }

    void layouts()
    {
        // Five ASCII digits and 16 zero bytes make 21, the length the chip card test sees written
        // and read.
        QCOMPARE(Sle4442NumberBytesOf("12345"), QByteArray::fromHex("3132333435") + QByteArray(16, '\0'));
        QCOMPARE(Sle4442NumberOf(Sle4442NumberBytesOf("1234567890123456")), QStringLiteral("1234567890123456"));
        // Four digits and 28 fillers make 32 hex digits, one 16-byte block. Reading back must drop
        // the filler in either case, and a longer number is cut to 32.
        QCOMPARE(RfBlockTextOf("5678"), QStringLiteral("5678") + QString(28, u'f'));
        QCOMPARE(RfNumberOf(RfBlockTextOf("5678").toUpper()), QStringLiteral("5678"));
        QCOMPARE(RfBlockTextOf(QString(40, u'1')).size(), 32);
        // The six characters after the first 19 are the member code; what follows is ignored.
        QCOMPARE(ClockMemberCodeOf("0123456789012345678M00042rest"), QStringLiteral("M00042"));
        QCOMPARE(sam::FindCard(), QByteArray::fromHex("AAAAAA96690003200122"));
        // Two stray bytes stand before the frame. TakeReply has to skip them and remove the frame
        // from the buffer, which is why the buffer ends empty.
        QByteArray received = QByteArray::fromHex("0102") + sam::ReplyFrame(sam::Success, "xy");
        const std::optional<sam::Reply> reply = sam::TakeReply(received);
        QVERIFY(reply);
        QCOMPARE(reply->status, sam::Success);
        QCOMPARE(reply->data, QByteArray("xy"));
        QVERIFY(received.isEmpty());
        // One byte short gives no reply at all, so a caller can tell an unfinished frame from a
        // damaged one.
        QByteArray cut = sam::ReplyFrame(sam::Success, "xy").chopped(1);
        QVERIFY(!sam::TakeReply(cut));
        QByteArray damaged = sam::ReplyFrame(sam::Success, "xy");
        // The length stays right but the content changes: TakeReply still gives a reply, with
        // status 0.
        damaged[damaged.size() - 2] = 'z';
        QCOMPARE(sam::TakeReply(damaged)->status, quint8(0));
        QCOMPARE(sam::IdNumberOf(baseMessage("11010519491231002X  ")), QStringLiteral("11010519491231002X"));
    }

    // The port rule of the open and what reaches the device, with the scripted double.
    void openRules()
    {
        ScriptedCardReader reader;
        QCOMPARE(ReadCard(), QString());
        QVERIFY(!WriteCard("1", "1"));
        QVERIFY(m_set->ui().shown().isEmpty());
        QVERIFY(reader.calls.isEmpty());

        // This model needs a numeric port, and the refusal comes before any device call.
        configure("YLE300", "USB");
        QCOMPARE(ReadCard(), QString());
        QCOMPARE(m_set->ui().lastText(), QStringLiteral("读卡器端口[USB]不是有效的数字！"));
        QVERIFY(reader.calls.isEmpty());

        // The same port text is accepted here and reaches the device unchanged; the device is
        // closed after the read.
        configure("URF-R330", "USB");
        reader.reads.enqueue(QStringLiteral("5678"));
        QCOMPARE(ReadCard(), QStringLiteral("5678"));
        QCOMPARE(reader.calls, QStringList({"open USB", "read", "close"}));
        // An empty port stops even this model before the open.
        configure("URF-R330", "");
        reader.calls.clear();
        QCOMPARE(ReadCard(), QString());
        QVERIFY(reader.calls.isEmpty());
    }

    void magneticStripe()
    {
        ScriptedVendorLibraries libraries;
        installLibraries(libraries);
        configure("HCE300", "COM3");
        // The first call turns COM3 into 3 and stores that in the global, so the later write
        // starts from the short form and opens the same port.
        QCOMPARE(ReadCard(), QStringLiteral("8800123"));
        QCOMPARE(CardReaderPort, QStringLiteral("3"));
        QVERIFY(WriteCard("8800124", "0001"));
        // Each operation opens and closes the device for itself. The second argument of WriteCard
        // does not appear in what is written to the card.
        QCOMPARE(journal, QStringList({"HCE300_Open 3", "HCE300_Read 2", "HCE300_Close", "HCE300_Open 3",
                                       "HCE300_Write 2 8800124", "HCE300_Close"}));
        QCOMPARE(m_set->ui().lastText(), QStringLiteral("写卡成功！"));
    }

    // The security code is the workstation's protected setting, the published one by default.
    void chipCard()
    {
        ScriptedVendorLibraries libraries;
        installLibraries(libraries);
        configure("YLE4442", "COM1");
        QVERIFY(WriteCard("1234567890123456", "0001"));
        QCOMPARE(ReadCard(), QStringLiteral("1234567890123456"));
        // COM1 reaches this library as 0, whereas the magnetic stripe reader gets the port's own
        // number.
        QCOMPARE(journal.first(), QStringLiteral("auto_init 0 9600"));
        QVERIFY(journal.contains("csc_4442 3 ffffff"));
        // Offset 32 and length 21 must agree between write and read; the check on chipMemory below
        // looks at the same range.
        QVERIFY(journal.contains("swr_4442 32 21"));
        QVERIFY(journal.contains("srd_4442 32 21"));
        QVERIFY(journal.contains("ic_exit 7"));
        QCOMPARE(chipMemory.mid(32, 21), Sle4442NumberBytesOf("1234567890123456"));

        // The chip code must be six hex digits: the first try has four, the second ends in an X.
        QVERIFY(!StoreCardKeys("A1B2", "FFFFFFFFFFFF").ok());
        QVERIFY(!StoreCardKeys("A1B2CX", "FFFFFFFFFFFF").ok());
        VERIFY_OK(StoreCardKeys("A1B2C3", "0123456789AB"));
        // The settings file must not hold the code in clear, while the sector key saved with it
        // reads back unchanged.
        QVERIFY(!DefaultIni->readString("Public", "CardChipKey").contains("A1B2C3"));
        QCOMPARE(ContactlessSectorKey().value(), QStringLiteral("0123456789AB"));
        journal.clear();
        QCOMPARE(ReadCard(), QStringLiteral("1234567890123456"));
        QVERIFY(journal.contains("csc_4442 3 a1b2c3"));
        // A key that no longer opens (altered) presents nothing to the card.
        DefaultIni->writeString("Public", "CardChipKey", "ENC1:broken");
        // The journal still holds security codes from the read before, which would spoil the check
        // that none is presented.
        journal.clear();
        QCOMPARE(ReadCard(), QString());
        QCOMPARE(m_set->ui().lastText(), QStringLiteral("读卡器的卡密码设置无效，请重新设置！"));
        // Joining the entries lets the search find the call whatever its arguments; contains() on
        // the list matches whole entries only.
        QVERIFY(!journal.join(' ').contains("csc_4442"));
    }

    void contactless()
    {
        ScriptedVendorLibraries libraries;
        installLibraries(libraries);
        configure("URF-R330", "COM4");
        QVERIFY(WriteCard("5678", "0001"));
        QCOMPARE(ReadCard(), QStringLiteral("5678"));
        // The port is COM4, yet rf_init gets 0: the configured number does not reach this library.
        QVERIFY(journal.contains("rf_init 0 9600"));
        QVERIFY(journal.contains("rf_load_key_hex 0 1 FFFFFFFFFFFF"));
        QVERIFY(journal.contains("rf_write_hex 4 5678" + QString(28, u'f')));
    }

    void cardClock()
    {
        ScriptedVendorLibraries libraries;
        installLibraries(libraries);
        configure("JBC2900", "COM2");
        QCOMPARE(ReadCard(), QStringLiteral("M00042"));
        // The search tries addresses upward from 0 until the clock at 3 answers, and the record is
        // then read from that address.
        QCOMPARE(journal.mid(0, 6), QStringList({"Open_ComX COM2 9600", "SearchAR 0", "SearchAR 1", "SearchAR 2",
                                                 "SearchAR 3", "ReadRamOne 3"}));
        QVERIFY(journal.contains("ClearRam"));

        // A failed record read must not clear the clock's memory, or the record would be lost; the
        // port is closed all the same.
        journal.clear();
        recordResult = 1;
        QCOMPARE(ReadCard(), QString());
        QCOMPARE(m_set->ui().lastText(), QStringLiteral("读取记录失败,请检查设备！"));
        QVERIFY(!journal.contains("ClearRam"));
        QCOMPARE(journal.last(), QStringLiteral("Close_ComX"));

        // The record result is still 1, but the search fails first and so decides the message.
        clockAddress = 11;
        QCOMPARE(ReadCard(), QString());
        QCOMPARE(m_set->ui().lastText(), QStringLiteral("搜索卡钟失败,请检查设备！"));
    }

    void missingLibrary_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("scripted");
        QTest::addColumn<QString>("message");
        // This row relies on the machine having no such library file.
        QTest::newRow("no file here") << "HCE300" << false << "打开读卡器接口(libHCE300_Api.so)失败！";
        QTest::newRow("entry point missing") << "JBC2900" << true << "打开读卡器接口(libJBC2900.so)失败！";
    }
    void missingLibrary()
    {
        QFETCH(QString, model);
        QFETCH(bool, scripted);
        QFETCH(QString, message);
        // The doubles are created only for the scripted row, so the other one goes through the
        // real library loading.
        std::optional<ScriptedVendorLibraries> libraries;
        if (scripted) {
            libraries.emplace();
            installLibraries(*libraries);
            // One missing entry point rejects the whole library. The empty journal shows that this
            // is found out before any function is called.
            libraries->files[QStringLiteral("libJBC2900.so")].remove("ClearRam");
        }
        configure(model, "COM1");
        QCOMPARE(ReadCard(), QString());
        QCOMPARE(m_set->ui().lastText(), message);
        QVERIFY(journal.isEmpty());
    }

    // DKQ-116D over its serial port: find, select and read; the number trimmed. It writes nothing.
    void idCardReader()
    {
        testing::PseudoTerminal terminal;
        QVERIFY(terminal.opened());
        DefaultIni->writeString("Ports", "COM2", "serial:" + terminal.path());
        configure("DKQ-116D", "COM2");
        // One reply each for find, select and read, in that order.
        std::thread reader = answering(terminal, {sam::ReplyFrame(sam::CardFound, QByteArray(4, '\0')),
                                                  sam::ReplyFrame(sam::Success, QByteArray(8, '\0')),
                                                  sam::ReplyFrame(sam::Success, baseMessage("11010519491231002X"))});
        const QString number = ReadCard();
        // Joined before any check, because a failing QCOMPARE returns at once and destroying a
        // joinable std::thread ends the program.
        reader.join();
        QCOMPARE(number, QStringLiteral("11010519491231002X"));
        QVERIFY(!WriteCard("5678", "0001"));
        QCOMPARE(m_set->ui().lastText(), QStringLiteral("写卡失败！"));
    }

    // DKQ-A16D looks for its reader: COM1 leads nowhere, COM2's module answers; a read that gets
    // no answer fails after the timeout.
    void idCardReaderFindsPort()
    {
        testing::PseudoTerminal terminal;
        DefaultIni->writeString("Ports", "COM1", "serial:/dev/nonexistent-card-reader");
        DefaultIni->writeString("Ports", "COM2", "serial:" + terminal.path());
        configure("DKQ-A16D", "USB");
        // The first reply answers the probe that finds the port, the next two find and select the
        // card, and the empty one leaves the read unanswered.
        std::thread reader = answering(terminal, {sam::ReplyFrame(sam::Success), sam::ReplyFrame(sam::CardFound),
                                                  sam::ReplyFrame(sam::Success), QByteArray()});
        QCOMPARE(ReadCard(), QString());
        reader.join();
        // The port found is kept in the global even though the read after it failed.
        QCOMPARE(CardReaderPort, QStringLiteral("2"));
        QCOMPARE(m_set->ui().lastText(), QStringLiteral("读取会员身份证失败！"));
    }
};

QTEST_MAIN(TestCardReader)
#include "tst_cardreader.moc"
