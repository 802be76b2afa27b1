/*
 * Tests the writing and reading of dBASE tables: a round trip of the field kinds, the limits on
 * names and text, a table made with shapelib directly, and files that must be refused. Record sets
 * go through writeDbfFile and readDbfFile in a temporary folder, and some checks look at the bytes
 * of the file itself. What comes back is not always what went in, as dBASE has fewer types, so the
 * tests state the expected changes.
 */
#include "platform/files/DbfFile.h"
#include "platform/text/TextCodec.h"
#include "testing/Taken.h"

#include <shapefil.h>

#include <QtEndian>
#include <QtTest>

using namespace files;

namespace {

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList namesOf(const RecordSet &set)
{
    QStringList names;
    for (const RecordField &f : set.fields)
        names << f.name;
    return names;
}

} // namespace

class TestDbf : public QObject {
    Q_OBJECT
private slots:
    void roundTrip()
    {
        RecordSet set;
        // SL and JG state no width or scale, so the writer has to find them from the values in the
        // rows.
        set.fields = {{"BM", FieldKind::String, 10},
                      {"MC", FieldKind::String, 40},
                      {"SL", FieldKind::Integer},
                      {"JG", FieldKind::Float},
                      {"JE", FieldKind::Numeric, 0, 16, 2},
                      {"YX", FieldKind::Boolean},
                      {"RQ", FieldKind::DateTime},
                      {"SJ", FieldKind::DateTime},
                      {"TP", FieldKind::Blob}};
        const QDateTime day(QDate(2026, 5, 1), QTime(0, 0));
        const QDateTime stamp(QDate(2026, 5, 1), QTime(10, 30, 15));
        // RQ holds only midnights and can be a date. SJ has a time of day in the first row, which
        // makes the whole column text, so that even the midnight of the third row reads back as
        // "2026-05-01 00:00:00". The second row's integer is beyond what a double holds exactly.
        set.rows = {{"001", "可口可乐（罐装）", 12, 3.125, 1234.5, true, day, stamp, QByteArray("\x01\x02")},
                    {"002", QVariant(), -9007199254740993LL, -0.5, 0.0, false, QVariant(), QVariant(), QVariant()},
                    {"003", "ABC & <\"引号\">", QVariant(), QVariant(), QVariant(), QVariant(), day, day, QVariant()}};
        QTemporaryDir dir;
        const QString path = dir.filePath("BM_SP.dbf");
        QString error;
        QVERIFY2(done(writeDbfFile(path, set), &error), qPrintable(error));

        const QByteArray bytes = contentOf(path);
        QCOMPARE(quint8(bytes.at(29)), quint8(0x4D)); // language driver: GBK
        QVERIFY(bytes.contains(text::toGbk("可口可乐（罐装）")));

        RecordSet read;
        QVERIFY2(taken(readDbfFile(path), read, &error), qPrintable(error));
        QCOMPARE(namesOf(read), (QStringList{"BM", "MC", "SL", "JG", "JE", "YX", "RQ", "SJ"})); // no binary field
        QCOMPARE(read.fields[2].kind, FieldKind::Integer);
        QCOMPARE(read.fields[3].kind, FieldKind::Numeric);
        // 3.125 needs three decimals and -0.5 only one; the largest need decides for the column.
        QCOMPARE(read.fields[3].scale, 3); // as many decimals as the values need
        QCOMPARE(read.fields[4].scale, 2); // the field's own scale
        QCOMPARE(read.fields[5].kind, FieldKind::Boolean);
        QCOMPARE(read.fields[6].kind, FieldKind::DateTime);
        QCOMPARE(read.fields[7].kind, FieldKind::String); // times of day do not fit dBASE dates
        QCOMPARE(read.rows.size(), 3);
        QCOMPARE(read.rows[0], (QList<QVariant>{"001", "可口可乐（罐装）", 12LL, 3.125, 1234.5, true, day, "2026-05-01 10:30:15"}));
        QCOMPARE(read.rows[1], (QList<QVariant>{"002", QVariant(), -9007199254740993LL, -0.5, 0.0, false, QVariant(), QVariant()}));
        QCOMPARE(read.rows[2], (QList<QVariant>{"003", "ABC & <\"引号\">", QVariant(), QVariant(), QVariant(), QVariant(), day,
                                                "2026-05-01 00:00:00"}));
    }

    void fieldNames_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("error");
        QTest::newRow("cut to ten bytes") << QStringList{"DisplayName", "ID"} << QStringList{"DisplayNam", "ID"} << "";
        // The characters take two bytes each in GBK, so ten bytes hold the first five of the
        // eight.
        QTest::newRow("never half a character") << QStringList{"商品名称规格型号"} << QStringList{"商品名称规"} << "";
        // Both names come down to DisplayNam, and two fields of one name could not be told apart,
        // so the table is refused and the error gives both full names.
        QTest::newRow("alike once cut") << QStringList{"DisplayName1", "DisplayName2"} << QStringList{}
                                        << "字段[DisplayName1]与[DisplayName2]的前10个字节相同";
    }
    void fieldNames()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, stored);
        QFETCH(QString, error);
        RecordSet set;
        for (const QString &name : names)
            set.fields.append({name});
        set.rows = {QList<QVariant>(names.size(), "x")};
        QTemporaryDir dir;
        const QString path = dir.filePath("T.dbf");
        QString reason;
        QCOMPARE(done(writeDbfFile(path, set), &reason), error.isEmpty());
        // For the accepted names the expected text is empty and contained in whatever reason there
        // is; the check bites only on refusals.
        QVERIFY2(reason.contains(error), qPrintable(reason));
        RecordSet read;
        if (error.isEmpty()) {
            QVERIFY(taken(readDbfFile(path), read, &reason));
            QCOMPARE(namesOf(read), stored);
        } else {
            // A refusal must come before a file is made, or leave none behind.
            QVERIFY(!QFile::exists(path));
        }
    }

    // Text longer than a dBASE field holds is refused, and an earlier file stays.
    void tooLongTextRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("T.dbf");
        RecordSet set;
        set.fields = {{"BZ"}};
        set.rows = {{"短"}};
        QString error;
        QVERIFY(done(writeDbfFile(path, set), &error));
        const QByteArray before = contentOf(path);
        // The character takes two bytes in GBK: 127 of them make 254 bytes, which still fit, and
        // 128 make 256.
        set.rows = {{QString(127, u'长')}, {QString(128, u'长')}}; // 254 and 256 bytes
        QVERIFY(!done(writeDbfFile(path, set), &error));
        QVERIFY2(error.contains("字段[BZ]有超过254字节的文本"), qPrintable(error));
        QCOMPARE(contentOf(path), before);
        // Without the longer row the same set is written, so exactly 254 bytes are allowed.
        set.rows.removeLast();
        QVERIFY2(done(writeDbfFile(path, set), &error), qPrintable(error));
    }

    // Files of other programs: deleted records, a UTF-8 code page, a field type not read.
    void readsOtherWriters()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("OTHER.dbf");
        DBFHandle dbf = DBFCreateEx(QFile::encodeName(path).constData(), "UTF-8");
        QVERIFY(dbf);
        QVERIFY(DBFAddNativeFieldType(dbf, "MC", 'C', 30, 0) >= 0);
        // A memo field holds only a block number, its text being kept in another file; the reader
        // leaves the field out.
        QVERIFY(DBFAddNativeFieldType(dbf, "BZ", 'M', 10, 0) >= 0);
        QVERIFY(DBFAddNativeFieldType(dbf, "JE", 'F', 12, 2) >= 0);
        const QStringList names{"雪碧", "芬达", "可乐"};
        for (int r = 0; r < names.size(); ++r) {
            QVERIFY(DBFWriteStringAttribute(dbf, r, 0, names[r].toUtf8().constData()));
            // The raw bytes go in as they are, as wide as the field's ten characters.
            QVERIFY(DBFWriteAttributeDirectly(dbf, r, 1, const_cast<char *>("0000000001")));
            QVERIFY(DBFWriteDoubleAttribute(dbf, r, 2, r + 0.25));
        }
        // dBASE only marks a deleted record and leaves it in place, so the reader has to skip it:
        // of 0.25, 1.25 and 2.25 the first and last remain.
        QVERIFY(DBFMarkRecordDeleted(dbf, 1, 1));
        // Closing completes the header and the last record on disk and so must come before the
        // reading.
        DBFClose(dbf);

        RecordSet read;
        QString error;
        QVERIFY2(taken(readDbfFile(path), read, &error), qPrintable(error));
        QCOMPARE(namesOf(read), (QStringList{"MC", "JE"}));
        QCOMPARE(read.rows, (QList<QList<QVariant>>{{"雪碧", 0.25}, {"可乐", 2.25}}));
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QByteArray() << "不存在";
        QTest::newRow("not a table") << QByteArray("编码,名称\n").repeated(3) << "无法打开dBASE文件";
        // One field BM C(10) and one record, but a header declaring more of them.
        const auto declaring = [](quint32 records) -> QByteArray {
            // The header gives the record count at byte 4, its own length at 8 (32 for itself, 32
            // for one field, 1 for the end mark) and the record length at 10 (a deletion mark and
            // ten characters).
            QByteArray header(32, '\0');
            header[0] = 3;
            qToLittleEndian<quint32>(records, header.data() + 4);
            qToLittleEndian<quint16>(32 + 32 + 1, header.data() + 8);
            qToLittleEndian<quint16>(1 + 10, header.data() + 10);
            QByteArray field = QByteArray("BM").leftJustified(11, '\0') + 'C' + QByteArray(4, '\0') + char(10);
            field = field.leftJustified(32, '\0');
            return header + field + "\r" + " 001       " + "\x1a";
        };
        // 1000 is within the import bound, so it is the comparison with the file's size that
        // refuses it.
        QTest::newRow("more records declared than held") << declaring(1000) << "文件头声明1000条记录，文件只容纳1条";
        // Refused on what the header says, before any record is read or room is made for them.
        QTest::newRow("3,000,000 records declared")
            << declaring(3000000) << "文件超出了能够导入的范围，未导入任何数据：文件声明3000000条记录，超过1048576条";
        // 0x5C000002 is 1543503874; times the record length of 11 it no longer fits 32 bits.
        QTest::newRow("1.5 billion records declared")
            << declaring(0x5C000002) << "文件超出了能够导入的范围，未导入任何数据：文件声明1543503874条记录";
    }
    void badFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath("BAD.dbf");
        // Empty content means that no file is made, which is the "missing" case. The block closes
        // the file, so its bytes are on disk before it is read.
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        RecordSet read;
        QString error;
        QVERIFY(!taken(readDbfFile(path), read, &error));
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY(read.fields.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDbf)
#include "tst_dbf.moc"
