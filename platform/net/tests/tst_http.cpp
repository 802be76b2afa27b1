#include "platform/net/Http.h"
#include "testing/LocalHttpServer.h"

#include <QtTest>

class TestHttp : public QObject {
    Q_OBJECT
private slots:
    void replies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("text");
        QTest::newRow("body as text") << 200 << QByteArray("10.0.0.5") << true << "10.0.0.5";
        QTest::newRow("utf-8") << 200 << QByteArray("总店") << true << "总店";
        QTest::newRow("server error") << 500 << QByteArray("oops") << false << "HTTP 500";
        QTest::newRow("not found") << 404 << QByteArray() << false << "HTTP 404";
    }
    void replies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, text);
        testing::LocalHttpServer server;
        server.reply(status, body);
        const Result<QString> reply = net::HttpGetText(QUrl(server.baseUrl() + "Api/Erp/X?a=1"), 5000);
        QCOMPARE(reply.ok(), ok);
        QCOMPARE(ok ? reply.value() : reply.message(), text);
        QCOMPARE(server.targets(), QStringList{"/Api/Erp/X?a=1"});
    }

    void stalledServerTimesOut()
    {
        testing::LocalHttpServer server;
        server.stall();
        QElapsedTimer clock;
        clock.start();
        const Result<QString> reply = net::HttpGetText(QUrl(server.baseUrl()), 300);
        QVERIFY(!reply.ok());
        QVERIFY2(reply.message().startsWith("连接超时"), qPrintable(reply.message()));
        QVERIFY(clock.elapsed() < 5000);
    }
};

QTEST_MAIN(TestHttp)
#include "tst_http.moc"
