/*
 * Works the windows for departments, warehouses, positions and employees as a user would, with
 * clicks, keys and tree choices, and compares the current row, the messages shown and the stored
 * tables. The window tests run once per database kind, on an account set of their own that is
 * filled before the window opens. Prompts are answered from a queue in set.ui(), so an answer or
 * input has to be queued before the click that brings the prompt up. Without loginEmployee a test
 * runs as the administrator.
 */
#include "core/DataModule.h"
#include "core/Login.h"
#include "core/WindowRegistry.h"
#include "masterdata/forms/MasterDataModule.h"
#include "masterdata/forms/FormZL_BM.h"
#include "masterdata/forms/FormZL_CK.h"
#include "masterdata/forms/FormZL_YG.h"
#include "masterdata/forms/FormZL_ZW.h"
#include "masterdata/tests/OrganisationFixture.h"
#include "masterdata/tests/WindowDriving.h"
#include "testing/Screenshots.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using windowtests::cell;
using windowtests::chooseNode;
using windowtests::click;
using windowtests::clickCell;
using windowtests::showActive;
using windowtests::typeIntoCell;

// Reads the current row of the window's dataset, not the text painted in the grid, so a comparison
// covers what the field holds, including values the window filled in itself.
QString value(MasterList &window, const char *field)
{
    return window.list().field(QLatin1String(field)).asString();
}

} // namespace

class TestOrganisationWindows : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first test, so the registrations exist by the time
    // menuOpeners looks them up.
    void initTestCase() { registerMasterData(); }

    void menuOpeners()
    {
        // These three items must lead to a registered child window class, while the positions item
        // below is opened through runDialog. QVERIFY2 prints the item, which tells the loop rounds
        // apart on failure.
        for (const char *item : {"ZL_BM", "ZL_CK", "ZL_YG"}) {
            const MenuOpener *opener = FindMenuOpener(QLatin1String(item));
            QVERIFY2(opener && ChildWindowRegistered(opener->windowClass), item);
        }
        const MenuOpener *positions = FindMenuOpener("ZL_ZW");
        QVERIFY(positions && positions->runDialog);
    }

    // From no departments: + under the root gives 01 自营, 保存 shows it in the tree; under it
    // 0101 a section; a store under the store is refused; a section lists nothing.
    void departmentsWindow_data() { testing::addKindRows(); }
    void departmentsWindow()
    {
        KV_FETCH_KIND(kind);
        // Declared before the window and so destroyed after it: the window can still use the
        // connection while it closes.
        testing::AccountSet set(kind);
        organisationtests::storeDictionary(set);
        TFormZL_BM window;
        showActive(window);
        QVERIFY(window.list().isActive());
        click(window, "navInsert");
        QCOMPARE(value(window, "BM"), QString("01"));
        QCOMPARE(value(window, "LX"), QString("自营"));
        typeIntoCell(window.grid(), "MC", "一店");
        click(window, "tbSave");
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        // The top-level item is the root, so the new department has to appear as its first child
        // without the window being reopened.
        QCOMPARE(window.tree()->topLevelItem(0)->childCount(), 1);

        chooseNode(window.tree(), "01");
        QCOMPARE(window.currentNode().type, QString("自营"));
        // The same button now depends on the chosen node: the code is the parent's 01 followed by
        // the next two digits, 01, and the type changes from 自营 to 科室.
        click(window, "navInsert");
        QCOMPARE(value(window, "BM"), QString("0101"));
        QCOMPARE(value(window, "LX"), QString("科室"));
        typeIntoCell(window.grid(), "LX", "自营");
        click(window, "tbSave");
        QCOMPARE(set.ui().lastText(), QString("当前行[部门类型]应该是[科室]"));
        // The question comes up inside chooseNode, so its answer has to be waiting by then.
        // Because the save is refused again, the tree must return to 01 with the row 0101 still in
        // the list.
        set.ui().answer(ui::Answer::Yes); // save before leaving the node: fails, the rows stay
        chooseNode(window.tree(), "*");
        QCOMPARE(window.tree()->currentItem()->data(0, Qt::UserRole).toString(), QString("01"));
        QCOMPARE(value(window, "BM"), QString("0101"));
        typeIntoCell(window.grid(), "LX", "科室");
        typeIntoCell(window.grid(), "MC", "收银科");
        click(window, "tbSave");
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(set.scalar("select CC from BM_BM where BM='0101'").toInt(), 1);

        chooseNode(window.tree(), "0101");
        QVERIFY(!window.list().isActive());
        // Forgets the earlier 保存成功！, otherwise the isEmpty check below would fail on an old
        // message. The three clicks must then pass without showing anything, since the list of a
        // section is not open.
        set.ui().clear();
        click(window, "navInsert");
        click(window, "tbSave");
        click(window, "tbExport");
        QVERIFY(set.ui().shown().isEmpty());
        QVERIFY(window.close());
    }

    // Sections stay out of the tree; new warehouses only under a department without children,
    // numbered 0201, 0202; a partial storage condition becomes its name; leaving unsaved asks.
    void warehousesWindow_data() { testing::addKindRows(); }
    void warehousesWindow()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        organisationtests::fillOrganisation(set);
        TFormZL_CK window;
        showActive(window);
        // No node has been chosen yet, so the click has to end in a message instead of a new row.
        // The next attempt, on 01, fails for another reason: 01 has 0101 below it.
        click(window, "navInsert");
        QCOMPARE(set.ui().lastText(), QString("请先在左侧窗口中选择具体的[部门]！"));
        chooseNode(window.tree(), "01");
        click(window, "navInsert");
        QCOMPARE(set.ui().lastText(), QString("请先在左侧窗口中选择[01.总部]的最下一级类别！"));
        chooseNode(window.tree(), "0101");
        QCOMPARE(window.tree()->currentItem()->childCount(), 0); // its section is not shown
        chooseNode(window.tree(), "02");
        // 保存 is not clicked between the two rounds, yet the second insert must go on to 0202
        // instead of proposing 0201 again.
        for (const char *code : {"0201", "0202"}) {
            click(window, "navInsert");
            QCOMPARE(value(window, "BM"), QString(code));
            typeIntoCell(window.grid(), "MC", QString("仓") + code);
        }
        typeIntoCell(window.grid(), "CCTJ", "常");
        QCOMPARE(value(window, "CCTJ"), QString("常温"));
        // No is the answer to the exit question, so close() returns false and the window stays
        // open with its rows. The save that follows shows that both survived the refused exit.
        set.ui().answer(ui::Answer::No);
        QVERIFY(!window.close());
        QCOMPARE(set.ui().lastText(), QString("数据还没有保存，您确信要退出吗？"));
        click(window, "tbSave");
        // Filtering on BMBM proves that the rows were stored under the chosen department 02, which
        // the test never typed in.
        QCOMPARE(set.scalar("select count(*) from BM_CK where BMBM='02'").toInt(), 2);
        QVERIFY(window.close());
    }

    // The positions dialog proposes the next code and saves.
    void positionsDialog_data() { testing::addKindRows(); }
    void positionsDialog()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        organisationtests::fillOrganisation(set);
        TFormZL_ZW dialog;
        showActive(dialog);
        // The dialog holds a MasterList, so the helpers for clicking, typing and reading work on
        // that list just as on a whole window.
        MasterList &positions = *dialog.positions();
        click(positions, "navInsert");
        QCOMPARE(value(positions, "BM"), QString("03"));
        typeIntoCell(positions.grid(), "MC", "理货员");
        click(positions, "tbSave");
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        // The button belongs to the list inside, but it has to close the dialog around it.
        click(positions, "tbExit");
        QVERIFY(!dialog.isVisible());
        QCOMPARE(set.scalar("select MC from BM_ZW where BM='03'").toString(), QString("理货员"));
    }

    // An operator: F1 filters; a new employee of 0102 is 010201 with the initials as login name;
    // the print-format ticks are a pair; the cash float stays read-only; 指纹 needs a saved row
    // and then stores the outside program's template; the window is grabbed for the record.
    void employeesWindow_data() { testing::addKindRows(); }
    void employeesWindow()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        organisationtests::fillOrganisation(set);
        // Has to come before the window is built, since what the window offers depends on who is
        // logged in: tbPassword is hidden here and visible in administratorSetsPassword. The last
        // argument is a quoted list of department codes and includes 0102, where the new employee
        // goes.
        set.loginEmployee("010101", "张三", {}, {}, {}, "'01','0101','010101','0102','02'");
        QTemporaryDir programDir;
        const QString program = programDir.filePath("reader.sh");
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Stands in for the reader program: when its first argument is 1 it writes the template to
        // the file named by the second, otherwise it writes nothing and exits with a failure. The
        // line ends in a newline, which must be gone from the stored value compared further down.
        script.write("#!/bin/sh\n[ \"$1\" = 1 ] && printf '0300AABBCCDDEEFF\\n' > \"$2\"\n");
        // Closing flushes the text to disk; Linux also refuses to execute a file that is still
        // open for writing.
        script.close();
        QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        DefaultIni->writeString("Public", "Fingerprint", "设备(2)");
        DefaultIni->writeString("Public", "FingerprintProgram", program);

        TFormZL_YG window;
        window.resize(1280, 520);
        showActive(window);
        QVERIFY(!window.button("tbPassword")->isVisible());
        QCOMPARE(window.list().recordCount(), 1);
        chooseNode(window.tree(), "0102");
        click(window, "navInsert");
        QCOMPARE(value(window, "BM"), QString("010201"));
        typeIntoCell(window.grid(), "MC", "李四");
        QCOMPARE(value(window, "DLMC"), QString("LS"));
        // Typing the position's name into ZWMC has to bring its code, 01, into ZW.
        typeIntoCell(window.grid(), "ZWMC", "店长");
        QCOMPARE(value(window, "ZW"), QString("01"));
        QCOMPARE(value(window, "PrintFormatDJ"), QString("2"));

        grid::DataGrid *grid = window.grid();
        // Two neighbouring tick columns share the field PrintFormatDJ: the first stands for 1, the
        // second for 2. The test reaches the second as custom + 1, so they have to stay side by
        // side in the grid.
        const int custom = grid->columnOf("PrintFormatDJ");
        clickCell(grid, custom);
        QCOMPARE(value(window, "PrintFormatDJ"), QString("1"));
        clickCell(grid, custom + 1);
        QCOMPARE(value(window, "PrintFormatDJ"), QString("2"));
        QCOMPARE(cell(grid, {}, custom).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(cell(grid, {}, custom + 1).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

        const int csje = grid->columnOf("CSJE");
        // The column is shown first, so that the check is about editing and not about a hidden
        // column: making it visible must not make it editable.
        grid->setColumnVisible(csje, true);
        QVERIFY(!cell(grid, {}, csje).flags().testFlag(Qt::ItemIsEditable));

        click(window, "tbFingerprint");
        QCOMPARE(set.ui().lastText(), QString("请先保存员工资料！"));
        // Both inputs are queued before 保存, because prompts are answered while that click is still
        // running.
        set.ui().input("ls-1");
        set.ui().input("ls-1");
        click(window, "tbSave");
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        // The same button that was refused above now works, as the row is saved; the template is
        // read back from the table, not from the window.
        click(window, "tbFingerprint");
        QCOMPARE(set.scalar("select Fingerprint from BM_YG where BM='010201'").toString(), QString("0300AABBCCDDEEFF"));

        // Widens the list from department 0102 to both employees, 010101 and 010201, so that the
        // drop to one row below is the work of the filter.
        chooseNode(window.tree(), "%");
        QCOMPARE(window.list().recordCount(), 2);
        showActive(window); // the wait for the outside program took the activation
        // The key goes to the window itself, which must pass the focus to the filter box.
        // focusWidget() reports a widget of the active window, hence the activation just before.
        QTest::keyClick(&window, Qt::Key_F1);
        QCOMPARE(QApplication::focusWidget(), window.filterBox());
        window.filterBox()->insert("李");
        QCOMPARE(window.list().recordCount(), 1);
        QCOMPARE(value(window, "BM"), QString("010201"));

        // The kind is part of the name, so the run on one database does not overwrite the picture
        // of the other.
        QVERIFY(testing::SaveScreenshot(window, QString("employees-%1").arg(kind)));
        QVERIFY(window.close());
    }

    // The administrator sets a saved employee's password (typed twice), which the login accepts.
    void administratorSetsPassword_data() { testing::addKindRows(); }
    void administratorSetsPassword()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        organisationtests::fillOrganisation(set);
        TFormZL_YG window;
        showActive(window);
        QVERIFY(window.button("tbPassword")->isVisible());
        QVERIFY(!window.grid()->isColumnReadOnly(window.grid()->columnOf("CSJE")));
        QCOMPARE(value(window, "BM"), QString("010101"));
        // The list opens on 010101, so the password set here is that of 张三, whose login name ZS is
        // used below.
        set.ui().input("zs-9");
        set.ui().input("zs-9");
        click(window, "tbPassword");
        QCOMPARE(set.ui().lastText(), QString("密码设置成功！"));
        OperatorRow row;
        QString message;
        // Goes through the login check itself instead of reading a column, so it proves that the
        // new password is usable however it is stored.
        QCOMPARE(CheckOperator(set.connection(), "ZS", "zs-9", row, message), LoginResult::Ok);
        typeIntoCell(window.grid(), "DH", "123");
        click(window, "tbSave"); // the row still matches what is stored
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        QVERIFY(window.close());
    }
};

QTEST_MAIN(TestOrganisationWindows)
#include "tst_organisationwindows.moc"
