/*
 * Drives the chart of accounts, its picker and the settlement methods the way an operator does,
 * then compares what the database holds and what the operator was told. Each window test builds
 * its own account set for the database kind of its data row, fills it, opens the window and works
 * it through the helpers in windowtests. Questions are answered in advance through set.ui(), and
 * the last message is read back from there. Steps within a test build on each other: rows saved
 * early are the parents, duplicates or used accounts of later checks. Pending edits are dropped
 * with cancelBatch so that a refused change does not leak into the next step.
 */
#include "core/Pickers.h"
#include "core/Rights.h"
#include "masterdata/AccountRules.h"
#include "masterdata/forms/MasterDataModule.h"
#include "masterdata/SettlementMethodRules.h"
#include "masterdata/forms/FormZL_JSFS.h"
#include "masterdata/forms/FormZL_KM.h"
#include "masterdata/tests/OrganisationFixture.h"
#include "masterdata/tests/WindowDriving.h"
#include "testing/Compare.h"
#include "testing/Screenshots.h"

#include <QDir>
#include <QMenu>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>

namespace {

using windowtests::chooseNode;
using windowtests::click;
using windowtests::showActive;
using windowtests::typeIntoCell;

// An account row: class rows have FL "*", accounts their parent's ID.
void account(testing::AccountSet &set, const QString &id, const QString &name, const QString &fullName, int level)
{
    // The ID is the path of codes from the top account down, joined by commas; the last part is
    // the row's own code, so "1001,10011,100111" gives 100111.
    const QString code = id.section(',', -1);
    // A top account hangs under its class, which is the first digit of its code (1122 under 1).
    // Deeper accounts take the path without its last part: "1001,10011,100111" gets FL
    // "1001,10011", the full ID of the parent and not just its code.
    const QString parent = level == 0 ? code.left(1) : id.section(',', 0, -2);
    set.insert("BM_KM", {{"ID", id}, {"BM", code}, {"MC", name}, {"QC", fullName}, {"FL", parent}, {"CC", level},
                         {"FX", "借"}, {"FZ_DW", "F"}, {"FZ_BM", "F"}, {"FZ_YG", "F"}, {"QY_FLAG", "T"}});
}

// The classes, 1001 库存现金 with 100101 人民币 below, 1002 银行存款, 1122 应收账款 and 1601 固定资产 with
// 160101 房屋; the third level 10011 - 100111 for the level limit.
void fillChart(testing::AccountSet &set)
{
    organisationtests::storeDictionary(set);
    // The class rows come first, because the level 0 accounts below name them in FL and the tree
    // can only show an account under an existing class.
    VERIFY_OK(EnsureAccountClasses(set.connection()).outcome());
    account(set, "1001", "库存现金", "库存现金", 0);
    account(set, "1001,100101", "人民币", "库存现金 - 人民币", 1);
    account(set, "1002", "银行存款", "银行存款", 0);
    account(set, "1122", "应收账款", "应收账款", 0);
    account(set, "1601", "固定资产", "固定资产", 0);
    account(set, "1601,160101", "房屋", "固定资产 - 房屋", 1);
    account(set, "1001,10011", "外币", "库存现金 - 外币", 1);
    // Level 2 is the deepest the window lets the user add by hand; levelsAndUse stands on this
    // node to meet the limit.
    account(set, "1001,10011,100111", "美元", "库存现金 - 外币 - 美元", 2);
}

// Reads the current row of the window's list, unsaved edits included, so callers must first make
// the wanted row current by inserting or locating it.
QString value(MasterList &window, const char *field)
{
    return window.list().field(QLatin1String(field)).asString();
}

// Matches the complete label, including the & mark and the bracketed shortcut letter, and searches
// only the menu's direct actions, not submenus. Returns null when there is no such label.
QAction *menuItem(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

class TestAccounts : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests, which look up windows, menu openers and the subject picker by
    // registered name. settlementWindow calls the same function again to put back the picker it
    // replaces.
    void initTestCase() { registerMasterData(); }

    void registrations()
    {
        for (const char *item : {"ZL_KM", "ZL_JSFS"}) {
            const MenuOpener *opener = FindMenuOpener(QLatin1String(item));
            QVERIFY2(opener && ChildWindowRegistered(opener->windowClass), item);
        }
        QVERIFY(FindPicker(SubjectPicker));
    }

    // Codes that are runs of class digits, or miss the parent's code, are refused; the last
    // failing check speaks.
    void rowProblems_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("side");
        QTest::addColumn<QString>("problem");
        QTest::newRow("class digit") << "1" << "1" << "借" << "当前行[编码]不能为[1]！";
        // 12 does begin with the parent's 1, so the prefix rule alone would let it through; it
        // takes the separate rule on runs of class digits to refuse it.
        QTest::newRow("run 12") << "1" << "12" << "借" << "当前行[编码]不能为[12]！";
        QTest::newRow("run 34") << "3" << "34" << "贷" << "当前行[编码]不能为[34]！";
        QTest::newRow("run 345") << "3" << "345" << "贷" << "当前行[编码]不能为[345]！";
        QTest::newRow("asset account") << "1" << "1001" << "借" << "";
        QTest::newRow("other class") << "1" << "2001" << "借" << "当前行[编码]的前1位必须是[1]！";
        // The required prefix is the parent's whole code: 1002001 shares 100 with 1001 but differs
        // in the fourth digit.
        QTest::newRow("under 1001") << "1001" << "1002001" << "借" << "当前行[编码]的前4位必须是[1001]！";
        QTest::newRow("no side") << "1" << "1001" << "" << "当前行[余额方向]还没有填呢！";
        // Code and side are both empty here. The message names the code, so the code check comes
        // after the side check and overrides it; it also overrides the prefix check, which an
        // empty code fails too.
        QTest::newRow("no code") << "1" << "" << "" << "当前行[编码]还没有填呢！";
    }
    void rowProblems()
    {
        QFETCH(QString, parent);
        QFETCH(QString, code);
        QFETCH(QString, side);
        QFETCH(QString, problem);
        AccountNode node;
        node.code = parent;
        // A one-digit parent stands for a class and gets level 0, a longer one for an account and
        // gets level 1.
        node.level = parent.size() == 1 ? 0 : 1;
        QCOMPARE(AccountRowProblem(node, code, side), problem);
    }

    // The window makes the classes once, proposes 1001 and 1001001, saves paths, full names and
    // levels; the aux flags exclude each other; the grid's menu extracts.
    void chartWindow_data() { testing::addKindRows(); }
    void chartWindow()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        organisationtests::storeDictionary(set);
        {
            TFormZL_KM window;
            // The first window creates the five class rows as it opens and is destroyed at the end
            // of this block. The second window below finds them there, and the count must still be
            // 5.
            QCOMPARE(set.scalar("select count(*) from BM_KM where FL='*'").toInt(), 5);
        }
        TFormZL_KM window;
        showActive(window);
        QCOMPARE(set.scalar("select count(*) from BM_KM").toInt(), 5);
        QCOMPARE(window.classTabs()->tabText(1), QString("&2.负债类"));
        QCOMPARE(window.tree()->currentItem()->text(0), QString("全部(资产类)"));
        // With no account in the class yet, the proposal is the class digit followed by 001, and
        // the balance side is filled in as well.
        click(window, "navInsert");
        QCOMPARE(value(window, "BM"), QString("1001"));
        QCOMPARE(value(window, "FX"), QString("借"));
        typeIntoCell(window.grid(), "MC", "库存现金");
        click(window, "tbSave");
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        // A top account has no parent name to put in front, so its full name is its own name, its
        // ID its own code and its level 0.
        QCOMPARE(set.scalar("select QC from BM_KM where ID='1001'").toString(), QString("库存现金"));
        QCOMPARE(set.scalar("select CC from BM_KM where ID='1001'").toInt(), 0);

        chooseNode(window.tree(), "1001");
        QVERIFY(!window.grid()->isColumnVisible(window.grid()->columnOf("LX")));
        QVERIFY(window.grid()->isColumnVisible(window.grid()->columnOf("FZ_DW")));
        // The row goes under the chosen node: the proposal is the parent's code plus a three-digit
        // number, 1001 and 001.
        click(window, "navInsert");
        QCOMPARE(value(window, "BM"), QString("1001001"));
        typeIntoCell(window.grid(), "MC", "人民币");
        window.list().field("FZ_DW").setValue("T");
        // The flags exclude each other at the moment the field is set: ticking FZ_BM turns FZ_DW
        // back to F before anything is saved.
        window.list().field("FZ_BM").setValue("T");
        QCOMPARE(value(window, "FZ_DW"), QString("F"));
        click(window, "tbSave");
        // The save derives three values from the parent: the ID is its path plus the new code, the
        // full name its full name plus " - " and the new name, and the level one more than its
        // own.
        QCOMPARE(set.scalar("select ID from BM_KM where BM='1001001'").toString(), QString("1001,1001001"));
        QCOMPARE(set.scalar("select QC from BM_KM where BM='1001001'").toString(), QString("库存现金 - 人民币"));
        QCOMPARE(set.scalar("select CC from BM_KM where BM='1001001'").toInt(), 1);

        // A typed code that exists is refused; 2001 under class 1 is refused at 保存.
        chooseNode(window.tree(), "1");
        click(window, "navInsert");
        typeIntoCell(window.grid(), "BM", "1001");
        QCOMPARE(set.ui().lastText(), QString("该编码已存在!"));
        // 2001 is free, so the duplicate check on the cell accepts it; the prefix is only checked
        // at the save. The refused row stays in the grid for correction, and the delete below
        // removes it before another node is chosen.
        typeIntoCell(window.grid(), "BM", "2001");
        typeIntoCell(window.grid(), "MC", "错误");
        click(window, "tbSave");
        QCOMPARE(set.ui().lastText(), QString("当前行[编码]的前1位必须是[1]！"));
        QCOMPARE(value(window, "BM"), QString("2001"));
        click(window, "navDelete");

        // Extracting customers under 1122: enabled dealers, members and customers, once each.
        for (const auto &[code, type, enabled] : {std::tuple{"01", 1, "T"}, {"02", 2, "T"}, {"03", 3, "T"}, {"04", 4, "T"}, {"05", 4, "F"}})
            set.insert("BM_WLDW", {{"BM", QString(code)}, {"MC", QString(QString("单位") + code)}, {"DWLX", type}, {"QY_FLAG", QString(enabled)}});
        // This account goes straight into the database while the window is open, so the tree does
        // not know it yet. Changing to the second class tab and back makes the window build the
        // tree of class 1 again, and chooseNode can then find 1122.
        set.insert("BM_KM", {{"ID", "1122"}, {"BM", "1122"}, {"MC", "应收账款"}, {"QC", "应收账款"}, {"FL", "1"}, {"CC", 0}, {"FX", "借"}});
        QTest::mouseClick(window.classTabs(), Qt::LeftButton, {}, window.classTabs()->tabRect(1).center());
        QCOMPARE(window.currentNode().id, QString("2"));
        window.classTabs()->setCurrentIndex(0);
        chooseNode(window.tree(), "1122");
        // The second round meets the rows the first one added and must skip them, so three rows
        // remain and not six: 02, 03 and 04. Partner 01 is a supplier and 05 is disabled. Each new
        // code is the account's code plus the partner's, as in 112202.
        for (int round = 0; round < 2; ++round) {
            set.ui().answer(ui::Answer::Yes);
            menuItem(window.gridMenu(), "提取客户(&K)")->trigger();
        }
        QCOMPARE(window.list().recordCount(), 3);
        QCOMPARE(value(window, "BM"), QString("112202"));
        click(window, "tbSave");
        QCOMPARE(set.scalar("select count(*) from BM_KM where FL='1122' and BM in ('112202','112203','112204')").toInt(), 3);
        QVERIFY(window.close());
    }

    // The third level takes no + but extraction still appends under it, skipping a code too long
    // for BM; a rename carries the full name down; recoding or deleting an account with
    // sub-accounts or in use is refused; 清空科目 stops at the first account in use.
    void levelsAndUse_data() { testing::addKindRows(); }
    void levelsAndUse()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillChart(set);
        set.insert("BM_WLDW", {{"BM", "G1"}, {"MC", "供应商一"}, {"DWLX", 1}, {"QY_FLAG", "T"}});
        // Under 100111 this 15-character code would make an account code of 21 characters, which
        // is too long and is counted in the message; G1 gives 100111G1 and fits.
        set.insert("BM_WLDW", {{"BM", "G12345678901234"}, {"MC", "长编码"}, {"DWLX", 1}, {"QY_FLAG", "T"}});
        TFormZL_KM window;
        showActive(window);
        chooseNode(window.tree(), "1001,10011,100111");
        click(window, "navInsert");
        QCOMPARE(set.ui().lastText(), QString("科目编码不能超过三级！"));
        // The limit is checked before a row is appended, so the refusal leaves no empty row
        // behind.
        QVERIFY(window.list().isEmpty());
        set.ui().answer(ui::Answer::Yes);
        menuItem(window.gridMenu(), "提取供货商(&G)")->trigger();
        QCOMPARE(window.list().recordCount(), 1);
        QCOMPARE(value(window, "BM"), QString("100111G1"));
        QVERIFY(set.ui().lastText().startsWith("有1个编码未提取"));
        click(window, "tbSave");
        // The extracted row lies one level below what + allows, and its path has four parts.
        QCOMPARE(set.scalar("select ID from BM_KM where BM='100111G1'").toString(), QString("1001,10011,100111,100111G1"));

        chooseNode(window.tree(), "1");
        QVERIFY(window.list().locate("ID", {"1001"}));
        typeIntoCell(window.grid(), "MC", "现金");
        click(window, "tbSave");
        // The rename touches one row in the grid, yet the save rewrites the full names of accounts
        // below it at both depths, though none of them is in the list shown.
        QCOMPARE(set.scalar("select QC from BM_KM where ID='1001,10011,100111'").toString(), QString("现金 - 外币 - 美元"));
        QCOMPARE(set.scalar("select QC from BM_KM where ID='1001,100101'").toString(), QString("现金 - 人民币"));

        QVERIFY(window.list().locate("ID", {"1001"}));
        // The cell accepts 1009 because the code is free. The save refuses it, since the IDs of
        // the sub-accounts begin with 1001 and would lose their parent.
        typeIntoCell(window.grid(), "BM", "1009");
        click(window, "tbSave");
        QCOMPARE(set.ui().lastText(), QString("请先删除当前科目所属的子科目(明细科目)！"));
        QCOMPARE(set.scalar("select count(*) from BM_KM where ID='1001'").toInt(), 1);
        // The refused code is still pending in the grid; without dropping it the next lookup of
        // 1001 would not find the row.
        window.list().cancelBatch();

        // Uses of two sorts: an opening balance line refers to 1002 by ID and code, a settlement
        // method to 1122 by code. Each has its own message, and 1001 is refused for its
        // sub-accounts.
        set.insert("QCKMD_MX", {{"ID", "Q1"}, {"KMID", "1002"}, {"KMBM", "1002"}});
        set.insert("BM_JSFS", {{"BM", "1"}, {"MC", "现金"}, {"LX", 0}, {"KMBM", "1122"}});
        const QList<std::pair<const char *, QString>> refusals = {
            {"1001", "请先删除当前科目所属的子科目(明细科目)！"},
            {"1002", "当前科目在[期初科目余额单]中已使用，不能删除！"},
            {"1122", "该[科目]在[结算方式]中已使用，不能删除！"}};
        for (const auto &[id, message] : refusals) {
            QVERIFY(window.list().locate("ID", {id}));
            click(window, "navDelete");
            QCOMPARE(set.ui().lastText(), message);
        }
        set.ui().answer(ui::Answer::Yes);
        menuItem(window.gridMenu(), "清空科目(&Q)")->trigger();
        // The four accounts of class 1 (1001, 1002, 1122 and 1601) are still listed, and none is
        // left marked as deleted, so a later save cannot remove them.
        QCOMPARE(window.list().recordCount(), 4);
        QVERIFY(!HasUnsavedChanges(window.list()));
    }

    // The picker opens on 固定资产 of class 1; neither the class root nor an unsaved row is chosen;
    // ChooseSubject and ChooseSubjectPath hand back code, path, full name and auxiliary kind.
    void picker_data() { testing::addKindRows(); }
    void picker()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillChart(set);
        // Gives the account an auxiliary kind, which ChooseSubjectPath reports as "BM" at the end
        // of the test.
        set.connection().exec("update BM_KM set FZ_BM='T' where ID='1601,160101'");
        {
            // The query names a class and an account name. The picker opens on the node with that
            // name, 1601, whose list holds just 160101.
            TFormChoiceKM picker(nullptr, SubjectQuery{"1", "固定资产"});
            showActive(picker);
            QCOMPARE(picker.accounts()->currentNode().id, QString("1601"));
            QCOMPARE(picker.accounts()->list().recordCount(), 1);
            QVERIFY(menuItem(picker.accounts()->gridMenu(), "提取仓库或库房(&C)"));
            QVERIFY(!picker.accounts()->button("tbExport")->isVisible());
            chooseNode(picker.accounts()->tree(), "1");
            picker.accounts()->tree()->setFocus();
            // The signal is emitted directly, so the test does not depend on where the node is
            // drawn. A chosen account would close the picker; still being visible means the class
            // root was turned down.
            emit picker.accounts()->tree()->itemDoubleClicked(picker.accounts()->tree()->currentItem(), 0);
            QVERIFY(picker.isVisible());
            click(*picker.accounts(), "navInsert");
            picker.accounts()->grid()->setFocus();
            emit picker.accounts()->grid()->doubleClicked(picker.accounts()->grid()->currentIndex());
            QVERIFY(picker.isVisible());
            // Drops the inserted row, so that the picker goes out of scope with nothing unsaved.
            picker.accounts()->list().cancelBatch();
        }
        const auto chooseIn = [](const QString &id) {
            // ChooseSubject blocks in a modal dialog, so the choice has to be queued beforehand;
            // the timer fires inside the dialog's own event loop. It fires once, so each call
            // needs its own chooseIn just before it.
            QTimer::singleShot(0, [id] {
                auto *picker = qobject_cast<TFormChoiceKM *>(QApplication::activeModalWidget());
                QVERIFY(picker);
                chooseNode(picker->accounts()->tree(), id);
                QTreeWidget *tree = picker->accounts()->tree();
                emit tree->itemDoubleClicked(tree->currentItem(), 0);
                // If the double-click did not choose anything, the dialog must still be closed, or
                // the blocked call would never return and the test would hang.
                if (picker->isVisible())
                    picker->reject();
            });
        };
        QString code, fullName, auxKind;
        chooseIn("1601,160101");
        QVERIFY(ChooseSubject(SubjectQuery{"1", "固定资产"}, code, fullName));
        QCOMPARE(code, QString("160101"));
        QCOMPARE(fullName, QString("固定资产 - 房屋"));
        QStringList path;
        chooseIn("1601,160101");
        QVERIFY(ChooseSubjectPath("1", path, fullName, auxKind));
        // The same account as above, now handed back as the separate codes of its ID path, top
        // account first.
        QCOMPARE(path, QStringList({"1601", "160101"}));
        QCOMPARE(auxKind, QString("BM"));
    }

    // Settlement methods: the first is 1 现金; the kinds offered; the account from the drop-down,
    // then 1002 from the picker; kind 9 loses its account; a method in use is not deleted.
    void settlementWindow_data() { testing::addKindRows(); }
    void settlementWindow()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillChart(set);
        // Clears methods the account set may come with, so that the first proposed code is 1.
        set.connection().exec("delete from BM_JSFS");
        TFormZL_JSFS window;
        showActive(window);
        QStringList kinds;
        // Pick list entries read like "9 多帐户": the kind's number, a blank and its name. The
        // numbers 3 and 7 are not offered.
        for (const QString &item : window.grid()->gridColumn(window.grid()->columnOf("LX")).pickList)
            kinds << item.section(' ', 0, 0);
        QCOMPARE(kinds, QStringList({"0", "1", "2", "4", "5", "6", "8", "9"}));
        click(window, "navInsert");
        QCOMPARE(value(window, "BM"), QString("1"));
        QCOMPARE(value(window, "LX"), QString("0"));
        QCOMPARE(value(window, "LXMC"), QString("现金"));
        typeIntoCell(window.grid(), "MC", "现金");
        // Forgets earlier messages, so that the check below sees only what emptying the account
        // causes, which is nothing.
        set.ui().clear();
        window.list().field("KMBM").setText("");
        QVERIFY(set.ui().shown().isEmpty());
        window.list().field("KMBM").setText("9999 无此科目");
        QCOMPARE(set.ui().lastText(), QString("没有科目[9999]！"));
        // The text has the form of a drop-down entry: the code ends at the first blank, however
        // many follow. The account's path is spread over the level fields, 1001 in KM1BM and
        // 100101 in KM2BM, and its full name goes to KMQC.
        window.list().field("KMBM").setText("100101   人民币");
        QCOMPARE(value(window, "KM1BM"), QString("1001"));
        QCOMPARE(value(window, "KM2BM"), QString("100101"));
        QCOMPARE(value(window, "KMQC"), QString("库存现金 - 人民币"));
        // Stands in for the real picker, which would block in a dialog. It answers only for class
        // 1, so the checks below also prove that the window asks for that class.
        RegisterPicker(SubjectPicker, PickerKey<SubjectChoice, SubjectQuery>::Function(
                                          [](QWidget *, const SubjectQuery &query) -> std::optional<SubjectChoice> {
                                              if (query.classDigit != "1")
                                                  return std::nullopt;
                                              return SubjectChoice{"1002", "银行存款", {}};
                                          }));
        window.chooseDefaultAccount();
        // Registers the module's own picker again before anything can fail, because the registry
        // is shared by the whole test program.
        registerMasterData();
        QCOMPARE(value(window, "KM1BM"), QString("1002"));
        // 1002 is a top account, so the second level left over from 100101 has to be emptied, not
        // just the first one overwritten.
        QCOMPARE(value(window, "KM2BM"), QString());
        QCOMPARE(value(window, "KM3BM"), QString());
        QCOMPARE(value(window, "KMBM"), QString("1002"));
        QCOMPARE(value(window, "KMQC"), QString("银行存款"));

        click(window, "navInsert");
        QCOMPARE(value(window, "BM"), QString("2"));
        typeIntoCell(window.grid(), "MC", "多帐户");
        typeIntoCell(window.grid(), "LX", "9 多帐户");
        QCOMPARE(value(window, "LXMC"), QString("多帐户"));
        // The field accepts an account for kind 9; it is the save that writes null for both code
        // and full name. Method 1, saved in the same batch, keeps its 1002.
        window.list().field("KMBM").setText("1002");
        click(window, "tbSave");
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        QVERIFY(set.scalar("select KMBM from BM_JSFS where BM='2'").isNull());
        QVERIFY(set.scalar("select KMQC from BM_JSFS where BM='2'").isNull());
        QCOMPARE(set.scalar("select KMBM from BM_JSFS where BM='1'").toString(), QString("1002"));

        click(window, "navInsert");
        // Three characters against a limit of two, checked at the save and not while typing.
        typeIntoCell(window.grid(), "BM", "123");
        click(window, "tbSave");
        QCOMPARE(set.ui().lastText(), QString("当前行的[编码]超过了2个字符，请改短！"));
        window.list().cancelBatch();

        set.insert("RKD_ZB", {{"ID", "R1"}, {"JSFSBM", "1"}});
        QVERIFY(window.list().locate("BM", {"1"}));
        click(window, "navDelete");
        QCOMPARE(set.ui().lastText(), QString("该[结算方式]在[采购入库单]中已使用，不能删除！"));
        // The refused delete must not leave the row marked, otherwise closing the window would ask
        // about unsaved changes.
        QVERIFY(!HasUnsavedChanges(window.list()));
        QVERIFY(window.close());
    }

    // Documents are offered the enabled methods, the window lists every one; both with the kind's name.
    void methodScopes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QStringList>("listed");
        // Crosses both database kinds with both scopes, four rows in all, which is why addKindRows
        // is not used here.
        for (const db::Kind kind : {db::SQLite, db::PostgreSQL}) {
            const char *name = kind == db::SQLite ? "sqlite" : "postgresql";
            QTest::addRow("%s enabled", name) << int(kind) << int(SettlementMethodScope::Enabled) << QStringList{"2现金"};
            QTest::addRow("%s all", name) << int(kind) << int(SettlementMethodScope::All) << QStringList{"1现金", "2现金"};
        }
    }
    void methodScopes()
    {
        KV_FETCH_KIND(kind);
        QFETCH(int, scope);
        QFETCH(QStringList, listed);
        testing::AccountSet set(kind);
        set.connection().exec("delete from BM_JSFS");
        set.insert("BM_JSFS", {{"BM", "2"}, {"MC", "现金"}, {"LX", 0}, {"QY_FLAG", "T"}});
        // Inserted after method 2 but expected before it, so the list is ordered by code. Its own
        // name is 旧卡 while the expected row says 现金, which shows that LXMC is the name of kind 0
        // and not the method's name.
        set.insert("BM_JSFS", {{"BM", "1"}, {"MC", "旧卡"}, {"LX", 0}, {"QY_FLAG", "F"}});
        db::Dataset methods(&set.connection());
        VERIFY_OK(OpenSettlementMethods(methods, SettlementMethodScope(scope)));
        QStringList rows;
        for (methods.first(); !methods.eof(); methods.next())
            rows << methods["BM"].asString() + methods["LXMC"].asString();
        QCOMPARE(rows, listed);
    }

    // The chart as the operator sees it, for the record (KV_SCREENSHOT_DIR names the folder).
    void screenshot()
    {
        if (testing::ScreenshotFolder().isEmpty())
            QSKIP("KV_SCREENSHOT_DIR not set");
        testing::AccountSet set(db::SQLite);
        fillChart(set);
        TFormZL_KM window;
        // A fixed size keeps pictures from different runs comparable.
        window.resize(900, 480);
        showActive(window);
        chooseNode(window.tree(), "1001");
        QVERIFY(testing::SaveScreenshot(window, "accounts-chart"));
    }
};

// Supplies main with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestAccounts)
#include "tst_accounts.moc"
