// The counter member window through its tree, grid, buttons and paging, on both kinds.
#include "posapp/forms/FormHY_POS.h"

#include "core/DataModule.h"
#include "core/Paging.h"
#include "masterdata/tests/PickerFixture.h"
#include "members/MemberWindows.h"
#include "platform/files/Workbook.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"
#include "testing/Screenshots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Two categories under 3 (301 with a sub-category 30101, 302 a leaf) and two levels.
void addMembersFixture(testing::AccountSet &set)
{
    // FL names the parent category, with "*" for the top level, so 30101 hangs under 301.
    set.insert("BM_DWLB", {{"BM", "301"}, {"MC", "金卡"}, {"LX", 3}, {"FL", "*"}, {"QY_FLAG", "T"}});
    set.insert("BM_DWLB", {{"BM", "30101"}, {"MC", "老客"}, {"LX", 3}, {"FL", "301"}, {"QY_FLAG", "T"}});
    set.insert("BM_DWLB", {{"BM", "302"}, {"MC", "银卡"}, {"LX", 3}, {"FL", "*"}, {"QY_FLAG", "T"}});
    // The two levels differ in price, discount and flags, so a test can tell which level's terms a
    // member row has taken.
    set.insert("BM_HYJB", {{"BM", "01"}, {"MC", "普通"}, {"JG", "零售价"}, {"ZK", 100}, {"SB_FLAG", "F"}, {"SJ_FLAG", "F"}});
    set.insert("BM_HYJB", {{"BM", "02"}, {"MC", "贵宾"}, {"JG", "会员价"}, {"ZK", 90}, {"SB_FLAG", "T"}, {"SJ_FLAG", "T"}});
    // The balances 100 and -100 cancel out: a check on their sum would let this member be deleted,
    // a check on each one does not.
    set.insert("BM_WLDW", {{"BM", "3020001"}, {"MC", "王芳"}, {"LB", "302"}, {"DWLX", 3}, {"QY_FLAG", "T"},
                           {"XB", "女"}, {"HYJB", "01"}, {"YUSYE", 100}, {"YINSYE", -100}});
    // Both balances are zero, so this member may go. LJJF 50 less DXJF 10 gives SYJF 40, the
    // starting point of the counter test.
    set.insert("BM_WLDW", {{"BM", "3020002"}, {"MC", "李强"}, {"LB", "302"}, {"DWLX", 3}, {"QY_FLAG", "T"},
                           {"XB", "男"}, {"HYJB", "02"}, {"YUSYE", 0}, {"YINSYE", 0}, {"LJJF", 50}, {"DXJF", 10}, {"SYJF", 40}});
}

// Looks only at the direct children of the first top-level item: 301 and 302 are found, while
// 30101 gives nullptr.
QTreeWidgetItem *node(TFormHY_POS &window, const QString &code)
{
    QTreeWidgetItem *root = window.tv_lb->topLevelItem(0);
    for (int at = 0; at < root->childCount(); ++at)
        if (root->child(at)->data(0, Qt::UserRole).toString() == code)
            return root->child(at);
    return nullptr;
}

// Also moves the window's current row, which the tests rely on before they delete, edit or insert.
bool locate(TFormHY_POS &window, const QString &code)
{
    return window.SQL_BM_WLDW.locate("BM", {code});
}

// Counts in the database rather than in the window's list, so edits not yet saved do not show up
// here.
int memberCount(testing::AccountSet &set, const QString &code)
{
    return set.scalar("select count(*) from BM_WLDW where BM=:bm", {{"bm", code}}).toInt();
}

} // namespace

// Each test sets up its account set, login and members before it creates a window, because the
// window loads its list and applies the rights while being constructed. Tests with a _data partner
// run once per kind added by addKindRows(); the others use SQLite alone.
class TestFormHY_POS : public QObject {
    Q_OBJECT
private slots:
    // Delete: one balance not zero keeps the member although the balances sum to zero (mended);
    // an all-zero member is deleted by the next save.
    void deleteNeedsEveryBalanceZero_data() { testing::addKindRows(); }
    void deleteNeedsEveryBalanceZero()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        set.loginAdmin();
        addMembersFixture(set);
        TFormHY_POS window;
        QCOMPARE(window.SQL_BM_WLDW.recordCount(), 2);
        QVERIFY(locate(window, "3020001"));
        // Refused with a message, and the list still holds both rows.
        window.deleteMember();
        QCOMPARE(set.ui().lastText(), QString("当前行VIP会员往来金额不为零，不能删除！"));
        QCOMPARE(window.SQL_BM_WLDW.recordCount(), 2);

        QVERIFY(locate(window, "3020002"));
        // The row leaves the list at once; the save below carries the deletion to the table.
        window.deleteMember();
        QCOMPARE(window.SQL_BM_WLDW.recordCount(), 1);
        window.button("tbSave")->click();
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        // One member gone and the other kept shows that the save deleted just the row taken from
        // the list.
        QCOMPARE(memberCount(set, "3020002"), 0);
        QCOMPARE(memberCount(set, "3020001"), 1);
    }

    // Insert: refused at the root and above a sub-category; in a leaf the next code of the
    // category with the last member's sex and level, 360 days and today.
    // Members from a workbook at the counter: the rows take the chosen category, the member type
    // and the enabled flag, and the save stores them.
    void importFromWorkbook_data() { testing::addKindRows(); }
    void importFromWorkbook()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        set.loginAdmin();
        addMembersFixture(set);
        QTemporaryDir dir;
        files::RecordSet sheet;
        // The sheet holds codes and names only, so the LB, DWLX and QY_FLAG values checked at the
        // end must come from the window.
        sheet.fields = {{"会员编码"}, {"会员名称"}};
        sheet.rows = {{"3020010", "赵敏"}, {"3020011", "周强"}};
        const QString path = dir.filePath("members.xlsx");
        VERIFY_OK(files::writeWorkbookFile(path, sheet, "Sheet1"));
        TFormHY_POS window;
        window.show();
        // 302 has no sub-category, so it can take members; the imported rows get it as their LB.
        window.tv_lb->setCurrentItem(node(window, "302"));
        // Arranged before the click, since the import has already run to its end when click()
        // returns.
        pickertests::importThroughDialog(set, path, {{"BM", "会员编码"}, {"MC", "会员名称"}});
        window.button("tbImport")->click();
        // Searches every recorded message, not just the last one, and prints them joined by "|" if
        // the expected one is missing.
        QVERIFY2(set.ui().texts().contains("导入成功！"), qPrintable(set.ui().texts().join('|')));
        QVERIFY(locate(window, "3020010") && locate(window, "3020011"));
        window.button("tbSave")->click();
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(memberCount(set, "3020011"), 1);
        // The first pair fixes the element type, so the others can be plain braces. Each column of
        // member 3020010 is read back as text, hence "3" for the numeric DWLX.
        for (const auto &[column, value] : {std::pair{"LB", "302"}, {"DWLX", "3"}, {"QY_FLAG", "T"}, {"MC", "赵敏"}})
            QCOMPARE(set.scalar(QString("select %1 from BM_WLDW where BM='3020010'").arg(column)).toString(), QString(value));
    }

    void insertDefaults_data() { testing::addKindRows(); }
    void insertDefaults()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        set.loginAdmin();
        // Fixed before the window opens, so the registration date checked below is known.
        ServerToday = QDate(2024, 3, 5);
        addMembersFixture(set);
        TFormHY_POS window;
        window.insertMember();
        QCOMPARE(set.ui().lastText(), QString("请先在左侧窗口中选择具体的[VIP会员类别]！"));
        // 301 has 30101 beneath it, so the insert is refused here too, with a message that asks
        // for the lowest level.
        window.tv_lb->setCurrentItem(node(window, "301"));
        window.insertMember();
        QVERIFY(set.ui().lastText().startsWith("请先在左侧窗口中选择["));
        QVERIFY(set.ui().lastText().endsWith("]的最下一级类别！"));
        // Neither refusal may leave a half-made row behind in the list.
        QVERIFY(!window.SQL_BM_WLDW.hasUnsavedChanges());

        window.tv_lb->setCurrentItem(node(window, "302"));
        // The row that is current at the insert is the model for the new one: sex 男 and level 02.
        QVERIFY(locate(window, "3020002")); // 男, 贵宾
        window.insertMember();
        db::Dataset &list = window.SQL_BM_WLDW;
        // The codes in 302 end at 3020002, so the next one is 3020003.
        QCOMPARE(list.field("BM").asString(), QString("3020003"));
        QCOMPARE(list.field("LB").asString(), QString("302"));
        QCOMPARE(list.field("XB").asString(), QString("男"));
        QCOMPARE(list.field("HYJB").asString(), QString("02"));
        // Price and SB_FLAG are those of level 02 in the fixture, 会员价 and T.
        QCOMPARE(list.field("SYJG").asString(), QString("会员价"));
        QCOMPARE(list.field("SB_FLAG").asString(), QString("T"));
        QCOMPARE(list.field("XYTS").asInteger(), 360);
        QCOMPARE(list.field("DJRQ").value().toDate(), QDate(2024, 3, 5));
        QCOMPARE(list.field("QY_FLAG").asString(), QString("T"));
        list.field("HYJB").setText("01"); // another level brings its terms and name
        QCOMPARE(list.field("HYJBMC").asString(), QString("普通"));
        QCOMPARE(list.field("SYJG").asString(), QString("零售价"));
        QCOMPARE(list.field("SYZK").value().toDouble(), 100.0);
        QCOMPARE(list.field("SB_FLAG").asString(), QString("F"));

        // The save stops at a row without 类别 and keeps it current.
        list.field("MC").setText("新会员");
        // LB is emptied on the new row and the cursor then moves to 3020001, so the save has to
        // find the incomplete row by itself and return to it.
        list.field("LB").clear();
        list.post();
        QVERIFY(locate(window, "3020001"));
        window.button("tbSave")->click();
        QCOMPARE(set.ui().lastText(), QString("当前行的[类别]还没有填呢！"));
        QCOMPARE(list.field("BM").asString(), QString("3020003"));
        QCOMPARE(memberCount(set, "3020003"), 0);

        // A code taken meanwhile fails the one transaction and keeps the edits.
        list.field("LB").setText("302");
        // Written straight to the table, so the window's list knows nothing of it and the clash
        // appears only when the save runs.
        set.insert("BM_WLDW", {{"BM", "3020003"}, {"MC", "别处"}, {"DWLX", 3}, {"LB", "302"}});
        window.button("tbSave")->click();
        QCOMPARE(set.ui().lastText(), QString("编码[3020003]已存在！"));
        QVERIFY(list.hasUnsavedChanges());
        // The new row is still in the list with its typed name, so the operator can change the
        // code and save again.
        QVERIFY(locate(window, "3020003"));
        QCOMPARE(list.field("MC").asString(), QString("新会员"));
    }

    // The counters: the administrator corrects them (logged, SYJF follows), others only see them.
    void countersEditableByTheAdministratorOnly_data() { testing::addKindRows(); }
    void countersEditableByTheAdministratorOnly()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        // This employee may view and edit members, yet the counters stay closed: these two rights
        // do not open them.
        set.loginEmployee("0101", "张三", "01", "'QT_HYGL'", {}, {}, "'HY_SEE','HY_BJ'");
        addMembersFixture(set);
        {
            TFormHY_POS window;
            const int column = window.DBGridEh1->columnOf("LJJF");
            // Checked on the grid column and on the dataset field, so the value is closed to
            // typing in the grid and marked read-only beneath it.
            QVERIFY(window.DBGridEh1->isColumnReadOnly(column));
            QVERIFY(window.SQL_BM_WLDW.field("LJJF").info().readOnly);
        }
        // The first window is gone by now, and the one created next takes up the administrator's
        // rights.
        set.loginAdmin();
        TFormHY_POS window;
        QVERIFY(!window.DBGridEh1->isColumnReadOnly(window.DBGridEh1->columnOf("LJJF")));
        // Administrators correct the counters, but the balance stays read-only for them as well.
        QVERIFY(window.DBGridEh1->isColumnReadOnly(window.DBGridEh1->columnOf("YUSYE")));
        QVERIFY(locate(window, "3020002"));
        window.SQL_BM_WLDW.field("LJJF").setText("80");
        // SYJF is recomputed as soon as LJJF changes: 80 less DXJF 10 gives 70.
        QCOMPARE(window.SQL_BM_WLDW.field("SYJF").value().toDouble(), 70.0);
        window.button("tbSave")->click();
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(set.scalar("select SYJF from BM_WLDW where BM='3020002'").toDouble(), 70.0);
        QCOMPARE(set.scalar("select count(*) from GG_LOG where CONTENT=:t",
                            {{"t", "修改会员累计数：李强(3020002)[累计积分] 50.00 -> 80.00"}}).toInt(), 1);
        // Two values changed, LJJF directly and SYJF along with it, and the log holds two lines
        // with this prefix.
        QCOMPARE(set.scalar("select count(*) from GG_LOG where CONTENT like '修改会员累计数：%'").toInt(), 2);
    }

    // With paging on the filter waits for Enter; with paging off it follows every keystroke.
    void pagingAndFilter()
    {
        testing::AccountSet set(db::SQLite);
        set.loginAdmin();
        addMembersFixture(set);
        // Five more members join the fixture's two, seven in all; only these five have 会员 in their
        // name.
        for (int n = 3; n <= 7; ++n)
            set.insert("BM_WLDW", {{"BM", QString("302000%1").arg(n)}, {"MC", QString("会员%1").arg(n)}, {"LB", "302"},
                                   {"DWLX", 3}, {"QY_FLAG", "T"}});
        TFormHY_POS window;
        window.Edit_PageSize->setText("3");
        // setText() does not emit editingFinished, so the test emits it to make the window take
        // the new page size.
        emit window.Edit_PageSize->editingFinished();
        QCOMPARE(window.SQL_BM_WLDW.recordCount(), 3);
        // The total arrives after the rows, so this waits for it instead of comparing once.
        QTRY_COMPARE(window.paging().rowTotal, 7); // counted after the first page
        // Seven rows at three to a page make pages of 3, 3 and 1.
        QCOMPARE(window.paging().pageCount, 3);
        window.findChild<QToolButton *>("spNext")->click();
        // The second page starts with the fourth member, 3020004.
        QCOMPARE(window.SQL_BM_WLDW.field("BM").asString(), QString("3020004"));

        window.ComboBox_FilterItems->setCurrentText("名称");
        window.Edit_FilterContent->insert("会员"); // typed
        // The text is in the box, but the total still counts the unfiltered members until Enter is
        // pressed.
        QCOMPARE(window.paging().rowTotal, 7); // not yet
        QTest::keyClick(window.Edit_FilterContent, Qt::Key_Return);
        QTRY_COMPARE(window.paging().rowTotal, 5);
        // The filter was applied from page 2, and the list goes back to the first page of the new
        // result.
        QCOMPARE(window.paging().page, 1);

        // A page size of 0 turns paging off.
        window.Edit_PageSize->setText("0");
        emit window.Edit_PageSize->editingFinished();
        // The key adds to the text already there, making 会员7, which matches a single member
        // without Enter.
        QTest::keyClicks(window.Edit_FilterContent, "7");
        QCOMPARE(window.SQL_BM_WLDW.recordCount(), 1);
        QCOMPARE(window.SQL_BM_WLDW.field("BM").asString(), QString("3020007"));
        window.reject();
        // Closing the window stores the page size; the default -1 would show up if the key had not
        // been written.
        QCOMPARE(DefaultIni->readInteger("FormHY_POS", "PageSize", -1), 0);
    }

    // The birthday box and the condition dialog narrow the list; the card list gets the
    // dialog's parameterised condition, the member windows the current member.
    void birthdaysAndMemberWindows()
    {
        testing::AccountSet set(db::SQLite);
        set.loginAdmin();
        ServerToday = QDate(2024, 3, 2);
        addMembersFixture(set);
        // With today set to 2 March and three days of notice, 5 March is just inside the range;
        // the birth year 1990 plays no part. The other member has no birthday.
        set.connection().exec("update BM_WLDW set SR='1990-03-05' where BM='3020002'");
        QString receivedMember;
        std::optional<CardListQuery> receivedCondition;
        QStringList opened;
        RegisterPicker(CardIssueWindow, PickerKey<Confirmed, MemberWindowQuery>::Function(
                                            [&](QWidget *, const MemberWindowQuery &query) {
                                                opened << QLatin1String(CardIssueWindow.name);
                                                receivedMember = query.memberCode;
                                                return Confirmed{};
                                            }));
        RegisterPicker(CardListWindow, PickerKey<Confirmed, CardListQuery>::Function(
                                           [&](QWidget *, const CardListQuery &query) {
                                               opened << QLatin1String(CardListWindow.name);
                                               receivedCondition = query;
                                               return Confirmed{};
                                           }));
        TFormHY_POS window;
        window.Edit_Birthdy_Alert_Dates->setText("3");
        window.CheckBox1->click();
        QCOMPARE(window.SQL_BM_WLDW.recordCount(), 1);
        QCOMPARE(window.SQL_BM_WLDW.field("BM").asString(), QString("3020002"));

        // The birthday filter left 3020002 as the only row, so it is the current member passed to
        // the window.
        window.button("tbCard_Sale")->click();
        QCOMPARE(receivedMember, QString("3020002"));
        window.button("tbCard_List")->click();
        QVERIFY(receivedCondition);
        // The condition dialog was not used in this test, so the card list gets an empty
        // condition.
        QCOMPARE(receivedCondition->condition, QString());
        window.button("tbCZ")->click(); // not part of the program
        QCOMPARE(set.ui().lastText(), QString("该功能尚未提供。"));
        // Exactly two windows were opened, in this order; the tbCZ button added none.
        QCOMPARE(opened, QStringList({"TFormHY_Card_Sale", "TFormHY_Card_List"}));
        window.reject();
        QCOMPARE(DefaultIni->readString("Public", "Birthdy_Alert_Days"), QString("3"));
        // The registered functions refer to local variables that end with this test, so both are
        // replaced by an empty entry before it returns.
        for (const char *name : {CardIssueWindow.name, CardListWindow.name})
            RegisterPickerFunction(QLatin1String(name), std::any());
    }

    // Without HY_SEE the list stays empty; without HY_BJ nothing is saved; unsaved edits are kept
    // when the operator declines to leave them.
    void rightsAndLeaving()
    {
        testing::AccountSet set(db::SQLite);
        // May edit but not view: the list stays empty, and the window reports the missing right
        // while it is being constructed.
        set.loginEmployee("0101", "张三", "01", "'QT_HYGL'", {}, {}, "'HY_BJ'");
        addMembersFixture(set);
        {
            TFormHY_POS window;
            QVERIFY(window.SQL_BM_WLDW.isEmpty());
            QVERIFY(set.ui().lastText().startsWith("对不起，您没有["));
        }
        // Now the reverse: may view but not edit, so the list fills and the save is refused.
        set.loginEmployee("0101", "张三", "01", "'QT_HYGL'", {}, {}, "'HY_SEE'");
        TFormHY_POS window;
        // Shown because the checks below use isVisible() to tell whether the window has closed.
        window.show();
        QCOMPARE(window.SQL_BM_WLDW.recordCount(), 2);
        window.SQL_BM_WLDW.field("DZ").setText("文三路");
        window.SQL_BM_WLDW.post();
        // Drops earlier messages, so the refusal checked next can only come from the save.
        set.ui().clear();
        window.button("tbSave")->click();
        QVERIFY(set.ui().lastText().startsWith("对不起，您没有["));
        QVERIFY(window.SQL_BM_WLDW.hasUnsavedChanges());

        // Declining keeps the window open. Escape then takes the same way out as the exit button,
        // and with Yes it closes.
        set.ui().answer(ui::Answer::No);
        window.button("tbExit")->click();
        QCOMPARE(set.ui().lastText(), QString("数据还没有保存，您确信要退出吗？"));
        QVERIFY(window.isVisible());
        set.ui().answer(ui::Answer::Yes);
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
        // Leaving with Yes discards the address; nothing of it reached the table.
        QCOMPARE(set.scalar("select count(*) from BM_WLDW where DZ='文三路'").toInt(), 0);
    }

    // The member window as the cashier sees it, for the record (KV_SCREENSHOT_DIR names the folder).
    void screenshot()
    {
        // Skipped unless a folder is named, so an ordinary run writes no pictures.
        if (testing::ScreenshotFolder().isEmpty())
            QSKIP("KV_SCREENSHOT_DIR not set");
        testing::AccountSet set(db::SQLite);
        set.loginAdmin();
        addMembersFixture(set);
        TFormHY_POS window;
        window.CheckBox2->click();
        window.show();
        // The picture is taken only once the window is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(testing::SaveScreenshot(window, "FormHY_POS"));
        // Drops pending changes before the window is destroyed.
        window.SQL_BM_WLDW.cancelBatch();
    }
};

// Supplies the QApplication that widgets need. The moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(TestFormHY_POS)
#include "tst_formhy_pos.moc"
