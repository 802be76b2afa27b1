/*
 * Tests the reading and writing of recordsets as XML: values are written and read back, hand-made
 * documents are read, and damaged or oversized ones must be refused with a fitting message. Most
 * documents come from document(), which sets field declarations and rows into one fixed frame,
 * while field() and at() build the expected side. A reader's or writer's result goes through
 * taken() or done(), which yield a bool and hand on the records or the error text. The slots
 * ending in _data fill the table from which the slot of the same name fetches one case per run.
 */
#include "platform/files/AdoXml.h"
#include "platform/files/ImportBound.h"
#include "platform/text/TextCodec.h"
#include "testing/Taken.h"

#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using files::FieldKind;
using files::RecordField;
using files::RecordSet;

namespace {

// A persisted recordset as ADO writes it, around the given field declarations and rows.
QString document(const QString &fields, const QString &rows)
{
    // Both places are filled by one arg() call with two arguments, so a percent sign and digit
    // inside the declarations are not taken for a place of the rows, as they would be with chained
    // calls.
    return QStringLiteral(
               "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'\n"
               "\txmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'\n"
               "\txmlns:rs='urn:schemas-microsoft-com:rowset'\n"
               "\txmlns:z='#RowsetSchema'>\n"
               "<s:Schema id='RowsetSchema'>\n"
               "\t<s:ElementType name='row' content='eltOnly' rs:updatable='true'>\n"
               "%1"
               "\t\t<s:extends type='rs:rowbase'/>\n"
               "\t</s:ElementType>\n"
               "</s:Schema>\n"
               "<rs:data>\n"
               "%2"
               "</rs:data>\n"
               "</xml>\n")
        .arg(fields, rows);
}

// JE declares its type in a nested s:datatype, the others on s:AttributeType itself, so both
// places are in use. The damaged-input cases look for these column names in the error text.
const QString typedFields = QStringLiteral(
    "<s:AttributeType name='JE'><s:datatype dt:type='number' rs:dbtype='numeric' rs:precision='16' rs:scale='2'/></s:AttributeType>\n"
    "<s:AttributeType name='SL' dt:type='int'/>\n"
    "<s:AttributeType name='RQ' dt:type='dateTime'/>\n"
    "<s:AttributeType name='QY' dt:type='boolean'/>\n"
    "<s:AttributeType name='TP' dt:type='bin.base64'/>\n");

// No zone is given, so the result is local time, and a value read with another notion of time
// would not compare equal. The milliseconds serve the fractions of a second.
QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
}

// The defaults are what the reading tests expect of a declaration that says nothing: zero for
// width, precision and scale, and nullable. Only the cases that state otherwise pass more
// arguments.
RecordField field(const QString &name, FieldKind kind, int width = 0, int precision = 0, int scale = 0,
                  bool nullable = true)
{
    return RecordField{name, kind, width, precision, scale, nullable};
}

// The array holds the zero byte, quotes, control characters and sequences that are not UTF-8, so
// it cannot pass through XML as plain text. Its length, 256, is one more than a multiple of 3, the
// case in which base64 needs padding.
QByteArray allBytes()
{
    QByteArray bytes;
    // An int counter is needed: a byte-wide one would wrap from 255 to 0 and the loop would not
    // end.
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes;
}

// Only ideographs of the basic block U+4E00 to U+9FFF count; Chinese punctuation such as （ lies
// outside it and is not noticed.
bool hasChinese(const QString &text)
{
    // Static, so the pattern is compiled on the first call only.
    static const QRegularExpression han(QStringLiteral("[\\x{4E00}-\\x{9FFF}]"));
    return text.contains(han);
}

// The text written for the only field of the only row.
QString writtenValue(const RecordField &field, const QVariant &value)
{
    // The general XML reader of Qt takes the written bytes apart here, not readAdoXml, so a
    // mistake shared by writer and reader would still show.
    const RecordSet set{{field}, {{value}}};
    QXmlStreamReader xml(files::writeAdoXml(set));
    while (xml.readNextStartElement()) {
        // name() leaves out the prefix, so z:row matches "row" and rs:data matches "data". The
        // attribute is looked up by the field's name, which holds for names that are written
        // unchanged, such as JE.
        if (xml.name() == u"row")
            return xml.attributes().value(field.name).toString();
        // The loop goes down into xml and data and steps over the schema whole. Without the skip
        // it would go down into the schema, and readNextStartElement() returns false at the first
        // end tag it meets, which would end the search before the row.
        if (xml.name() != u"xml" && xml.name() != u"data")
            xml.skipCurrentElement();
    }
    // The marker differs from an empty text, which is what an existing row without the attribute
    // gives.
    return QStringLiteral("<no row>");
}

} // namespace

class TestAdoXml : public QObject {
    Q_OBJECT
private slots:
    // The first row has a value in each column; the second has an empty text and a false among
    // nulls, so that "empty", "false" and "null" must stay three different things in the file.
    void roundTripKeepsFieldsAndValues()
    {
        // XML turns a literal tab or line break in an attribute value into a space, so these
        // survive only as character references. Both kinds of quotes, the ampersand, angle
        // brackets and the space at the end are further characters that careless writing would
        // lose.
        const QString awkward = QStringLiteral("中文'单\"双\" & <标签>\r\n第二行\t末尾 ");
        RecordSet set;
        // A name with a space and parentheses, like the third, is no valid XML attribute name, so
        // the rows have to use another one while the declaration keeps the real name. BM is the
        // only field that is not nullable.
        set.fields = {field("BM", FieldKind::String, 10, 0, 0, false),
                      field("MC", FieldKind::String),
                      field("金额 (元)", FieldKind::Numeric, 0, 16, 2),
                      field("SL", FieldKind::Float, 8),
                      field("ZS", FieldKind::Integer, 8),
                      field("XH", FieldKind::Integer, 2),
                      field("QY", FieldKind::Boolean),
                      field("RQ", FieldKind::DateTime),
                      field("TP", FieldKind::Blob)};
        // 9007199254740993 is 2^53 + 1, the smallest positive integer a double cannot hold: on a
        // way through double it would come back ending in 992. -32768 is the lowest value of a
        // two-byte integer.
        set.rows = {
            {QStringLiteral("01"), awkward, -1234567.89, 0.1, qlonglong(9007199254740993LL), qlonglong(-32768),
             true, at(2026, 3, 1, 8, 30), allBytes()},
            {QStringLiteral("02"), QStringLiteral(""), QVariant(), QVariant(), QVariant(), QVariant(),
             false, QVariant(), QVariant()},
        };

        const QByteArray bytes = files::writeAdoXml(set);
        QVERIFY(bytes.startsWith("<xml ")); // no XML declaration, as ADO writes it
        QVERIFY(text::isValidUtf8(bytes));
        // The Chinese text has to stand in the file as UTF-8 bytes, not as numeric character
        // references.
        QVERIFY(bytes.contains(QStringLiteral("第二行").toUtf8()));

        RecordSet read;
        QString error;
        QVERIFY2(taken(files::readAdoXml(bytes), read, &error), qPrintable(error));
        QCOMPARE(read.fields, set.fields);
        QCOMPARE(read.rows, set.rows);
        QCOMPARE(read.rows[0][1].toString(), awkward);
        QVERIFY(!read.rows[1][1].isNull()); // empty text is not null
        for (int column : {2, 3, 4, 5, 7, 8})
            QVERIFY(read.rows[1][column].isNull());
        // QVariant compares numbers of different types by value, so the comparison of the rows
        // above would also accept a wrong number type. The types are therefore checked by
        // themselves.
        QCOMPARE(read.rows[0][4].typeId(), QMetaType::LongLong);
        QCOMPARE(read.rows[0][6].typeId(), QMetaType::Bool);
    }

    // Each case gives a field, a double and the exact text its attribute must have. Trailing zeros
    // are dropped and no exponent is used.
    void numbersArePlainDecimals_data()
    {
        QTest::addColumn<RecordField>("numberField");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        // Precision decides whether the scale counts: whole and undeclared both have scale 0, yet
        // 2.5 becomes 3 in the first, which has precision 10, while 1.125 keeps its digits in the
        // second, which has none.
        const RecordField money = field("JE", FieldKind::Numeric, 0, 16, 2);
        const RecordField whole = field("JE", FieldKind::Numeric, 0, 10, 0);
        const RecordField undeclared = field("JE", FieldKind::Numeric);
        const RecordField real = field("JE", FieldKind::Float, 8);
        // The sum is 0.30000000000000004 as a double; at scale 2 it is 0.30, written without the
        // last zero.
        QTest::newRow("binary noise rounded to scale") << money << 0.1 + 0.2 << "0.3";
        // The double nearest to 2.675 lies slightly below it, so rounding the binary value would
        // give 2.67. The expected 2.68 needs rounding of the decimal digits as a person reads
        // them.
        QTest::newRow("half away from zero") << money << 2.675 << "2.68";
        QTest::newRow("negative half") << money << -2.675 << "-2.68";
        QTest::newRow("carry into units") << money << 9.995 << "10";
        // Rounding to two decimals leaves -0.00, whose sign must go as well.
        QTest::newRow("no negative zero") << money << -0.001 << "0";
        // Half goes away from zero here; rounding half to even would give 2.
        QTest::newRow("scale zero") << whole << 2.5 << "3";
        QTest::newRow("no precision keeps digits") << undeclared << 1.125 << "1.125";
        // A Float field has no scale to round to, so the shortest digits that read back as the
        // same double are written, noise included.
        QTest::newRow("float shortest round trip") << real << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("large without exponent") << real << 1e20 << "100000000000000000000";
        QTest::newRow("small without exponent") << real << 1e-7 << "0.0000001";
    }
    void numbersArePlainDecimals()
    {
        QFETCH(RecordField, numberField);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(writtenValue(numberField, value), expected);
    }

    void readsFilesOfOtherTools()
    {
        // Variants of declaration and what is expected of them: a type on the element or in
        // s:datatype, rs:name replacing the name c2, rs:maybenull='false' making a field not
        // nullable, i2 as a two-byte integer, currency without a scale as scale 4, and no type at
        // all as text. The maxLength of a number is not taken as its width.
        const QString fields = QStringLiteral(
            "<s:AttributeType name='BM' rs:number='1' rs:nullable='true' rs:writeunknown='true'>\n"
            "  <s:datatype dt:type='string' rs:dbtype='str' dt:maxLength='10'/>\n"
            "</s:AttributeType>\n"
            "<s:AttributeType name='c2' rs:name='商品 名称' rs:number='2'>\n"
            "  <s:datatype dt:type='string' dt:maxLength='40' rs:maybenull='false'/>\n"
            "</s:AttributeType>\n"
            "<s:AttributeType name='JE' rs:number='3' rs:nullable='true' rs:writeunknown='true'>\n"
            "  <s:datatype dt:type='number' rs:dbtype='numeric' dt:maxLength='19' rs:scale='2' rs:precision='16' rs:fixedlength='true'/>\n"
            "</s:AttributeType>\n"
            "<s:AttributeType name='RQ' rs:number='4' rs:nullable='true' rs:writeunknown='true'>\n"
            "  <s:datatype dt:type='dateTime' rs:dbtype='timestamp' dt:maxLength='16' rs:scale='0' rs:precision='19' rs:fixedlength='true'/>\n"
            "</s:AttributeType>\n"
            "<s:AttributeType name='SL' rs:number='5' dt:type='i2'/>\n"
            "<s:AttributeType name='QY' rs:number='6' dt:type='boolean'/>\n"
            "<s:AttributeType name='TP' rs:number='7'><s:datatype dt:type='bin.hex' dt:maxLength='8'/></s:AttributeType>\n"
            "<s:AttributeType name='YE' rs:number='8'><s:datatype dt:type='number' rs:dbtype='currency' dt:maxLength='8' rs:precision='19'/></s:AttributeType>\n"
            "<s:AttributeType name='BZ' rs:number='9'/>\n");
        // Rows use the declared attribute name, c2, not the rs:name. The undeclared XX is passed
        // over. A pending insert counts as a record and a pending delete does not. An update
        // starts from its original and takes over what the new row names: 04 gets a new c2, keeps
        // JE 5 and QY false, and loses SL through rs:forcenull.
        const QString rows = QStringLiteral(
            "<z:row BM='01' c2='可口可乐&apos;330ml&apos; &amp; &lt;听装&gt;&#x0D;&#x0A;第二行' JE='12.50' "
            "RQ='2026-03-01T08:30:00' SL='3' QY='True' TP='00ff10' YE='1E3' BZ='x' XX='not declared'/>\n"
            "<z:row BM='02' c2='雪碧' RQ='2026-03-02T09:15:30.25' QY='0'/>\n"
            "<rs:insert>\n"
            "  <z:row BM='03' c2='芬达' JE='-1.5' SL='-7' QY='1'/>\n"
            "</rs:insert>\n"
            "<rs:update>\n"
            "  <rs:original><z:row BM='04' c2='旧名' JE='5' SL='1' QY='false'/></rs:original>\n"
            "  <z:row c2='新名' rs:forcenull='SL'/>\n"
            "</rs:update>\n"
            "<rs:delete><z:row BM='05' c2='已删除'/></rs:delete>\n");

        RecordSet set;
        QString error;
        QVERIFY2(taken(files::readAdoXml(document(fields, rows).toUtf8()), set, &error), qPrintable(error));

        const QList<RecordField> expectedFields = {
            field("BM", FieldKind::String, 10),
            field("商品 名称", FieldKind::String, 40, 0, 0, false),
            field("JE", FieldKind::Numeric, 0, 16, 2),
            field("RQ", FieldKind::DateTime),
            field("SL", FieldKind::Integer, 2),
            field("QY", FieldKind::Boolean),
            field("TP", FieldKind::Blob, 8),
            field("YE", FieldKind::Numeric, 0, 19, 4),
            field("BZ", FieldKind::String),
        };
        QCOMPARE(set.fields, expectedFields);

        // A default-made QVariant stands for an attribute that is absent from its row.
        const QVariant null;
        const QList<QList<QVariant>> expectedRows = {
            {QStringLiteral("01"), QStringLiteral("可口可乐'330ml' & <听装>\r\n第二行"), 12.5,
             at(2026, 3, 1, 8, 30), qlonglong(3), true, QByteArray::fromHex("00ff10"), 1000.0,
             QStringLiteral("x")},
            {QStringLiteral("02"), QStringLiteral("雪碧"), null, at(2026, 3, 2, 9, 15, 30, 250), null, false,
             null, null, null},
            {QStringLiteral("03"), QStringLiteral("芬达"), -1.5, null, qlonglong(-7), true, null, null, null},
            {QStringLiteral("04"), QStringLiteral("新名"), 5.0, null, null, false, null, null, null},
        };
        QCOMPARE(set.rows, expectedRows);
        QVERIFY(set.rows[3][4].isNull()); // forced null by the update

        // The search ignores case and goes by the field's final name, so c2, replaced through
        // rs:name, is not found and gives -1.
        QCOMPARE(set.indexOf(QStringLiteral("je")), 2);
        QCOMPARE(set.indexOf(QStringLiteral("商品 名称")), 1);
        QCOMPARE(set.indexOf(QStringLiteral("c2")), -1);
    }

    // One document in six encodings must give the same text. The undeclared GBK case has neither a
    // mark nor a declaration, and XML's default of UTF-8 does not fit its bytes, so the reader has
    // to tell from the content.
    void readsEncodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString doc = document(QStringLiteral("<s:AttributeType name='MC'/>\n"),
                                     QStringLiteral("<z:row MC='可口可乐（听装）'/>\n"));
        const QString declared = QStringLiteral("<?xml version='1.0' encoding='%1'?>\n");
        // The encoder keeps state and puts the byte order mark before the first text it encodes,
        // so it serves for one document only.
        QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        QTest::newRow("utf-8") << doc.toUtf8();
        QTest::newRow("utf-8 with BOM") << QByteArray("\xEF\xBB\xBF" + doc.toUtf8());
        QTest::newRow("utf-8 declared") << (declared.arg("UTF-8") + doc).toUtf8();
        QTest::newRow("GB2312 declared") << text::toGbk(declared.arg("GB2312") + doc);
        QTest::newRow("GBK undeclared") << text::toGbk(doc);
        QTest::newRow("utf-16 with BOM") << QByteArray(utf16.encode(declared.arg("UTF-16") + doc));
    }
    void readsEncodings()
    {
        QFETCH(QByteArray, bytes);
        RecordSet set;
        QString error;
        QVERIFY2(taken(files::readAdoXml(bytes), set, &error), qPrintable(error));
        QCOMPARE(set.rows.size(), 1);
        QCOMPARE(set.rows[0][0].toString(), QStringLiteral("可口可乐（听装）"));
    }

    // The second column is a part the error must contain: "line" for broken XML, "schema" where no
    // fields are declared, and the column's name for a value that does not fit its type.
    void rejectsDamagedInput_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("mentioned");
        const auto row = [](const char *attributes) {
            return document(typedFields, QStringLiteral("<z:row %1/>\n").arg(QLatin1StringView(attributes))).toUtf8();
        };
        const QByteArray whole = row("JE='1.5'");
        QTest::newRow("empty") << QByteArray() << "line";
        QTest::newRow("not xml") << QByteArray("货品资料 not xml") << "line";
        // "<z:row JE=" is ten characters long, so the text ends after the equals sign, before the
        // opening quote.
        QTest::newRow("truncated") << whole.left(whole.indexOf("<z:row") + 10) << "line";
        QTest::newRow("no schema")
            << QByteArray("<xml xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>"
                          "<rs:data><z:row A='1'/></rs:data></xml>")
            << "schema";
        // Here the schema element is present but declares no field, which is refused like a schema
        // that is absent.
        QTest::newRow("schema without fields") << document(QString(), QString()).toUtf8() << "schema";
        QTest::newRow("bad number") << row("JE='十二元'") << "JE";
        // 1e999 is well formed but beyond the largest double, about 1.8e308, and must not come in
        // as infinity.
        QTest::newRow("number with exponent overflow") << row("JE='1e999'") << "JE";
        QTest::newRow("bad integer") << row("SL='1.5'") << "SL";
        // The form is right but the day does not exist; it must be refused, not moved into March.
        QTest::newRow("impossible date") << row("RQ='2026-02-30T00:00:00'") << "RQ";
        QTest::newRow("bad boolean") << row("QY='yes'") << "QY";
        QTest::newRow("bad base64") << row("TP='@@@'") << "TP";
        // The numbered names keep the attributes distinct, since a repeated one would already be
        // an XML error. None is declared, so it is their number alone that has to cause the
        // refusal.
        QByteArray flood;
        for (int i = 0; i < 100000; ++i)
            flood += " U" + QByteArray::number(i) + "='1'";
        QTest::newRow("100,000 undeclared attributes") << row(flood.constData()) << "z:row carries more than";
    }
    void rejectsDamagedInput()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, mentioned);
        // The set starts with old content, which shows that a refusal leaves it empty and does not
        // keep earlier records or half of the new ones.
        RecordSet set{{field("OLD", FieldKind::String)}, {{QStringLiteral("old")}}};
        QString error;
        QVERIFY(!taken(files::readAdoXml(bytes), set, &error));
        QVERIFY2(error.contains(mentioned, Qt::CaseInsensitive), qPrintable(error));
        QVERIFY2(!hasChinese(error), qPrintable(error));
        QVERIFY(set.fields.isEmpty());
        QVERIFY(set.rows.isEmpty());
    }

    // Plain rows are read without the general XML reader; whatever they hold, the outcome must be
    // the general reader's (a comment at the start of the data section makes it read them).
    void plainRowsReadAsTheXmlReaderDoes_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::newRow("typed values") << "<z:row JE='-12.50' SL='3' RQ='2026-03-01T08:30:00.5' QY='True' TP='AP8Q' 名称='可乐'/>\n"
                                         "<z:row SL='4'/>\n";
        // Apart from the five named references there are decimal and hexadecimal ones. U+1F600
        // takes two UTF-16 units in a QString, and the digit of SL comes only through a reference,
        // so references must be resolved before the number is read.
        QTest::newRow("references") << "<z:row 名称='&lt;&gt;&amp;&quot;&apos;&#20013;&#x6587;&#x1F600;&#10;&#9;' SL='&#x31;'/>\n";
        // By the rules of XML each literal tab or line break in the value becomes a space, and a
        // CR LF pair becomes one space, not two.
        QTest::newRow("literal tab and line break") << "<z:row 名称='a\tb\r\nc\nd'/>\n";
        QTest::newRow("CRLF between rows, double quotes") << "<z:row 名称=\"it's\" SL = '1' />\r\n<z:row\r\n SL='2'/>\r\n";
        // The values reach to and past the limits: the lowest 64-bit integer, one of twenty digits
        // that does not fit, and a fraction of 17 digits. The test does not say which are
        // accepted, only that both ways agree.
        QTest::newRow("numbers in every form") << "<z:row JE='-0' SL='007'/>\n<z:row JE='123456789012.345678' SL='-9223372036854775808'/>\n"
                                                  "<z:row JE='0.30000000000000004' SL='99999999999999999999'/>\n<z:row JE='1e3' SL='+5'/>\n"
                                                  "<z:row JE=' 2.5 ' SL=' 7'/>\n<z:row JE='.5'/>\n";
        QTest::newRow("empty values") << "<z:row 名称='' SL=''/>\n";
        QTest::newRow("undeclared and rowset attributes") << "<z:row SL='1' XX='2' rs:forcenull='SL'/>\n";
        // A repeated attribute is not well-formed XML, nor are the next two cases, the undeclared
        // entity, the reference to no character or the bare < in a value. The quick way must
        // refuse them too, with the same error text.
        QTest::newRow("repeated attribute") << "<z:row SL='1' SL='2'/>\n";
        QTest::newRow("attributes not apart") << "<z:row SL='1'QY='1'/>\n";
        QTest::newRow("attribute without value") << "<z:row SL/>\n";
        QTest::newRow("element with content") << "<z:row SL='1'>x</z:row>\n";
        // z:rows begins with the letters of z:row, so comparing only the start of the name would
        // take it for a record.
        QTest::newRow("other element name") << "<z:rows SL='1'/>\n<z:row SL='2'/>\n";
        QTest::newRow("undeclared entity") << "<z:row 名称='&nbsp;'/>\n";
        QTest::newRow("reference to no character") << "<z:row 名称='&#0;'/>\n";
        QTest::newRow("markup in value") << "<z:row 名称='a<b'/>\n";
        QTest::newRow("malformed typed values") << "<z:row SL='1'/>\n<z:row JE='1,5'/>\n";
        // The rows close the frame's data section and open another, which the frame then closes,
        // so the document stays well formed.
        QTest::newRow("a second data section") << "<z:row SL='1'/>\n</rs:data>\n<rs:data>\n<z:row SL='2'/>\n";
        QTest::newRow("an error after the plain rows") << "<z:row SL='1'/>\n</rs:data>\n<rs:data>\n<z:row SL='x'/>\n";
        QTest::newRow("pending rows after plain ones") << "<z:row SL='1'/>\n<rs:insert><z:row SL='2'/></rs:insert>\n";
        QTest::newRow("text between rows") << "<z:row SL='1'/>x\n";
    }
    void plainRowsReadAsTheXmlReaderDoes()
    {
        QFETCH(QString, rows);
        const QString plain = document(typedFields + QStringLiteral("<s:AttributeType name='名称'/>\n"), rows);
        QString general = plain;
        // replace() changes every occurrence, so a second data section gets its comment as well.
        // The comment has no line break and the rows begin on the next line, so line numbers in
        // error texts stay equal.
        general.replace(QStringLiteral("<rs:data>"), QStringLiteral("<rs:data><!---->"));
        RecordSet plainSet, generalSet;
        QString plainError, generalError;
        QCOMPARE(taken(files::readAdoXml(plain.toUtf8()), plainSet, &plainError), taken(files::readAdoXml(general.toUtf8()), generalSet, &generalError));
        QCOMPARE(plainError, generalError);
        QCOMPARE(plainSet.fields, generalSet.fields);
        QCOMPARE(plainSet.rows, generalSet.rows);
    }

    // A file brings at most as many records as a worksheet has rows, however it holds them; one
    // more refuses the whole file.
    void recordsPastTheBoundRefuseTheFile_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("refused");
        for (const char *form : {"plain", "general", "pending inserts", "gbk"}) {
            QTest::newRow(qPrintable(QString("%1, one past the bound").arg(form))) << form << int(files::maxImportRecords + 1) << true;
            if (QByteArray(form) == "plain")
                QTest::newRow("plain, at the bound") << form << int(files::maxImportRecords) << false;
        }
        // The first section fills the bound exactly and the single row of the second passes it, so
        // the count has to run on across sections.
        QTest::newRow("plain rows and a second section past the bound together")
            << "two sections" << int(files::maxImportRecords) << true;
    }
    void recordsPastTheBoundRefuseTheFile()
    {
        QFETCH(QString, form);
        QFETCH(int, rows);
        QFETCH(bool, refused);
        QString text = document(QStringLiteral("<s:AttributeType name='SL' dt:type='int'/>\n"),
                                QStringLiteral("<z:row SL='7'/>\n").repeated(rows));
        // Each form alters the finished document by text replacement; "plain" and "gbk" leave it
        // as it is. For pending inserts one rs:insert encloses all the rows.
        if (form == "general")
            text.replace(QStringLiteral("<rs:data>"), QStringLiteral("<rs:data><!---->"));
        else if (form == "pending inserts")
            text.replace(QStringLiteral("<rs:data>"), QStringLiteral("<rs:data><rs:insert>")).replace(QStringLiteral("</rs:data>"), QStringLiteral("</rs:insert></rs:data>"));
        else if (form == "two sections")
            text.replace(QStringLiteral("</rs:data>"), QStringLiteral("</rs:data><rs:data><z:row SL='8'/></rs:data>"));
        const QByteArray bytes = form == "gbk" ? text::toGbk(text) : text.toUtf8();
        // The text holds about a million rows of 16 characters, two bytes each in memory, and is
        // released before the reading begins.
        text.clear();
        RecordSet set;
        QString error;
        const bool read = taken(files::readAdoXml(bytes), set, &error);
        if (!refused) {
            QVERIFY2(read, qPrintable(error));
            QCOMPARE(set.rows.size(), qsizetype(rows));
            return;
        }
        QVERIFY(!read);
        // The message is the same for each form, whichever way the records were read.
        QCOMPARE(error, QString("文件超出了能够导入的范围，未导入任何数据：记录超过1048576条"));
    }

    // The values a reader keeps count against the memory cap across records: 15 values of 64 MiB
    // stay within it, a 16th in the next record passes it (one shared array stands for them all).
    void valuesPastTheMemoryCapRefuseTheFile()
    {
        // Copies of a QByteArray share their data, so the lists below need the memory of one 64
        // MiB array while they count as many.
        const QVariant big = QByteArray(64 << 20, 'x');
        files::ImportBound bound;
        QString error;
        // The bound keeps its total between calls: 15 values make 960 MiB, and the one in the next
        // call brings the bytes alone to 1024 MiB, which is already refused.
        QVERIFY(bound.admit(QList<QVariant>(15, big), &error));
        QVERIFY(!bound.admit(QList<QVariant>(1, big), &error));
        QCOMPARE(error, QString("文件超出了能够导入的范围，未导入任何数据：数据超过1024MB"));
    }

    void filesAreWrittenAndRead()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("货品.dat"));
        const RecordSet set{{field("MC", FieldKind::String, 20)}, {{QStringLiteral("雪碧")}}};
        QString error;
        QVERIFY2(done(files::writeAdoXmlFile(path, set), &error), qPrintable(error));
        RecordSet read;
        QVERIFY2(taken(files::readAdoXmlFile(path), read, &error), qPrintable(error));
        QCOMPARE(read.rows, set.rows);

        // The folder "none" does not exist and is not made by the writer, so reading and writing
        // both fail, and each error has to name the path.
        const QString missing = dir.filePath(QStringLiteral("none/x.dat"));
        QVERIFY(!taken(files::readAdoXmlFile(missing), read, &error));
        QVERIFY(error.contains(missing));
        QVERIFY(!done(files::writeAdoXmlFile(missing, set), &error));
        QVERIFY(error.contains(missing));
    }
};

// The tests run without an application object, so nothing called here may need one or its event
// loop.
QTEST_APPLESS_MAIN(TestAdoXml)
#include "tst_adoxml.moc"
