/*
 * Runs the HTTP text client against a local server, and the address checks against literals and
 * this machine's own interfaces. A slot whose name ends in _data fills a table, and the slot it is
 * named after runs once per row, fetching the columns by name. Each HTTP run builds its own
 * server, so the requests recorded there belong to that run alone.
 */
#include "platform/net/HostAddresses.h"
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
        // A failing row compares the message, not the body: status 500 with "oops" is expected to
        // read "HTTP 500".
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
        // Exactly one request, with path and query intact. The path is appended without a slash,
        // so the base URL has to end in one.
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
        // Far above the 300 ms timeout so that a slow machine passes, yet still a bound on how
        // long the call may hang.
        QVERIFY(clock.elapsed() < 5000);
    }

    void numericAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<bool>("loopback");
        QTest::newRow("ipv4") << "192.168.1.5" << true << false;
        QTest::newRow("ipv4 loopback net") << "127.8.0.1" << true << true;
        QTest::newRow("ipv6 loopback") << "::1" << true << true;
        QTest::newRow("mapped loopback") << "::ffff:127.0.0.1" << true << true;
        QTest::newRow("ipv6 with scope") << "fe80::1%eth0" << true << false;
        QTest::newRow("short ipv4 is a name") << "127.1" << false << false;
        QTest::newRow("host name") << "localhost" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void numericAddresses()
    {
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        QFETCH(bool, loopback);
        QCOMPARE(net::IsNumericAddress(text), numeric);
        QCOMPARE(net::IsLoopbackAddress(text), loopback);
        // Loopback implies local; the reverse is not demanded, since a network card's address is
        // local too.
        if (loopback)
            QVERIFY(net::IsLocalAddress(text));
    }

    void theComputersAddressesAreLocal()
    {
        const QList<net::InterfaceAddress> addresses = net::LocalAddresses();
        QVERIFY(!addresses.isEmpty()); // the loopback interface at least
        for (const net::InterfaceAddress &address : addresses) {
            QVERIFY2(net::IsLocalAddress(address.text), qPrintable(address.text));
            QCOMPARE(address.loopback, net::IsLoopbackAddress(address.text));
        }
        QVERIFY(!net::IsLocalAddress("192.0.2.44")); // the documentation network
        // Plain http to the loopback host is expected to pass even with false as the second
        // argument, and with the brackets that URLs put around IPv6.
        QVERIFY(net::IsTransportAllowed(QUrl("http://[::1]:8080/x"), false));
    }
};

// Calls the private slots in turn. The moc include has to follow because the Q_OBJECT class is
// declared in a .cpp file.
QTEST_MAIN(TestHttp)
#include "tst_http.moc"
