// The start page: its command links reach the main window's menu handler, section links turn the
// page, and the contact block shows what the installation's settings give, escaped.
#include "core/forms/CoreModule.h"
#include "core/MenuTable.h"
#include "core/NavigatorPages.h"
#include "core/WindowRegistry.h"
#include "core/forms/FormMain.h"
#include "core/forms/FormNavigator.h"
#include "testing/AccountSet.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QtTest>

namespace {

// Seven entries, two more than the contact block is expected to show. The data row that expects 5
// and the shuffle test that expects 7 both depend on this count.
const QString SevenContacts = QStringLiteral("10001|张一, 10002|李二,10003|王三,10004|赵四,10005|钱五,10006|孙六,10007|周七");

// The contact numbers the links of the page carry, in page order.
QStringList contactNumbers(const QString &html)
{
    // Duplicates are kept, since a contact linked twice appears twice here. A caller that wants
    // the number of contacts has to reduce the list to a set.
    QStringList numbers;
    static const QRegularExpression uin(QStringLiteral("uin=(\\d+)"));
    for (auto match = uin.globalMatch(html); match.hasNext();)
        numbers << match.next().captured(1);
    return numbers;
}

} // namespace

class TestFormNavigator : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterCore(); }
    // Runs after each test and data row, also when a check has returned early, so the fake
    // connection state that contactBlock installs does not reach the next one.
    void cleanup() { InternetConnected = SystemInternetConnected; }

    // Every command is a menu item, every page links only commands, and every command but the
    // SMS link of the contact block is on a page.
    void commandTableMatchesMenuAndPages()
    {
        // 9999 is put in beforehand because the SMS link stands in the contact block and on no
        // section page. Without it the check of linked commands below would fail for that code.
        QSet<int> linked{9999};
        for (int section = 0; section < NavigatorSectionCount(); ++section)
            for (const int code : NavigatorSectionCodes(section)) {
                QVERIFY2(!NavigatorMenuItem(code).isEmpty(), qPrintable(QString::number(code)));
                linked << code;
            }
        for (const int code : NavigatorCommandCodes()) {
            QVERIFY2(FindMenuItem(NavigatorMenuItem(code)), qPrintable(NavigatorMenuItem(code)));
            QVERIFY2(linked.contains(code), qPrintable(QString::number(code)));
        }
        QCOMPARE(NavigatorSectionCount(), 8);
        // Only the order of the first eight codes is fixed here; codes that follow them in this
        // section may change.
        QCOMPARE(NavigatorSectionCodes(3).mid(0, 8), QList<int>({9100, 9101, 9102, 9201, 9202, 9401, 9302, 9402}));
        QVERIFY(NavigatorSectionHtml(0).contains("<a href=\"ShowForm1102\">采购入库单</a>"));
    }

    void linkCodes_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("code"); // -1: no command link
        QTest::newRow("command") << "ShowForm8301" << 8301;
        // Zero and -1 are different results. Zero means the address has the form of a command link
        // but gives no usable code, while -1 stands for an empty optional, an address to be
        // handled as something else.
        QTest::newRow("too short") << "ShowForm12" << 0;
        QTest::newRow("inside a longer address") << "http://example.com/ShowForm8301.htm" << 0;
        QTest::newRow("not a number") << "ShowFormABCD" << 0;
        QTest::newRow("section page") << "ckgl.htm" << -1;
        QTest::newRow("web site") << "http://www.example.com/" << -1;
    }
    void linkCodes()
    {
        QFETCH(QString, address);
        QFETCH(int, code);
        // value_or turns the empty optional into the -1 of the table, so a returned 0 stays
        // distinguishable from no result.
        QCOMPARE(NavigatorLinkCode(address).value_or(-1), code);
    }

    // In the main window: ShowForm8301 opens the rights editor, ShowForm12 and an unknown code do
    // nothing at all, a section link turns the page; the page has no caption bar to drag.
    void linksRunTheMenuHandler()
    {
        // Declared before the main window and therefore destroyed after it. The login also comes
        // before the window is built.
        testing::AccountSet set(db::SQLite);
        set.loginAdmin();
        TFormMain main;
        main.show();
        auto *navigator = qobject_cast<TFormNavigator *>(NavigatorPage());
        QVERIFY(navigator);
        QCOMPARE(navigator->windowTitle(), QString("导航窗口"));
        QVERIFY(navigator->parentWidget()->windowFlags().testFlag(Qt::FramelessWindowHint));
        // The window state is reset first so that the resize applies. The page's frame may follow
        // only once events are processed, hence the retrying comparison.
        main.setWindowState(Qt::WindowNoState);
        main.resize(900, 600);
        QTRY_COMPARE(navigator->parentWidget()->size(), main.childArea()->viewport()->size());
        QCOMPARE(navigator->currentSection(), NavigatorFirstSection);
        QVERIFY(navigator->WebBrowser1->toPlainText().contains("销售出库单"));

        // The signal is emitted directly, so neither address has to be on the page. The first has
        // too few digits, the second is well formed but names no command.
        emit navigator->WebBrowser1->anchorClicked(QUrl("ShowForm12"));
        emit navigator->WebBrowser1->anchorClicked(QUrl("ShowForm1234"));
        QCOMPARE(OpenChildWindowCount(), 0);
        QVERIFY(set.ui().shown().isEmpty());

        emit navigator->LeftFrame->anchorClicked(QUrl("xtwh.htm"));
        // Sections count from 0, so 7 is the last of the eight.
        QCOMPARE(navigator->currentSection(), 7);
        // Emitting the signal would work without the link being there, so this check is what shows
        // that the turned page really offers it.
        QVERIFY(navigator->WebBrowser1->toHtml().contains("ShowForm8301"));
        emit navigator->WebBrowser1->anchorClicked(QUrl("ShowForm8301"));
        QWidget *rights = ChildWindowInstance("TFormSetupQX");
        QVERIFY(rights);
        // The start page is not counted as an open child window: only the rights editor makes up
        // the 1.
        QCOMPARE(OpenChildWindowCount(), 1);
        QCOMPARE(NavigatorPage(), navigator);
    }

    // Items of a menu right the operator lacks stay shut from the page as from the menu.
    void linksKeepTheMenuRights()
    {
        testing::AccountSet set(db::SQLite);
        set.loginEmployee("0012", "张三", {}, "'ZL_BM'");
        TFormMain main;
        main.show();
        auto *navigator = qobject_cast<TFormNavigator *>(NavigatorPage());
        emit navigator->WebBrowser1->anchorClicked(QUrl("ShowForm8301"));
        // The same address opens this window for the administrator in linksRunTheMenuHandler, so
        // its absence here comes from the operator's rights.
        QVERIFY(!ChildWindowInstance("TFormSetupQX"));
    }

    void contactBlock_data()
    {
        QTest::addColumn<QString>("contacts");
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("shown");
        QTest::newRow("seven, online") << SevenContacts << true << 5;
        // The empty entry between the two commas must be dropped and not counted as a third
        // contact.
        QTest::newRow("two, online") << "10001|张一,,10002|李二" << true << 2;
        // Being offline hides the contacts even though the setting holds seven.
        QTest::newRow("seven, offline") << SevenContacts << false << 0;
        QTest::newRow("none, online") << "" << true << 0;
    }
    void contactBlock()
    {
        QFETCH(QString, contacts);
        QFETCH(bool, online);
        QFETCH(int, shown);
        testing::ProgramFolder folder;
        QVERIFY(DefaultIni->writeString("OEM", "QQ", contacts));
        VendorWebsite = "www.example.com";
        VendorPhones = "0571-8888 8888、0571-6666 6666";
        // All settings and the connection state are in place before the navigator is constructed.
        // The lambda holds its own copy of the flag, and cleanup puts the real function back.
        InternetConnected = [online] { return online; };
        TFormNavigator navigator;
        const QString html = navigator.LeftFrame->toHtml();
        const QString text = navigator.LeftFrame->toPlainText();
        const QStringList numbers = contactNumbers(html); // picture and name are one link each
        // With five contacts shown the list holds each number twice, and the set brings the ten
        // matches back to 5.
        QCOMPARE(QSet<QString>(numbers.begin(), numbers.end()).size(), shown);
        QCOMPARE(text.contains("<<在线客服>>"), shown > 0);
        QVERIFY(text.contains("<<短信群发>>"));
        QVERIFY(html.contains("ShowForm9999"));
        QVERIFY(text.contains("<<公司网站>>"));
        QVERIFY(html.contains("href=\"http://www.example.com\""));
        QVERIFY(text.contains("0571-8888 8888"));
        // Of several numbers separated by "、" only the first may appear.
        QVERIFY(!text.contains("6666"));
        if (shown > 0)
            QVERIFY(html.contains("site=qq&amp;menu=yes") && html.contains("wpa.qq.com/msgrd?v=3&amp;uin="));
    }

    void contactsShuffled()
    {
        // Fixed seeds make both orders repeatable. A change to the shuffling could make these two
        // seeds agree in the compared part, and the test would then need other seeds.
        QRandomGenerator first(1);
        QRandomGenerator second(2);
        const QStringList a = ShuffleContacts(SevenContacts, first);
        const QStringList b = ShuffleContacts(SevenContacts, second);
        QCOMPARE(a.size(), 7);
        QVERIFY(a != b);
        // Both orders hold the same entries, so shuffling loses and invents none.
        QCOMPARE(QSet<QString>(a.begin(), a.end()), QSet<QString>(b.begin(), b.end()));
        QVERIFY(a.contains("10001|张一")); // trimmed
        // The difference has to reach the entries that are shown; a change of order behind them
        // would not be visible on the page.
        QVERIFY(a.mid(0, ShownContactCount) != b.mid(0, ShownContactCount));
    }

    // Settings reach the page as text only.
    void settingsAreEscaped()
    {
        const QString html = ContactBlockHtml({{"123|<b>x", "4\"5|y"}, true, "https://chat.example.com/c", "javascript:alert(1)",
                                               "<i>110</i>、120"});
        QVERIFY(!html.contains("<b>") && !html.contains("<i>"));
        // Of the name "<b>x" only the first character stands in the parentheses. It has to be cut
        // before escaping, since cutting "&lt;b&gt;x" would leave a bare "&".
        QVERIFY(html.contains("(&lt;)"));
        QVERIFY(!html.contains("href=\"javascript"));
        // The quote in 4"5 is percent-encoded as %22, so it cannot end the href attribute early.
        QVERIFY(html.contains("uin=4%225"));
        QCOMPARE(FirstPhone("a、b"), QString("a"));
        QCOMPARE(FirstPhone("a"), QString("a"));
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included below it.
QTEST_MAIN(TestFormNavigator)
#include "tst_formnavigator.moc"
