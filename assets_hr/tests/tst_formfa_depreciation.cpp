/*
 * Runs the monthly depreciation through its two windows: entering the work done for assets written
 * off by use, and generating, auditing and booking a month. Register rows inserted into FA_Info
 * are the input; the windows turn them into FA_Depreciation rows for the month of ServerToday. The
 * order is fixed: rows are generated first, the audit adds them to the cards, and the voucher
 * comes last and then blocks the way back. The callback for the voucher window is registered
 * process-wide, so a test that hands it local variables takes it out again.
 */
#include "accounting/VoucherWindows.h"
#include "assets_hr/forms/AssetsHrModule.h"
#include "assets_hr/forms/FormFA_Depreciation.h"
#include "assets_hr/forms/FormFA_InputWork.h"
#include "platform/grid/DataGrid.h"
#include "core/DataModule.h"
#include "core/Pickers.h"
#include "core/WindowRegistry.h"
#include "masterdata/tests/WindowDriving.h"
#include "testing/AccountSet.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

namespace {

using testing::BaseData;
using windowtests::click;
using windowtests::showActive;

// Two register assets entered before the month of ServerToday, on 5602/1602.
void addAssets(testing::AccountSet &set)
{
    // Dates are taken relative to ServerToday, so the assets are already due for depreciation
    // whatever the current month is.
    const QDate entered = ServerToday.addMonths(-2);
    // The two rates differ so that sums can be told apart: 150 + 80 = 230 appears after the audit
    // only if both assets were posted, once each.
    for (const auto &[code, per] : {std::pair{"A1", 150.0}, {"A2", 80.0}})
        set.insert("FA_Info", {{"Code", code},          {"Name", QString(QString("资产") + code)}, {"InState", "在册"},
                               {"DepMode", "平均年限法"}, {"InDate", entered},            {"OrgValue", 10000},
                               {"LifeSpan", 60},          {"PerValue", per},                {"AccDepPerid", 0},
                               {"AccDepValue", 0},        {"DepExpSubCode", "5602"},        {"AccDepSubCode", "1602"}});
}

} // namespace

class TestFormFA_Depreciation : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, so menu openers and window classes are known even when a
    // single test is started alone.
    void initTestCase() { RegisterAssetsHr(); }

    void menuItems()
    {
        const MenuOpener *opener = FindMenuOpener("FA_Depreciation");
        // The depreciation window is opened by its class name, so the class must be registered
        // too; the work window below is a dialog and needs a callback instead.
        QVERIFY(opener && ChildWindowRegistered(opener->windowClass));
        opener = FindMenuOpener("FA_InputWork");
        QVERIFY(opener && opener->runDialog);
    }

    // The work window on a month without rows generates it; the work typed gives the month's
    // depreciation; once audited the work stays.
    void workOfAMonth_data() { testing::addKindRows(); }
    // The two straight-line assets are there as a contrast: opening the window generates rows for
    // all three assets, but only B1, written off by work, is listed.
    void workOfAMonth()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        addAssets(set);
        set.insert("FA_Info", {{"Code", "B1"}, {"Name", "货车"}, {"InState", "在册"}, {"DepMode", "工作量法"},
                               {"InDate", ServerToday.addMonths(-2)}, {"OrgValue", 10000}, {"LifeSpan", 100000},
                               {"PerValue", 0.125}, {"AccDepPerid", 10}, {"AccDepValue", 500}});
        TFormFA_InputWork window;
        showActive(window);
        QCOMPARE(set.scalar("select count(*) from FA_Depreciation").toInt(), 3);
        QCOMPARE(window.rows().recordCount(), 1);
        windowtests::typeIntoCell(window.grid(), "CurWork", "3");
        // 3 units at 0.125 make 0.375, rounded to 0.38. The total adds the rounded amount, 500 +
        // 0.38 = 500.38, so the row agrees with what is later booked.
        QCOMPARE(window.rows().field("CurDepValue").asFloat(), 0.38);
        QCOMPARE(window.rows().field("AccDepValue").asFloat(), 500.38);
        // The department is changed in the month's row after the work; one save has to store both
        // cells.
        windowtests::typeIntoCell(window.grid(), "UseDept", "总店");
        click(window, "tbSave");
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(set.scalar("select CurDepValue from FA_Depreciation where FaCode='B1'").toDouble(), 0.38);
        QCOMPARE(set.scalar("select UseDept from FA_Depreciation where FaCode='B1'").toString(), QString("总店"));
    }

    // 生成折旧, 审核通过 (Yes), 生成凭证: the voucher window shows it; audited there, it stays.
    void depreciateAMonth_data() { testing::addKindRows(); }
    void depreciateAMonth()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        addAssets(set);
        QStringList shown;
        // Stands in for a user who audits the voucher while its window is open: SH is set before
        // the callback returns. It holds shown and set by reference, so it may not be called after
        // this test ends.
        RegisterPicker(VoucherCheckWindow, [&](QWidget *, const VoucherWindowQuery &query) -> std::optional<Confirmed> {
            shown << query.id;
            set.connection().exec("update JZPZ_ZB set SH='T' where ID=:id", {{"id", query.id}});
            return Confirmed{};
        });
        TFormFA_Depreciation window;
        showActive(window);
        const QString period = ServerToday.toString("yyyyMM");
        QCOMPARE(window.period(), period);
        click(window, "tbGenerate");
        QCOMPARE(window.rows().recordCount(), 2);
        // The second click must be refused; otherwise the month would hold each asset twice.
        click(window, "tbGenerate");
        QCOMPARE(set.ui().lastText(), QString("本期折旧已经生成，不能再生成！"));

        // The filter narrows the list, not the audit.
        window.findChild<QLineEdit *>("Edit_Filter")->setText("A2");
        QCOMPARE(window.rows().recordCount(), 1);
        set.ui().answer(ui::Answer::Yes);
        click(window, "tbAduit");
        QCOMPARE(set.scalar("select count(*) from FA_Depreciation where Audit='T'").toInt(), 2);
        // The audit carries the month's amounts to the cards, which started at 0: 150 + 80 = 230.
        // A2 alone, the one row listed, would give 80.
        QCOMPARE(set.scalar("select sum(AccDepValue) from FA_Info").toDouble(), 230.0);

        click(window, "btCreate");
        QCOMPARE(shown.size(), 1);
        // Two assets give four voucher lines although both use the same pair of accounts, so the
        // lines are not merged by account.
        QCOMPARE(set.scalar("select count(*) from JZPZ_MX where ID=:id", {{"id", shown.first()}}).toInt(), 4);
        // Both rows keep the voucher's word and number, also the one hidden by the filter; this
        // mark is what refuses the cancelled audit below.
        QCOMPARE(set.scalar("select count(*) from FA_Depreciation where VoucherWord='记' and VoucherNumber=:id",
                            {{"id", shown.first()}})
                     .toInt(),
                 2);
        click(window, "tbNotAudit");
        QCOMPARE(set.ui().lastText(), QString("本期固定资产折旧记录已经生成凭证，不能取消审核！"));
        // The filter is emptied so that the picture shows both rows.
        window.findChild<QLineEdit *>("Edit_Filter")->clear();
        QVERIFY(testing::SaveScreenshot(window, "FormFA_Depreciation"));
        // An empty callback replaces the one above, whose references end with this function.
        RegisterPicker(VoucherCheckWindow, {});
    }

    // Enter in the work grid moves to the next row, from the last back to the first.
    void enterMovesDown()
    {
        testing::AccountSet set(db::SQLite, BaseData::Formal);
        for (const char *code : {"B1", "B2"})
            set.insert("FA_Info", {{"Code", code}, {"InState", "在册"}, {"DepMode", "工作量法"},
                                   {"InDate", ServerToday.addMonths(-1)}, {"OrgValue", 1000}, {"LifeSpan", 100}, {"PerValue", 1}});
        TFormFA_InputWork window;
        showActive(window);
        QCOMPARE(window.rows().recordCount(), 2);
        window.grid()->setFocus();
        // recNo counts from 1, and taking the focus must not move the row, or the two steps below
        // would start from the wrong place.
        QCOMPARE(window.rows().recNo(), 1);
        QTest::keyClick(window.grid(), Qt::Key_Return);
        QCOMPARE(window.rows().recNo(), 2);
        QTest::keyClick(window.grid(), Qt::Key_Return);
        QCOMPARE(window.rows().recNo(), 1);
    }

    void emptyYear()
    {
        testing::AccountSet set(db::SQLite, BaseData::Formal);
        TFormFA_Depreciation window;
        showActive(window);
        auto *year = window.findChild<QLineEdit *>("Edit_Year");
        year->setFocus();
        year->selectAll();
        // With the whole year selected, Delete empties the box; the check runs only when Tab
        // leaves it, and the focus must then come back.
        QTest::keyClick(year, Qt::Key_Delete);
        QTest::keyClick(year, Qt::Key_Tab);
        QCOMPARE(set.ui().lastText(), QString("请输入年度！"));
        QVERIFY(year->hasFocus());
    }
};

QTEST_MAIN(TestFormFA_Depreciation)
#include "tst_formfa_depreciation.moc"
