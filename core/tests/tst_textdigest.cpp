#include "core/TextDigest.h"

#include <QtTest>

class TestTextDigest : public QObject {
    Q_OBJECT
private slots:
    void digest_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty") << "" << "D41D8CD98F00B204E9800998ECF8427E";
        QTest::newRow("abc") << "abc" << "900150983CD24FB0D6963F7D28E17F72";
        // MD5 of the GBK bytes B9 DC C0 ED D4 B1; the UTF-8 bytes would give B1DAE9BC...
        QTest::newRow("chinese") << "管理员" << "8178134EDE762C42E41A7B1695082E28";
    }
    void digest()
    {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        QCOMPARE(MD5HexUpper(text), digest);
        QCOMPARE(MD5HexUpper(text, QLatin1Char('x')), digest);
        QCOMPARE(MD5HexUpper(text, QLatin1Char('Q')), QLatin1Char('\'') + digest + QLatin1Char('\''));
    }
};

QTEST_APPLESS_MAIN(TestTextDigest)
#include "tst_textdigest.moc"
