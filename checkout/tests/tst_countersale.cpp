// The counter sale's own rules without the screen: the banner's colour texts, the button layout and
// the banner read from the option row on both kinds.
#include "checkout/CounterSale.h"

#include "core/Settings.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QtTest>

class TestCounterSale : public QObject {
    Q_OBJECT
private slots:
    void colorOfText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        QTest::newRow("named") << "clGreen" << QColor(0, 128, 0);
        QTest::newRow("named, any case") << "CLRED" << QColor(255, 0, 0);
        QTest::newRow("number, red low") << "255" << QColor(255, 0, 0);
        QTest::newRow("number, blue high") << "16711680" << QColor(0, 0, 255);
        QTest::newRow("hex number") << "$00FF00" << QColor(0, 255, 0);
        QTest::newRow("html") << "#336699" << QColor(0x33, 0x66, 0x99);
        QTest::newRow("out of range") << "99999999" << QColor();
        QTest::newRow("nonsense") << "clNothing" << QColor();
        QTest::newRow("empty") << "" << QColor();
    }
    void colorOfText()
    {
        QFETCH(QString, text);
        QFETCH(QColor, color);
        QCOMPARE(ColorOfText(text), color);
    }

    // Two rows of three, 8 pixels apart; never narrower than the first button already is.
    void buttonRects()
    {
        const QList<QRect> wide = CounterButtonRects(336, 0, 10, 50, 40);
        QCOMPARE(wide.size(), 6);
        QCOMPARE(wide[0], QRect(0, 10, 100, 40));
        QCOMPARE(wide[2], QRect(216, 10, 100, 40));
        QCOMPARE(wide[3], QRect(0, 58, 100, 40));
        QCOMPARE(CounterButtonRects(100, 0, 0, 50, 40)[1].width(), 50);
    }

    // The banner takes Adv_Word, or the company's name when it is empty.
    void banner_data() { testing::addKindRows(); }
    void banner()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        CompanyName = "一号店";
        set.insert("GG_XTBL", {{"DWMC", "一号店"}, {"Adv_Word", ""}, {"Adv_FontName", "宋体"}, {"Adv_FontSize", 20}, {"Adv_FontColor", "clNavy"}, {"MSG", "通知"}});
        const Result<CounterBanner> banner = ReadCounterBanner(set.connection());
        QVERIFY2(banner.ok(), qPrintable(banner.message()));
        QCOMPARE(banner->title, QString(" - 一号店"));
        QCOMPARE(banner->fontSize, 20);
        QCOMPARE(banner->color, QColor(0, 0, 128));
        QCOMPARE(banner->message, QString("通知"));
        set.connection().exec("delete from GG_XTBL");
        QVERIFY(!ReadCounterBanner(set.connection()).ok());
    }
};

QTEST_MAIN(TestCounterSale)
#include "tst_countersale.moc"
