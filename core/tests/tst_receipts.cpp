// Receipt printing: the variables of a receipt line, the receipt's bytes against the layout
// rules, a two-line sale on the shipped counter format decoded from the bytes that reach a file
// and a serial port, the failures that print nothing, the port names, and the lookups on both
// database kinds.
#include "core/Receipts.h"
#include "core/Settings.h"
#include "platform/devices/RawPort.h"
#include "platform/settings/IniFile.h"
#include "platform/text/TextCodec.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/DatasetRows.h"
#include "testing/PseudoTerminal.h"

#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One CR LF is one line end, so crlf(2) on its own stands for two empty lines.
QByteArray crlf(int count = 1)
{
    return QByteArray("\r\n").repeated(count);
}

// The expected bytes of a printed line. Chinese characters take two bytes each in GBK, so 店 with
// its line end is four bytes long.
QByteArray gbkLine(const QString &text)
{
    return text::toGbk(text) + crlf();
}

// The ESC/POS commands FS & and FS . that switch Chinese character mode on and off. They frame the
// whole receipt, and even the cut command comes before the closing one.
const QByteArray Start = QByteArray::fromHex("1c26");
const QByteArray End = QByteArray::fromHex("1c2e");
const QByteArray Cut = QByteArray::fromHex("1b69");

// A counter sale: its header row and its lines, in memory.
struct Sale {
    // Builds both datasets in the order they need: fields first, then createDataset, then the
    // rows. DWBM, CKBM, BMBM and WJS stay unset in the header, and the lookup test fills them in.
    Sale()
    {
        for (const char *name : {"ID", "RQ", "DWBM", "DWMC", "CKBM", "BMBM"})
            header.addField(QLatin1String(name), db::FieldType::String);
        for (const char *name : {"ZHJ", "TJE", "ZZK", "YJS", "SK", "ZL", "WJS", "SL1", "BCJF"})
            header.addField(QLatin1String(name), db::FieldType::Float);
        header.createDataset();
        testing::AppendRow(header, {{"ID", "XS-0001"}, {"RQ", "2024-05-01 10:30:00"}, {"DWMC", "张三"}, {"ZHJ", 13.5}, {"ZZK", 0.5},
                   {"TJE", 0.25}, {"YJS", 13.5}, {"SK", 20}, {"ZL", 6.5}, {"SL1", 3}, {"BCJF", 13}});
        for (const char *name : {"SPBM", "SPMC", "SX01", "CKBM"})
            lines.addField(QLatin1String(name), db::FieldType::String);
        for (const char *name : {"SL", "DJ", "JE"})
            lines.addField(QLatin1String(name), db::FieldType::Float);
        lines.createDataset();
        // SX01 holds text that looks like a variable, to show that an inserted value is not read
        // again.
        testing::AppendRow(lines, {{"SPBM", "6901234567890"}, {"SPMC", "可口可乐"}, {"SX01", "[spmc]"}, {"SL", 2}, {"DJ", 3.5}, {"JE", 7}});
        testing::AppendRow(lines, {{"SPBM", "6909876543210"}, {"SPMC", "康师傅红烧牛肉面"}, {"SL", 1}, {"DJ", 6.5}, {"JE", 6.5}});
        // Appending leaves the dataset on the new row. The tests count on starting at the first
        // line, as FillReceiptLine reads the line where the dataset stands.
        lines.first();
    }
    db::Dataset header;
    db::Dataset lines;
};

// A receipt-format file with the text.
struct FormatFile {
    // Writes the text as UTF-8 into a temporary folder that goes away with this object, so it must
    // live as long as the file is being read. If the file cannot be opened, nothing is written and
    // the format then reads as a missing one.
    explicit FormatFile(const QString &text)
    {
        QFile file(path());
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
    }
    QString path() const { return dir.filePath("format.qmx"); }
    IniFile ini() const { return IniFile(path()); }
    QTemporaryDir dir;
};

// Fixes the global settings that the receipt text depends on: decimals, separators, operator and
// host name. Tests that create an AccountSet and depend on these values call it again afterwards,
// so that they hold whatever the set has loaded.
void useSettings()
{
    QtyDecimals = 2;
    PriceDecimals = 2;
    SeparatorLeft = QStringLiteral("[");
    SeparatorRight = QStringLiteral("]");
    CurrentOperatorName = QStringLiteral("李四");
    HostName = QStringLiteral("POS-01");
}

// Turns a failure into text with the prefix "error: ", so one expected string in the data table
// covers both good and failing lines.
QString filled(Sale &sale, const QString &text)
{
    const Result<QString> result = FillReceiptLine(sale.header, sale.lines, text);
    return result ? result.value() : QStringLiteral("error: ") + result.message();
}

// Decodes receipt bytes: each command as "<FS &>", "<ESC i>", "<ESC E 1>", "<GS ! 17>",
// "<ESC p 0 50 200>", each line ended by CR LF as its GBK-decoded text. Bytes after the last line
// end that are no command show as "<rest ...>".
QStringList decodeEscPos(const QByteArray &bytes)
{
    QStringList decoded;
    QByteArray text;
    // Reading past the end gives 0, so a command cut short at the end of the bytes is decoded with
    // zeros instead of reading outside the array. The result is an int, so parameters print as
    // decimal numbers: 0x11 shows as 17.
    const auto byteAt = [&bytes](qsizetype i) { return i < bytes.size() ? quint8(bytes[i]) : 0; };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 c = byteAt(i);
        if (c == 0x1C) {
            decoded << QStringLiteral("<FS %1>").arg(QChar(byteAt(++i)));
        } else if (c == 0x1B && byteAt(i + 1) == 'i') {
            decoded << QStringLiteral("<ESC i>");
            ++i;
        } else if (c == 0x1B && byteAt(i + 1) == 'E') {
            // The command is three bytes long: two are skipped here and the loop's own step takes
            // the third. The drawer command below has five bytes and skips four in the same way.
            decoded << QStringLiteral("<ESC E %1>").arg(byteAt(i + 2));
            i += 2;
        } else if (c == 0x1B && byteAt(i + 1) == 'p') {
            decoded << QStringLiteral("<ESC p %1 %2 %3>").arg(byteAt(i + 2)).arg(byteAt(i + 3)).arg(byteAt(i + 4));
            i += 4;
        } else if (c == 0x1D && byteAt(i + 1) == '!') {
            decoded << QStringLiteral("<GS ! %1>").arg(byteAt(i + 2));
            i += 2;
        } else if (c == '\r' && byteAt(i + 1) == '\n') {
            // A line is finished only by CR and LF together; a lone CR stays in the text. Commands
            // are listed when met, so one in the middle of a line appears before that line's text.
            decoded << text::fromGbk(text);
            text.clear();
            ++i;
        } else {
            text.append(char(c));
        }
    }
    // Leftover bytes are shown as hex, so a missing last line end or an unknown trailing command
    // makes the comparison fail visibly.
    if (!text.isEmpty())
        decoded << QStringLiteral("<rest %1>").arg(QString::fromLatin1(text.toHex(' ')));
    return decoded;
}

// The two-line sale on the shipped counter format, line by line as printed.
QStringList expectedCounterReceipt()
{
    const QString rule = QString(32, QLatin1Char('-'));
    return {"<FS &>",
            "",
            "           欢迎光临",
            "单号:XS-0001                   ",
            "日期:2024-05-01 10:30:00       ",
            "收银:李四       机号:POS-01     ",
            "编码          品名",
            "     数量       单价        金额",
            rule,
            "6901234567890 可口可乐          ",
            "     2.00       3.50        7.00",
            "6909876543210 康师傅红烧牛肉面  ",
            "     1.00       6.50        6.50",
            rule,
            "合计:     13.50 优惠:      0.50",
            "应收:     13.50 实收:     20.00",
            "找零:      6.50",
            "会员:张三                      ",
            "积分:     13.00",
            "      谢谢惠顾，欢迎再来！",
            "",
            "",
            "",
            "",
            "<ESC i>",
            "<FS .>"};
}

// The folder comes from the environment. With KV_DATA_DIR unset the path would begin at /reports
// and the format would not be found.
QString shippedCounterFormat()
{
    return qEnvironmentVariable("KV_DATA_DIR") + QStringLiteral("/reports/XSD_POS.qmx");
}

} // namespace

// The tests climb from one filled line to the whole byte stream, then to the ports and the
// database. FillReceiptLine works out a single text, BuildReceipt joins the lines and commands,
// and PrintReceipt sends the bytes to the port the format names, showing a box when that fails.
class TestReceipts : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before each test and before each data row, so the separators that one
    // test changes are back in place for the next.
    void init() { useSettings(); }

    void fillReceiptLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("quantity"); // SL of the first line
        QTest::addColumn<QString>("result");
        QTest::newRow("quantity right-aligned") << "[sl,6]" << 2.5 << "  2.50";
        QTest::newRow("zero quantity is blank") << "[sl,6]" << 0.0 << "      ";
        // 7.00 needs four places. Decimals are dropped one at a time until the number fits, which
        // gives 7.0 here. In the next row 12.00 shrinks to 12, and 7.00 to 7 with a blank before
        // it.
        QTest::newRow("a number too wide loses decimals") << "[je,3]" << 1.0 << "7.0";
        QTest::newRow("down to none") << "[sl,2]|[je,2]" << 12.0 << "12| 7";
        // Without decimals left to drop, the width gives way: 123 stays whole in a field of two,
        // as a cut digit would make it a different number.
        QTest::newRow("too wide without decimals: every digit kept") << "[sl,2]|" << 123.0 << "123|";
        // An unknown name is printed without its separators. This differs from a known name whose
        // field the header lacks, which prints nothing, as the <[jbr]> row shows.
        QTest::newRow("no such variable") << "[abc]" << 1.0 << "abc";
        QTest::newRow("names are lower case") << "[SPMC]" << 1.0 << "SPMC";
        QTest::newRow("an unknown name drops its width") << "[SPMC,10]" << 1.0 << "SPMC";
        QTest::newRow("name filled to ten bytes") << "[spmc,10]" << 1.0 << "可口可乐  ";
        QTest::newRow("name cut to its first bytes") << "[spmc,4]" << 1.0 << "可口";
        // Width counts GBK bytes. Five bytes hold two characters of two bytes each, and the fifth
        // becomes a blank.
        QTest::newRow("odd width leaves a blank, never half a character") << "[spmc,5]" << 1.0 << "可口 ";
        QTest::newRow("blanks around the name") << "[ spmc , 6 ]" << 1.0 << "可口可";
        QTest::newRow("no width inserts the value") << "品名:[spmc]数量:[sl]" << 3.0 << "品名:可口可乐数量:3.00";
        QTest::newRow("unclosed separator") << "[spmc" << 1.0 << "[spmc";
        QTest::newRow("unclosed after a variable") << "[spmc] [spmc" << 1.0 << "可口可乐 [spmc";
        QTest::newRow("a value holding brackets is not read") << "[sx01][spbm,3]" << 1.0 << "[spmc]690";
        QTest::newRow("header numbers take two decimals") << "[kdsl]|[zhj,7]" << 1.0 << "3.00|  13.50";
        // A zero in the header prints as 0.00, while a zero quantity on a line prints as blanks.
        // The 0.75 is ZZK 0.5 plus TJE 0.25.
        QTest::newRow("zero header number reads 0.00") << "[yhe,5]|[zk_add_tj]|" << 1.0 << " 0.00|0.75|";
        QTest::newRow("discount plus adjustment") << "[zk_add_tj]" << 1.0 << "0.75";
        QTest::newRow("header and operator") << "[id] [czymc] [jqh]" << 1.0 << "XS-0001 李四 POS-01";
        QTest::newRow("field the document lacks") << "<[jbr]>" << 1.0 << "<>";
        QTest::newRow("width not a number") << "[spmc,x]" << 1.0 << "error: [spmc,x]中的宽度“x”不是整数";
    }

    void fillReceiptLine()
    {
        QFETCH(QString, text);
        QFETCH(double, quantity);
        QFETCH(QString, result);
        Sale sale;
        // Writes into the current row, which is the first line. The sale is made anew for each
        // data row, so a changed quantity does not carry over.
        testing::SetValues(sale.lines, {{"SL", quantity}});
        QCOMPARE(filled(sale, text), result);
    }

    void otherSeparators()
    {
        Sale sale;
        SeparatorLeft = QStringLiteral("{");
        SeparatorRight = QStringLiteral("}");
        // With braces set, the bracketed part is plain text. The name takes eight of the nine
        // bytes, and a blank fills the last.
        QCOMPARE(filled(sale, "[spmc]{spmc,9}"), QString("[spmc]可口可乐 "));
        SeparatorLeft.clear(); // a setting left empty reads no variables
        QCOMPARE(filled(sale, "{spmc}"), QString("{spmc}"));
    }

    void receiptBytes_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("startRow"); // where the line dataset stands
        QTest::addColumn<QByteArray>("bytes");
        // Even an empty format prints two line ends, one after the opening command and one before
        // the closing one. All other rows build on this frame.
        QTest::newRow("every count 0") << "[Public]\nXPPort=LPT1\n" << 1 << Start + crlf(2) + End;
        QTest::newRow("missing file sections") << "" << 1 << Start + crlf(2) + End;
        QTest::newRow("paper cut") << "[Public]\nQZ_Auto=1\n" << 1 << Start + crlf(2) + Cut + End;
        // The blank lines add to the frame: 1 + 2 before the title gives three line ends, and 1 +
        // 1 after it gives two.
        QTest::newRow("blank lines before and after")
            << "[Public]\nKH_BT=2\nKH_BW=1\n[Title]\nCount=1\nT0=店\n" << 1
            << Start + crlf(3) + gbkLine("店") + crlf(2) + End;
        QTest::newRow("blank lines that are not numbers") << "[Public]\nKH_BT=x\nKH_BW=\n" << 1 << Start + crlf(2) + End;
        QTest::newRow("data lines for every line, footer on the first")
            << "[Data]\nCount=2\nD0=[spmc]\nD1=[sl]\n[Footer]\nCount=1\nF0=[spbm,4]\n" << 2
            << Start + crlf() + gbkLine("可口可乐") + gbkLine("2.00") + gbkLine("康师傅红烧牛肉面") + gbkLine("1.00") +
                   gbkLine("6901") + crlf() + End;
        QTest::newRow("title on the line where the lines stand")
            << "[Title]\nCount=1\nT0=[spmc]\n" << 2 << Start + crlf() + gbkLine("康师傅红烧牛肉面") + crlf() + End;
        // Count, not the keys present, sets the number of lines: T0 and T2 are missing and print
        // as empty lines around T1. The quotes keep the blanks that the ini value would otherwise
        // lose.
        QTest::newRow("missing keys print empty lines, quotes keep blanks")
            << "[Title]\nCount=3\nT1=\"  x  \"\n" << 1 << Start + crlf() + crlf() + gbkLine("  x  ") + crlf() + crlf() + End;
    }

    void receiptBytes()
    {
        QFETCH(QString, format);
        QFETCH(int, startRow);
        QFETCH(QByteArray, bytes);
        Sale sale;
        sale.lines.setRecNo(startRow);
        const FormatFile file(format);
        const Result<QByteArray> built = BuildReceipt(sale.header, sale.lines, file.ini());
        VERIFY_OK(built);
        QCOMPARE(built->toHex(' '), bytes.toHex(' '));
        QCOMPARE(sale.lines.recNo(), startRow); // the windows showing the lines see no move
    }

    void saleReachesAFileAndASerialPort()
    {
        testing::AccountSet set(db::SQLite);
        useSettings();
        Sale sale;
        const IniFile counterFormat(shippedCounterFormat());
        // The receipt is built once, and its bytes are the measure for both ports below. Decoding
        // checks what they say; comparing hex checks that the ports pass them on unchanged.
        const Result<QByteArray> receipt = BuildReceipt(sale.header, sale.lines, counterFormat);
        VERIFY_OK(receipt);
        const QByteArray bytes = receipt.value();
        const QStringList decoded = decodeEscPos(bytes);
        QCOMPARE(decoded, expectedCounterReceipt());
        for (const QString &line : decoded)
            QVERIFY2(text::gbkLength(line) <= 32, qPrintable(line));

        // LPT1 of the counter format leads to a file standing in for the printer device.
        QTemporaryDir dir;
        const QString device = dir.filePath("lp0");
        QFile deviceFile(device);
        // The file must exist beforehand: a port whose device is missing is reported as an error
        // and not created, as the failure test shows with LPT3.
        QVERIFY(deviceFile.open(QIODevice::WriteOnly));
        deviceFile.close();
        DefaultIni->writeString("Ports", "LPT1", device);
        QVERIFY(PrintReceipt(sale.header, sale.lines, counterFormat));
        QVERIFY(deviceFile.open(QIODevice::ReadOnly));
        QCOMPARE(deviceFile.readAll().toHex(' '), bytes.toHex(' '));

        // The same receipt on a serial printer.
        testing::PseudoTerminal pty;
        QVERIFY(pty.opened());
        // The speed after the comma replaces the default of 9600 that the port name test expects
        // when none is given.
        DefaultIni->writeString("Ports", "COM1", "serial:" + pty.path() + ",19200");
        const QString serialFormat = dir.filePath("serial.qmx");
        // Works on a copy, because the port has to be changed to COM1 and the shipped format must
        // stay as it is.
        QVERIFY(QFile::copy(shippedCounterFormat(), serialFormat));
        IniFile serial(serialFormat);
        QVERIFY(serial.writeString("Public", "XPPort", "COM1"));
        QVERIFY(PrintReceipt(sale.header, sale.lines, serial));
        QCOMPARE(pty.read(bytes.size()).toHex(' '), bytes.toHex(' '));
        // Neither print may have opened a message box.
        QVERIFY(set.ui().shown().isEmpty());
    }

    // The shipped counter format at the decimals of the shipped base data (quantity 3, price 4)
    // and at two, with wide figures: every line within 32 columns, the numbers of a line apart and
    // readable as the sale's own, the zero discount and points as 0.00.
    void shippedCounterFormatKeepsFieldsApart_data()
    {
        QTest::addColumn<int>("quantityDecimals");
        QTest::addColumn<int>("priceDecimals");
        QTest::newRow("shipped decimals") << 3 << 4;
        QTest::newRow("two decimals") << 2 << 2;
    }
    void shippedCounterFormatKeepsFieldsApart()
    {
        QFETCH(int, quantityDecimals);
        QFETCH(int, priceDecimals);
        useSettings();
        QtyDecimals = quantityDecimals;
        PriceDecimals = priceDecimals;
        Sale sale;
        testing::SetValues(sale.header, {{"ZZK", 0}, {"BCJF", 0}});
        // The values go into the row the dataset stands on, so the first line is set, then the
        // second after next(), and first() returns to the start for printing.
        testing::SetValues(sale.lines, {{"SL", 1}, {"DJ", 9.9}, {"JE", 9.9}});
        sale.lines.next();
        testing::SetValues(sale.lines, {{"SL", 1250.125}, {"DJ", 12345.6789}, {"JE", 154331049.44}});
        sale.lines.first();
        const Result<QByteArray> receipt = BuildReceipt(sale.header, sale.lines, IniFile(shippedCounterFormat()));
        VERIFY_OK(receipt);
        const QStringList decoded = decodeEscPos(receipt.value());
        for (const QString &line : decoded)
            QVERIFY2(text::gbkLength(line) <= 32, qPrintable(line));
        // Finds the first goods line, from which the rows are counted. indexOf gives -1 when the
        // text is missing, so the check below must pass before the index is used.
        const qsizetype firstLine = decoded.indexOf("6901234567890 可口可乐          ");
        QVERIFY(firstLine > 0);
        const QList<QList<double>> figures = {{1, 9.9, 9.9}, {1250.125, 12345.6789, 154331049.44}};
        for (int row = 0; row < 2; ++row) {
            // Each sale line prints as two lines, name and then numbers, so the numbers of row 1
            // are at firstLine + 3. Two numbers that touch would merge into one field and leave
            // fewer than three.
            const QStringList fields = decoded[firstLine + 2 * row + 1].split(' ', Qt::SkipEmptyParts);
            QCOMPARE(fields.size(), 3);
            for (int at = 0; at < 3; ++at) {
                bool number = false;
                const double value = fields[at].toDouble(&number);
                QVERIFY2(number, qPrintable(fields[at]));
                // Rounding to a whole number moves a value by at most 0.5: 12345.6789 printed as
                // 12346 is off by about 0.32. A lost digit in front would be off by far more.
                QVERIFY2(qAbs(value - figures[row][at]) < 0.5, qPrintable(fields[at])); // shortened by decimals only
            }
        }
        QVERIFY(decoded.contains("合计:     13.50 优惠:      0.00"));
        QVERIFY(decoded.contains("积分:      0.00"));
        // Runs only when a picture folder is set. The data tag is part of the file name, so the
        // two rows do not overwrite each other.
        if (const QString folder = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !folder.isEmpty()) {
            QPlainTextEdit paper(decoded.join('\n')); // the receipt as the printer prints it
            paper.setFont(QFont("monospace"));
            paper.resize(420, 720);
            QVERIFY(paper.grab().save(folder + "/receipt-" + QTest::currentDataTag() + ".png"));
        }
    }

    void failuresPrintNothing_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("message"); // the start of the box text
        // The tests compare just the beginning of the box text, because the system's own reason
        // may follow it.
        QTest::newRow("width not a number")
            << "[Data]\nCount=1\nD0=[spmc,abc]\n" << "打印失败！原因：[spmc,abc]中的宽度“abc”不是整数";
        QTest::newRow("device not there") << "[Public]\nXPPort=LPT3\n" << "打印失败！原因：未能打开LPT3端口！\n";
        QTest::newRow("port name the installation does not know")
            << "[Public]\nXPPort=USB9\n" << "打印失败！原因：未能打开USB9端口！\n没有设置端口";
        // Here the port name 驱动 sends the receipt to the print queue named by XPPrinter instead of
        // to a device.
        QTest::newRow("no print queue") << "[Public]\nXPPort=驱动\nXPPrinter=KV_NO_SUCH_QUEUE\n"
                                        << "打印失败！原因：没有正确安装打印机驱动程序！";
    }

    void failuresPrintNothing()
    {
        QFETCH(QString, format);
        QFETCH(QString, message);
        testing::AccountSet set(db::SQLite);
        useSettings();
        QTemporaryDir dir;
        DefaultIni->writeString("Ports", "LPT3", dir.filePath("lp2")); // never created
        qputenv("CUPS_SERVER", dir.filePath("no-cups.sock").toLocal8Bit()); // no print system answers
        Sale sale;
        const FormatFile file(format);
        const bool printed = PrintReceipt(sale.header, sale.lines, file.ini());
        // Must come before the first check: a failed QVERIFY leaves the method at once, and the
        // variable would stay set for the tests that follow.
        qunsetenv("CUPS_SERVER");
        QVERIFY(!printed);
        QCOMPARE(set.ui().shown().size(), 1);
        QVERIFY2(set.ui().lastText().startsWith(message), qPrintable(set.ui().lastText()));
        QCOMPARE(set.ui().shown().first().caption, QString("提示"));
        // Also shows that the missing LPT3 device was not created as an ordinary file by the
        // attempt.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    void failedWriteIsReported()
    {
        testing::AccountSet set(db::SQLite);
        devices::ScriptedPorts ports;
        // One answer is queued, so the first print fails with it and the second, with none left,
        // succeeds. The sent list then holds one entry, as the failed write is not counted.
        ports.answer({devices::SendResult::Outcome::NotWritten, QStringLiteral("写入超时（5 秒）")});
        Sale sale;
        const FormatFile file("[Public]\nXPPort=LPT1\n");
        QVERIFY(!PrintReceipt(sale.header, sale.lines, file.ini()));
        QCOMPARE(set.ui().lastText(), QString("打印失败！原因：未能写入LPT1端口！\n写入超时（5 秒）"));
        QVERIFY(PrintReceipt(sale.header, sale.lines, file.ini()));
        QCOMPARE(ports.sent().size(), 1);
        QCOMPARE(ports.sent().first().target.address, QString("/dev/lp0"));
    }

    void portNames_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("mapped"); // the Ports entry of the installation, if any
        QTest::addColumn<QString>("target");
        // Port numbers start at 1 and device numbers at 0, so LPT1 is /dev/lp0 and COM2 is
        // /dev/ttyS1. An entry of the installation under Ports takes the place of this rule.
        QTest::newRow("first parallel port") << "LPT1" << "" << "/dev/lp0";
        QTest::newRow("third parallel port, any case") << "lpt3" << "" << "/dev/lp2";
        QTest::newRow("serial port") << "COM2" << "" << "serial:/dev/ttyS1,9600";
        QTest::newRow("USB printer") << "LPT1" << "/dev/usb/lp0" << "/dev/usb/lp0";
        QTest::newRow("USB serial adapter") << "COM1" << "serial:/dev/ttyUSB0" << "serial:/dev/ttyUSB0,9600";
        QTest::newRow("queue behind a port name") << "LPT2" << "queue:POS58" << "queue:POS58";
        QTest::newRow("unknown name") << "USB1" << "" << "";
        // A path in the format is refused with an empty target. Paths count only as entries under
        // Ports, so a format file cannot name a device directly.
        QTest::newRow("a path is no port name") << "/etc/passwd" << "" << "";
        QTest::newRow("driver: the format's queue") << "驱动" << "" << "queue:POS80";
    }

    void portNames()
    {
        QFETCH(QString, port);
        QFETCH(QString, mapped);
        QFETCH(QString, target);
        testing::AccountSet set(db::SQLite);
        if (!mapped.isEmpty())
            DefaultIni->writeString("Ports", port, mapped);
        // The queue name is in the file for each row, yet only the 驱动 row may use it; the others
        // must ignore it.
        const FormatFile file("[Public]\nXPPort=" + port + "\nXPPrinter=POS80\n");
        QCOMPARE(ReceiptPortTarget(file.ini()).text(), target);
    }

    void lookups_data() { testing::addKindRows(); }
    void lookups()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        useSettings();
        set.insert("BM_DWLB", {{"BM", "01"}, {"MC", "零售客户"}});
        set.insert("BM_HYJB", {{"BM", "1"}, {"MC", "金卡"}});
        // The partner code contains a quote, so the lookups succeed only if it reaches the SQL as
        // a value and does not end a literal.
        set.insert("BM_WLDW", {{"BM", "O'K"}, {"MC", "张三"}, {"LB", "01"}, {"HYJB", "1"}, {"LJJF", 120},
                               {"SYJF", 80.5}, {"WLYE", 50}});
        set.insert("BM_SP", {{"BM", "6901234567890"}, {"MC", "可口可乐"}, {"HWBH", "C-03"}});
        // The same goods have a different position in each warehouse and a third on the goods
        // record itself. As all three differ, the printed position tells which row answered.
        set.insert("SP_HWBH", {{"BMBM", "01"}, {"CKBM", "0101"}, {"SPBM", "6901234567890"}, {"HWBH", "A-01"}});
        set.insert("SP_HWBH", {{"BMBM", "01"}, {"CKBM", "0102"}, {"SPBM", "6901234567890"}, {"HWBH", "B-02"}});
        set.insert("KC_KCDTB", {{"BMBM", "01"}, {"CKBM", "0101"}, {"SPBM", "6901234567890"}, {"KCSL", 24}});
        Sale sale;
        testing::SetValues(sale.header, {{"DWBM", "O'K"}, {"CKBM", "0102"}, {"BMBM", "01"}, {"WJS", 12.5}});
        // qz_all is the partner's balance WLYE of 50, and qz_prior is that less the header's WJS:
        // 50 - 12.5 = 37.5. These numbers print without fixed decimals, 120 and not 120.00.
        QCOMPARE(filled(sale, "[ljjf]|[syjf]|[dwlb]|[hyjb]|[qz_all]|[qz_prior]"), QString("120|80.5|零售客户|金卡|50|37.5"));
        QCOMPARE(filled(sale, "[hwbh]"), QString("B-02")); // the header's warehouse: the line has none
        testing::SetValues(sale.lines, {{"CKBM", "0101"}});
        QCOMPARE(filled(sale, "[hwbh]|[kcsl]"), QString("A-01|24")); // the line's warehouse first
        testing::SetValues(sale.lines, {{"CKBM", "0199"}});
        QCOMPARE(filled(sale, "[hwbh]|[kcsl]"), QString("C-03|")); // the goods' own position; no stock row
    }
};

// Makes a QApplication, which the receipt picture's text widget needs. As in any test class
// defined in a .cpp file, the moc output is included after the class.
QTEST_MAIN(TestReceipts)
#include "tst_receipts.moc"
