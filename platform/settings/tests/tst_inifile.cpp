/*
 * Tests IniFile against real files in a temporary folder: typed reads, edits that must keep the
 * layout, encodings, sharing between objects and a writer killed at work. Most tests put known
 * bytes in place with givenFile(), act through an IniFile and compare either the values read or
 * the raw bytes from fileBytes(). Table-driven tests take their rows from the slot with the same
 * name plus _data. The kill test runs the separate ini_writer program and shares its key names
 * through WriterKeys.h.
 */
#include "platform/settings/IniFile.h"
#include "platform/settings/tests/WriterKeys.h"
#include "platform/text/TextCodec.h"

#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <algorithm>

// The members before the private slots are helpers and state; only the slots run as tests, and
// init() prepares the state for each.
class TestIniFile : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The settings file of the current test. init() sets the path but creates no file, so a test
    // without givenFile() starts with none.
    QString m_path;

    void givenFile(const QByteArray &bytes)
    {
        // The file object is local, so it is closed and its buffer written out before the test
        // goes on to read the path.
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    QByteArray fileBytes() const
    {
        QFile file(m_path);
        // A missing file gives an empty array, the same as an empty file; tests that care about
        // the difference check QFile::exists().
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        // Runs before every test and every data row. Replacing the pointer deletes the previous
        // folder with its files, so no row sees another's leftovers.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_path = m_dir->filePath(QStringLiteral("Default.ini"));
    }

    // ---- typed reads: each row is the line stored under [S], read back as key "k"

    void readString_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Chinese value") << "k=华联超市" << "华联超市";
        // Blanks around the key and at both ends of the value go; the one inside the value stays.
        QTest::newRow("blanks trimmed") << "k =  两边 空格  " << "两边 空格";
        QTest::newRow("first = splits") << "k=a=b" << "a=b";
        // The key is present with an empty value, so value_or() has nothing to replace.
        QTest::newRow("empty value is not the default") << "k=" << "";
        QTest::newRow("key case ignored") << "K=大写" << "大写";
        QTest::newRow("missing key") << "other=x" << "默认";
        QTest::newRow("line without =") << "k" << "默认";
        QTest::newRow("comment") << "; k=x" << "默认";
        // The row brings its own header: the file becomes [S], [T], k=x. Section S is then empty
        // and the key belongs to T.
        QTest::newRow("key of another section") << "[T]\nk=x" << "默认";
    }
    void readString()
    {
        QFETCH(QString, line);
        givenFile(QString("[S]\n" + line + "\n").toUtf8());
        // A new IniFile has no cache, so the value comes from the file just written. The third
        // argument is the default that the rows for absent keys expect.
        QTEST(IniFile(m_path).readString("S", "k", "默认"), "expected");
    }

    void readInteger_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("expected");   // the default is 9
        QTest::newRow("decimal") << "k=42" << 42;
        QTest::newRow("negative") << "k=-7" << -7;
        QTest::newRow("blanks") << "k =  5  " << 5;
        QTest::newRow("hex") << "k=0x1F" << 31;
        QTest::newRow("hex, any case") << "k=0XfF" << 255;
        // The digits give 4294967295 as an unsigned number, and the same 32 bits as an int are -1.
        QTest::newRow("hex, all bits") << "k=0xFFFFFFFF" << -1;
        QTest::newRow("trailing text") << "k=12abc" << 9;
        QTest::newRow("text") << "k=abc" << 9;
        QTest::newRow("empty") << "k=" << 9;
        // Nothing is left after the prefix, and converting an empty string fails.
        QTest::newRow("bare prefix") << "k=0x" << 9;
        // The digits after the first prefix are "0x1", and 'x' is not a hex digit. The minus sign
        // in the next row fails the same test.
        QTest::newRow("double prefix") << "k=0x0x1" << 9;
        QTest::newRow("signed hex") << "k=0x-1" << 9;
        QTest::newRow("fraction") << "k=1.5" << 9;
        // Above 2147483647, the largest int, so the result is the default and not a wrapped
        // number.
        QTest::newRow("overflow") << "k=99999999999" << 9;
        QTest::newRow("missing key") << "other=1" << 9;
    }
    void readInteger()
    {
        QFETCH(QString, line);
        givenFile(QString("[S]\n" + line + "\n").toUtf8());
        QTEST(IniFile(m_path).readInteger("S", "k", 9), "expected");
    }

    void readBool_data()
    {
        QTest::addColumn<QString>("line");
        // Where a number should be read, the default is the opposite of the expected result, so
        // falling back to it would fail the row.
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("expected");
        QTest::newRow("1") << "k=1" << false << true;
        QTest::newRow("0") << "k=0" << true << false;
        QTest::newRow("other integer") << "k=2" << false << true;
        QTest::newRow("negative") << "k=-1" << false << true;
        // Hex goes through the same integer parser, so 0x0 is false even though the default is
        // true.
        QTest::newRow("hex zero") << "k=0x0" << true << false;
        // Words are not recognised as booleans. This row and the next use opposite defaults to
        // show that the default decides, whatever the word says.
        QTest::newRow("text, default true") << "k=yes" << true << true;
        QTest::newRow("text, default false") << "k=true" << false << false;
        QTest::newRow("empty") << "k=" << true << true;
        QTest::newRow("missing key") << "other=0" << true << true;
    }
    void readBool()
    {
        QFETCH(QString, line);
        QFETCH(bool, defaultValue);
        givenFile(QString("[S]\n" + line + "\n").toUtf8());
        QTEST(IniFile(m_path).readBool("S", "k", defaultValue), "expected");
    }

    void readFloat_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<double>("expected");   // the default is 7.5
        QTest::newRow("point") << "k=1.25" << 1.25;
        // The comma is turned into a point before the conversion, whatever the current locale.
        QTest::newRow("comma from older files") << "k=1,25" << 1.25;
        QTest::newRow("negative") << "k=-0.5" << -0.5;
        QTest::newRow("integer") << "k=3" << 3.0;
        QTest::newRow("exponent") << "k=1e3" << 1000.0;
        QTest::newRow("text") << "k=abc" << 7.5;
        // The conversion needs the whole text to be a number; 1.5 is not picked out of it.
        QTest::newRow("trailing text") << "k=1.5元" << 7.5;
        QTest::newRow("empty") << "k=" << 7.5;
        QTest::newRow("missing key") << "other=1" << 7.5;
    }
    void readFloat()
    {
        QFETCH(QString, line);
        givenFile(QString("[S]\n" + line + "\n").toUtf8());
        QTEST(IniFile(m_path).readFloat("S", "k", 7.5), "expected");
    }

    void missingFileReadsDefaultsAndIsNotCreatedByReads()
    {
        // There is no file yet: the reads see an empty document, and each returns the default
        // passed to it.
        const IniFile ini(m_path);
        QCOMPARE(ini.readString("Public", "k", "默认"), QString("默认"));
        QCOMPARE(ini.readInteger("Public", "k", 3), 3);
        QVERIFY(ini.readBool("Public", "k", true));
        QCOMPARE(ini.readFloat("Public", "k", 2.5), 2.5);
        QVERIFY(!ini.sectionExists("Public"));
        QVERIFY(ini.readSections().isEmpty());
        QVERIFY(ini.readSection("Public").isEmpty());
        // Only writes may create the file.
        QVERIFY(!QFile::exists(m_path));
    }

    // ---- writes

    void writesTypedValuesPortably()
    {
        // A default-constructed QLocale takes the current default, which is put back after the
        // writes.
        const QLocale savedLocale;
        QLocale::setDefault(QLocale(QLocale::German));   // decimal comma must not leak in
        IniFile ini(m_path);
        QVERIFY(ini.writeInteger("S", "int", -5));
        QVERIFY(ini.writeBool("S", "yes", true));
        QVERIFY(ini.writeBool("S", "no", false));
        QVERIFY(ini.writeFloat("S", "tenth", 0.1));
        // The shortest form that reads back exactly has no ".0", so 2.0 is stored as "2".
        QVERIFY(ini.writeFloat("S", "whole", 2.0));
        QVERIFY(ini.writeFloat("S", "price", -1234.5678));
        // The 'f' format never uses an exponent, so 1e-7 is written out as 0.0000001.
        QVERIFY(ini.writeFloat("S", "small", 1e-7));
        QLocale::setDefault(savedLocale);

        // Comparing all bytes also checks the order: each new key goes after the last one in its
        // section.
        QCOMPARE(fileBytes(), QByteArray("[S]\nint=-5\nyes=1\nno=0\ntenth=0.1\nwhole=2\n"
                                         "price=-1234.5678\nsmall=0.0000001\n"));
        // A second object starts without a cache, so these values come from the file and not from
        // the writer's memory.
        const IniFile reader(m_path);
        QCOMPARE(reader.readInteger("S", "int"), -5);
        QVERIFY(reader.readBool("S", "yes", false));
        // The default is the opposite of the stored value here as well, so a failed read cannot
        // pass.
        QVERIFY(!reader.readBool("S", "no", true));
        QCOMPARE(reader.readFloat("S", "tenth"), 0.1);
        QCOMPARE(reader.readFloat("S", "price"), -1234.5678);
        QCOMPARE(reader.readFloat("S", "small"), 1e-7);
    }

    void chineseRoundTrip()
    {
        IniFile ini(m_path);
        QVERIFY(ini.writeString("收银窗口", "打印机名称", "前台 打印机①"));
        QVERIFY(ini.writeString("收银窗口", "小票标题", "欢迎光临"));

        const QByteArray bytes = fileBytes();
        // The bytes are plain UTF-8 without a byte order mark, and the header was created by the
        // first write.
        QCOMPARE(bytes, QString("[收银窗口]\n打印机名称=前台 打印机①\n小票标题=欢迎光临\n").toUtf8());
        const IniFile reader(m_path);
        QCOMPARE(reader.readSections(), QStringList{"收银窗口"});
        QCOMPARE(reader.readString("收银窗口", "打印机名称"), QString("前台 打印机①"));
        QCOMPARE(reader.readString("收银窗口", "小票标题"), QString("欢迎光临"));
    }

    void editKeepsLayout_data()
    {
        QTest::addColumn<QString>("before");
        // For "delete" the value column is unused, and for "erase" the key column too; those rows
        // leave them empty.
        QTest::addColumn<QString>("edit");   // write, delete or erase
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("after");
        // Holds the cases the edits must handle: a comment ahead of the first header, a comment
        // inside a section, a blank line between sections and a last section without one after it.
        const QString sample = "; 后台设置\n[Public]\n# 打印机\n打印机=A\n字号=9\n\n[POS]\n抹零=1\n";

        QTest::newRow("update in place") << sample << "write" << "Public" << "打印机" << "B"
            << "; 后台设置\n[Public]\n# 打印机\n打印机=B\n字号=9\n\n[POS]\n抹零=1\n";
        // The key lands after 字号=9 and ahead of the blank line, so the gap before [POS] remains.
        QTest::newRow("new key ends its section") << sample << "write" << "Public" << "新键" << "x"
            << "; 后台设置\n[Public]\n# 打印机\n打印机=A\n字号=9\n新键=x\n\n[POS]\n抹零=1\n";
        QTest::newRow("new key in last section") << sample << "write" << "POS" << "找零" << "0"
            << "; 后台设置\n[Public]\n# 打印机\n打印机=A\n字号=9\n\n[POS]\n抹零=1\n找零=0\n";
        // The last line is not blank, so a blank line is added ahead of the new header.
        QTest::newRow("new section ends the file") << sample << "write" << "收银窗口" << "列宽" << "80"
            << "; 后台设置\n[Public]\n# 打印机\n打印机=A\n字号=9\n\n[POS]\n抹零=1\n\n[收银窗口]\n列宽=80\n";
        QTest::newRow("delete key") << sample << "delete" << "Public" << "字号" << ""
            << "; 后台设置\n[Public]\n# 打印机\n打印机=A\n\n[POS]\n抹零=1\n";
        // The blank line before [POS] belongs to the erased section and goes with it, while the
        // comment above the header stays. The name is given in lower case to check matching too.
        QTest::newRow("erase section") << sample << "erase" << "public" << "" << ""
            << "; 后台设置\n[POS]\n抹零=1\n";
        // Only the value changes; the key keeps the file's spelling and not the caller's.
        QTest::newRow("names match without case, file spelling kept")
            << "[Public]\nPrinterName=A\n" << "write" << "PUBLIC" << "printername" << "B"
            << "[Public]\nPrinterName=B\n";
        QTest::newRow("value blanks trimmed") << "[A]\n" << "write" << "A" << "k" << "  v  "
            << "[A]\nk=v\n";
        // The added line takes the CRLF found in the file, so the breaks do not become mixed.
        QTest::newRow("CRLF kept") << "[A]\r\nx=1\r\n" << "write" << "A" << "y" << "2"
            << "[A]\r\nx=1\r\ny=2\r\n";
        // Writing back ends every line with a break, so the last line gains one.
        QTest::newRow("no final line break") << "[A]\nx=1" << "write" << "A" << "x" << "2"
            << "[A]\nx=2\n";
        // The section name ends at ']', and the header line keeps its full text because only the
        // entry is rebuilt.
        QTest::newRow("header with comment") << "[A] ; 注释\nx=1\n" << "write" << "A" << "x" << "2"
            << "[A] ; 注释\nx=2\n";
        // The search starts at a header, so the k=1 above it is neither found nor changed, and a
        // new entry is added below.
        QTest::newRow("lines before any section are not in one") << "k=1\n[A]\n" << "write" << "A"
            << "k" << "2" << "k=1\n[A]\nk=2\n";
        // Only the first [A] is written; the x=2 in the second one stays.
        QTest::newRow("first of duplicate sections") << "[A]\nx=1\n[B]\n[A]\nx=2\n" << "write"
            << "A" << "x" << "3" << "[A]\nx=3\n[B]\n[A]\nx=2\n";
        // Both x and X match, since case is ignored, and the unrelated key between them is kept.
        QTest::newRow("delete removes duplicates") << "[A]\nx=1\ny=0\nX=2\n" << "delete" << "A"
            << "x" << "" << "[A]\ny=0\n";
        // The third header is spelled [a] and still matches, so both sections go and [B] stays.
        QTest::newRow("erase removes duplicates") << "[A]\nx=1\n[B]\ny=2\n[a]\nz=3\n" << "erase"
            << "A" << "" << "" << "[B]\ny=2\n";
        // Empty text gives a document without lines, so no separating blank line comes before the
        // header.
        QTest::newRow("into an empty file") << "" << "write" << "A" << "x" << "1" << "[A]\nx=1\n";
    }
    void editKeepsLayout()
    {
        QFETCH(QString, before);
        QFETCH(QString, edit);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, after);
        givenFile(before.toUtf8());
        IniFile ini(m_path);
        // Any name other than "write" or "delete" is treated as an erase.
        const bool stored = edit == "write"    ? ini.writeString(section, key, value)
                            : edit == "delete" ? ini.deleteKey(section, key)
                                               : ini.eraseSection(section);
        QVERIFY(stored);
        // Compares the complete text, so a change to a line the edit should not touch fails the
        // row.
        QCOMPARE(QString::fromUtf8(fileBytes()), after);
    }

    void rejectsWhatCannotBeStored_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // The name is trimmed before the test, so a blank counts as empty.
        QTest::newRow("empty section") << " " << "k" << "v";
        QTest::newRow("] in section") << "a]b" << "k" << "v";
        QTest::newRow("line break in section") << "a\nb" << "k" << "v";
        QTest::newRow("empty key") << "S" << "" << "v";
        QTest::newRow("= in key") << "S" << "a=b" << "v";
        QTest::newRow("key like a header") << "S" << "[T]" << "v";
        // Written out, the line would read back as a comment and the key would be lost.
        QTest::newRow("key like a comment") << "S" << ";k" << "v";
        QTest::newRow("line break in key") << "S" << "a\nb" << "v";
        // The second line would read back as a header and start a section of its own.
        QTest::newRow("line break in value") << "S" << "k" << "第一行\n[T]";
    }
    void rejectsWhatCannotBeStored()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        givenFile("[S]\nk=1\n");
        IniFile ini(m_path);
        QVERIFY(!ini.writeString(section, key, value));
        // A refusal happens before the file is touched, so the bytes are the ones given above.
        QCOMPARE(fileBytes(), QByteArray("[S]\nk=1\n"));
    }

    void writeIntoMissingFolderFails()
    {
        const QString folder = m_dir->filePath("无此目录");
        IniFile ini(folder + "/Default.ini");
        // The missing file counts as empty, so the edit itself succeeds; the write then fails
        // because the temporary file cannot be created in a folder that does not exist.
        QVERIFY(!ini.writeString("Public", "k", "v"));
        QVERIFY(!QFileInfo::exists(folder));
        // The failed write must not linger in the cache, so the key still reads as the default.
        QCOMPARE(ini.readString("Public", "k", "默认"), QString("默认"));
    }

    void editWithoutChangeCreatesNoFile()
    {
        IniFile ini(m_path);
        // Nothing to remove is a success, and as the document did not change, no save takes place.
        QVERIFY(ini.deleteKey("Public", "k"));
        QVERIFY(ini.eraseSection("Public"));
        QVERIFY(!QFile::exists(m_path));
        // Also rules out a temporary file left beside the target.
        QVERIFY(QDir(m_dir->path()).isEmpty());
    }

    // ---- queries

    void queries()
    {
        givenFile("[Public]\n店名=测试店\n空值=\n; 注释\n编号=0x10\n[POS]\n[收银窗口]\n列宽=80\n");
        const IniFile ini(m_path);
        QCOMPARE(ini.readSections(), (QStringList{"Public", "POS", "收银窗口"}));
        // The comment line is skipped, and the key with an empty value is listed like the others.
        QCOMPARE(ini.readSection("public"), (QStringList{"店名", "空值", "编号"}));
        // Values come back as stored text, so 0x10 is not turned into 16.
        QCOMPARE(ini.readSectionValues("Public"), (QStringList{"店名=测试店", "空值=", "编号=0x10"}));
        // An empty section and an unknown one both give an empty list; sectionExists() tells them
        // apart below.
        QVERIFY(ini.readSection("POS").isEmpty());
        QVERIFY(ini.readSection("无此节").isEmpty());
        QVERIFY(ini.sectionExists("pos"));
        QVERIFY(!ini.sectionExists("无此节"));
        // A key with an empty value exists. The next line asks for a key that is present only in
        // another section.
        QVERIFY(ini.valueExists("PUBLIC", "空值"));
        QVERIFY(!ini.valueExists("Public", "列宽"));
    }

    // ---- encodings

    void gbkFileIsReadAndRewrittenAsUtf8()
    {
        // The Chinese text in GBK bytes is not valid UTF-8, so the reader falls back to GBK.
        givenFile(text::toGbk("; 旧版设置\n[收银]\n店名=华联超市\n"));
        IniFile ini(m_path);
        QCOMPARE(ini.readSections(), QStringList{"收银"});
        QCOMPARE(ini.readString("收银", "店名"), QString("华联超市"));

        QVERIFY(ini.writeString("收银", "班次", "早班"));
        // One write converts the whole file, including the comment and the lines that were not
        // edited.
        QCOMPARE(fileBytes(), QString("; 旧版设置\n[收银]\n店名=华联超市\n班次=早班\n").toUtf8());
    }

    void utf8BomIsSkippedAndNotWritten()
    {
        // The mark stands directly before the first header, which must still be recognised as a
        // section.
        givenFile("\xEF\xBB\xBF[Public]\n店名=测试店\n");
        IniFile ini(m_path);
        QVERIFY(ini.sectionExists("Public"));
        QCOMPARE(ini.readString("Public", "店名"), QString("测试店"));
        QVERIFY(ini.writeInteger("Public", "A", 2));
        QCOMPARE(fileBytes(), QString("[Public]\n店名=测试店\nA=2\n").toUtf8());
    }

    // ---- sharing and crash safety

    void writesOfAnotherObjectAreSeen()
    {
        // Each object has its own cache, so the two behave towards the file as two processes
        // would.
        IniFile backOffice(m_path);
        IniFile pointOfSale(m_path);
        QVERIFY(backOffice.writeString("Public", "k", "1"));
        QCOMPARE(pointOfSale.readString("Public", "k"), QString("1"));

        // Same size and written straight after the previous version.
        QVERIFY(pointOfSale.writeString("Public", "k", "2"));
        // backOffice still holds "1" in its cache. The size is unchanged, so the reload depends on
        // the modification time and the inode.
        QCOMPARE(backOffice.readString("Public", "k"), QString("2"));

        // A write starts from the current file, so it does not bring back a stale value.
        QVERIFY(pointOfSale.writeString("Public", "k", "3"));
        // backOffice last saw "2". It reloads before editing, so its write adds the new key and
        // keeps the "3".
        QVERIFY(backOffice.writeString("Public", "other", "x"));
        QCOMPARE(pointOfSale.readString("Public", "k"), QString("3"));
        QCOMPARE(pointOfSale.readString("Public", "other"), QString("x"));

        QVERIFY(pointOfSale.eraseSection("Public"));
        // The erase leaves an empty file, and the stale cache of backOffice must give way to it.
        QVERIFY(!backOffice.valueExists("Public", "k"));
    }

    void batchedWritesReachTheFileOnceTheBatchEnds()
    {
        IniFile backOffice(m_path);
        IniFile pointOfSale(m_path);
        // Stored before the batch opens, so the batch has a key to delete and the file has content
        // to compare.
        QVERIFY(backOffice.writeString("DHD", "gone", "1"));
        const QByteArray before = fileBytes();
        {
            // Raises the depth to 1 and the inner batch to 2; the file is written when the count
            // returns to 0.
            IniFile::Batch outer(&backOffice);
            QVERIFY(backOffice.writeString("DHD", "Days1", "30"));
            {
                IniFile::Batch inner(&backOffice);
                QVERIFY(backOffice.writeInteger("FormZL_SP", "PageSize", 100));
                QVERIFY(backOffice.deleteKey("DHD", "gone"));
            }
            QCOMPARE(fileBytes(), before); // the inner batch leaves the writing to the outer one
            // The cache already contains the queued edits, so they can be read although the file
            // does not have them yet.
            QCOMPARE(backOffice.readString("DHD", "Days1"), QString("30"));
            QVERIFY(!backOffice.valueExists("DHD", "gone"));
            QVERIFY(pointOfSale.writeString("Public", "other", "x")); // another process meanwhile
            // The write just above changed the file's stamp, so this read reloads it and applies
            // the three queued edits again.
            QCOMPARE(backOffice.readInteger("FormZL_SP", "PageSize"), 100);
        }
        // The outer batch ended at the closing brace, which saved its edits. The key written by
        // pointOfSale in between must still be there as well.
        QCOMPARE(pointOfSale.readString("DHD", "Days1"), QString("30"));
        QCOMPARE(pointOfSale.readInteger("FormZL_SP", "PageSize"), 100);
        QVERIFY(!pointOfSale.valueExists("DHD", "gone"));
        QCOMPARE(pointOfSale.readString("Public", "other"), QString("x"));
        // A batch on a null file does nothing, either here or when it is destroyed at the end of
        // the test.
        IniFile::Batch nothing(nullptr);
    }

    void killedWriterLeavesCompleteFile()
    {
        // Each of these characters takes three bytes in UTF-8, which adds 6000 bytes to every
        // version of the file. Reading the value back in full shows that nothing was cut off.
        const QString padding(2000, QChar(u'填'));
        givenFile(QString("; 前台设置\n[Public]\n店名=测试店\n\n[填充]\n值=" + padding + "\n").toUtf8());
        int previousNewest = 0;
        for (int attempt = 0; attempt < 6; ++attempt) {
            QProcess writerProcess;
            // The build must define INI_WRITER_PATH as the path of the ini_writer program.
            writerProcess.start(INI_WRITER_PATH, {m_path});
            // The writer prints its line only after a complete first round, so from here on all
            // its keys are in the file.
            QVERIFY2(writerProcess.waitForReadyRead(5000), "writer stored no round");
            // Waits between 1 and 39 milliseconds, so the kill falls at a different point of the
            // work each time.
            QThread::msleep(QRandomGenerator::global()->bounded(1, 40));
            writerProcess.kill();   // SIGKILL
            QVERIFY(writerProcess.waitForFinished(5000));
            // Confirms that the kill ended the writer. Had a write failed, it would have exited by
            // itself with code 1.
            QCOMPARE(writerProcess.exitStatus(), QProcess::CrashExit);

            const QByteArray bytes = fileBytes();
            // The first line, the final break and valid UTF-8 together show a whole file and not a
            // truncated one.
            QVERIFY(bytes.startsWith("; 前台设置\n"));
            QVERIFY(bytes.endsWith("\n"));
            QVERIFY(text::isValidUtf8(bytes));
            const IniFile ini(m_path);
            QCOMPARE(ini.readString("Public", "店名"), QString("测试店"));
            QCOMPARE(ini.readString("填充", "值"), padding);
            QCOMPARE(ini.readSection(writer::section()).size(), writer::keyCount);

            // Keys are written in order, so a kill leaves rounds n, ..., n, n-1, ..., n-1.
            QList<int> rounds;
            // A key that is missing or unreadable would give -1 and fail the checks on order and
            // spread.
            for (int index = 0; index < writer::keyCount; ++index)
                rounds.append(ini.readInteger(writer::section(), writer::key(index), -1));
            // With std::greater this accepts values that stay equal or fall, such as 5, 5, 4, 4,
            // and rejects any rise.
            QVERIFY2(std::is_sorted(rounds.begin(), rounds.end(), std::greater<int>()),
                     qPrintable(QDebug::toString(rounds)));
            // A round starts only after the previous one is complete, so at most two neighbouring
            // rounds are present.
            QVERIFY(rounds.first() - rounds.last() <= 1);
            // The next writer starts one above the round in the first key. If the file held 5, 5,
            // 4, it begins with 6 and finishes that round before reporting, so even the oldest key
            // is above 5.
            QVERIFY(rounds.last() > previousNewest);   // the writer completed a round this time
            previousNewest = rounds.first();
        }
    }
};

// Starts a QCoreApplication without the GUI parts, so the test needs no display.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
