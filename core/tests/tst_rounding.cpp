/*
 * Pins down the rounding of amounts, the checks on typed numbers and the whole part of quotients,
 * mostly through tables of input and expected result. Before each row init builds a fresh
 * recording UI and a one-record dataset, so a test sees only its own messages and values. The text
 * tests install a handler on a field and set text through it, then compare the field and the
 * message. The last test checks WholePart against a slower calculation over decimal text.
 */
#include "core/Rounding.h"
#include "platform/text/Decimal.h"
#include "platform/ui/ScriptedUi.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cmath>

namespace {

// Doubles compared exactly, shown with every digit on failure.
QString exact(double value)
{
    // Seventeen significant digits tell any two different doubles apart, whereas QCOMPARE on
    // doubles allows a small tolerance.
    return QString::number(value, 'g', 17);
}

// The label is fixed to the one the tests pass; %1 takes the rounded value as text.
const QString RangeMessage = QStringLiteral("[金额]的值[%1]超出允许范围！");

} // namespace

class TestRounding : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again for each data row, so handlers set on
    // a field do not carry over.
    void init()
    {
        m_ui = std::make_unique<ui::ScriptedUi>();
        m_lines = std::make_unique<db::Dataset>();
        // The three float fields differ in scale: 2, 4 and none given. The digit limits in
        // decimalText depend on it.
        m_lines->addField("JE", db::FieldType::Float, 0, 2);
        m_lines->addField("DJ", db::FieldType::Float, 0, 4);
        m_lines->addField("SL", db::FieldType::Float);
        m_lines->addField("FJS", db::FieldType::Integer);
        m_lines->createDataset();
        // DJ gets no label on purpose, so its message has to fall back on the field name.
        m_lines->fieldInfo(m_lines->fieldIndex("JE")).displayLabel = "金额";
        m_lines->fieldInfo(m_lines->fieldIndex("FJS")).displayLabel = "附件数";
        m_lines->append();
        // A rejected text must leave this 7 in place, which shows that nothing was stored.
        for (const char *name : {"JE", "DJ", "SL"})
            (*m_lines)[name].setValue(7.0);
        (*m_lines)["FJS"].setValue(7);
        m_lines->post();
    }
    void cleanup()
    {
        m_lines.reset();
        m_ui.reset();
    }

    void roundValue_data()
    {
        // Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. RoundHalfUpTrunc
        // below differs for negative values.
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("rounded");
        QTest::newRow("half up, no decimals") << 0 << 2.5 << 3.0;
        QTest::newRow("negative half away from zero") << 0 << -2.5 << -3.0;
        QTest::newRow("negative below half") << 0 << -2.4 << -2.0;
        QTest::newRow("zero") << 0 << 0.0 << 0.0;
        QTest::newRow("above half, 2 decimals") << 2 << 2.346 << 2.35;
        QTest::newRow("negative above half, 2 decimals") << 2 << -2.346 << -2.35;
        QTest::newRow("below half, 2 decimals") << 2 << 2.344 << 2.34;
        // Halves that a binary double holds just below the half still go up.
        QTest::newRow("1.005") << 2 << 1.005 << 1.01;
        QTest::newRow("2.675") << 2 << 2.675 << 2.68;
        QTest::newRow("3 x 1.005") << 2 << 3 * 1.005 << 3.02;
        QTest::newRow("-2.345") << 2 << -2.345 << -2.35;
        QTest::newRow("small negative to zero") << 2 << -0.004 << 0.0;
        // The double nearest 9.995 lies just under it, yet the result must carry through both
        // decimals to 10.
        QTest::newRow("carry into a new digit") << 2 << 9.995 << 10.0;
        QTest::newRow("4 decimals") << 4 << 0.00005 << 0.0001;
        QTest::newRow("no rounding needed") << 2 << 8765487654.5 << 8765487654.5;
    }
    void roundValue()
    {
        QFETCH(int, decimals);
        QFETCH(double, value);
        QFETCH(double, rounded);
        QCOMPARE(exact(RoundValue(decimals, "金额", value)), exact(rounded));
        // A value within range is rounded silently even though a label is given.
        QVERIFY(m_ui->shown().isEmpty());
    }

    // The limit is on the length of the rounded value's text: 10 characters without decimals, 12
    // with two. A value that is too long gives 0, and a message only if there is a label.
    void roundValueOutOfRange_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("result");
        QTest::addColumn<QString>("message");
        QTest::newRow("11 characters without a point") << 0 << "金额" << 87654876540.0 << 0.0 << RangeMessage.arg("87654876540");
        QTest::newRow("silent without a label") << 0 << "" << 87654876540.0 << 0.0 << "";
        // The text has ten digits, the point and one decimal, 12 in all. The trailing zero of .50
        // is not counted, or this would be 13 and fail.
        QTest::newRow("money of 12 characters with the point") << 2 << "金额" << 8765487654.5 << 8765487654.5 << "";
        QTest::newRow("money of 13 characters") << 2 << "金额" << 87654876540.5 << 0.0 << RangeMessage.arg("87654876540.5");
        QTest::newRow("the minus sign counts") << 2 << "金额" << -8765487654.5 << 0.0 << RangeMessage.arg("-8765487654.5");
        QTest::newRow("10 characters without a point") << 0 << "金额" << 9876543210.0 << 9876543210.0 << "";
        // The length is taken after rounding: 9999999999.5 becomes 10000000000, which has 11
        // characters, and the message shows that rounded value.
        QTest::newRow("rounding up makes it too long") << 0 << "金额" << 9999999999.5 << 0.0 << RangeMessage.arg("10000000000");
    }
    void roundValueOutOfRange()
    {
        QFETCH(int, decimals);
        QFETCH(QString, label);
        QFETCH(double, value);
        QFETCH(double, result);
        QFETCH(QString, message);
        QCOMPARE(exact(RoundValue(decimals, label, value)), exact(result));
        QCOMPARE(m_ui->texts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty()) {
            QCOMPARE(m_ui->shown().first().caption, QString("提示"));
            // Only the low four bits are compared with Ok, so other bits in the flags do not
            // matter.
            QCOMPARE(m_ui->shown().first().flags & 0xF, unsigned(ui::Ok));
        }
    }

    void roundMoneyIsTwoDecimals()
    {
        // The empty label keeps the out-of-range case below silent; it still gives 0.
        QCOMPARE(exact(RoundMoney({}, 1.005)), exact(1.01));
        QCOMPARE(exact(RoundMoney({}, 87654876540.5)), exact(0));
    }

    // The rows follow one rule: add half a unit, then cut toward zero. So -2.444 + 0.005 = -2.439
    // gives -2.43, and -12.375 + 0.005 = -12.37 stays there, while positive values round half up
    // as usual.
    void roundHalfUpTrunc_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("rounded");
        QTest::newRow("half up") << 2 << 12.375 << 12.38;
        QTest::newRow("negative half toward zero") << 2 << -12.375 << -12.37;
        QTest::newRow("negative below half moves toward zero") << 2 << -2.444 << -2.43;
        QTest::newRow("negative above half") << 2 << -2.446 << -2.44;
        QTest::newRow("negative within half a unit gives zero") << 2 << -0.004 << 0.0;
        QTest::newRow("binary half below goes up") << 2 << 1.005 << 1.01;
        QTest::newRow("3 x 1.005") << 2 << 3 * 1.005 << 3.02;
        QTest::newRow("no decimals") << 0 << 2.5 << 3.0;
        QTest::newRow("negative, no decimals") << 0 << -2.5 << -2.0;
        QTest::newRow("zero") << 2 << 0.0 << 0.0;
    }
    void roundHalfUpTrunc()
    {
        QFETCH(int, decimals);
        QFETCH(double, value);
        QFETCH(double, rounded);
        QCOMPARE(exact(RoundHalfUpTrunc(decimals, value)), exact(rounded));
    }

    // Integer digits and scale share twelve places: ten digits at scale 2, eight at scale 4. The
    // decimals may not exceed the scale, and the sign takes no place.
    void decimalText_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message"); // empty when accepted
        QTest::addColumn<QVariant>("stored");
        const QVariant kept = 7.0;
        QTest::newRow("10 integer digits at scale 2") << "JE" << "8765487654.55" << "" << QVariant(8765487654.55);
        QTest::newRow("11 integer digits at scale 2")
            << "JE" << "87654876540" << "对于[金额]的值[87654876540],其整数部分超出允许范围！" << kept;
        QTest::newRow("3 decimals at scale 2") << "JE" << "1.555" << "对于[金额]的值[1.555],其小数部分超出允许范围！" << kept;
        // The decimal part is checked first, so only one message appears.
        QTest::newRow("both too long: the decimal part is named")
            << "JE" << "87654876540.555" << "对于[金额]的值[87654876540.555],其小数部分超出允许范围！" << kept;
        QTest::newRow("letters") << "JE" << "abc" << "[金额]的值[abc]不是合法的数字！" << kept;
        QTest::newRow("exponent form is no plain number") << "JE" << "1e5" << "[金额]的值[1e5]不是合法的数字！" << kept;
        QTest::newRow("empty stores null") << "JE" << "" << "" << QVariant();
        QTest::newRow("the sign is no digit") << "JE" << "-8765487654.55" << "" << QVariant(-8765487654.55);
        QTest::newRow("8 integer digits at scale 4") << "DJ" << "87654321.1234" << "" << QVariant(87654321.1234);
        QTest::newRow("9 integer digits at scale 4, named by the field")
            << "DJ" << "876543210" << "对于[DJ]的值[876543210],其整数部分超出允许范围！" << kept;
        QTest::newRow("unknown scale limits the integer part only") << "SL" << "1.123456" << "" << QVariant(1.123456);
    }
    void decimalText()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QVariant, stored);
        db::Field f = (*m_lines)[field];
        // With the handler installed, setText checks the text before storing; a refused text shows
        // the message and leaves the old value.
        f.info().onSetText = DecimalFieldTextHandler();
        f.setText(text);
        QCOMPARE(f.value(), stored);
        QCOMPARE(m_ui->texts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty())
            QCOMPARE(m_ui->shown().first().caption, QString("提示"));

        m_ui->clear();
        // No row expects -1, so a value left unset for empty text would not pass as the expected
        // 0.
        double value = -1;
        // The function returns true for bad text, hence the comparison with a message being
        // present.
        QCOMPARE(BadDecimalTextValue(f, text, {}, value), !message.isEmpty());
        if (message.isEmpty())
            QCOMPARE(value, stored.isNull() ? 0.0 : stored.toDouble());
        QCOMPARE(BadDecimalText(f, text), !message.isEmpty());
    }

    void decimalTextNamesTheGivenLabel()
    {
        // The label passed in takes precedence over the field's own display label 金额.
        QVERIFY(BadDecimalText((*m_lines)["JE"], "1.555", "单价"));
        QCOMPARE(m_ui->lastText(), QString("对于[单价]的值[1.555],其小数部分超出允许范围！"));
    }

    void integerText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("integer") << "123" << "" << QVariant(123);
        QTest::newRow("not an integer") << "12a" << "[附件数]的值[12a]不是合法的整数！" << QVariant(7);
        QTest::newRow("decimal is not an integer") << "1.5" << "[附件数]的值[1.5]不是合法的整数！" << QVariant(7);
        // The text is worth 1 but has 11 characters: the limit counts characters, leading zeros
        // included, not the size of the number.
        QTest::newRow("longer than 10 characters") << "00000000001" << "[附件数]的值[00000000001]超出允许范围！" << QVariant(7);
        QTest::newRow("empty stores null") << "" << "" << QVariant();
    }
    void integerText()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QVariant, stored);
        db::Field f = (*m_lines)["FJS"];
        f.info().onSetText = IntegerFieldTextHandler();
        f.setText(text);
        // Null is compared by itself because toInt() on an empty variant gives 0 and would hide
        // the difference between null and zero.
        QCOMPARE(f.value().isNull(), stored.isNull());
        if (!stored.isNull())
            QCOMPARE(f.asInteger(), stored.toInt());
        QCOMPARE(m_ui->texts(), message.isEmpty() ? QStringList() : QStringList{message});
    }

    void safeStrToInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("empty") << "" << 0;
        // The whole text must be a number; the leading 12 is not used.
        QTest::newRow("with a letter") << "12a" << 0;
        QTest::newRow("number") << "42" << 42;
        QTest::newRow("negative") << "-7" << -7;
    }
    void safeStrToInt()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(SafeStrToInt(text), value);
    }

    // Quotients of pack splits: binary noise of a whole number is absorbed at nine decimals, a
    // remainder is cut toward zero, and no -0 comes back.
    void wholePart_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("whole");
        // This is the closest double below 3, which a plain cut would turn into 2.
        QTest::newRow("noise below a whole") << 2.9999999999999996 << 3.0;
        QTest::newRow("negative noise") << -2.9999999999999996 << -3.0;
        QTest::newRow("25 / 12") << 25.0 / 12 << 2.0;
        QTest::newRow("-25 / 12") << -25.0 / 12 << -2.0;
        // At nine decimals this half rounds up to 1.000000000, whole part 1. The next row rounds
        // to 0.999999999 and is cut to 0.
        QTest::newRow("half at the ninth decimal") << 0.9999999995 << 1.0;
        QTest::newRow("below it") << 0.9999999994 << 0.0;
        QTest::newRow("negative fraction") << -0.3 << 0.0;
        // In binary this quotient comes out just under 3, the very noise that has to be absorbed.
        QTest::newRow("0.3 / 0.1") << 0.3 / 0.1 << 3.0;
        QTest::newRow("beyond the arithmetic shortcut") << 123456.99999999999 << 123457.0;
        QTest::newRow("large quotient") << 1e6 / 3 << 333333.0;
    }
    void wholePart()
    {
        QFETCH(double, value);
        QFETCH(double, whole);
        QCOMPARE(exact(WholePart(value)), exact(whole));
        // An equality check takes -0 for 0, so the sign bit is tested separately; it may be set
        // only for a negative result.
        QVERIFY(!std::signbit(WholePart(value)) || whole < 0);
    }

    // Quantities over packs as lines hold them give the whole part of their decimal text.
    void wholePartAgreesWithTheDecimalText()
    {
        // The fixed seed makes a failure repeatable.
        QRandomGenerator random(20261228);
        for (int i = 0; i < 100000; ++i) {
            // Gives quantities with at most four decimals between about -300 and 700, with the
            // power of ten spreading them over small and large sizes.
            const double quantity = std::round((random.generateDouble() - 0.3) * std::pow(10.0, 1 + random.bounded(7))) / 10000;
            // Packs hold 1 to 48, and on every fourth pass a tenth of that, 0.1 to 4.8, since
            // fractional divisors bring more binary noise.
            const double perPack = double(1 + random.bounded(48)) / (i % 4 == 0 ? 10 : 1);
            // Every fifth pass leaves the quantity undivided, so plain line quantities are covered
            // too.
            const double value = i % 5 == 0 ? quantity : quantity / perPack;
            // The sign is set aside before rounding at nine decimals, so a negative value is
            // treated like its positive twin, and put back afterwards.
            const double fromText = std::trunc(text::roundHalfUpTrunc(std::fabs(value), 9).toDouble());
            // A zero result is written as plain 0.0, because copysign would turn -0.3 into -0.
            const double expected = fromText == 0 ? 0.0 : std::copysign(fromText, value);
            // Compared by hand so that a failure names the input value as well as both results.
            if (exact(WholePart(value)) != exact(expected))
                QFAIL(qPrintable(QString("%1: %2, not %3").arg(exact(value), exact(WholePart(value)), exact(expected))));
        }
    }

private:
    std::unique_ptr<ui::ScriptedUi> m_ui;
    std::unique_ptr<db::Dataset> m_lines;
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file,
// not in a header.
QTEST_MAIN(TestRounding)
#include "tst_rounding.moc"
