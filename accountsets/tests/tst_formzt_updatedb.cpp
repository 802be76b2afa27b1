/*
 * Puts the upgrade window to work on SQLite account sets and checks both what it shows and what it
 * leaves in the database. A test that opens the window builds its AccountSet first, because the
 * window works on that set's database, and then clicks the window's own buttons. Messages and file
 * choices go through set.ui(), so an answer is queued before the click and the message is read
 * after it. The last test checks the registrations through which the menu and the administration
 * reach the window.
 */
#include "accountsets/forms/AccountSetsModule.h"
#include "accountsets/forms/FormZT_UpdateDB.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "core/forms/FormZT_Setup.h"
#include "testing/AccountSet.h"
#include "testing/Screenshots.h"

#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

namespace {

// A set an earlier build made: without the table BM_ZY.
void dropTable(testing::AccountSet &set)
{
    QVERIFY(set.connection().exec("drop table BM_ZY"));
    QVERIFY(set.connection().exec("delete from GG_TB_ZB where TableName = 'BM_ZY'"));
    QVERIFY(set.connection().exec("delete from GG_TB_MX where TableName = 'BM_ZY'"));
    // The drop went through plain SQL, so what the connection remembers of the schema has to be
    // discarded before the window looks for missing tables.
    set.connection().invalidateSchema();
}

} // namespace

class TestFormZT_UpdateDB : public QObject {
    Q_OBJECT

private slots:
    void upgradesWithTheBuiltInScript()
    {
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        dropTable(set);
        TFormZT_UpdateDB window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.Memo1->isHidden());
        // Height and centre are taken while the memo is hidden. After one click that shows it and
        // one that hides it again, both must be back at these values.
        const int closedHeight = window.height();
        const QPoint centre = window.geometry().center();
        QTest::mouseClick(window.cbShowScript, Qt::LeftButton);
        QVERIFY(window.Memo1->isVisible());
        QCOMPARE(window.Memo1->height(), 235);
        QVERIFY(window.Memo1->toPlainText().startsWith("[DB]\ncreate table BM_ZY"));
        QVERIFY(testing::SaveScreenshot(window, "FormZT_UpdateDB"));

        QTest::mouseClick(window.tbStart, Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("帐套升级成功！"));
        QVERIFY(set.connection().tableExists("BM_ZY"));
        QCOMPARE(set.scalar("select SoftVersion from GG_XTBL").toString(), ProgramVersion);
        QCOMPARE(window.Memo1->toPlainText(), QString()); // the set is current now
        QTest::mouseClick(window.cbShowScript, Qt::LeftButton);
        QCOMPARE(window.height(), closedHeight);
        QCOMPARE(window.geometry().center(), centre);
    }

    // Only the administrator opens a script or edits the memo, whichever way the window opens.
    void employeeRunsTheBuiltInScriptOnly_data()
    {
        QTest::addColumn<bool>("forLogin");
        QTest::newRow("from the menu") << true;
        QTest::newRow("from the account-set administration") << false;
    }
    void employeeRunsTheBuiltInScriptOnly()
    {
        QFETCH(bool, forLogin);
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        set.loginEmployee("0001", "张三");
        // No parent is given, so the unique_ptr is the sole owner on both ways of opening.
        std::unique_ptr<TFormZT_UpdateDB> window(forLogin ? TFormZT_UpdateDB::CreateForLogin(nullptr) : new TFormZT_UpdateDB);
        window->show();
        QVERIFY(window->tbOpen->isHidden());
        QVERIFY(window->Memo1->isReadOnly());
    }

    void administratorRunsALoadedScript()
    {
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        const QString path = set.appDir() + "upgrade.txt";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Three statements: the first succeeds and the other two name a table that does not exist,
        // hence the [2] in the message. The changed DWJC shows that later failures do not undo
        // earlier statements.
        file.write("[DB]\nupdate GG_XTBL set DWJC = '升级'\nupdate NO_SUCH_TABLE set A = 1\nalter table NO_SUCH_TABLE add B int\n");
        file.close();
        TFormZT_UpdateDB window;
        window.show();
        QVERIFY(window.tbOpen->isVisible());
        // Queued before the click, since the file dialog is answered while the click is still
        // being handled.
        set.ui().file(path);
        QTest::mouseClick(window.tbOpen, Qt::LeftButton);
        QCOMPARE(set.ui().shown().last().caption, QString("选择升级脚本文件"));
        QTest::mouseClick(window.tbStart, Qt::LeftButton);
        QVERIFY2(set.ui().lastText().startsWith("帐套升级完成，但有[2]条语句执行失败！\nupdate NO_SUCH_TABLE set A = 1："),
                 qPrintable(set.ui().lastText()));
        QCOMPARE(set.scalar("select DWJC from GG_XTBL").toString(), QString("升级"));
        // The version is stamped even though two statements failed.
        QCOMPARE(set.scalar("select SoftVersion from GG_XTBL").toString(), ProgramVersion);
    }

    void registeredForTheMenuAndTheAdministration()
    {
        RegisterAccountSets();
        // The left side of the && keeps runDialog from being read through a null opener.
        QVERIFY(FindMenuOpener("XT_UpdateDB") && FindMenuOpener("XT_UpdateDB")->runDialog);
        QVERIFY(bool(TFormZT_Setup::OpenUpdateDB));
    }
};

QTEST_MAIN(TestFormZT_UpdateDB)
#include "tst_formzt_updatedb.moc"
