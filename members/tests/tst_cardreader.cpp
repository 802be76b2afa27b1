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
#include "testing/PseudoTerminal.h"

#include <QTest>
#include <cstring>
#include <thread>

namespace {

// What the vendor libraries' stand-ins were called with, and their memory.
QStringList journal;
QByteArray chipMemory(256, '\0');
QString rfBlock;
int clockAddress = 3;
int recordResult = 0;

void log(const QString &call)
{
    journal << call;
}

// Magnetic stripe.
int hceOpen(int port) { log(QStringLiteral("HCE300_Open %1").arg(port)); return 0; }
int hceClose() { log(QStringLiteral("HCE300_Close")); return 0; }
int hceRead(int track, char *buffer) { log(QStringLiteral("HCE300_Read %1").arg(track)); std::strcpy(buffer, "8800123"); return 0; }
int hceWrite(int track, const char *data) { log(QStringLiteral("HCE300_Write %1 %2").arg(track).arg(QLatin1String(data))); return 0; }
int hceSetting(int) { return 0; }

// SLE4442.
long autoInit(int port, long baud) { log(QStringLiteral("auto_init %1 %2").arg(port).arg(baud)); return 7; }
int icExit(long handle) { log(QStringLiteral("ic_exit %1").arg(handle)); return 0; }
int getStatus(long, short *status) { *status = 1; return 0; }
int check4442(long) { return 0; }
int presentCode(long, short length, unsigned char *code)
{
    log(QStringLiteral("csc_4442 %1 %2").arg(length).arg(QString::fromLatin1(QByteArray(reinterpret_cast<char *>(code), length).toHex())));
    return 0;
}
int read4442(long, short offset, short length, unsigned char *buffer)
{
    log(QStringLiteral("srd_4442 %1 %2").arg(offset).arg(length));
    std::memcpy(buffer, chipMemory.constData() + offset, size_t(length));
    return 0;
}
int write4442(long, short offset, short length, unsigned char *data)
{
    log(QStringLiteral("swr_4442 %1 %2").arg(offset).arg(length));
    chipMemory.replace(offset, length, QByteArray(reinterpret_cast<char *>(data), length));
    return 0;
}
int beep(long, short) { return 0; }
int ascHex(unsigned char *hex, unsigned char *asc, int length)
{
    const QByteArray bytes = QByteArray::fromHex(QByteArray(reinterpret_cast<char *>(asc), length));
    std::memcpy(hex, bytes.constData(), size_t(bytes.size()));
    return 0;
}

// Contactless.
long rfInit(short port, long baud) { log(QStringLiteral("rf_init %1 %2").arg(port).arg(baud)); return 9; }
int rfExit(long) { return 0; }
int rfStatus(long, unsigned char *) { return 0; }
int rfLoadKey(long, unsigned char mode, unsigned char sector, char *key)
{
    log(QStringLiteral("rf_load_key_hex %1 %2 %3").arg(mode).arg(sector).arg(QLatin1String(key)));
    return 0;
}
int rfCard(long, unsigned char, unsigned long *serial) { *serial = 1; return 0; }
int rfAuthenticate(long, unsigned char, unsigned char) { return 0; }
int rfWrite(long, unsigned char block, char *data)
{
    log(QStringLiteral("rf_write_hex %1 %2").arg(block).arg(QLatin1String(data)));
    rfBlock = QString::fromLatin1(data).toUpper();
    return 0;
}
int rfRead(long, unsigned char, char *data) { std::strcpy(data, rfBlock.toLatin1().constData()); return 0; }
int rfBeep(long, unsigned short) { return 0; }

// Card clock.
int openCom(char *port, int baud) { log(QStringLiteral("Open_ComX %1 %2").arg(QLatin1String(port)).arg(baud)); return 0; }
int closeCom() { log(QStringLiteral("Close_ComX")); return 0; }
int searchAr(int address) { log(QStringLiteral("SearchAR %1").arg(address)); return address == clockAddress ? 0 : 1; }
int setMode(int, int) { return 0; }
int writeRegister(int, char *, char *, char *, char *, int) { return 0; }
int readRamOne(int handle, char *record)
{
    log(QStringLiteral("ReadRamOne %1").arg(handle));
    std::memcpy(record, "0123456789012345678M00042rest", 29);
    return recordResult;
}
int storageMode(int, int) { return 0; }
int clearRam(int) { log(QStringLiteral("ClearRam")); return 0; }

template <typename F>
QFunctionPointer entry(F *function)
{
    return reinterpret_cast<QFunctionPointer>(function);
}

void installLibraries(ScriptedVendorLibraries &libraries)
{
    libraries.files[QStringLiteral("libHCE300_Api.so")] = {
        {"HCE300_Open", entry(hceOpen)}, {"HCE300_Close", entry(hceClose)}, {"HCE300_Read", entry(hceRead)},
        {"HCE300_Write", entry(hceWrite)}, {"HCE300_SetTrack2Density", entry(hceSetting)},
        {"HCE300_SetRecordFormat", entry(hceSetting)}, {"HCE300_SetShowDialog", entry(hceSetting)}};
    libraries.files[QStringLiteral("libMWIC_32.so")] = {
        {"auto_init", entry(autoInit)}, {"ic_exit", entry(icExit)}, {"get_status", entry(getStatus)},
        {"chk_4442", entry(check4442)}, {"csc_4442", entry(presentCode)}, {"srd_4442", entry(read4442)},
        {"swr_4442", entry(write4442)}, {"dv_beep", entry(beep)}, {"asc_hex", entry(ascHex)}};
    libraries.files[QStringLiteral("libmwrf32.so")] = {
        {"rf_init", entry(rfInit)}, {"rf_exit", entry(rfExit)}, {"rf_get_status", entry(rfStatus)},
        {"rf_load_key_hex", entry(rfLoadKey)}, {"rf_card", entry(rfCard)}, {"rf_authentication", entry(rfAuthenticate)},
        {"rf_write_hex", entry(rfWrite)}, {"rf_read_hex", entry(rfRead)}, {"rf_beep", entry(rfBeep)}};
    libraries.files[QStringLiteral("libJBC2900.so")] = {
        {"Open_ComX", entry(openCom)}, {"Close_ComX", entry(closeCom)}, {"SearchAR", entry(searchAr)},
        {"SetMode", entry(setMode)}, {"WriteCardIDRegister", entry(writeRegister)}, {"ReadRamOne", entry(readRamOne)},
        {"StorageMode", entry(storageMode)}, {"ClearRam", entry(clearRam)}};
}

void configure(const QString &model, const QString &port)
{
    CardReaderModel = model;
    CardReaderPort = port;
}

// The identity-card reader's side of the pseudo-terminal: one reply per request, in turn (an
// empty reply: silence).
std::thread answering(testing::PseudoTerminal &terminal, QList<QByteArray> replies)
{
    return std::thread([&terminal, replies] {
        for (const QByteArray &reply : replies) {
            if (terminal.read(10).size() < 10)
                return;
            if (!reply.isEmpty())
                terminal.write(reply);
        }
    });
}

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
        m_set = std::make_unique<testing::AccountSet>(db::SQLite);
        journal.clear();
        chipMemory.fill('\0');
        clockAddress = 3;
        recordResult = 0;
    }
    void cleanup()
    {
        configure({}, {});
        m_set.reset();
    }

    void layouts()
    {
        QCOMPARE(Sle4442NumberBytesOf("12345"), QByteArray::fromHex("3132333435") + QByteArray(16, '\0'));
        QCOMPARE(Sle4442NumberOf(Sle4442NumberBytesOf("1234567890123456")), QStringLiteral("1234567890123456"));
        QCOMPARE(RfBlockTextOf("5678"), QStringLiteral("5678") + QString(28, u'f'));
        QCOMPARE(RfNumberOf(RfBlockTextOf("5678").toUpper()), QStringLiteral("5678"));
        QCOMPARE(RfBlockTextOf(QString(40, u'1')).size(), 32);
        QCOMPARE(ClockMemberCodeOf("0123456789012345678M00042rest"), QStringLiteral("M00042"));
        QCOMPARE(sam::FindCard(), QByteArray::fromHex("AAAAAA96690003200122"));
        QByteArray received = QByteArray::fromHex("0102") + sam::ReplyFrame(sam::Success, "xy");
        const std::optional<sam::Reply> reply = sam::TakeReply(received);
        QVERIFY(reply);
        QCOMPARE(reply->status, sam::Success);
        QCOMPARE(reply->data, QByteArray("xy"));
        QVERIFY(received.isEmpty());
        QByteArray cut = sam::ReplyFrame(sam::Success, "xy").chopped(1);
        QVERIFY(!sam::TakeReply(cut));
        QByteArray damaged = sam::ReplyFrame(sam::Success, "xy");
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

        configure("YLE300", "USB");
        QCOMPARE(ReadCard(), QString());
        QCOMPARE(m_set->ui().lastText(), QStringLiteral("读卡器端口[USB]不是有效的数字！"));
        QVERIFY(reader.calls.isEmpty());

        configure("URF-R330", "USB");
        reader.reads.enqueue(QStringLiteral("5678"));
        QCOMPARE(ReadCard(), QStringLiteral("5678"));
        QCOMPARE(reader.calls, QStringList({"open USB", "read", "close"}));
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
        QCOMPARE(ReadCard(), QStringLiteral("8800123"));
        QCOMPARE(CardReaderPort, QStringLiteral("3"));
        QVERIFY(WriteCard("8800124", "0001"));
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
        QCOMPARE(journal.first(), QStringLiteral("auto_init 0 9600"));
        QVERIFY(journal.contains("csc_4442 3 ffffff"));
        QVERIFY(journal.contains("swr_4442 32 21"));
        QVERIFY(journal.contains("srd_4442 32 21"));
        QVERIFY(journal.contains("ic_exit 7"));
        QCOMPARE(chipMemory.mid(32, 21), Sle4442NumberBytesOf("1234567890123456"));

        QVERIFY(!StoreCardKeys("A1B2", "FFFFFFFFFFFF").ok());
        QVERIFY(!StoreCardKeys("A1B2CX", "FFFFFFFFFFFF").ok());
        VERIFY_OK(StoreCardKeys("A1B2C3", "0123456789AB"));
        QVERIFY(!DefaultIni->readString("Public", "CardChipKey").contains("A1B2C3"));
        QCOMPARE(ContactlessSectorKey().value(), QStringLiteral("0123456789AB"));
        journal.clear();
        QCOMPARE(ReadCard(), QStringLiteral("1234567890123456"));
        QVERIFY(journal.contains("csc_4442 3 a1b2c3"));
        // A key that no longer opens (altered) presents nothing to the card.
        DefaultIni->writeString("Public", "CardChipKey", "ENC1:broken");
        journal.clear();
        QCOMPARE(ReadCard(), QString());
        QCOMPARE(m_set->ui().lastText(), QStringLiteral("读卡器的卡密码设置无效，请重新设置！"));
        QVERIFY(!journal.join(' ').contains("csc_4442"));
    }

    void contactless()
    {
        ScriptedVendorLibraries libraries;
        installLibraries(libraries);
        configure("URF-R330", "COM4");
        QVERIFY(WriteCard("5678", "0001"));
        QCOMPARE(ReadCard(), QStringLiteral("5678"));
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
        QCOMPARE(journal.mid(0, 6), QStringList({"Open_ComX COM2 9600", "SearchAR 0", "SearchAR 1", "SearchAR 2",
                                                 "SearchAR 3", "ReadRamOne 3"}));
        QVERIFY(journal.contains("ClearRam"));

        journal.clear();
        recordResult = 1;
        QCOMPARE(ReadCard(), QString());
        QCOMPARE(m_set->ui().lastText(), QStringLiteral("读取记录失败,请检查设备！"));
        QVERIFY(!journal.contains("ClearRam"));
        QCOMPARE(journal.last(), QStringLiteral("Close_ComX"));

        clockAddress = 11;
        QCOMPARE(ReadCard(), QString());
        QCOMPARE(m_set->ui().lastText(), QStringLiteral("搜索卡钟失败,请检查设备！"));
    }

    void missingLibrary_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("scripted");
        QTest::addColumn<QString>("message");
        QTest::newRow("no file here") << "HCE300" << false << "打开读卡器接口(libHCE300_Api.so)失败！";
        QTest::newRow("entry point missing") << "JBC2900" << true << "打开读卡器接口(libJBC2900.so)失败！";
    }
    void missingLibrary()
    {
        QFETCH(QString, model);
        QFETCH(bool, scripted);
        QFETCH(QString, message);
        std::optional<ScriptedVendorLibraries> libraries;
        if (scripted) {
            libraries.emplace();
            installLibraries(*libraries);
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
        std::thread reader = answering(terminal, {sam::ReplyFrame(sam::CardFound, QByteArray(4, '\0')),
                                                  sam::ReplyFrame(sam::Success, QByteArray(8, '\0')),
                                                  sam::ReplyFrame(sam::Success, baseMessage("11010519491231002X"))});
        const QString number = ReadCard();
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
        std::thread reader = answering(terminal, {sam::ReplyFrame(sam::Success), sam::ReplyFrame(sam::CardFound),
                                                  sam::ReplyFrame(sam::Success), QByteArray()});
        QCOMPARE(ReadCard(), QString());
        reader.join();
        QCOMPARE(CardReaderPort, QStringLiteral("2"));
        QCOMPARE(m_set->ui().lastText(), QStringLiteral("读取会员身份证失败！"));
    }
};

QTEST_MAIN(TestCardReader)
#include "tst_cardreader.moc"
