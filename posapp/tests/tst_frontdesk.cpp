// The front desk: its rights, birthday notice, numbered keys, handover, reconnect and the one
// close sequence, driven through its buttons and keys.
#include "core/CounterWindows.h"
#include "checkout/forms/CheckoutModule.h"
#include "posapp/FrontDesk.h"
#include "posapp/forms/FormPosMain.h"

#include "core/DataModule.h"
#include "core/Passwords.h"
#include "core/Rights.h"
#include "core/forms/FormChangeZT.h"
#include "core/forms/FormOperatorDialogs.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"
#include "testing/Screenshots.h"

#include <QAction>
#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Stand-ins for the counter windows of other subsystems: each records its call.
struct StandIns {
    // Names of the opened windows in call order, so a test can check both which window came up and
    // how often.
    QStringList opened;
    QVariantMap lastArguments;
    QVariantMap answer;
    StandIns()
    {
        // The registered functions capture this, so the object must stay alive for as long as they
        // are registered; key is captured by value because the loop variable changes with each
        // turn.
        for (const CounterWindowKey *key : {&CounterSaleWindow, &CounterReturnWindow, &ShiftHandoverWindow,
                                            &ShiftDocumentList, &ShiftGoodsList, &HeadOfficeExchangeWindow})
            RegisterPicker(*key, [this, key](QWidget *, const QVariantMap &arguments) -> std::optional<QVariantMap> {
                opened << QLatin1String(key->name);
                lastArguments = arguments;
                return answer;
            });
    }
    ~StandIns()
    {
        // An empty std::any replaces each function, since the old ones point into this object and
        // would dangle once it is gone.
        for (const CounterWindowKey *key : {&CounterSaleWindow, &CounterReturnWindow, &ShiftHandoverWindow,
                                            &ShiftDocumentList, &ShiftGoodsList, &HeadOfficeExchangeWindow})
            RegisterPickerFunction(QLatin1String(key->name), std::any());
    }
};

// Counts rows whose whole CONTENT equals the text, so an entry with anything added to it is not
// counted.
int logCount(testing::AccountSet &set, const QString &text)
{
    return set.scalar("select count(*) from GG_LOG where CONTENT=:t", {{"t", text}}).toInt();
}

// The code doubles as the name. The birthday is stored as the text given, which lets a test write
// both 1990-03-05 and 19880125.
void addMember(testing::AccountSet &set, const QString &code, const QString &birthday)
{
    set.insert("BM_WLDW", {{"BM", code}, {"MC", code}, {"DWLX", 3}, {"SR", birthday}});
}

// The account-set switch answers as the operator's attempt would have ended.
void answerSwitch(int result)
{
    // Must be called before the key or click that opens the dialog: that call blocks while the
    // dialog is modal, and the zero timer fires inside the dialog's own event loop. The result is
    // captured by value because this function has returned by then.
    QTimer::singleShot(0, [result] {
        auto *dialog = qobject_cast<TFormChangeZT *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // Set before reject(), which ends the dialog. The dialog is rejected in all three
        // outcomes, so the desk has to tell them apart by SwitchResult.
        dialog->SwitchResult = result;
        dialog->reject();
    });
}

} // namespace

class TestFrontDesk : public QObject {
    Q_OBJECT
private slots:
    void rightRefusal_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<int>("digit");
        QTest::addColumn<bool>("refused");
        QTest::newRow("shift lists held") << "lisi" << "'QT_XSMX'" << 4 << false;
        // The rights are a list of quoted keys. QT_XS is the beginning of QT_XSMX, so a plain
        // substring search would wrongly let digit 1 through; the match has to include the quotes.
        QTest::newRow("QT_XS is not QT_XSMX") << "lisi" << "'QT_XSMX'" << 1 << true;
        // The login name alone decides here: the rights list is empty and digit 9 still passes.
        QTest::newRow("ADMIN passes") << "ADMIN" << "" << 9 << false;
        QTest::newRow("empty list passes nothing") << "lisi" << "" << 5 << true;
        QTest::newRow("reconnect needs no right") << "lisi" << "" << 8 << false;
    }
    void rightRefusal()
    {
        QFETCH(QString, login);
        QFETCH(QString, rights);
        QFETCH(int, digit);
        QFETCH(bool, refused);
        const FrontDeskFunction &function = FrontDeskFunctionOf(digit);
        // An empty text means the function is allowed, so refusal and message come from the same
        // call.
        const QString refusal = FrontRightRefusal(login, rights, function.rightKey, function.caption);
        QCOMPARE(!refusal.isEmpty(), refused);
        if (refused)
            QCOMPARE(refusal, "对不起，您没有[" + function.caption + "]权！\n\n请在[系统维护->权限设置->菜单->前台]中设置！");
    }

    // Button 4 pops the two shift lists up, which check nothing further; button 1 is refused.
    void shiftListsWithTheirRightOnly()
    {
        testing::AccountSet set(db::SQLite);
        set.loginEmployee("0101", "张三", "01", "'QT_XSMX'");
        StandIns standIns;
        TFormPosMain desk;
        int popUps = 0;
        // Takes the place of showing the menu, which would wait for a user. Triggering the actions
        // in menu order also fixes the order expected in opened.
        TFormPosMain::PopUp = [&popUps](QMenu *menu) {
            ++popUps;
            for (QAction *action : menu->actions())
                action->trigger();
        };
        // Drops messages from the setup, so that the later isEmpty() speaks only about button 4.
        set.ui().clear();
        desk.button(4)->click();
        // The hook is static and captures the local popUps by reference, so it must not outlive
        // this test.
        TFormPosMain::PopUp = nullptr;
        QCOMPARE(popUps, 1);
        QCOMPARE(standIns.opened, QStringList({"TFormXS202", "TFormXS203"}));
        QVERIFY(set.ui().shown().isEmpty());

        desk.button(1)->click();
        // Still the two lists from button 4: the refused button opened nothing.
        QCOMPARE(standIns.opened.size(), 2);
        QCOMPARE(set.ui().lastText(), QString("对不起，您没有[前台销售]权！\n\n请在[系统维护->权限设置->菜单->前台]中设置！"));
        QCOMPARE(set.ui().shown().last().caption, QString("提示："));
    }

    // 2024-03-05 is lunar 2024-01-25; three members have their birthday that day, five three
    // days later.
    void birthdayNotice_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("notice");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            QTest::newRow(qPrintable(k + "today")) << kind << "0" << "今天共有[3]位过生日的会员";
            QTest::newRow(qPrintable(k + "three days")) << kind << "3" << "[3]天后将有[5]位会员过生日";
            // Text that is no number gives the same notice as 0 days.
            QTest::newRow(qPrintable(k + "not a number")) << kind << "abc" << "今天共有[3]位过生日的会员";
        }
    }
    void birthdayNotice()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, days);
        QFETCH(QString, notice);
        testing::AccountSet set(kind);
        set.loginAdmin();
        // Set before the desk is built, since the notice is already in panel 4 after construction.
        ServerToday = QDate(2024, 3, 5);
        // Today's three are 0001 and 0003 by the solar date 03-05 and 0002 by the lunar 01-25,
        // written without dashes. 0004 on 03-06 falls between the two days asked for and must
        // appear in neither count.
        addMember(set, "0001", "1990-03-05");
        addMember(set, "0002", "19880125");
        addMember(set, "0003", "2001-03-05");
        addMember(set, "0004", "1990-03-06");
        // Codes 010 to 014 with birthdays 1970-03-08 to 1974-03-08: 5 March plus 3 days is 8
        // March, which makes the five.
        for (int n = 0; n < 5; ++n)
            addMember(set, QString("01%1").arg(n), QString("19%1-03-08").arg(70 + n));
        DefaultIni->writeString("Public", "Birthdy_Alert_Days", days);
        VendorName = "诚信软件";
        CurrentAccountSet = "本店";
        TFormPosMain desk;
        QCOMPARE(desk.statusText(4), notice);
        QCOMPARE(desk.statusText(0), QString("本店"));
        QCOMPARE(desk.statusText(1), QString("管理员"));
        QCOMPARE(desk.statusText(3), QString());
        QCOMPARE(desk.lbCorp->text(), QString("版权：诚信软件"));
        QCOMPARE(logCount(set, "进入系统(前台)"), 1);
    }

    // The numeric keypad's 7 checks the right first, then refuses the head office's set; a
    // store's set opens the exchange.
    void keypadSevenOnHeadOfficeSet()
    {
        testing::AccountSet set(db::SQLite);
        set.loginEmployee("0101", "张三", "01", "'QT_XS'");
        StandIns standIns;
        TFormPosMain desk;
        // Type 0 would be refused too, so the message that appears first shows which check runs
        // first: without QT_SCXZ it is the one about the right.
        CurrentAccountSetType = 0;
        set.ui().clear();
        QTest::keyClick(&desk, Qt::Key_7, Qt::KeypadModifier);
        QCOMPARE(set.ui().lastText(), QString("对不起，您没有[上传下载]权！\n\n请在[系统维护->权限设置->菜单->前台]中设置！"));

        // Changed while the desk is open: the rights are looked up at each key press, not kept
        // from construction.
        MenuRights = "'QT_XS','QT_SCXZ'";
        QTest::keyClick(&desk, Qt::Key_7, Qt::KeypadModifier);
        QCOMPARE(set.ui().lastText(), HeadOfficeExchangeRefusal);
        // Masked because the flags can carry other bits beside the icon.
        QCOMPARE(set.ui().shown().last().flags & ui::IconWarning, unsigned(ui::IconWarning));
        QVERIFY(standIns.opened.isEmpty());

        CurrentAccountSetType = 1;
        // The 7 of the main key row, without the keypad modifier, has to work as well.
        QTest::keyClick(&desk, Qt::Key_7);
        QCOMPARE(standIns.opened, QStringList{"TFormZT_Up_DownData"});
        QTest::keyClick(&desk, Qt::Key_1, Qt::KeypadModifier);
        QCOMPARE(standIns.opened.last(), QString("TFormXS_XSD_POS"));
        // Only the two refusals were shown; opening the exchange and the sale added no message.
        QCOMPARE(set.ui().shown().size(), 2);
    }

    // After a handover panel 0 names the receiving cashier's code; panel 1 keeps the name shown.
    void handoverShowsTheNewCashier()
    {
        testing::AccountSet set(db::SQLite);
        set.loginEmployee("0101", "张三", "01", "'QT_JB'");
        StandIns standIns;
        TFormPosMain desk;
        // A handover window that closes without a handover leaves panel 0 on the account set.
        standIns.answer = {{"handedOver", false}};
        desk.button(3)->click();
        QCOMPARE(standIns.lastArguments.value("role").toString(), QString("前台"));
        QCOMPARE(desk.statusText(0), CurrentAccountSet);

        standIns.answer = {{"handedOver", true}};
        CurrentOperatorCode = "0102";
        CurrentOperatorName = "李四";
        desk.button(3)->click();
        QCOMPARE(desk.statusText(0), QString("收银员：0102"));
        // The name in panel 1 dates from construction; CurrentOperatorName is already 李四 here.
        QCOMPARE(desk.statusText(1), QString("张三"));
    }

    // Reconnect: a new login refreshes the desk and logs the entry again; a failed one ends it.
    void reconnect()
    {
        testing::AccountSet set(db::SQLite);
        set.loginAdmin();
        TFormPosMain desk;
        desk.show();
        // The dialog is answered without a real login, so the new operator's name is put in place
        // beforehand.
        CurrentOperatorName = "王五";
        answerSwitch(TFormChangeZT::Switched);
        QTest::keyClick(&desk, Qt::Key_8);
        QCOMPARE(desk.statusText(1), QString("王五"));
        // One entry from constructing the desk and one from the switch.
        QCOMPARE(logCount(set, "进入系统(前台)"), 2);
        QVERIFY(desk.isVisible());

        answerSwitch(TFormChangeZT::NothingChanged);
        desk.button(8)->click();
        QVERIFY(desk.isVisible());
        QCOMPARE(logCount(set, "进入系统(前台)"), 2);

        answerSwitch(TFormChangeZT::ConnectionLost);
        desk.button(8)->click();
        QVERIFY(!desk.isVisible());
        QCOMPARE(logCount(set, "退出系统(前台)"), 1);
    }

    // Ctrl+Alt+L locks the screen until the operator's password is typed.
    void lockScreen()
    {
        testing::AccountSet set(db::SQLite);
        set.loginEmployee("0101", "张三", "01");
        // The stored password is in its protected form, while the lock window below is given the
        // plain pw1.
        CurrentPassword = ProtectPassword("pw1");
        TFormPosMain desk;
        bool locked = false;
        // Queued before the key press, which does not return until the lock window is closed.
        QTimer::singleShot(0, [&locked] {
            auto *lock = qobject_cast<TFormLockScreen *>(QApplication::activeModalWidget());
            QVERIFY(lock);
            locked = true;
            lock->reject(); // Esc leaves it locked
            QVERIFY(lock->isVisible());
            lock->Edit_Password->setText("pw1");
            lock->btOK->click();
        });
        QTest::keyClick(&desk, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
        // A failing QVERIFY in the timer function leaves only that function, and if it never ran
        // nothing there would fail; this flag catches both.
        QVERIFY(locked);
    }

    void oneCloseSequence_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Esc") << "esc";
        QTest::newRow("0.退出系统") << "button";
        QTest::newRow("key 0") << "key";
        QTest::newRow("close box") << "close";
    }
    void oneCloseSequence()
    {
        QFETCH(QString, how);
        testing::AccountSet set(db::SQLite);
        set.loginAdmin();
        TFormPosMain desk;
        desk.show();
        QVERIFY(QTest::qWaitForWindowExposed(&desk));
        // Four ways out that must end alike: a hidden desk and exactly one exit entry. The key 0
        // goes to button 5 instead of the desk, so a digit must also work while a button receives
        // the keys.
        if (how == "esc")
            QTest::keyClick(&desk, Qt::Key_Escape);
        else if (how == "button")
            desk.button(0)->click();
        else if (how == "key")
            QTest::keyClick(desk.button(5), Qt::Key_0);
        else
            desk.close();
        QVERIFY(!desk.isVisible());
        desk.close(); // closing again runs nothing more
        QCOMPARE(logCount(set, "退出系统(前台)"), 1);
    }

    // The front desk as the cashier sees it, for the record (KV_SCREENSHOT_DIR names the folder).
    void screenshot()
    {
        if (testing::ScreenshotFolder().isEmpty())
            QSKIP("KV_SCREENSHOT_DIR not set");
        testing::AccountSet set(db::SQLite);
        set.loginEmployee("0101", "张三", "01", "'QT_XS'");
        // The vendor, account set and host globals are filled before the desk is built, so that it
        // can show them.
        VendorName = "诚信软件";
        VendorAddress = "杭州市西湖区文三路1号";
        VendorPhones = "0571-88886666";
        VendorWebsite = "www.example.invalid";
        CurrentAccountSet = "本店";
        HostName = "POS-01";
        TFormPosMain desk;
        desk.show();
        QVERIFY(QTest::qWaitForWindowExposed(&desk));
        QVERIFY(testing::SaveScreenshot(desk, "FormPosMain"));
    }

    // With the counter's windows registered as the program registers them, button 4 opens the real
    // shift lists; each is closed as it shows. Last: the registrations are dropped afterwards.
    void shiftListsOpenTheRealWindows()
    {
        testing::AccountSet set(db::SQLite);
        set.loginEmployee("0101", "张三", "01", "'QT_XSMX'");
        RegisterCheckout();
        TFormPosMain desk;
        QStringList shown;
        TFormPosMain::PopUp = [&shown](QMenu *menu) {
            for (QAction *action : menu->actions()) {
                // One closer is queued per action, ahead of its trigger(), because trigger()
                // blocks while the list is modal. The timer then fires in that list's event loop
                // and finds it as the active modal window.
                QTimer::singleShot(0, [&shown] {
                    QWidget *list = QApplication::activeModalWidget();
                    QVERIFY(list);
                    // The class name comes from the object itself, so the comparison below proves
                    // that the real window opened, and its title carries the operator's name.
                    shown << QString::fromLatin1(list->metaObject()->className()) + ":" + list->windowTitle();
                    list->close();
                });
                action->trigger();
            }
        };
        desk.button(4)->click();
        TFormPosMain::PopUp = nullptr;
        // Its constructor overwrites the real registrations for its six keys and its destructor
        // empties them. As the last local it is destroyed first, before the desk and the account
        // set.
        StandIns dropped; // its end unregisters the counter windows again
        QCOMPARE(shown, QStringList({"TFormXS202:单据明细表-张三", "TFormXS203:商品明细表-张三"}));
    }
};

QTEST_MAIN(TestFrontDesk)
#include "tst_frontdesk.moc"
