#include "core/Secrets.h"
#include "core/Settings.h"
#include "core/TextDigest.h"
#include "members/messaging/MemberNotices.h"
#include "members/messaging/MessagingEndpoints.h"
#include "members/messaging/SmsGateway.h"
#include "members/messaging/SmsText.h"
#include "platform/settings/IniFile.h"
#include "platform/text/TextCodec.h"
#include "testing/AccountSet.h"
#include "testing/LocalHttpServer.h"
#include "testing/TestDb.h"

#include <QSslKey>
#include <QSslServer>
#include <QTest>

namespace {

// A self-signed certificate for 127.0.0.1 that no trust store knows.
const QByteArray UntrustedKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgElEefRrVeNbS2BVn
WQ6+cU9Ui/dDwrTOZ3xJekgPKrChRANCAATbdc/hj4PnRQvV99rNM6zy0pEtShhu
s7Wt8RVT3/mQw/M4Lil+hp23b+uJd5wBAsgtBYfSiARYn2Bvxv0k76SN
-----END PRIVATE KEY-----
)";
const QByteArray UntrustedCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBjzCCATagAwIBAgIURoJLwnPWTi7Z2uRD/TnaavpIQWQwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIyNjIwNDgzM1oYDzIxMjYxMjAy
MjA0ODMzWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAATbdc/hj4PnRQvV99rNM6zy0pEtShhus7Wt8RVT3/mQw/M4Lil+hp23
b+uJd5wBAsgtBYfSiARYn2Bvxv0k76SNo2QwYjAdBgNVHQ4EFgQU8vmleIWZCWai
MhBb71Ib9MH+9TMwHwYDVR0jBBgwFoAU8vmleIWZCWaiMhBb71Ib9MH+9TMwDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0cAMEQC
IGsT0v+ZrR7NEOlNaq/Zu3niIBQqgdo5X8qr7kI+t/4DAiAVCwLf1kQcmojZicc2
gbdZx16nlarpaWD9aK1mxd1L2g==
-----END CERTIFICATE-----
)";

// The decoded value of a key of a request target ("/path?k=v&..."), read as the bytes say.
QString QueryValue(const QString &target, const QString &key, TextBytes bytes = TextBytes::Gbk)
{
    for (const QString &pair : target.section(QLatin1Char('?'), 1).split(QLatin1Char('&'))) {
        if (pair.section(QLatin1Char('='), 0, 0) != key)
            continue;
        QByteArray raw = pair.section(QLatin1Char('='), 1).toLatin1();
        raw.replace('+', ' ');
        raw = QByteArray::fromPercentEncoding(raw);
        return bytes == TextBytes::Gbk ? text::fromGbk(raw) : QString::fromUtf8(raw);
    }
    return {};
}

QStringList Numbers(int count)
{
    QStringList numbers;
    for (int i = 0; i < count; ++i)
        numbers << QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'));
    return numbers;
}

} // namespace

class TestMessaging : public QObject {
    Q_OBJECT

    // An account of the protocol, the gateways repointed to the server.
    void useGateway(testing::LocalHttpServer &server, int protocol, const QString &password = QStringLiteral("secret"))
    {
        const QString base = server.baseUrl().chopped(1);
        RepointMessagingEndpoints({base, base, base, 2000});
        DefaultIni->writeString("SMS", "UserId", "corp1");
        DefaultIni->writeString("SMS", "UserName", "shop");
        QVERIFY(WriteIniSecret(*DefaultIni, "SMS", "Pwd", password));
        DefaultIni->writeInteger("SMS", "ProviderType", protocol);
        ForgetSmsSettings();
        LoadSmsSettings(false);
    }

private slots:
    void cleanup()
    {
        RepointMessagingEndpoints({});
        ForgetSmsSettings();
        WxTemplateAccount.clear();
        WxNotifyOnRecharge = WxNotifyOnSale = false;
    }

    void encoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("gbk") << "您好 A&B" << int(TextBytes::Gbk) << QByteArray("%C4%FA%BA%C3+A%26B");
        QTest::newRow("utf-8") << "您好 A&B" << int(TextBytes::Utf8) << QByteArray("%E6%82%A8%E5%A5%BD+A%26B");
        QTest::newRow("tilde") << "a~b" << int(TextBytes::Gbk) << QByteArray("a%7Eb");
        QTest::newRow("kept") << "x@y*._-$!'()9" << int(TextBytes::Gbk) << QByteArray("x@y*._-$!'()9");
        QTest::newRow("hash and percent") << "#%=" << int(TextBytes::Utf8) << QByteArray("%23%25%3D");
    }
    void encoding()
    {
        QFETCH(QString, text);
        QFETCH(int, bytes);
        QFETCH(QByteArray, encoded);
        QCOMPARE(FormUrlEncode(text, TextBytes(bytes)), encoded);
        QCOMPARE(MD5HexUpper("123456"), QStringLiteral("E10ADC3949BA59ABBE56E057F20F883E"));
    }

    void lengthCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("head");
        QTest::newRow("65") << QString(65, 'a') << "检查结果：当前短信内容一共包含65个字。移动手机按2条发送；电信和联通手机按1条发送。";
        QTest::newRow("140") << QString(140, 'a') << "检查结果：当前短信内容一共包含140个字。移动手机按3条发送；电信和联通手机按2条发送。";
        QTest::newRow("281") << QString(281, 'a') << "检查结果：当前短信内容一共包含281个字\r\r，超出规定长度1个字，需要精简。";
        QTest::newRow("280 chinese") << QString(280, QChar(0x5b57)) << "检查结果：当前短信内容一共包含280个字。移动手机按5条发送；电信和联通手机按4条发送。";
    }
    void lengthCheck()
    {
        QFETCH(QString, text);
        QFETCH(QString, head);
        const QString report = SmsLengthReport(text);
        QVERIFY2(report.startsWith(head + "\r\r计费标准：1.移动手机"), qPrintable(report));
        QVERIFY(SmsLengthReport({}).isEmpty());
    }

    void mobileRule_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("mobile");
        QTest::newRow("17x") << "17712345678" << true;
        QTest::newRow("19x") << "19912345678" << true;
        QTest::newRow("10 digits") << "1381234567" << false;
        QTest::newRow("12x") << "12712345678" << false;
        QTest::newRow("12 digits") << "138123456789" << false;
        QTest::newRow("letter") << "1381234567a" << false;
    }
    void mobileRule()
    {
        QFETCH(QString, number);
        QFETCH(bool, mobile);
        QCOMPARE(IsMobileNumber(number), mobile);
    }

    void rechargeTemplate()
    {
        const QDateTime at(QDate(2024, 5, 9), QTime(10, 2, 3));
        MemberMessageValues values{"张小明", "男", "0007", "550", "0", "0", "好又多", at};
        QCOMPARE(FillMemberTemplate(DefaultRechargeTemplate(), MemberTemplate::Recharge, values, 500),
                 QStringLiteral("尊敬的张先生，您本次成功充值500元，本次充值时间是2024-05-09 10:02:03，截止本次充值时间，"
                                "您的充值余额为550元。【好又多】"));
        values.name = "AB张";
        values.sex = "女";
        QCOMPARE(FillMemberTemplate("[会员姓氏][会员称谓][卡号尾号][本次积分]", MemberTemplate::Recharge, values, 1),
                 QStringLiteral("AB女士0007[本次积分]"));
        values.name = "A张";
        values.cardNumber = "12345678";
        QCOMPARE(FillMemberTemplate("[会员姓氏]|[卡号尾号]|[本次积分]|[消费金额]", MemberTemplate::Consume, values, 12.5, 3),
                 QStringLiteral("A|5678|3|12.5"));
    }

    // Batches, their messages and the stop at a refusal, for both protocols.
    void batches_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QByteArrayList>("replies");
        QTest::addColumn<QList<int>>("sent");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("ok");
        QTest::newRow("A 250") << 0 << QByteArrayList{"1", "1", "1"} << QList<int>{100, 100, 50}
            << QStringList{"恭喜你第1次成功发送100条短信！", "恭喜你第2次成功发送100条短信！", "恭喜你第3次成功发送50条短信！"} << true;
        QTest::newRow("B 250") << 1 << QByteArrayList{"100", "100|12|x"} << QList<int>{200, 50}
            << QStringList{"恭喜你第1次成功发送200条短信！", "恭喜你第2次成功发送50条短信！"} << true;
        QTest::newRow("A refused after 1") << 0 << QByteArrayList{"1", "0:x"} << QList<int>{100, 100}
            << QStringList{"恭喜你第1次成功发送100条短信！", "不好意思，x"} << false;
        QTest::newRow("B no credit") << 1 << QByteArrayList{"102"} << QList<int>{200} << QStringList{"不好意思，短信不足"} << false;
        QTest::newRow("B unknown") << 1 << QByteArrayList{"ok"} << QList<int>{200} << QStringList{"不好意思，"} << false;
    }
    void batches()
    {
        QFETCH(int, protocol);
        QFETCH(QByteArrayList, replies);
        QFETCH(QList<int>, sent);
        QFETCH(QStringList, shown);
        QFETCH(bool, ok);
        testing::AccountSet set(db::SQLite);
        testing::LocalHttpServer server;
        useGateway(server, protocol, "a&b");
        server.reply(200, replies.value(0));
        set.ui().whileShown([&](const ui::ShownBox &) { server.reply(200, replies.value(server.targets().size())); });
        QCOMPARE(SendSms(Numbers(250), "您好 A&B", "2024-05-09 10:00:00", nullptr), ok);
        QCOMPARE(set.ui().texts(), shown);
        QCOMPARE(server.targets().size(), sent.size());
        for (int i = 0; i < sent.size(); ++i) {
            const QString target = server.targets()[i];
            const bool a = protocol == 0;
            QVERIFY2(target.startsWith(a ? QString("/?CORPID=corp1&USERNAME=shop&PASSWORD=a%26b&CONTENT=%C4%FA%BA%C3+A%26B")
                                         : "/tx/?uid=corp1&pwd=" + MD5HexUpper("a&b") + "&content=%C4%FA%BA%C3+A%26B"),
                     qPrintable(target));
            QCOMPARE(QueryValue(target, "sendtime"), QStringLiteral("2024-05-09 10:00:00"));
            const QStringList numbers = QueryValue(target, a ? "MOBILE" : "mobile").split(',');
            QCOMPARE(numbers.size(), sent[i]);
            QCOMPARE(numbers.first(), Numbers(250)[i * (a ? 100 : 200)]);
        }
    }

    // A server that never answers, and one whose certificate nobody trusts: the send fails with
    // the reason, and neither the password nor the address appears.
    void failedRequests()
    {
        testing::AccountSet set(db::SQLite);
        testing::LocalHttpServer server;
        useGateway(server, 0, "pw-9");
        server.stall();
        QVERIFY(!SendSms({"13912345678"}, "x", {}, nullptr));
        QCOMPARE(set.ui().texts().size(), 1);
        const QString shown = set.ui().lastText();
        QVERIFY2(shown.startsWith("提交数据失败！原因："), qPrintable(shown));
        QVERIFY(!shown.contains("pw-9") && !shown.contains("127.0.0.1"));
        QCOMPARE(set.ui().shown().last().flags & 0xF0, unsigned(ui::IconWarning));

        QSslServer tls;
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(UntrustedCertificate));
        configuration.setPrivateKey(QSslKey(UntrustedKey, QSsl::Ec));
        tls.setSslConfiguration(configuration);
        QVERIFY(tls.listen(QHostAddress::LocalHost));
        int requests = 0;
        connect(&tls, &QSslServer::pendingConnectionAvailable, this, [&] {
            while (QTcpSocket *socket = tls.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [&] { ++requests; });
        });
        const QString base = QStringLiteral("https://127.0.0.1:%1").arg(tls.serverPort());
        RepointMessagingEndpoints({base, base, base, 2000});
        set.ui().clear();
        QVERIFY(!SendSms({"13912345678"}, "x", {}, nullptr));
        QVERIFY2(set.ui().lastText().startsWith("提交数据失败！原因："), qPrintable(set.ui().lastText()));
        QCOMPARE(requests, 0);
    }

    // The account buttons: what each protocol asks and what its reply shows.
    void accountButtons_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("shown");
        const QString digest = MD5HexUpper("a&b");
        QTest::newRow("A balance") << 0 << "balance" << QByteArray("37") << "/Balance.asp?CORPID=corp1&USERNAME=shop&PASSWORD=a%26b" << "到目前为止,您还剩余短信37条。";
        QTest::newRow("A balance refused") << 0 << "balance" << QByteArray("-5") << "/Balance.asp?CORPID=corp1&USERNAME=shop&PASSWORD=a%26b" << "不好意思，验证失败!可能帐号或密码填写错误。";
        QTest::newRow("B balance") << 1 << "balance" << QByteArray("100|x|37") << "/mm/?uid=corp1&pwd=" + digest << "到目前为止,您还剩余短信37条。";
        QTest::newRow("B sent") << 1 << "sent" << QByteArray("100|x|12") << "/mm/?uid=corp1&pwd=" + digest + "&cmd=send" << "到目前为止,您已发短信12条。";
        QTest::newRow("A password") << 0 << "password" << QByteArray("1") << "/Upassword.asp?CORPID=corp1&USERNAME=shop&PASSWORD=a%26b&NEWPASSWORD=n%23w" << "修改密码成功!";
        QTest::newRow("B password") << 1 << "password" << QByteArray("103") << "/pw/?uid=corp1&pwd=" + digest + "&newpwd=n%23w" << "请填写新密码!";
    }
    void accountButtons()
    {
        QFETCH(int, protocol);
        QFETCH(QString, button);
        QFETCH(QByteArray, reply);
        QFETCH(QString, target);
        QFETCH(QString, shown);
        testing::AccountSet set(db::SQLite);
        testing::LocalHttpServer server;
        useGateway(server, protocol, "a&b");
        server.reply(200, reply);
        set.ui().input(QStringLiteral("n#w"));
        if (button == "balance")
            ShowSmsBalance(nullptr);
        else if (button == "sent")
            ShowSmsSentCount(nullptr);
        else
            ChangeSmsPassword(nullptr);
        QCOMPARE(server.targets(), QStringList{target});
        QCOMPARE(set.ui().lastText(), shown);
    }

    void noAccountSendsNothing()
    {
        testing::AccountSet set(db::SQLite);
        testing::LocalHttpServer server;
        useGateway(server, 0);
        DefaultIni->writeString("SMS", "UserId", "");
        LoadSmsSettings(false);
        int dialogs = 0;
        SmsAccountDialog = [&](QWidget *) { ++dialogs; };
        QVERIFY(!SendSms({"13912345678"}, "x", {}, nullptr));
        SmsAccountDialog = {};
        QCOMPARE(dialogs, 1);
        QVERIFY(server.targets().isEmpty());
    }

    // The SMS notices after a recharge or a sale, on both kinds.
    void smsNotices_data()
    {
        QTest::addColumn<int>("kind");
        testing::addKindRows();
    }
    void smsNotices()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        testing::LocalHttpServer server;
        server.reply(200, "1");
        useGateway(server, 0);
        CompanyName = "好又多";
        set.insert("BM_WLDW", {{"BM", "0007"}, {"MC", "张小明"}, {"DWLX", 3}, {"XB", "男"}, {"SJ", "13912345678"}, {"CARD_YE", 550}, {"SYJF", 12}});
        set.insert("BM_WLDW", {{"BM", "0008"}, {"MC", "李四"}, {"DWLX", 3}, {"SJ", "1391234567"}});
        DefaultIni->writeString("SMS", "Content1", "");
        DefaultIni->writeInteger("SMS", "SendWay1", 1);
        DefaultIni->writeString("SMS", "Content2", DefaultConsumeTemplate());
        DefaultIni->writeInteger("SMS", "SendWay2", 1);

        NotifyRecharge(set.connection(), {"0007", 500, "总店"}, nullptr);
        QVERIFY(server.targets().isEmpty()); // recharge template empty: off
        NotifySale(set.connection(), {"0008", {}, "S1", "总店", 10, 10, 0, 1}, nullptr);
        QVERIFY(server.targets().isEmpty()); // ten digits: no notice, no prompt
        QVERIFY(set.ui().texts().isEmpty());

        NotifySale(set.connection(), {"0007", {}, "S1", "总店", 88.5, 88.5, 0, 9}, nullptr);
        QCOMPARE(server.targets().size(), 1);
        QCOMPARE(QueryValue(server.targets()[0], "MOBILE"), QStringLiteral("13912345678"));
        const QString text = QueryValue(server.targets()[0], "CONTENT");
        QVERIFY2(text.startsWith("尊敬的张先生，您尾号为0007的会员卡于") && text.endsWith("在好又多消费88.5元，预存余额为550，本次积分为9，剩余积分为12。"),
                 qPrintable(text));
        QCOMPARE(set.ui().texts(), QStringList{"恭喜你第1次成功发送1条短信！"});

        DefaultIni->writeInteger("SMS", "SendWay2", 2);
        ForgetSmsSettings();
        LoadSmsSettings(false);
        set.ui().answer(ui::Answer::No);
        NotifySale(set.connection(), {"0007", "8800012345", "S2", "总店", 1, 1, 0, 0}, nullptr);
        QCOMPARE(set.ui().shown().last().text, QStringLiteral("需要短信提示吗?"));
        QCOMPARE(server.targets().size(), 1);
    }

    void wxNotices_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("shown");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            QTest::newRow(qPrintable(k + "retcode 0")) << kind << QByteArray(R"({"retcode":0,"retmsg":"未关注"})") << QStringList{"发送消息失败，原因：未关注"};
            QTest::newRow(qPrintable(k + "retcode 1")) << kind << QByteArray(R"({"retcode":1,"retmsg":"ok"})") << QStringList{};
            QTest::newRow(qPrintable(k + "empty")) << kind << QByteArray() << QStringList{};
            QTest::newRow(qPrintable(k + "not json")) << kind << QByteArray("<html>") << QStringList{};
        }
    }
    void wxNotices()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, shown);
        testing::AccountSet set(kind);
        testing::LocalHttpServer server;
        server.reply(200, reply);
        useGateway(server, 0);
        set.insert("BM_WLDW", {{"BM", "0007"}, {"MC", "张小明"}, {"DWLX", 3}, {"SJ", "13912345678"}, {"CARD_YE", 550}, {"OpenId", "o-1&2"}});
        set.insert("BM_WLDW", {{"BM", "0009"}, {"MC", "王五"}, {"DWLX", 3}, {"SJ", "13912345679"}});
        WxNotifyOnSale = WxNotifyOnRecharge = true;

        NotifySale(set.connection(), {"0007", {}, "S1", "总店", 10, 10, 0, 1}, nullptr);
        QCOMPARE(set.ui().texts(), QStringList{"请先在帐套选项中填写微信帐号"});
        QVERIFY(server.targets().isEmpty()); // no SMS either
        set.ui().clear();

        WxTemplateAccount = "wid9";
        NotifySale(set.connection(), {"0009", {}, "S1", "总店", 10, 10, 0, 1}, nullptr);
        QVERIFY(server.targets().isEmpty()); // no OpenId
        NotifyRecharge(set.connection(), {"0007", 500, "总店 一"}, nullptr);
        QCOMPARE(server.targets().size(), 1);
        const QString target = server.targets()[0];
        QVERIFY2(target.startsWith("/Api/Wx/SendTemplateMessage?codeId=wid9&openId=o-1%262&messageType=1&version=1&first="), qPrintable(target));
        QCOMPARE(QueryValue(target, "bmmc", TextBytes::Utf8), QStringLiteral("总店 一"));
        QCOMPARE(QueryValue(target, "czje"), QStringLiteral("500"));
        QCOMPARE(QueryValue(target, "czye"), QStringLiteral("550"));
        QCOMPARE(set.ui().texts(), shown);
        QVERIFY(!DefaultIni->valueExists("SMS", "url"));
    }
};

QTEST_MAIN(TestMessaging)
#include "tst_messaging.moc"
