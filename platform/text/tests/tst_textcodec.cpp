/*
 * Checks that text survives the trip to GBK bytes and back with the expected length, and that the
 * UTF-8 check tells the two encodings apart.
 */
#include "platform/text/TextCodec.h"
#include <QtTest>

class TestTextCodec : public QObject {
    Q_OBJECT
private slots:
    void roundTrip()
    {
        const QString s = QStringLiteral("超市ABC进销存");
        const QByteArray gbk = text::toGbk(s);
        QCOMPARE(gbk.size(), 13); // 5 Chinese characters x 2 + 3 ASCII
        QCOMPARE(text::fromGbk(gbk), s);
        QCOMPARE(text::gbkLength(s), 13);
    }
    void utf8Detection()
    {
        QVERIFY(text::isValidUtf8(QStringLiteral("提示").toUtf8()));
        // 提 is CC E1 in GBK; CC opens a UTF-8 pair, but E1 cannot continue it.
        QVERIFY(!text::isValidUtf8(text::toGbk(QStringLiteral("提示"))));
    }
};

QTEST_APPLESS_MAIN(TestTextCodec)
#include "tst_textcodec.moc"
