// The main window offscreen: the menu with the operator's rights, handlers of disabled items,
// the child-window protocol with its tabs, the dialog guards and follow-ups, the status bar and
// the close and update questions.
#include "core/forms/CoreModule.h"
#include "core/Lunar.h"
#include "core/MenuTable.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "core/forms/FormMain.h"
#include "platform/report/ReportOutput.h"
#include "testing/AccountSet.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// The message texts are compared whole, so a change of wording or punctuation in the program has
// to be repeated here. everyItemOpensAWindowOrSaysSo also uses this one to tell a missing window
// from a real question.
const QString NotProvided = QStringLiteral("该功能尚未提供。");
const QString UpdateQuestion = QStringLiteral("升级前必须选关闭软件。\n\n您确信要升级吗？");
const QString BackupQuestion = QStringLiteral("退出时备份数据吗(是-备份；否-不备份；取消-不退出)?");
// Asked in place of BackupQuestion when no backup dialog is registered; it offers no backup, so
// Yes simply exits.
const QString ExitQuestion = QStringLiteral("您确认要退出系统吗?");
const QString SwitchUserRefusal = QStringLiteral("[切换用户]前，请先关闭所有已打开的窗口!");

int backupsRun = 0;
int switchOutcome = 0;

// Completes the deletion of closed windows. No event loop runs between the steps of a test, so the
// deferred deletes are delivered explicitly, and the events they cause are processed after them.
// It goes round three times because a deletion can post further events or deletions. Without it,
// checks that a window or its tab is gone would look too early.
void flushDeletes()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Returns a factory that builds an empty window. Name and caption are captured by value because
// the factory is kept and called long after this function has returned. The object name shows up
// in the tab name (FormFakeA gives ts_FormFakeA) and the caption becomes the tab text.
WindowFactory fakeWindow(const QString &name, const QString &caption)
{
    return [name, caption](QWidget *owner) {
        auto *window = new QWidget(owner);
        window->setObjectName(name);
        window->setWindowTitle(caption);
        return window;
    };
}

// A copy of what one menu entry shows, taken so that the nested menus can be compared with the
// flat menu table by index.
struct ShownItem {
    QString name;
    QString caption;
    bool enabled;
    bool visible;
};

// Collects the entries depth first: a sub-menu's own entry comes before the entries inside it, and
// separators are left out. menuWithRights relies on this giving the same order as MainMenuItems().
void walkMenu(const QMenu *menu, QList<ShownItem> &items)
{
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        items.append({action->objectName(), action->text(), action->isEnabled(), action->isVisible()});
        if (action->menu())
            walkMenu(action->menu(), items);
    }
}

// The window inside the active frame, or null when no child window is active.
QWidget *activeChild(TFormMain &main)
{
    QMdiSubWindow *frame = main.childArea()->activeSubWindow();
    return frame ? frame->widget() : nullptr;
}

// A window that will not close, as a document window with unsaved data whose operator stays.
class StubbornWindow : public QWidget {
public:
    explicit StubbornWindow(QWidget *owner) : QWidget(owner) { setWindowTitle(QStringLiteral("往来单位")); }
    // While false the close event is refused, so close() leaves the window open. A test that opens
    // this window has to set it to true before its cleanup.
    bool mayClose = false;

protected:
    void closeEvent(QCloseEvent *event) override { event->setAccepted(mayClose); }
};

// Looks a button up by object name. Clicking through the button itself matters, because click() on
// a disabled button does nothing, and that is what disabledItemDoesNothing checks.
QToolButton *toolButton(TFormMain &main, const char *name)
{
    return main.findChild<QToolButton *>(QLatin1String(name));
}

} // namespace

// The registrations made in initTestCase are program-wide and stay for the whole run. Qt Test runs
// the slots in the order they are declared, so a test that replaces a registration must put it
// back for those after it.
class TestFormMain : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Several tests close the main window and carry on. With the default setting, closing the
        // last window would ask the application to quit, and event loops started later could end
        // early.
        QApplication::setQuitOnLastWindowClosed(false);
        RegisterCore();
        RegisterNavigatorPage(nullptr); // the start page is tested in tst_formnavigator; here its tab alone
        // Registration has two steps: a window class name is tied to a factory, then a menu item
        // is tied to that class name. Tests choose the item and look the window up by its class
        // name.
        RegisterChildWindow(QStringLiteral("TFormFakeA"), fakeWindow(QStringLiteral("FormFakeA"), QStringLiteral("部门资料")));
        RegisterChildWindow(QStringLiteral("TFormFakeB"), fakeWindow(QStringLiteral("FormFakeB"), QStringLiteral("仓库资料")));
        RegisterChildWindow(QStringLiteral("TFormFakeXSD"), fakeWindow(QStringLiteral("FormFakeXSD"), QStringLiteral("销售出库单")));
        QVERIFY(RegisterMenuChild(QStringLiteral("ZL_BM"), QStringLiteral("TFormFakeA")));
        QVERIFY(RegisterMenuChild(QStringLiteral("ZL_CK"), QStringLiteral("TFormFakeB")));
        QVERIFY(RegisterMenuChild(QStringLiteral("XS_XSD"), QStringLiteral("TFormFakeXSD")));
        RegisterChildWindowClass<StubbornWindow>(QStringLiteral("TFormStubborn"));
        QVERIFY(RegisterMenuChild(QStringLiteral("ZL_WLDW"), QStringLiteral("TFormStubborn")));
        QVERIFY(RegisterMenuDialog(QStringLiteral("XT_Backup"), [](QWidget *) { return ++backupsRun; }));
        // Does what the tests need of a successful user switch: it changes the global operator
        // name and reports Accepted. The main window must then refresh its operator panel by
        // itself.
        QVERIFY(RegisterMenuDialog(QStringLiteral("XT_ReLogin"), [](QWidget *) {
            CurrentOperatorName = QStringLiteral("李四");
            return int(QDialog::Accepted);
        }));
        QVERIFY(RegisterMenuDialog(QStringLiteral("XT_ChangeZT"), [](QWidget *) { return switchOutcome; }));
    }

    // Runs before every test and every data row. statusBarAndCaption leaves TransferNeedsConfirm
    // set to true, which would otherwise show the item KC_DRQR in later tests.
    void init()
    {
        AccountSetEnabled = false;
        TransferNeedsConfirm = false;
        backupsRun = 0;
    }

    void menuWithRights_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<QStringList>("held");
        QTest::newRow("administrator") << "admin" << true << QStringList();
        // The administrator is recognised whatever the case of the login name, so this row expects
        // the same full menu as the one above.
        QTest::newRow("administrator in capitals") << "Admin" << true << QStringList();
        // 'KC_TZ' must not grant KC_TZD.
        QTest::newRow("employee with a few rights") << "0101" << false
                                                    << QStringList{"CG_RKD", "BB_XS", "XS_KD_HZB", "KC_TZ", "FZ_SystemLog"};
        QTest::newRow("employee without rights") << "0102" << false << QStringList();
    }

    void menuWithRights()
    {
        QFETCH(QString, login);
        QFETCH(bool, administrator);
        QFETCH(QStringList, held);
        testing::AccountSet set(db::SQLite);
        if (administrator) {
            CurrentLoginName = login;
        } else {
            // Builds the rights text with each name in single quotes, separated by commas: CG_RKD
            // and BB_XS give 'CG_RKD','BB_XS'. The quotes mark where a name ends, so that KC_TZ
            // cannot be found inside KC_TZD.
            QStringList quoted;
            for (const QString &item : held)
                quoted << QLatin1Char('\'') + item + QLatin1Char('\'');
            set.loginEmployee(login, QStringLiteral("张三"), {}, quoted.join(QLatin1Char(',')));
        }
        TFormMain main;
        main.show();

        QStringList topNames;
        QList<ShownItem> items;
        for (QAction *top : main.menuBar()->actions()) {
            topNames << top->menu()->objectName();
            // The top menus stay enabled for everyone, even an employee without rights; only the
            // entries below them depend on rights.
            QVERIFY2(top->isEnabled(), qPrintable(top->text()));
            walkMenu(top->menu(), items);
        }
        QStringList expectedTops;
        for (const TopMenuDef &top : TopMenus())
            expectedTops << top.name;
        QCOMPARE(topNames, expectedTops);

        const QList<MenuItemDef> &table = MainMenuItems();
        // Compared before the loop because a failed QCOMPARE leaves the test, which keeps items[i]
        // within range.
        QCOMPARE(items.size(), table.size());
        for (qsizetype i = 0; i < table.size(); ++i) {
            const MenuItemDef &def = table[i];
            QCOMPARE(items[i].name, def.name);
            QCOMPARE(items[i].caption, def.caption);
            // Transfers need no confirmation here: that item is hidden, and a hidden item is disabled.
            const bool visible = def.name != QLatin1String("KC_DRQR");
            const bool platformOk = def.name != QLatin1String("XT_Protect") || ScreenSaverAvailable();
            QCOMPARE(items[i].visible, visible);
            // An item is enabled if the operator is the administrator or holds its right, and the
            // platform offers it, and it is visible. For example, KC_TZD stays disabled for the
            // employee who holds KC_TZ, and KC_DRQR is disabled even for the administrator because
            // it is hidden here.
            QVERIFY2(items[i].enabled == ((administrator || held.contains(def.name)) && platformOk && visible), qPrintable(def.name));
        }
    }

    void disabledItemDoesNothing_data()
    {
        QTest::addColumn<QString>("menuRights");
        QTest::addColumn<bool>("opens");
        QTest::newRow("without the right") << QString() << false;
        QTest::newRow("with the right") << "'XS_XSD'" << true;
    }

    void disabledItemDoesNothing()
    {
        QFETCH(QString, menuRights);
        QFETCH(bool, opens);
        testing::AccountSet set(db::SQLite);
        set.loginEmployee(QStringLiteral("0101"), QStringLiteral("张三"), {}, menuRights);
        TFormMain main;
        main.show();
        toolButton(main, "TB_XSD")->click();
        QCOMPARE(ChildWindowInstance(QStringLiteral("TFormFakeXSD")) != nullptr, opens);
        // A refused click is silent: no message box tells the operator that a right is missing.
        QVERIFY(set.ui().shown().isEmpty());
        // This way in passes no disabled button, so the right has to be tested on the way. With
        // the right the button has already opened the window and the link finds the same one,
        // giving 1 and not 2; without it the count stays 0.
        main.MenuItemClick(QStringLiteral("XS_XSD")); // what a start-page link does
        QCOMPARE(main.childArea()->subWindowList().size(), opens ? 1 : 0);
    }

    void itemsWithoutRightsTestRunForEveryone()
    {
        testing::AccountSet set(db::SQLite);
        set.loginEmployee(QStringLiteral("0101"), QStringLiteral("张三"));
        TFormMain main;
        main.show();
        QVERIFY(!main.menuAction(QStringLiteral("FZ_SystemLog"))->isEnabled());
        // The menu action is disabled for this employee, yet the direct call opens the log: for
        // this item RunMainMenuItem does not ask for the right.
        RunMainMenuItem(QStringLiteral("FZ_SystemLog"));
        QWidget *log = ChildWindowInstance(QStringLiteral("TFormSystemLog"));
        QVERIFY(log);
        // Tab 0 belongs to the start page, so the first child window opened has tab 1.
        QCOMPARE(main.tabStrip()->tabText(1), QString("系统日志"));
        QCOMPARE(FormTabName(1), QString("ts_FormSystemLog"));
        log->close();
        flushDeletes();
        QCOMPARE(main.tabStrip()->count(), 1);
    }

    void itemWithoutWindowSaysSo_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("child window") << "XT_JK" << QStringList{NotProvided};
        QTest::newRow("modal dialog") << "XT_Option" << QStringList{NotProvided};
        QTest::newRow("dialog owned by the main window") << "XT_InOut" << QStringList{NotProvided};
        QTest::newRow("item without a window yet") << "ZL_ZY" << QStringList{NotProvided};
        // A sub-menu entry has nothing of its own to run, so choosing it by name shows no box at
        // all, not even the one for a missing window.
        QTest::newRow("sub-menu") << "BB_CG" << QStringList();
    }

    void itemWithoutWindowSaysSo()
    {
        QFETCH(QString, item);
        QFETCH(QStringList, boxes);
        testing::AccountSet set(db::SQLite);
        TFormMain main;
        main.show();
        main.MenuItemClick(item);
        QCOMPARE(set.ui().texts(), boxes);
        QVERIFY(main.childArea()->subWindowList().isEmpty());
    }

    void coreWindowsOpenFromTheMenu_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("windowClass");
        QTest::newRow("system log") << "FZ_SystemLog" << "TFormSystemLog";
        QTest::newRow("document formats") << "XT_DJGS" << "TFormPrintFormat_DJ";
        QTest::newRow("report formats") << "XT_BBGS" << "TFormPrintFormat_BB";
    }
    void coreWindowsOpenFromTheMenu()
    {
        QFETCH(QString, item);
        QFETCH(QString, windowClass);
        testing::AccountSet set(db::SQLite);
        TFormMain main;
        main.show();
        main.MenuItemClick(item);
        QWidget *window = ChildWindowInstance(windowClass);
        QVERIFY(window);
        QVERIFY(set.ui().texts().isEmpty());
        QCOMPARE(main.tabStrip()->count(), 2);
        window->close();
        flushDeletes();
        QCOMPARE(main.tabStrip()->count(), 1);
    }

    // Follows two windows through opening, choosing again, switching and closing. The tabs are the
    // start page at 0, window A at 1 and window B at 2; after each step the active child and the
    // selected tab must still agree, whichever of the two was changed.
    void childWindowProtocol()
    {
        testing::AccountSet set(db::SQLite);
        TFormMain main;
        main.show();
        QTabBar *tabs = main.tabStrip();
        QCOMPARE(tabs->count(), 1);
        QCOMPARE(tabs->tabText(0), QString("导航窗口"));

        main.MenuItemClick(QStringLiteral("ZL_BM"));
        QWidget *a = ChildWindowInstance(QStringLiteral("TFormFakeA"));
        QVERIFY(a);
        main.MenuItemClick(QStringLiteral("ZL_BM")); // chosen again: the same window
        QCOMPARE(ChildWindowInstance(QStringLiteral("TFormFakeA")), a);
        QCOMPARE(main.childArea()->subWindowList().size(), 1);
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(1), QString("部门资料"));
        QCOMPARE(FormTabName(1), QString("ts_FormFakeA"));
        // The parent of a child window is its MDI frame. The frame has to fill the whole viewport
        // from its top left corner.
        QCOMPARE(a->parentWidget()->geometry(), QRect(QPoint(0, 0), main.childArea()->viewport()->size()));

        main.MenuItemClick(QStringLiteral("ZL_CK"));
        QWidget *b = ChildWindowInstance(QStringLiteral("TFormFakeB"));
        QVERIFY(b);
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(activeChild(main), b);
        QCOMPARE(tabs->currentIndex(), 2);

        main.MenuItemClick(QStringLiteral("ZL_BM")); // brought forward, its tab selected
        QCOMPARE(activeChild(main), a);
        QCOMPARE(tabs->currentIndex(), 1);
        // Setting the index emits the same change signal as a click on the tab, so the window must
        // follow the tab here, as the tab followed the window just before.
        tabs->setCurrentIndex(2); // the operator picks a tab
        QCOMPARE(activeChild(main), b);

        b->close(); // the active window closes itself: the tab to its left and its window come forward
        flushDeletes();
        QVERIFY(!ChildWindowInstance(QStringLiteral("TFormFakeB")));
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->currentIndex(), 1);
        QCOMPARE(activeChild(main), a);

        a->parentWidget()->close(); // closed by its frame: the first tab remains, nothing more shows
        flushDeletes();
        QVERIFY(!ChildWindowInstance(QStringLiteral("TFormFakeA")));
        QCOMPARE(tabs->count(), 1);
        QCOMPARE(tabs->currentIndex(), 0);
        QVERIFY(main.childArea()->subWindowList().isEmpty());
    }

    // A long caption on a narrow strip shortens instead of scrolling the beginnings of the tabs
    // out of view.
    void longTabCaptionsKeepTheirBeginning()
    {
        testing::AccountSet set(db::SQLite);
        TFormMain main;
        main.show();
        // A size set by resize() counts only in the normal window state, so any maximised state is
        // removed first.
        main.setWindowState(Qt::WindowNoState);
        main.resize(1024, 600);
        main.MenuItemClick(QStringLiteral("XT_BBGS"));
        QTabBar *tabs = main.tabStrip();
        QCOMPARE(tabs->count(), 2);
        // A strip that had scrolled would place the first tab left of 0. The next check wants the
        // last tab to end inside the strip, and the tool tip must still give the full caption.
        QCOMPARE(tabs->tabRect(0).left(), 0);
        QVERIFY(tabs->tabRect(1).right() < tabs->width());
        QCOMPARE(tabs->tabToolTip(1), QString("业务报表打印格式设置 ( 全局打印格式 )"));
        ChildWindowInstance(QStringLiteral("TFormPrintFormat_BB"))->close();
        flushDeletes();
    }

    void switchUserOnlyWithoutOpenWindows_data()
    {
        QTest::addColumn<bool>("windowOpen");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("operatorPanel");
        // The panel has a plain colon after a switch but a full-width one when the window is first
        // built. Both texts are compared exactly, so the two forms must not be made alike here
        // alone.
        QTest::newRow("no window open") << false << QStringList() << "操作员:李四";
        QTest::newRow("a window open") << true << QStringList{SwitchUserRefusal} << "操作员：管理员";
    }

    void switchUserOnlyWithoutOpenWindows()
    {
        QFETCH(bool, windowOpen);
        QFETCH(QStringList, boxes);
        QFETCH(QString, operatorPanel);
        testing::AccountSet set(db::SQLite);
        TFormMain main;
        main.show();
        if (windowOpen)
            main.MenuItemClick(QStringLiteral("ZL_BM"));
        main.MenuItemClick(QStringLiteral("XT_ReLogin"));
        QCOMPARE(set.ui().texts(), boxes);
        QCOMPARE(main.statusText(2), operatorPanel);
    }

    // Outcome 1 closes the main window, while 2 and 0 leave it open. In none of the three cases
    // may a message box appear.
    void switchAccountSetOutcome_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("stillOpen");
        QTest::newRow("switched") << 2 << true;
        QTest::newRow("the program must close, without a question") << 1 << false;
        QTest::newRow("cancelled") << 0 << true;
    }

    void switchAccountSetOutcome()
    {
        QFETCH(int, outcome);
        QFETCH(bool, stillOpen);
        testing::AccountSet set(db::SQLite);
        TFormMain main;
        main.show();
        switchOutcome = outcome;
        main.MenuItemClick(QStringLiteral("XT_ChangeZT"));
        QCOMPARE(main.isVisible(), stillOpen);
        QVERIFY(set.ui().shown().isEmpty());
        // When the program must close, the backup item ends up disabled too, the same state in
        // which closeQuestion expects no question on exit.
        QCOMPARE(main.menuAction(QStringLiteral("XT_Backup"))->isEnabled(), stillOpen);
    }

    void updateRequest_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("requested");
        QTest::addColumn<bool>("closed");
        const int yes = int(ui::Answer::Yes);
        const int no = int(ui::Answer::No);
        const int cancel = int(ui::Answer::Cancel);
        QTest::newRow("update, no backup") << QList<int>{yes, no} << QStringList{UpdateQuestion, BackupQuestion} << true << true;
        QTest::newRow("update, backup first") << QList<int>{yes, yes} << QStringList{UpdateQuestion, BackupQuestion} << true << true;
        QTest::newRow("no update") << QList<int>{no} << QStringList{UpdateQuestion} << false << false;
        // Cancel at the second question keeps the program open and also takes the request back:
        // UpdateRequested must be false although the first answer was Yes.
        QTest::newRow("update, then staying") << QList<int>{yes, cancel} << QStringList{UpdateQuestion, BackupQuestion} << false << false;
    }

    void updateRequest()
    {
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, boxes);
        QFETCH(bool, requested);
        QFETCH(bool, closed);
        testing::AccountSet set(db::SQLite);
        // The answers are used in the order they are set: the first goes to the update question,
        // the second to the backup question that closing brings up.
        for (int answer : answers)
            set.ui().answer(ui::Answer(answer));
        TFormMain main;
        main.show();
        main.MenuItemClick(QStringLiteral("XT_UpdateSoft"));
        QCOMPARE(set.ui().texts(), boxes);
        QCOMPARE(main.property("UpdateRequested").toBool(), requested);
        QCOMPARE(!main.isVisible(), closed);
        // A backup is expected only when the second answer is Yes: yes, yes gives 1 and yes, no
        // gives 0. The size is tested first because the row with a single answer has no
        // answers[1].
        QCOMPARE(backupsRun, answers.size() == 2 && answers[1] == int(ui::Answer::Yes) ? 1 : 0);
    }

    void closeQuestion_data()
    {
        // Null and empty differ here: a null text keeps the administrator, while any other text
        // logs in an employee with just those rights.
        QTest::addColumn<QString>("menuRights"); // null: the administrator
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("backups");
        const int yes = int(ui::Answer::Yes);
        QTest::newRow("backup, then exit") << QString() << yes << QStringList{BackupQuestion} << true << 1;
        QTest::newRow("exit without backup") << QString() << int(ui::Answer::No) << QStringList{BackupQuestion} << true << 0;
        QTest::newRow("stay") << QString() << int(ui::Answer::Cancel) << QStringList{BackupQuestion} << false << 0;
        QTest::newRow("without the backup right: no question") << "'XT_ReLogin'" << yes << QStringList() << true << 0;
    }

    void closeQuestion()
    {
        QFETCH(QString, menuRights);
        QFETCH(int, answer);
        QFETCH(QStringList, boxes);
        QFETCH(bool, closed);
        QFETCH(int, backups);
        testing::AccountSet set(db::SQLite);
        if (!menuRights.isNull())
            set.loginEmployee(QStringLiteral("0101"), QStringLiteral("张三"), {}, menuRights);
        // An answer is set only where a question is expected, so none is left waiting in the row
        // that asks nothing.
        if (!boxes.isEmpty())
            set.ui().answer(ui::Answer(answer));
        TFormMain main;
        main.show();
        toolButton(main, "TB_Exit")->click();
        QCOMPARE(set.ui().texts(), boxes);
        QCOMPARE(!main.isVisible(), closed);
        QCOMPARE(backupsRun, backups);
    }

    void childWindowThatStaysKeepsTheProgramOpen()
    {
        testing::AccountSet set(db::SQLite);
        set.ui().answer(ui::Answer::No);
        TFormMain main;
        main.show();
        main.MenuItemClick(QStringLiteral("ZL_WLDW"));
        // The cast holds because initTestCase registers StubbornWindow under this class name. The
        // class has no Q_OBJECT macro, so qobject_cast is not available for it.
        auto *stubborn = static_cast<StubbornWindow *>(ChildWindowInstance(QStringLiteral("TFormStubborn")));
        QVERIFY(stubborn);
        main.close();
        // The operator chose to exit without a backup, but one child refused to close, and that
        // refusal must keep the main window open.
        QVERIFY(main.isVisible());
        QCOMPARE(set.ui().texts(), QStringList{BackupQuestion});
        // Lets the window go before the main window and the account set are destroyed at the end
        // of the test.
        stubborn->mayClose = true;
        stubborn->close();
        flushDeletes();
    }

    void backupOfferedForLocalData_data() { testing::addKindRows(); }

    // Runs once for each database kind in the rows; with every kind the data must count as being
    // on this computer.
    void backupOfferedForLocalData()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        QVERIFY(DataOnThisComputer(set.connection())); // the test server listens on this computer
    }

    void statusBarAndCaption_data()
    {
        QTest::addColumn<QString>("alertDays");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("reminder");
        // 1 May plus 3 days is 4 May, the day on which the birthdays inserted below fall.
        QTest::newRow("three days ahead") << "3" << QDate(2024, 5, 1) << "[3]天后将有[2]位会员过生日";
        QTest::newRow("today") << "0" << QDate(2024, 5, 4) << "今天共有[2]位过生日的会员";
        // A setting that cannot be read as a number is taken as 0 days, so the text is the one for
        // today.
        QTest::newRow("not a number counts as today") << "abc" << QDate(2024, 5, 4) << "今天共有[2]位过生日的会员";
    }

    void statusBarAndCaption()
    {
        QFETCH(QString, alertDays);
        QFETCH(QDate, today);
        QFETCH(QString, reminder);
        testing::AccountSet set(db::SQLite);
        const QString birthday = QStringLiteral("-05-04");
        // H2 has the lunar date of the same day, so the reminder must match a birthday in either
        // calendar. Of the four rows H1 and H2 count; K1 has another DWLX and H3 falls one day
        // later, which gives the 2 in the expected text.
        const QString lunarBirthday = LunarDateStr(QDate(2024, 5, 4)).right(4);
        set.insert(QStringLiteral("BM_WLDW"), {{"BM", "H1"}, {"DWLX", 3}, {"SR", QString("1990" + birthday)}});
        set.insert(QStringLiteral("BM_WLDW"), {{"BM", "H2"}, {"DWLX", 3}, {"SR", QString("1985" + lunarBirthday)}});
        set.insert(QStringLiteral("BM_WLDW"), {{"BM", "K1"}, {"DWLX", 1}, {"SR", QString("1990" + birthday)}}); // a customer
        set.insert(QStringLiteral("BM_WLDW"), {{"BM", "H3"}, {"DWLX", 3}, {"SR", "1990-05-05"}});
        // The setting and the globals below must be in place before the main window is built,
        // since its constructor fills the caption, the status bar and the menu. That is also why
        // this test never calls show().
        DefaultIni->writeString(QStringLiteral("Public"), QStringLiteral("Birthdy_Alert_Days"), alertDays);
        ServerToday = today;
        ProductTitle = QStringLiteral("Varnel进销存管理系统");
        CompanyName = QStringLiteral("天天商贸");
        HostName = QStringLiteral("POS-01");
        AccountSetEnabled = true;
        AccountYear = 2024;
        CurrentPeriodMonth = 5;
        TransferNeedsConfirm = true;

        TFormMain main;
        QCOMPARE(main.windowTitle(), QString("Varnel进销存管理系统 Ver18.0312 － 天天商贸专用"));
        QCOMPARE(main.statusText(1), QString("帐套名称：测试帐套"));
        QCOMPARE(main.statusText(2), QString("操作员：管理员"));
        QCOMPARE(main.statusText(3), QString("机器号：POS-01"));
        QCOMPARE(main.statusText(4), QString("会计期间：2024年5月"));
        QCOMPARE(main.statusText(5), QString());
        QCOMPARE(main.statusText(6), reminder);
        QCOMPARE(main.menuAction(QStringLiteral("XT_ZTQY"))->text(), QString("帐套取消启用"));
        QVERIFY(main.menuAction(QStringLiteral("KC_DRQR"))->isVisible());
        QVERIFY(main.menuAction(QStringLiteral("KC_DRQR"))->isEnabled());
        // Building the main window writes exactly one log entry about entering the system.
        QCOMPARE(set.scalar(QStringLiteral("select count(*) from GG_LOG where CONTENT=:c"), {{"c", "进入系统(后台)"}}).toInt(), 1);

        AccountSetEnabled = false;
        // The window does not watch the globals, so a changed one appears only after this call.
        // The menu caption names the action now possible and therefore flips together with the
        // period panel.
        main.RefreshMainWindow();
        QCOMPARE(main.statusText(4), QString("会计期间：帐套未启用"));
        QCOMPARE(main.menuAction(QStringLiteral("XT_ZTQY"))->text(), QString("帐套启用"));
    }

    // Every enabled menu item and tool button either opens a window (a child window, a modal
    // dialog, a question, the printer dialog) or says "该功能尚未提供。"; none does nothing.
    void everyItemOpensAWindowOrSaysSo()
    {
        QTemporaryDir emptyPath; // no calculator program on this path
        // Kept so that the search path can be put back at the end; the environment belongs to the
        // whole process and later tests use it too.
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", emptyPath.path().toLocal8Bit());
        const QStringList fakes{QStringLiteral("XT_Backup"), QStringLiteral("XT_ReLogin"), QStringLiteral("XT_ChangeZT"),
                                QStringLiteral("XT_LockScreen")}; // the lock screen closes only on the password
        QList<DialogRunner> kept;
        for (const QString &fake : fakes) { // this test's stand-ins open no window: the program's own state
            // The runner is copied before it is replaced by an empty one. An empty runner counts
            // as no window, so these items must answer with the message that the function is not
            // provided.
            kept << FindMenuOpener(fake)->runDialog;
            QVERIFY(RegisterMenuDialog(fake, {}));
        }
        testing::AccountSet set(db::SQLite);
        report::ScriptedOutput output;
        TFormMain main;
        main.show();
        // Performs one click and returns the kinds of reaction it caused, found by comparing the
        // counts of child windows and print records before and after. It closes every child window
        // afterwards, so the next click starts with none open.
        auto outcome = [&](const std::function<void()> &click) {
            set.ui().clear();
            const qsizetype records = output.records().size();
            const qsizetype children = main.childArea()->subWindowList().size();
            QString modal;
            QTimer closer; // a modal dialog is seen and closed from inside its own loop
            closer.setSingleShot(true);
            connect(&closer, &QTimer::timeout, [&] {
                if (QWidget *dialog = QApplication::activeModalWidget()) {
                    modal = dialog->windowTitle();
                    dialog->close();
                }
            });
            // A timer of 0 ms fires only once an event loop runs, and during a blocking modal
            // dialog that is the dialog's own loop. Stopping it after the click keeps it from
            // firing later, when flushDeletes processes events.
            closer.start(0);
            click();
            closer.stop();
            QStringList seen;
            if (!modal.isEmpty())
                seen << "dialog";
            if (main.childArea()->subWindowList().size() > children)
                seen << "child";
            if (output.records().size() > records)
                seen << "printer";
            if (!set.ui().texts().isEmpty())
                seen << (set.ui().texts() == QStringList{NotProvided} ? "not provided" : "question");
            for (QMdiSubWindow *frame : main.childArea()->subWindowList())
                frame->close();
            flushDeletes();
            return seen;
        };
        QStringList silent;
        for (const MenuItemDef &item : MainMenuItems()) {
            QAction *action = main.menuAction(item.name);
            if (item.way == MenuWay::SubMenu || !action->isVisible() || !action->isEnabled())
                continue;
            const QStringList seen = outcome([&] { action->trigger(); });
            // Exactly one kind of reaction is right. None means the item did nothing; two, such as
            // child+question, means it did more than it should. Failures are collected, so one run
            // names all the items concerned.
            if (seen.size() != 1)
                silent << item.name + "=" + seen.join('+');
        }
        for (const ToolButtonDef &def : MainToolButtons()) {
            if (def.item.isEmpty())
                continue; // the exit button closes the window (closeQuestion)
            const QStringList seen = outcome([&] { toolButton(main, qPrintable(def.name))->click(); });
            if (seen.size() != 1)
                silent << def.name + "=" + seen.join('+');
        }
        QTabBar *tabs = main.tabStrip();
        // No start page is registered at this point, so a click on its tab must give the message
        // as well.
        const QStringList navigator = outcome([&] { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center()); });
        if (navigator != QStringList{"not provided"})
            silent << "导航窗口=" + navigator.join('+');
        // The path and the dialogs are put back before the final check, because a failing check
        // leaves the function at once and would otherwise hand the changed state to the following
        // tests.
        qputenv("PATH", path);
        for (qsizetype i = 0; i < fakes.size(); ++i)
            QVERIFY(RegisterMenuDialog(fakes[i], kept[i]));
        QVERIFY2(silent.isEmpty(), qPrintable(silent.join(", ")));
    }

    // Until the backup window is part of the program the exit asks only whether to exit.
    void exitWithoutABackupWindow_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("yes") << int(ui::Answer::Yes) << true;
        QTest::newRow("no") << int(ui::Answer::No) << false;
    }
    void exitWithoutABackupWindow()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        // An empty runner takes the backup dialog away while the administrator keeps the right to
        // it, so the exit question depends on the window being there as well as on the right.
        QVERIFY(RegisterMenuDialog(QStringLiteral("XT_Backup"), {}));
        testing::AccountSet set(db::SQLite);
        set.ui().answer(ui::Answer(answer));
        TFormMain main;
        main.show();
        toolButton(main, "TB_Exit")->click();
        QVERIFY(RegisterMenuDialog(QStringLiteral("XT_Backup"), [](QWidget *) { return ++backupsRun; }));
        QCOMPARE(set.ui().texts(), QStringList{ExitQuestion});
        QCOMPARE(!main.isVisible(), closed);
        QCOMPARE(backupsRun, 0);
    }

    // 打印设置 sends every later print to the printer picked there.
    void printerSetupChoosesThePrinter()
    {
        testing::AccountSet set(db::SQLite);
        report::ScriptedOutput output;
        // Decides in advance what the printer dialog will return, so no real dialog or printer is
        // needed.
        output.pickPrinter(QStringLiteral("前台-热敏"));
        TFormMain main;
        main.show();
        toolButton(main, "TB_PrinterSetup")->click();
        QCOMPARE(report::ChosenPrinter(), QString("前台-热敏"));
        // The chosen printer is a program-wide setting and would otherwise outlive this test.
        report::SetChosenPrinter({});
    }

    // Last: while a start page is registered every main window opens one.
    void navigatorStartPage()
    {
        RegisterNavigatorPage(fakeWindow(QStringLiteral("FormNavigator"), QStringLiteral("导航窗口")));
        testing::AccountSet set(db::SQLite);
        TFormMain main;
        main.show();
        QTabBar *tabs = main.tabStrip();
        // A QPointer becomes null when its window is deleted, which lets the test see below that
        // closing the page really destroyed it.
        const QPointer<QWidget> first = NavigatorPage();
        QVERIFY(first);
        QCOMPARE(FormTabWindow(0), first.data());
        QCOMPARE(tabs->count(), 1);

        main.MenuItemClick(QStringLiteral("XT_ReLogin")); // the start page alone does not block the switch
        QVERIFY(set.ui().shown().isEmpty());
        QCOMPARE(main.statusText(2), QString("操作员:李四"));

        main.MenuItemClick(QStringLiteral("ZL_BM"));
        QWidget *a = ChildWindowInstance(QStringLiteral("TFormFakeA"));
        QCOMPARE(tabs->currentIndex(), 1);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center()); // a start page is open: nothing new
        QCOMPARE(NavigatorPage(), first.data());

        first->close();
        flushDeletes();
        QVERIFY(!first);
        // With no start page open, the same click that changed nothing before now builds a new
        // one, and it must take over tab 0 instead of adding a tab.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        QWidget *second = NavigatorPage();
        QVERIFY(second);
        QCOMPARE(FormTabWindow(0), second);
        QCOMPARE(tabs->currentIndex(), 0);
        // isVisibleTo asks whether the window would show if the child area did, so it detects
        // explicit hiding and does not depend on the state of the main window.
        QVERIFY(!a->isVisibleTo(main.childArea())); // the other windows are hidden behind it

        tabs->setCurrentIndex(1);
        QVERIFY(a->isVisibleTo(main.childArea()));
        QCOMPARE(activeChild(main), a);
        // Removes the page again, since every main window built while it is registered would open
        // one.
        RegisterNavigatorPage(nullptr);
    }
};

QTEST_MAIN(TestFormMain)
#include "tst_formmain.moc"
