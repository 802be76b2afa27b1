// The master lists opened from the main window's menu and closed by their own 退出 and by Esc:
// the list's child window goes, the main window stays and asks nothing.
#include "core/forms/CoreModule.h"
#include "core/WindowRegistry.h"
#include "core/forms/FormMain.h"
#include "masterdata/forms/MasterDataModule.h"
#include "masterdata/tests/OrganisationFixture.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>
#include <QtTest>

class TestMasterListClose : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Every data row destroys its main window. With the default setting, closing the last
        // window would ask the application to quit while further rows are still to run.
        QApplication::setQuitOnLastWindowClosed(false);
        RegisterCore();
        registerMasterData();
    }

    // Each list appears twice, once per way of closing. The window class name is the key under
    // which the opened child is looked up.
    void closedByItsOwnCommands_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<bool>("byEscape");
        const QList<std::pair<const char *, const char *>> lists = {
            {"ZL_YG", "TFormZL_YG"},   {"ZL_BM", "TFormZL_BM"},     {"ZL_SPLB", "TFormZL_SPLB"},
            {"ZL_CK", "TFormZL_CK"},   {"ZL_DWLB", "TFormZL_DWLB"}, {"ZL_JSFS", "TFormZL_JSFS"},
            {"ZL_KM", "TFormZL_KM"}};
        for (const auto &[item, windowClass] : lists) {
            QTest::addRow("%s 退出", item) << item << windowClass << false;
            QTest::addRow("%s Esc", item) << item << windowClass << true;
        }
    }
    void closedByItsOwnCommands()
    {
        QFETCH(QString, item);
        QFETCH(QString, windowClass);
        QFETCH(bool, byEscape);
        testing::AccountSet set(db::SQLite);
        organisationtests::fillOrganisation(set);
        TFormMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // The main window may already hold children of its own, so the counts are compared with
        // this start value instead of zero.
        const qsizetype startPage = main.childArea()->subWindowList().size();
        main.MenuItemClick(item);
        // QPointer turns null when the widget is destroyed, which is how the test tells a deleted
        // window from a hidden one.
        QPointer<QWidget> list = ChildWindowInstance(windowClass);
        QVERIFY(list);
        QCOMPARE(main.childArea()->subWindowList().size(), startPage + 1);
        // Texts shown while opening are dropped, so the final check sees those of the closing
        // alone.
        set.ui().clear();

        if (byEscape) {
            // A real key press reaches the focused control first, so Esc must work from there; the
            // window itself serves when nothing has focus.
            QWidget *focus = list->focusWidget() ? list->focusWidget() : list.data();
            QTest::keyClick(focus, Qt::Key_Escape);
        } else {
            auto *exit = list->findChild<QToolButton *>(QStringLiteral("tbExit"));
            QVERIFY(exit);
            QTest::mouseClick(exit, Qt::LeftButton);
        }
        // processEvents() does not carry out deleteLater(), so those deletions are sent
        // explicitly. Several rounds are run because handling one event can post another.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }

        QVERIFY(!list);
        QCOMPARE(main.childArea()->subWindowList().size(), startPage);
        QVERIFY(main.isVisible());
        QCOMPARE(set.ui().texts(), QStringList());
    }
};

QTEST_MAIN(TestMasterListClose)
#include "tst_masterlistclose.moc"
