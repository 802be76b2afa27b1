#include "core/DataModule.h"
#include "core/Paging.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "masterdata/tests/WindowDriving.h"
#include "members/MemberWindows.h"
#include "members/forms/MembersModule.h"
#include "members/forms/FormHY.h"
#include "members/forms/FormZL_HYJB.h"
#include "masterdata/tests/PickerFixture.h"
#include "members/tests/MemberFixture.h"
#include "platform/files/Workbook.h"
#include "platform/settings/IniFile.h"
#include "testing/Compare.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

using namespace membertests;

namespace {

void click(QWidget *window, const char *name)
{
    auto *button = window->findChild<QToolButton *>(QLatin1String(name));
    QVERIFY2(button && button->isEnabled(), name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Types into the grid's cell as the operator does: the cell's editor, the text, Enter.
void typeIntoCell(grid::DataGrid *grid, int row, const QString &field, const QString &text)
{
    const QModelIndex index = grid->model()->index(row, grid->columnOf(field));
    grid->setFocus();
    grid->setCurrentIndex(index);
    grid->edit(index);
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    QVERIFY2(editor, qPrintable(field));
    editor->selectAll();
    editor->insert(text);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!grid->viewport()->findChild<QLineEdit *>());
}

void chooseNode(TFormHY &window, const QString &data)
{
    windowtests::chooseNode(window.tree(), data);
    QCoreApplication::processEvents();
}

} // namespace

class TestMemberWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterMembers(); }

    // The menu items reach the editors; a new level and two new recharge types get their
    // defaults through the navigator, and 保存 writes them.
    void termEditors()
    {
        testing::AccountSet set(db::SQLite);
        QVERIFY(FindMenuOpener("ZL_HYJB") && FindMenuOpener("ZL_CZLX") && FindMenuOpener("FZ_HY"));
        TFormZL_HYJB levels;
        windowtests::showActive(levels);
        click(&levels, "navInsert");
        db::Dataset &rows = levels.list()->list();
        QCOMPARE(rows.field("BM").asString(), QStringLiteral("1"));
        QCOMPARE(rows.field("ZK").value().toDouble(), 100.0);
        QCOMPARE(rows.field("JG").asString(), QStringLiteral("零售价"));
        typeIntoCell(levels.list()->grid(), 0, "MC", "普通");
        click(&levels, "tbSave");
        QCOMPARE(set.ui().lastText(), QStringLiteral("保存成功！"));
        QCOMPARE(set.scalar("select SJ_FLAG from BM_HYJB where BM='1'").toString(), QStringLiteral("T"));

        TFormZL_CZLX types;
        windowtests::showActive(types);
        click(&types, "navInsert");
        typeIntoCell(types.list()->grid(), 0, "CZJE", "100");
        click(&types, "navInsert");
        QCOMPARE(shownCodes(types.list()->list()), QStringList({"01", "02"}));
        set.ui().answer(ui::Answer::Yes);
        types.close();
        QVERIFY(!types.isVisible());
    }

    // 更新 after its question: the grid's terms of level 2 land on its members only.
    void updateMembers()
    {
        testing::AccountSet set(db::SQLite);
        fillMembers(set);
        addMember(set, "0201", {{"HYJB", "2"}, {"SYZK", 80}, {"SYJG", "批发价"}});
        addMember(set, "0202", {{"SYZK", 80}});
        TFormZL_HYJB levels;
        windowtests::showActive(levels);
        typeIntoCell(levels.list()->grid(), 1, "ZK", "90");
        set.ui().answer(ui::Answer::Yes);
        click(&levels, "tbUpdate");
        QCOMPARE(set.ui().lastText(), QStringLiteral("更新成功！"));
        QCOMPARE(memberValue(set, "0201", "SYZK").toDouble(), 90.0);
        QCOMPARE(memberValue(set, "0201", "SYJG").toString(), QStringLiteral("售价一"));
        QCOMPARE(memberValue(set, "0202", "SYZK").toDouble(), 80.0);
        QVERIFY(!levels.list()->list().hasUnsavedChanges());

        // A level that members carry is not deleted.
        QVERIFY(levels.list()->list().locate("BM", {"2"}));
        click(&levels, "navDelete");
        QVERIFY(set.ui().lastText().startsWith(QStringLiteral("该[会员级别]在")));
        QCOMPARE(levels.list()->list().recordCount(), 3);
    }

    // An operator with HY_SEE alone lists members but saves nothing and opens no member window;
    // without HY_SEE nothing is listed.
    void rights()
    {
        testing::AccountSet set(db::SQLite);
        fillMembers(set);
        addMember(set, "0201", {{"DH", "111"}});
        static bool opened = false; // the stand-in stays registered after this test
        RegisterPicker(CardListWindow, PickerKey<Confirmed, CardListQuery>::Function(
                                           [](QWidget *, const CardListQuery &) {
                                               opened = true;
                                               return Confirmed{};
                                           }));
        set.loginEmployee("0001", "张三", {}, {}, {}, {}, "'HY_SEE'");
        {
            TFormHY window;
            windowtests::showActive(window);
            QCOMPARE(shownCodes(window.SQL_HY), QStringList({"0201"}));
            window.SQL_HY.field("DH").setValue("999");
            QVERIFY(window.SQL_HY.post());
            set.ui().clear();
            click(&window, "tbSave");
            QCOMPARE(set.ui().shown().size(), 1);
            QCOMPARE(memberValue(set, "0201", "DH").toString(), QStringLiteral("111"));
            click(&window, "tbCard_List");
            QVERIFY(!opened);
            window.SQL_HY.cancelBatch();
            window.close();
        }
        set.loginEmployee("0002", "李四", {}, {}, {}, {}, "'HY_BJ'");
        TFormHY window;
        QVERIFY(window.SQL_HY.isEmpty());
        QVERIFY(!set.ui().shown().isEmpty());
    }

    // The member window: a new member under a leaf, none at the root; the refused deletion; the
    // missing category; the birthday list.
    void memberList()
    {
        testing::AccountSet set(db::SQLite);
        fillMembers(set);
        ServerToday = QDate(2024, 5, 9);
        addMember(set, "0201", {{"YUSYE", 50}, {"XB", "女"}});
        addMember(set, "0202", {{"SR", "1990-05-12"}});
        TFormHY window;
        windowtests::showActive(window);
        QCOMPARE(shownCodes(window.SQL_HY), QStringList({"0201", "0202"}));

        click(&window, "navInsert");
        QCOMPARE(set.ui().lastText(), QStringLiteral("请先在左侧窗口中选择具体的[VIP会员类别]！"));
        QCOMPARE(window.SQL_HY.recordCount(), 2);

        QVERIFY(window.SQL_HY.locate("BM", {"0201"}));
        click(&window, "navDelete");
        QCOMPARE(set.ui().lastText(), QStringLiteral("当前行VIP会员往来金额不为零，不能删除！"));
        QCOMPARE(window.SQL_HY.recordCount(), 2);

        chooseNode(window, "0101");
        QVERIFY(window.SQL_HY.isEmpty());
        click(&window, "navInsert");
        QCOMPARE(window.SQL_HY.field("BM").asString(), QStringLiteral("01010001"));
        QCOMPARE(window.SQL_HY.field("HYJB").asString(), QStringLiteral("2"));
        QCOMPARE(window.SQL_HY.field("XYTS").value().toInt(), 360);
        typeIntoCell(window.grid(), 0, "MC", "李四");
        typeIntoCell(window.grid(), 0, "LB", "");
        click(&window, "tbSave");
        QCOMPARE(set.ui().lastText(), QStringLiteral("当前行的[类别]还没有填呢！"));
        typeIntoCell(window.grid(), 0, "LB", "0101");
        click(&window, "tbSave");
        QCOMPARE(set.ui().lastText(), QStringLiteral("保存成功！"));
        QCOMPARE(memberValue(set, "01010001", "JP").toString(), QStringLiteral("LS"));

        chooseNode(window, "%");
        window.birthdayDaysEdit()->setText("3");
        QTest::mouseClick(window.birthdayBox(), Qt::LeftButton);
        QCOMPARE(shownCodes(window.SQL_HY), QStringList({"0202"}));
        window.close();
        QCOMPARE(DefaultIni->readString("Public", "Birthdy_Alert_Days"), QStringLiteral("3"));
    }

    // Members from a workbook: the rows take the chosen category, the member type and the enabled
    // flag, and are stored by the save with their initials.
    void importFromWorkbook_data() { testing::addKindRows(); }
    void importFromWorkbook()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillMembers(set);
        QTemporaryDir dir;
        files::RecordSet sheet;
        sheet.fields = {{"会员编码"}, {"会员名称"}};
        sheet.rows = {{"01010001", "张三"}, {"01010002", "李四"}};
        const QString path = dir.filePath("members.xlsx");
        VERIFY_OK(files::writeWorkbookFile(path, sheet, "Sheet1"));
        TFormHY window;
        windowtests::showActive(window);
        chooseNode(window, "0101");
        pickertests::importThroughDialog(set, path, {{"BM", "会员编码"}, {"MC", "会员名称"}});
        click(&window, "tbImport");
        QVERIFY2(set.ui().texts().contains("导入成功！"), qPrintable(set.ui().texts().join('|')));
        QCOMPARE(shownCodes(window.SQL_HY), QStringList({"01010001", "01010002"}));
        click(&window, "tbSave");
        QCOMPARE(set.ui().lastText(), QStringLiteral("保存成功！"));
        for (const auto &[column, value] : {std::pair{"LB", QVariant("0101")}, {"DWLX", 3}, {"QY_FLAG", "T"}, {"JP", "ZS"}})
            QCOMPARE(memberValue(set, "01010001", column).toString(), value.toString());
        QCOMPARE(memberValue(set, "01010002", "MC").toString(), QStringLiteral("李四"));
    }

    // The member operations go through the registry: absent, "该功能尚未提供。"; registered, they
    // get the current member (and the card list the condition).
    void memberOperations()
    {
        testing::AccountSet set(db::SQLite);
        fillMembers(set);
        addMember(set, "0201");
        for (const char *name : {RechargeWindow.name, PointsRedemptionWindow.name, ConsumptionHistoryWindow.name})
            RegisterPickerFunction(QLatin1String(name), {}); // absent at first
        TFormHY window;
        windowtests::showActive(window);
        RegisterPickerFunction(QLatin1String(CardIssueWindow.name), std::any()); // as absent
        click(&window, "tbCard_Sale");
        QCOMPARE(set.ui().lastText(), QStringLiteral("该功能尚未提供。"));
        set.ui().clear();
        const QModelIndex cell = window.grid()->model()->index(0, window.grid()->columnOf("MC"));
        const QPoint at = window.grid()->visualRect(cell).center();
        QTest::mousePress(window.grid()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(window.grid()->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(set.ui().texts().value(0), QStringLiteral("该功能尚未提供。"));

        static QStringList opened; // the stand-ins stay registered after this test
        for (const auto *key : {&CardIssueWindow, &RechargeWindow, &PointsRedemptionWindow})
            RegisterPicker(*key, PickerKey<Confirmed, MemberWindowQuery>::Function(
                                     [key](QWidget *, const MemberWindowQuery &query) {
                                         opened << QLatin1String(key->name) + u' ' + query.memberCode;
                                         return Confirmed{};
                                     }));
        for (const char *button : {"tbCard_Sale", "tbCZ", "tbDF"})
            click(&window, button);
        QCOMPARE(opened, QStringList({"TFormHY_Card_Sale 0201", "TFormJS_CZD 0201", "TFormHY_DFD 0201"}));
        window.close();
    }

    // A page size typed above the forced maximum holds until the window is opened again.
    void forcedPageSize()
    {
        testing::AccountSet set(db::SQLite);
        fillMembers(set);
        ForcePaging = true;
        PageSizes[4] = 100;
        {
            TFormHY window;
            QCOMPARE(window.paging().pageSize, 100);
            window.pageSizeEdit()->setText("150");
            emit window.pageSizeEdit()->editingFinished();
            QCOMPARE(window.paging().pageSize, 150);
            window.close();
        }
        TFormHY reopened;
        QCOMPARE(reopened.paging().pageSize, 100);
        ForcePaging = false;
    }
};

QTEST_MAIN(TestMemberWindows)
#include "tst_memberwindows.moc"
