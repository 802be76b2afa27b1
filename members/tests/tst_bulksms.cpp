/*
 * Tests bulk messaging from the small text rules up to the windows. Each window test builds its
 * own account set, drives the form through its widgets, and then checks the dataset, the settings
 * file, the database or the request that a local HTTP server received. Answers to questions are
 * queued before the click that raises them, because the click runs the whole action. Endpoints and
 * cached SMS settings outlive a single test, so cleanup resets them.
 */
#include "core/Secrets.h"
#include "core/Settings.h"
#include "members/BulkSms.h"
#include "members/forms/FormSendSMS.h"
#include "members/forms/FormSendSMS_Choice.h"
#include "members/forms/FormSendSMS_Option.h"
#include "members/messaging/MessagingEndpoints.h"
#include "members/messaging/SmsGateway.h"
#include "members/messaging/SmsText.h"
#include "platform/grid/DataGrid.h"
#include "platform/settings/IniFile.h"
#include "testing/AccountSet.h"
#include "testing/LocalHttpServer.h"
#include "testing/TestDb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QApplication>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

namespace {

// The given columns replace defaults of the same name, so a test names only what matters to it.
void AddPartner(testing::AccountSet &set, const QString &code, const QVariantMap &columns)
{
    QVariantMap row{{"BM", code}, {"MC", code}, {"DWLX", 3}, {"LB", "01"}, {"QY_FLAG", "T"}};
    row.insert(columns);
    set.insert("BM_WLDW", row);
}

// Keeps the dataset's row order, so comparisons check sorting as well as content.
QStringList Codes(db::Dataset &rows)
{
    QStringList codes;
    for (int r = 0; r < rows.recordCount(); ++r)
        codes << rows.valueAt(r, rows.fieldIndex("BM")).toString();
    return codes;
}

// Kinds count from 1 and the tree's top level from 0: kind 6 is the item at index 5.
QTreeWidgetItem *Root(TFormSendSMS &window, int kind)
{
    return window.tree()->topLevelItem(kind - 1);
}

} // namespace

class TestBulkSms : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function and data row, also after a failed one, so an endpoint
    // pointing at a finished local server or a cached user id never reaches the next.
    void cleanup()
    {
        RepointMessagingEndpoints({});
        ForgetSmsSettings();
    }

    void plainDecimals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("plain");
        for (const char *ok : {"500", "-1.5", "+2", ".5", "3."})
            QTest::newRow(ok) << ok << true;
        // Several of these are numbers to a general parser, such as 5e2 for 500 or inf; the rule
        // accepts only a sign, digits and a point, without surrounding blanks.
        for (const char *bad : {"5e2", "inf", "nan", " 5", "5 ", "1 or 1=1", "0x10", ""})
            QTest::newRow(bad) << bad << false;
    }
    void plainDecimals()
    {
        QFETCH(QString, text);
        QFETCH(bool, plain);
        QCOMPARE(IsPlainDecimal(text), plain);
    }

    void recipients_data()
    {
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("number");
        QTest::newRow("landline and mobile") << "" << "0571-88886666 13912345678" << "13912345678";
        QTest::newRow("landline alone") << "" << "0571-88886666" << "";
        // Both columns hold a valid number here, and the mobile column wins over the phone column.
        QTest::newRow("mobile first") << "17712345678" << "13912345678" << "17712345678";
        QTest::newRow("ten digits") << "1391234567" << "" << "";
    }
    void recipients()
    {
        QFETCH(QString, mobile);
        QFETCH(QString, phone);
        QFETCH(QString, number);
        QCOMPARE(RecipientOf(mobile, phone), number);
    }

    // The window over the groups: birthdays three days ahead, expired cards, the amount rows, paging, ticking
    // and adding numbers, on both kinds.
    void groupsAndConditions_data()
    {
        QTest::addColumn<int>("kind");
        testing::addKindRows();
    }
    void groupsAndConditions()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        // A fixed day makes the limits exact: three days ahead ends on March 4, so M1 is in and
        // M3, born on March 5, is out. M2's undashed 0124 is expected too; the 24th day of the
        // first lunar month of 2024 is also March 4.
        ServerToday = QDate(2024, 3, 1);
        DefaultIni->writeString("Public", "Birthdy_Alert_Days", "3");
        DefaultIni->writeInteger("FormSendSMS", "PageSize", 0); // every row, the count in the title
        set.insert("BM_DWLB", {{"BM", "01"}, {"MC", "金卡"}, {"FL", "*"}, {"LX", 3}, {"QY_FLAG", "T"}});
        AddPartner(set, "M1", {{"SR", "1990-03-04"}, {"LJXF", 800}, {"SJ", "13912345678"}});
        // M2 has its mobile number only in the phone column, behind a landline, which the added
        // numbers below rely on.
        AddPartner(set, "M2", {{"SR", "19900124"}, {"LJXF", 200}, {"DH", "0571-88886666 13912345679"}});
        AddPartner(set, "M3", {{"SR", "1990-03-05"}, {"LJXF", 501}, {"DH", "0571-88886666"}});
        AddPartner(set, "M4", {{"LJXF", 500}});
        AddPartner(set, "M5", {{"LJXF", 900}});
        set.insert("HY_CARD", {{"CARD", "C1"}, {"KHBM", "M1"}, {"YXQZ", QDate(2024, 2, 29)}, {"STATE", "在用"}});
        set.insert("HY_CARD", {{"CARD", "C2"}, {"KHBM", "M2"}, {"YXQZ", QDate(2024, 3, 1)}, {"STATE", "在用"}});

        TFormSendSMS window;
        window.show();
        QCOMPARE(Root(window, 6)->text(0), QStringLiteral("会员生日提醒(提前3天)"));
        window.tree()->setCurrentItem(Root(window, 6));
        QCOMPARE(Codes(window.SQL_SMS), (QStringList{"M1", "M2"}));
        QCOMPARE(window.title()->text(), QStringLiteral("<< 当前目录：会员生日提醒(提前3天) -> 全部(共2条记录) >>"));

        window.tree()->setCurrentItem(Root(window, 7));
        QVERIFY(window.cardGrid()->isVisible() && !window.grid()->isVisible());
        QCOMPARE(Codes(window.SQL_SMS), QStringList{"M1"}); // expired yesterday; M2's card runs out today

        window.tree()->setCurrentItem(Root(window, 3));
        QVERIFY(window.grid()->isVisible());
        QCOMPARE(Codes(window.SQL_SMS).size(), 5);
        window.conditionField(1)->setCurrentText("累计消费");
        // Each of these must leave the condition out altogether. Had 5e2 been read as 500, only
        // three of the five rows would remain.
        for (const char *value : {"5e2", "inf", "1 or 1=1"}) {
            window.conditionValue(1)->setText(value);
            window.applyConditions();
            QCOMPARE(Codes(window.SQL_SMS).size(), 5);
        }
        window.conditionValue(1)->setText("500");
        window.applyConditions();
        // The comparison is strictly greater: M4 with exactly 500 is missing while M3 with 501 is
        // there.
        QCOMPARE(Codes(window.SQL_SMS), (QStringList{"M1", "M3", "M5"}));
        // Lifts the condition, so that paging works on all five members again: pages of 2, 2 and
        // 1.
        window.conditionValue(1)->clear();
        window.applyConditions();

        window.pageSizeEdit()->setText("2");
        // setText does not emit editingFinished, so the test emits it as leaving the box would.
        emit window.pageSizeEdit()->editingFinished();
        QTRY_COMPARE(window.paging().pageCount, 3);
        QCOMPARE(Codes(window.SQL_SMS), (QStringList{"M1", "M2"}));
        window.tickAll(true);
        window.addTickedNumbers();
        window.addTickedNumbers(); // ticked twice: listed twice
        QCOMPARE(window.recipients()->count(), 4);
        // The second number comes from M2's phone column, with the landline skipped.
        QCOMPARE(window.recipients()->item(1)->text(), QStringLiteral("13912345679"));
        QCOMPARE(window.recipientGroup()->title(), QStringLiteral("接收短信号码(4个)"));
        emit window.pagingBar()->pageRequested(3);
        QCOMPARE(Codes(window.SQL_SMS), QStringList{"M5"});
        window.close();
        // Closing stores the page size typed in the window over the 0 written at the start.
        QCOMPARE(DefaultIni->readInteger("FormSendSMS", "PageSize"), 2);
    }

    // A timed send of the typed text to the listed numbers.
    void sendsTimed()
    {
        testing::AccountSet set(db::SQLite);
        testing::LocalHttpServer server;
        server.reply(200, "1");
        // Drops the last character of the server's address before it becomes the base of the
        // endpoints.
        const QString base = server.baseUrl().chopped(1);
        // All three addresses lead to the local server, so the send never leaves the machine.
        RepointMessagingEndpoints({base, base, base, 2000});
        DefaultIni->writeString("SMS", "UserId", "corp1");
        TFormSendSMS window;
        window.numberEdit()->setText("13912345678");
        window.button("添加")->click();
        // Typed numbers are listed once, unlike ticked members, which addTickedNumbers lists again
        // each time.
        window.button("添加")->click(); // the same text once
        QCOMPARE(window.recipients()->count(), 1);
        window.textEdit()->setPlainText("周末特价");
        window.timedBox()->setChecked(true);
        window.dateEdit()->setDate(QDate(2024, 5, 9));
        window.timeEdit()->setTime(QTime(8, 30, 0));
        // Queued first, since the confirmation comes up inside the click.
        set.ui().answer(ui::Answer::Yes);
        window.button("发送短信[&S]")->click();
        QCOMPARE(server.targets().size(), 1);
        // The time arrives form-encoded: the blank as "+", each colon as "%3A", the hyphens
        // unchanged.
        QVERIFY2(server.targets()[0].contains("&sendtime=2024-05-09+08%3A30%3A00&MOBILE=13912345678"), qPrintable(server.targets()[0]));
        QCOMPARE(set.ui().lastText(), QStringLiteral("恭喜你第1次成功发送1条短信！"));
    }

    // A saved phrase shows under the shipped category 自定义; a deleted category takes its phrases.
    void phrases_data()
    {
        QTest::addColumn<int>("kind");
        testing::addKindRows();
    }
    void phrases()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        QVERIFY(set.connection().exec("update GG_XTBL set DWMC=:mc, DWJC=:jc, DZ=:dz, DH=:dh", // the shipped option row
                                      {{"mc", "好又多商贸有限公司"}, {"jc", "好又多"}, {"dz", "人民路1号"}, {"dh", "88886666"}}));
        TFormSendSMS window;
        window.button("保存短语")->click();
        // With no text the save only asks for it; the same click succeeds once the box is filled.
        QCOMPARE(set.ui().lastText(), QStringLiteral("请先填写[发送内容]!"));
        window.textEdit()->setPlainText("新品到店");
        window.button("保存短语")->click();
        QCOMPARE(set.ui().lastText(), QStringLiteral("保存成功!"));

        TFormSendSMS_Choice choice;
        QCOMPARE(choice.tree()->topLevelItem(0)->text(0), QStringLiteral("自定义"));
        QCOMPARE(choice.SQL_ZB.recordCount(), 1);
        QCOMPARE(choice.phraseEdit()->toPlainText(), QStringLiteral("新品到店"));
        choice.companyBox()->setChecked(true);
        choice.choose();
        // The company line follows the phrase after two blanks and takes the short name from DWJC,
        // not the full name from DWMC.
        QCOMPARE(choice.chosenText(), QStringLiteral("新品到店  好又多 地址：人民路1号 电话：88886666。"));

        TFormSendSMS_Choice library;
        library.categoryEdit()->setText("节日");
        library.addCategory();
        QCOMPARE(library.tree()->topLevelItemCount(), 2);
        // Selects 自定义, the category that holds the saved phrase; 节日 was added behind it.
        library.tree()->setCurrentItem(library.tree()->topLevelItem(0));
        set.ui().answer(ui::Answer::Yes);
        library.deleteCategory();
        // The only phrase belonged to the deleted category, so the table must be empty, while the
        // other category stays.
        QCOMPARE(set.scalar("select count(*) from SMS_ZB").toInt(), 0);
        QCOMPARE(PhraseCategories(set.connection()), QStringList{"节日"});
    }

    void accountDialog()
    {
        testing::AccountSet set(db::SQLite);
        {
            TFormSendSMS_Option dialog;
            QVERIFY(dialog.userIdEdit()->text().isEmpty());
            QVERIFY(dialog.protocolButton(0)->isChecked());
            QCOMPARE(dialog.rechargeWayCombo()->currentText(), QStringLiteral("从不发送"));
            QCOMPARE(dialog.consumeWayCombo()->currentText(), QStringLiteral("从不发送"));
            QCOMPARE(dialog.rechargeTemplateEdit()->toPlainText(), DefaultRechargeTemplate());
            dialog.reject();
        }
        // The dialog was rejected, yet the default template and the send way are in the settings:
        // opening it is enough to store them.
        QCOMPARE(DefaultIni->readString("SMS", "Content2"), DefaultConsumeTemplate());
        // The fallback of 9 tells a stored 0 from a missing key.
        QCOMPARE(DefaultIni->readInteger("SMS", "SendWay1", 9), 0);
        LoadSmsSettings(true);
        QCOMPARE(CurrentSmsSettings().rechargeWay, SendWay::Never);

        QString scrambled;
        // Stores a password in the older scrambled form, which the dialog must still show as plain
        // text.
        ScramblePassword("old pw", 0, scrambled);
        DefaultIni->writeString("SMS", "Pwd", scrambled);
        {
            TFormSendSMS_Option dialog;
            QCOMPARE(dialog.passwordEdit()->text(), QStringLiteral("old pw"));
            dialog.show();
            QApplication::setActiveWindow(&dialog);
            // Keyboard focus takes effect only in an active window, so the test waits before it
            // moves the focus to the consumption template.
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            dialog.consumeTemplateEdit()->setFocus();
            dialog.consumeTemplateEdit()->clear();
            // Item 12 is the last of the 13 placeholders, the company's short name; it must land
            // in the template box just cleared.
            QListWidgetItem *company = dialog.placeholderList()->item(12);
            emit dialog.placeholderList()->itemDoubleClicked(company);
            dialog.rechargeTemplateEdit()->setPlainText("  ");
            dialog.passwordEdit()->setText(" pw ");
            dialog.accept();
        }
        QCOMPARE(DefaultIni->readString("SMS", "Content2"), QStringLiteral("[公司简称]"));
        // A template of blanks only is stored as empty, and the next opening shows the default
        // again.
        QCOMPARE(DefaultIni->readString("SMS", "Content1"), QString());
        QVERIFY(DefaultIni->readString("SMS", "Pwd").startsWith(SecretMarker));
        // The blanks around the password survive the save and the read. The "?" makes a failed
        // read differ from every expected value.
        QCOMPARE(ReadIniSecret(*DefaultIni, "SMS", "Pwd", LegacySecret::Scrambled).value_or("?"), QStringLiteral(" pw "));
        TFormSendSMS_Option again;
        QCOMPARE(again.rechargeTemplateEdit()->toPlainText(), DefaultRechargeTemplate());
        again.reject();
    }
};

// Supplies main with an application object. The test class is declared in a .cpp, so its moc
// output has to be included below it.
QTEST_MAIN(TestBulkSms)
#include "tst_bulksms.moc"
