/*
 * Drives the rights editor and the group window through their widgets, then reads the saved
 * strings back from the database. A Shop fills an account set first, the windows created after it
 * work on that data, and the helpers find tree nodes by the code kept in their user data. Edits go
 * from ticks through the save button to the stored row, whereas noEscalation calls the save and
 * push functions directly under an employee login. Messages to the user are read from the account
 * set's ui().
 */
#include "core/RightsEditing.h"
#include "core/forms/FormSetupQX.h"
#include "core/forms/FormZL_QXZ.h"
#include "platform/grid/DataGrid.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/Screenshots.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

namespace {

// Two document tables sharing their first three letters, departments 01 > 0101 and the disabled
// 02, employees 002 (in 01) and 003 (in 0101, group 01), the group 01 and two other rights.
struct Shop {
    testing::AccountSet set;
    explicit Shop(int kind) : set(kind)
    {
        set.insert("GG_TB_ZB", {{"TableName", "XSD_ZB"}, {"BillName", "销售单"}, {"ID", "01"}});
        // The blank BillName keeps this table out of the document grid, where 销售订单 follows 销售单
        // directly.
        set.insert("GG_TB_ZB", {{"TableName", "XSD_MX"}, {"BillName", ""}, {"ID", "02"}});
        set.insert("GG_TB_ZB", {{"TableName", "XSDD_ZB"}, {"BillName", "销售订单"}, {"ID", "03"}});
        set.insert("BM_BM", {{"BM", "01"}, {"MC", "总店"}, {"FL", "*"}, {"QY_FLAG", "T"}});
        set.insert("BM_BM", {{"BM", "0101"}, {"MC", "门市"}, {"FL", "01"}, {"QY_FLAG", "T"}});
        set.insert("BM_BM", {{"BM", "02"}, {"MC", "旧店"}, {"FL", "*"}, {"QY_FLAG", "F"}});
        // Rights are lists of quoted codes. These differ from the strings of group 01, so a test
        // can tell the employee's own rights from the group's.
        set.insert("BM_YG", {{"BM", "002"}, {"MC", "李四"}, {"BMBM", "01"}, {"QY_FLAG", "T"}, {"QXZ", "01"},
                             {"QX_CD", "'XT_QX','XT_ChangePass'"}, {"QX_BM", "'01'"}, {"QX_DJ", "'XSD1'"}});
        // No document or other rights are given here, so what is later saved in them comes from
        // the test's own ticks.
        set.insert("BM_YG", {{"BM", "003"}, {"MC", "王五"}, {"BMBM", "0101"}, {"QY_FLAG", "T"}, {"QXZ", "01"},
                             {"QX_CD", "'ZL_BM'"}, {"QX_BM", "'02'"}});
        set.insert("BM_QXZ", {{"BM", "01"}, {"MC", "收银组"}, {"QY_FLAG", "T"}, {"QX_CD", "'XT_QX','XT_Backup'"},
                              {"QX_DJ", "'XSD1','XSD2'"}, {"QX_BM", "'01','02'"}, {"QX_QT", "'SEE_CB'"}});
        set.insert("GG_QX", {{"BM", "01"}, {"MC", "查看成本"}, {"ZJF", "SEE_CB"}});
        set.insert("GG_QX", {{"BM", "02"}, {"MC", "修改单价"}, {"ZJF", "XG_DJ"}});
    }
    // Reads through the program's own reader. A failed read gives four "?" strings, which cannot
    // pass for rights that are merely empty.
    RightsStrings stored(const QString &table, const QString &code)
    {
        const Result<SubjectRights> read =
            ReadSubjectRights(set.connection(), table == "BM_YG" ? RightsSubject::Employee : RightsSubject::Group, code);
        return read ? read->rights : RightsStrings{"?", "?", "?", "?"};
    }
};

// Searches the whole tree, nested nodes included, and gives null when no node carries the code.
QTreeWidgetItem *nodeOf(QTreeWidget *tree, const QString &data)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == data)
            return *it;
    return nullptr;
}

// A node that is absent or only partly checked counts as not ticked.
bool ticked(QTreeWidget *tree, const QString &data)
{
    QTreeWidgetItem *node = nodeOf(tree, data);
    return node && node->checkState(0) == Qt::Checked;
}

// Makes the node current, as a click would, which is what loads a subject. A failed QVERIFY2
// leaves only this helper; the calling test runs on.
void select(QTreeWidget *tree, const QString &data)
{
    QTreeWidgetItem *node = nodeOf(tree, data);
    QVERIFY2(node, qPrintable(data));
    tree->setCurrentItem(node);
}

} // namespace

// Each test builds its own Shop, so nothing saved by one is seen by the next. Only ticksAndSaving
// runs once per database kind; the others use SQLite.
class TestRightsEditor : public QObject {
    Q_OBJECT
private slots:
    void ticksAndSaving_data() { testing::addKindRows(); }
    void ticksAndSaving()
    {
        KV_FETCH_KIND(kind);
        Shop shop(kind);
        TFormSetupQX editor;
        editor.resize(980, 620);
        editor.show();
        QCOMPARE(editor.tv->topLevelItemCount(), 1); // the disabled 02 is no subject
        select(editor.tv, "01");
        QTreeWidgetItem *dept = editor.tv->currentItem();
        // The child department comes first, then the employee who belongs directly to 01; 003 sits
        // one level deeper under 0101.
        QCOMPARE(dept->childCount(), 2);
        QCOMPARE(dept->child(0)->text(0), QString("0101.门市"));
        QCOMPARE(dept->child(1)->text(0), QString("002.李四"));
        // A department is only a branch of the tree, so choosing it starts no editing. Employee
        // nodes carry "@@" before the code, and EditedCode holds the code without it.
        QVERIFY(editor.EditedCode.isEmpty());
        select(editor.tv, "0101");
        select(editor.tv, "@@003");
        QCOMPARE(editor.EditedCode, QString("003"));
        QCOMPARE(editor.DBLookupComboboxEh_QXZ->currentText(), QString("收银组"));
        TMyTreeView *menu = editor.MyTreeView1;
        QVERIFY(ticked(menu, "ZL_BM"));
        QVERIFY(ticked(editor.MyTreeView2, "02")); // disabled, listed with its tick

        // A child ticks its parent only; unticking the last ticked child unticks it again.
        nodeOf(menu, "ZT_Clear")->setCheckState(0, Qt::Checked);
        // ZT_Clear lies under XT_QCJZ, which lies under XT. The tick climbs one level, so XT stays
        // unticked until a direct child is ticked by hand.
        QVERIFY(ticked(menu, "XT_QCJZ"));
        QVERIFY(!ticked(menu, "XT"));
        nodeOf(menu, "XT_ChangePass")->setCheckState(0, Qt::Checked);
        QVERIFY(ticked(menu, "XT"));
        nodeOf(menu, "XT_ChangePass")->setCheckState(0, Qt::Unchecked);
        QVERIFY(ticked(menu, "XT")); // its child XT_QCJZ is still ticked
        // A parent passes its tick down to the leaves.
        nodeOf(menu, "XT_QCJZ")->setCheckState(0, Qt::Unchecked);
        // Unticking goes down to ZT_Clear as well, and XT loses its tick because its last ticked
        // child is gone.
        QVERIFY(!ticked(menu, "ZT_Clear"));
        QVERIFY(!ticked(menu, "XT"));
        nodeOf(menu, "POS")->setCheckState(0, Qt::Checked);
        QVERIFY(ticked(menu, "QT_XS") && ticked(menu, "QT_CSPZ"));

        // Document rows: XSD_ZB and XSDD_ZB both give "XSD"; the first action ticks the row.
        QTableWidget *documents = editor.GridDJ;
        QCOMPARE(documents->item(0, 0)->text(), QString("销售单"));
        QCOMPARE(documents->item(1, 0)->text(), QString("销售订单"));
        QCOMPARE(documents->item(documents->rowCount() - 1, 0)->text(), QString("记帐凭证(单)"));
        // Column 1 ticks the whole row and column 7 is then taken back, which leaves XSD1 to XSD6
        // in the saved string, each code once.
        documents->item(0, 1)->setCheckState(Qt::Checked);
        documents->item(0, 7)->setCheckState(Qt::Unchecked);
        // Row 1 is the second GG_QX entry, saved under its ZJF code XG_DJ.
        editor.GridQT->item(1, 0)->setCheckState(Qt::Checked);
        editor.tbSave->click();
        QCOMPARE(shop.set.ui().lastText(), QString("保存成功！"));
        const RightsStrings saved = shop.stored("BM_YG", "003");
        // POS is saved along with its leaves, while the XT branch, ticked and unticked again,
        // leaves no code behind.
        QCOMPARE(saved.menu, QString("'ZL_BM','POS','QT_XS','QT_TH','QT_JB','QT_XSMX','QT_HYGL','QT_XGMM','QT_SCXZ','QT_CSPZ'"));
        QCOMPARE(saved.doc, QString("'XSD1','XSD2','XSD3','XSD4','XSD5','XSD6'"));
        // Saving must not drop the right to a disabled department just because it is disabled.
        QCOMPARE(saved.dept, QString("'02'"));
        QCOMPARE(saved.other, QString("'XG_DJ'"));

        // Pictures are taken only when a folder is set, and for one kind only, so the second run
        // does not write the same names again.
        if (!testing::ScreenshotFolder().isEmpty() && kind == db::SQLite) {
            editor.PageControl1->setCurrentIndex(0);
            menu->expandAll();
            QVERIFY(testing::SaveScreenshot(editor, "rights-editor"));
            editor.PageControl1->setCurrentIndex(1);
            QVERIFY(testing::SaveScreenshot(editor, "rights-editor-documents"));
        }

        // Nothing ticked: four empty strings, the group unassigned.
        for (int page = 0; page < 4; ++page) {
            // The clear button works on the page in front, so each of the four pages has to be
            // shown before the click.
            editor.PageControl1->setCurrentIndex(page);
            editor.btClearAll->click();
        }
        // Entry 0 stands for no group; saving it empties QXZ.
        editor.DBLookupComboboxEh_QXZ->setCurrentIndex(0);
        editor.tbSave->click();
        QCOMPARE(shop.stored("BM_YG", "003"), RightsStrings{});
        QVERIFY(shop.set.scalar("select QXZ from BM_YG where BM='003'").toString().isEmpty());
    }

    void choosingAGroupShowsItsStrings()
    {
        Shop shop(db::SQLite);
        TFormSetupQX editor;
        select(editor.tv, "01");
        select(editor.tv, "@@002");
        // Employee 002 already has group 01, and a combo box signals nothing when set to its
        // current index. Going through entry 0 makes the choice of entry 1 a real change.
        editor.DBLookupComboboxEh_QXZ->setCurrentIndex(0);
        editor.DBLookupComboboxEh_QXZ->setCurrentIndex(1);
        // XT_Backup is in the group's menu string but not in the employee's, so its tick proves
        // that the group was loaded.
        QVERIFY(ticked(editor.MyTreeView1, "XT_Backup"));
        QCOMPARE(editor.pageRights().dept, QString("'01','02'"));
        QCOMPARE(shop.stored("BM_YG", "002").menu, QString("'XT_QX','XT_ChangePass'")); // not yet saved
    }

    void pushTakesTheGroupsSavedStrings()
    {
        Shop shop(db::SQLite);
        TFormSetupQX editor;
        editor.rbGroups->setChecked(true);
        // The editor is never shown in this test, so isVisible() would be false; isVisibleTo asks
        // whether the button would show with its window.
        QVERIFY(editor.btUpdate->isVisibleTo(&editor));
        select(editor.tv, "01");
        editor.btSelectAll->click(); // unsaved ticks
        editor.btUpdate->click();
        QCOMPARE(shop.set.ui().lastText(), QString("更新成功！"));
        const RightsStrings group = shop.stored("BM_QXZ", "01");
        QCOMPARE(shop.stored("BM_YG", "002"), group);
        QCOMPARE(shop.stored("BM_YG", "003"), group);
    }

    void noEscalation()
    {
        Shop shop(db::SQLite);
        // The login holds XT_QX, XT_ChangePass, XSD1 and department 01, and no other rights. These
        // bound what the calls below can change.
        shop.set.loginEmployee("002", "李四", {}, "'XT_QX','XT_ChangePass'", "'XSD1'", "'01'", {});
        const RightsStrings wanted{"'XT_QX','XT_Backup'", "'XSD1','XSD2'", "'01','0101'", "'SEE_CB'"};
        VERIFY_OK(SaveSubjectRights(shop.set.connection(), RightsSubject::Employee, "003", wanted, "01"));
        // What he holds is written, what he does not hold keeps its stored state.
        QCOMPARE(shop.stored("BM_YG", "003"), (RightsStrings{"'XT_QX','ZL_BM'", "'XSD1'", "'01','02'", ""}));
        // Changing one's own row is refused outright with an error, not filtered code by code.
        QCOMPARE(SaveSubjectRights(shop.set.connection(), RightsSubject::Employee, "002", wanted, "01").message(),
                 QString("保存失败！原因：不能修改自己的权限"));
        // The push succeeds although the login belongs to group 01 too: it passes over his row and
        // filters the others as a save does.
        VERIFY_OK(PushGroupRights(shop.set.connection(), "01"));
        QCOMPARE(shop.stored("BM_YG", "002").menu, QString("'XT_QX','XT_ChangePass'")); // his own row untouched
        QCOMPARE(shop.stored("BM_YG", "003"), (RightsStrings{"'XT_QX','ZL_BM'", "'XSD1'", "'01','02'", ""}));
    }

    void groupWindow()
    {
        Shop shop(db::SQLite);
        TFormZL_QXZ groups;
        groups.tbAdd->click();
        QCOMPARE(groups.SQL_ZB["BM"].asString(), QString("02"));
        QCOMPARE(groups.SQL_ZB["QY_FLAG"].asString(), QString("T"));
        groups.SQL_ZB["MC"].setValue("仓管组");
        // setText takes the path of typed text, so the duplicate check runs and the field keeps
        // 02.
        groups.SQL_ZB["BM"].setText("01");
        QCOMPARE(shop.set.ui().lastText(), QString("该编码已存在!"));
        QCOMPARE(groups.SQL_ZB["BM"].asString(), QString("02"));
        groups.tbSave->click();
        QCOMPARE(shop.set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(shop.set.scalar("select MC from BM_QXZ where BM='02'").toString(), QString("仓管组"));
        groups.tbAdd->click();
        // setValue puts the blank code in place directly, leaving it to the save to refuse the
        // row.
        groups.SQL_ZB["BM"].setValue("");
        groups.tbSave->click();
        QCOMPARE(shop.set.ui().lastText(), QString("当前行[编码]还没有填呢！"));
        // Groups 01 and 02 remain; the row without a code was not written.
        QCOMPARE(shop.set.scalar("select count(*) from BM_QXZ").toInt(), 2);
    }
};

QTEST_MAIN(TestRightsEditor)
#include "tst_rightseditor.moc"
