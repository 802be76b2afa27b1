// Alipay and WeChat Pay through the payment program: the reply's reading as a rule, and the counter
// payment dialog's F5 and F4 driven offscreen against a stand-in program the test writes into the
// program folder (a shell script that records its arguments and answers with a prepared reply).
#include "sales/OnlinePayment.h"
#include "sales/forms/FormAssignJE2.h"

#include "core/DataModule.h"
#include "masterdata/tests/WindowDriving.h"
#include "platform/grid/DataGrid.h"
#include "testing/AccountSet.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

const QByteArray Paid = "<?xml version=\"1.0\"?><PayOut><retCode>0</retCode><retMessage>OK</retMessage></PayOut>";
const QString NoDotNet = "支付失败,请安装.net Framework4.0及以上版本";

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// "name=text" of the root's children, in order; the root's name first.
QStringList elementsOf(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    QStringList elements;
    while (reader.readNextStartElement()) {
        elements << reader.name().toString();
        while (reader.readNextStartElement())
            elements << reader.name().toString() + "=" + reader.readElementText();
    }
    return elements;
}

// A formal set (its methods 07 支付宝支付 and 08 微信支付) with a sale due 12.50 open in the
// counter's datasets.
struct Till {
    testing::AccountSet set{db::SQLite, testing::BaseData::Formal};
    db::Dataset header{&set.connection()}, lines{&set.connection()}, methods{&set.connection()}, options{&set.connection()};

    explicit Till(const QString &dropMethod = {})
    {
        if (!dropMethod.isEmpty())
            (void)set.connection().exec("delete from BM_JSFS where BM=:BM", {{"BM", dropMethod}});
        set.insert("XSD_ZB", {{"ID", "P1"}, {"YJS", 12.5}, {"ZJE", 12.5}, {"ZY", "商品一"}, {"BMBM", "0101"}, {"SH", "F"},
                              {"JSFSBM", "01"}});
        QVERIFY(header.open("select * from XSD_ZB where ID='P1'"));
        QVERIFY(lines.open("select * from XSD_JS where ID='P1' order by XH"));
        QVERIFY(methods.open("select * from BM_JSFS where QY_FLAG='T' order by BM"));
        QVERIFY(options.open("select * from GG_XTBL"));
    }
    QString folder() const { return set.appDir() + "Ali_Wx_Pay/"; }
    QString file(const QString &name) const { return folder() + name; }
    // The stand-in: records "count|arguments|", answers with reply.xml when there is one, hangs
    // when told to.
    void installProgram(const QByteArray &reply, bool hangs = false)
    {
        QVERIFY(QDir().mkpath(folder()));
        if (!reply.isNull())
            QVERIFY(writeFile(file("reply.xml"), reply));
        const QByteArray script = "#!/bin/sh\n"
                                  "cd \"$(dirname \"$0\")\"\n"
                                  "printf '%s|' \"$#\" \"$@\" >> args.txt\necho >> args.txt\n"
                                  "case \"$1\" in Ali) out=AliPayOut.xml;; *) out=WxPayOut.xml;; esac\n"
                                  "[ -f reply.xml ] && cp reply.xml \"$out\"\n"
                                  + QByteArray(hangs ? "exec sleep 60\n" : "exit 0\n");
        QVERIFY(writeFile(OnlinePayProgram(), script));
        QVERIFY(QFile::setPermissions(OnlinePayProgram(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QStringList runs() const { return QString::fromUtf8(readFile(file("args.txt"))).split('\n', Qt::SkipEmptyParts); }
    double lineAmount(const QString &method)
    {
        return lines.locate("BM", {method}) ? lines["SK"].asFloat() : -1;
    }
    PaymentQuery query()
    {
        PaymentQuery query;
        query.header = &header;
        query.lines = &lines;
        query.methods = &methods;
        query.options = &options;
        return query;
    }
};

} // namespace

class TestOnlinePayment : public QObject {
    Q_OBJECT
private slots:
    // Only retCode "0" of this trade is a payment; every other reply shows its message, or
    // "支付失败" when it has none or cannot be read.
    void replyOutcome_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("failure"); // empty: paid
        QTest::newRow("paid") << Paid << "";
        QTest::newRow("paid, this trade") << QByteArray("<r><out_trade_no>P1</out_trade_no><retCode>0</retCode></r>") << "";
        QTest::newRow("refused") << QByteArray("<r><retCode>1</retCode><retMessage>余额不足</retMessage></r>") << "余额不足";
        QTest::newRow("other code") << QByteArray("<r><retCode>2</retCode><retMessage>等待用户付款</retMessage></r>")
                                    << "等待用户付款";
        QTest::newRow("refused, no message") << QByteArray("<r><retCode>1</retCode></r>") << "支付失败";
        QTest::newRow("no code") << QByteArray("<r><retMessage>超时</retMessage></r>") << "超时";
        QTest::newRow("code not exactly 0") << QByteArray("<r><retCode>00</retCode></r>") << "支付失败";
        QTest::newRow("another trade") << QByteArray("<r><out_trade_no>P9</out_trade_no><retCode>0</retCode></r>")
                                       << "支付失败";
        QTest::newRow("code deeper down") << QByteArray("<r><x><retCode>0</retCode></x></r>") << "支付失败";
        QTest::newRow("empty") << QByteArray() << "支付失败";
        QTest::newRow("garbled") << QByteArray("<r><retCode>0</retCode><retMessage>OK") << "支付失败";
    }
    void replyOutcome()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, failure);
        const Outcome paid = OnlineReplyOutcome(reply, "P1");
        QCOMPARE(paid.ok(), failure.isEmpty());
        QCOMPARE(paid.message(), failure);
    }

    // A paid charge through the key: the request file in the service's form, the program run once
    // with its one argument, the line paid the whole amount due, the focus on OK. A second press
    // starts nothing; reset keeps the paid line and closing without OK is refused.
    void paid_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QStringList>("elements");
        QTest::addColumn<QString>("run");
        QTest::addColumn<QString>("name");
        QTest::newRow("alipay") << int(Qt::Key_F5) << "07" << "AliPayIn.xml"
                                << QStringList{"AliPayIn",       "out_trade_no=P1", "auth_code=28601", "total_amount=12.5",
                                               "subject=条码支付", "body=商品一",     "operator_id=E7",  "store_id=0101"}
                                << "1|Ali|" << "支付宝支付";
        QTest::newRow("wechat") << int(Qt::Key_F4) << "08" << "WxPayIn.xml"
                                << QStringList{"WxPayIn", "out_trade_no=P1", "auth_code=28601", "total_fee=12.5", "body=商品一"}
                                << "1|Wx|" << "微信支付";
    }
    void paid()
    {
        QFETCH(int, key);
        QFETCH(QString, method);
        QFETCH(QString, request);
        QFETCH(QStringList, elements);
        QFETCH(QString, run);
        QFETCH(QString, name);
        Till till;
        const QScopedValueRollback operatorCode(CurrentOperatorCode, QString("E7"));
        till.installProgram(Paid);
        TFormAssignJE2 dialog(nullptr, till.query());
        windowtests::showActive(dialog);
        till.set.ui().input("28601");
        QTest::keyClick(dialog.DBGridEh1, Qt::Key(key));
        QCOMPARE(till.set.ui().texts(), QStringList({"请输入付款码：", "[" + name + "]成功！"}));
        QCOMPARE(till.runs(), QStringList{run});
        const QByteArray sent = readFile(till.file(request));
        QVERIFY(sent.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        QCOMPARE(elementsOf(sent), elements);
        QCOMPARE(till.lineAmount(method), 12.5);
        QCOMPARE(till.header["SK"].asFloat(), 12.5);
        QCOMPARE(till.header["WJS"].asFloat(), 0.0);
        QCOMPARE(dialog.focusWidget(), dialog.btOK);
        QVERIFY(testing::SaveScreenshot(dialog, "payment-online-" + method));

        till.set.ui().clear();
        QTest::keyClick(dialog.btOK, Qt::Key(key));
        QCOMPARE(till.set.ui().texts(), QStringList{"已支付成功，不能重复支付！"});
        QCOMPARE(till.runs().size(), 1);

        QTest::keyClick(dialog.DBGridEh1, Qt::Key_F2);
        QCOMPARE(till.lineAmount(method), 12.5);
        QCOMPARE(till.lines.recordCount(), till.methods.recordCount() - 1); // every method but 多帐户
        till.set.ui().clear();
        QTest::keyClick(dialog.DBGridEh1, Qt::Key_Escape);
        QCOMPARE(till.set.ui().texts(), QStringList{"已在线支付成功，请完成结算！"});
        QVERIFY(dialog.isVisible());
        QCOMPARE(till.lineAmount(method), 12.5);

        QTest::keyClick(dialog.DBGridEh1, Qt::Key_F1);
        QVERIFY(dialog.confirmed());
        QCOMPARE(till.lines.recordCount(), 1);
        QCOMPARE(till.lines["BM"].asString(), method);
        QCOMPARE(till.lines["JSJE"].asFloat(), 12.5);
        QVERIFY(QFile::exists(till.file(request))); // left for the cashier to check
    }

    // Nothing is paid and the line stays empty when the charge cannot be made or is not confirmed.
    void notPaid_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("runs");
        const QString prompt = "请输入付款码：";
        QTest::newRow("refused") << "refused" << QStringList{prompt, "余额不足"} << 1;
        QTest::newRow("no reply") << "no reply" << QStringList{prompt, NoDotNet} << 1;
        QTest::newRow("stale reply") << "stale reply" << QStringList{prompt, NoDotNet} << 1;
        QTest::newRow("no folder") << "no folder" << QStringList{"请先配置[支付宝支付]的相关参数！"} << 0;
        QTest::newRow("no program") << "no program" << QStringList{prompt, "program"} << 0;
        QTest::newRow("no method") << "no method" << QStringList{"没有找到与[支付宝支付]相对应的结算方式！"} << 0;
        QTest::newRow("code cancelled") << "code cancelled" << QStringList{prompt} << 0;
    }
    void notPaid()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, texts);
        QFETCH(int, runs);
        Till till(setup == "no method" ? "07" : "");
        if (setup == "refused")
            till.installProgram("<r><retCode>1</retCode><retMessage>余额不足</retMessage></r>");
        else if (setup == "no reply" || setup == "code cancelled")
            till.installProgram({});
        else if (setup == "stale reply") {
            till.installProgram({});
            QVERIFY(writeFile(till.file("AliPayOut.xml"), Paid)); // an earlier charge's reply
        } else if (setup == "no program" || setup == "no method")
            QVERIFY(QDir().mkpath(till.folder()));
        if (texts.last() == "program")
            texts.last() = "[" + OnlinePayProgram() + "]文件不存在！";
        TFormAssignJE2 dialog(nullptr, till.query());
        windowtests::showActive(dialog);
        till.set.ui().input(setup == "code cancelled" ? std::nullopt : std::optional<QString>("28601"));
        QTest::mouseClick(dialog.btAliPay, Qt::LeftButton); // the button takes the focus
        QCOMPARE(till.set.ui().texts(), texts);
        QCOMPARE(till.runs().size(), runs);
        QCOMPARE(till.lineAmount("07"), setup == "no method" ? -1.0 : 0.0);
        QCOMPARE(till.header["SK"].asFloat(), 0.0);
        QCOMPARE(dialog.focusWidget(), dialog.DBGridEh1); // back to the grid
        QCOMPARE(QFile::exists(till.file("AliPayIn.xml")), setup != "no folder" && setup != "no method" && setup != "code cancelled");
        QTest::keyClick(dialog.DBGridEh1, Qt::Key_Escape); // nothing charged: the dialog closes
        QVERIFY(!dialog.isVisible());
    }

    // A program that does not end is stopped at the time limit, or when the cashier cancels the
    // wait: the charge counts as not done and the line stays empty.
    void notFinished_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("time limit") << false;
        QTest::newRow("cancelled") << true;
    }
    void notFinished()
    {
        QFETCH(bool, cancelled);
        Till till;
        const QScopedValueRollback limit(OnlinePayTimeoutSeconds, cancelled ? 60 : 1);
        till.installProgram(Paid, true);
        TFormAssignJE2 dialog(nullptr, till.query());
        windowtests::showActive(dialog);
        if (cancelled)
            QTimer::singleShot(300, [&] {
                if (auto *waiting = dialog.findChild<QProgressDialog *>())
                    waiting->findChild<QPushButton *>()->click(); // the cashier's 取消
            });
        till.set.ui().input("28601");
        QElapsedTimer clock;
        clock.start();
        dialog.btAliPay->click();
        QVERIFY(clock.elapsed() < 20000);
        QCOMPARE(till.set.ui().texts(), QStringList({"请输入付款码：", "[支付宝支付]未完成，请核实收款后重试！"}));
        QCOMPARE(till.lineAmount("07"), 0.0);
        QCOMPARE(till.header["SK"].asFloat(), 0.0);
    }
};

QTEST_MAIN(TestOnlinePayment)
#include "tst_onlinepayment.moc"
