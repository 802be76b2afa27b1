// The recharge, points redemption and consumption history windows driven offscreen through their
// controls: a recharge for a member approved (a failing notice keeps it approved), refused to be
// reversed once vouchered and to be deleted once approved; points typed above the remaining points
// refused; the history's rows, red unsettled row and summary.
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "masterdata/tests/WindowDriving.h"
#include "members/MemberWindows.h"
#include "members/forms/MembersModule.h"
#include "members/forms/FormCX_XFJL.h"
#include "members/forms/FormHY_DFD.h"
#include "members/forms/FormJS_CZD.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"
#include "testing/Screenshots.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Sets the globals the windows read as well as the rows; the tests rely on both for the values a
// new document opens with.
void prepare(testing::AccountSet &set)
{
    ServerToday = QDate(2026, 12, 20);
    // The recharge window is expected to open with method 01 already chosen, although the test
    // never picks one.
    DefaultSettlement = "01";
    CurrentOperatorDept = "D1";
    set.connection().exec("delete from BM_JSFS");
    set.insert("BM_BM", {{"BM", "D1"}, {"MC", "一部"}, {"QY_FLAG", "T"}, {"CC", 1}});
    set.insert("BM_JSFS", {{"BM", "01"}, {"MC", "现金"}, {"LX", 0}, {"QY_FLAG", "T"}});
    set.insert("BM_CZLX", {{"BM", "1"}, {"MC", "充500送50"}, {"CZJE", 500}, {"ZSJE", 50}, {"QY_FLAG", "T"}});
    // The member has an OpenId, so the notice in rechargeWindow fails over the account set's
    // missing WeChat account and not over the member.
    set.insert("BM_WLDW", {{"BM", "M1"}, {"MC", "会员甲"}, {"DWLX", 3}, {"QY_FLAG", "T"}, {"YINSYE", 0}, {"YUSYE", 0},
                           {"YINFYE", 0}, {"YUFYE", 0}, {"WLYE", 0}, {"CARD_CZ", 0}, {"CARD_XF", 0}, {"CARD_YE", 0},
                           {"LJJF", 300}, {"DXJF", 0}, {"SYJF", 300}, {"OpenId", "wx-open-1"}});
}

// Checks that the button is enabled, because a click on a disabled one does nothing and the
// failure would show only later. QVERIFY2 returns from this helper alone: the test is marked as
// failed but its caller runs on.
void press(QWidget &window, const char *name)
{
    auto *button = window.findChild<QPushButton *>(QLatin1String(name));
    QVERIFY2(button && button->isEnabled(), name);
    QTest::mouseClick(button, Qt::LeftButton);
}


double member(testing::AccountSet &set, const char *column)
{
    return set.scalar(QString("select %1 from BM_WLDW where BM='M1'").arg(column)).toDouble();
}

} // namespace

class TestMemberDocWindows : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test creates a window.
    void initTestCase() { RegisterMembers(); }

    void rechargeWindow_data() { testing::addKindRows(); }
    void rechargeWindow()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        // The WeChat notice is asked for but the account set has no WeChat account: it fails.
        WxNotifyOnRecharge = true;

        // The window has no parent, so the pointer owns it. It is declared after the account set
        // and is therefore destroyed first, while the connection still exists.
        std::unique_ptr<TFormJS_CZD> window(TFormJS_CZD::CreateForMember(nullptr, "M1"));
        windowtests::showActive(*window);
        QCOMPARE(window->DBEdit_DWMC->text(), QString("会员甲"));
        QCOMPARE(window->DBLookupComboboxEh_LX->currentText(), QString("充500送50"));
        QCOMPARE(window->DBEdit_JE->text(), QString("500.00"));
        // The chosen type prescribes 500, so the amount cannot be typed over.
        QVERIFY(window->DBEdit_JE->isReadOnly());
        QCOMPARE(window->DBEdit_ZS->text(), QString("50.00"));
        QCOMPARE(window->DBLookupComboboxEh_JSFS->currentText(), QString("现金"));
        QVERIFY(testing::SaveScreenshot(*window, "recharge-new"));

        // The new recharge has not been saved yet; this one button both stores and approves it, as
        // the row read below shows.
        press(*window, "btOK");
        QCOMPARE(set.ui().texts().value(0), QString("审核通过成功！"));
        QCOMPARE(set.ui().texts().value(1), QString("请先在帐套选项中填写微信帐号")); // the notice fails after the commit
        QCOMPARE(set.scalar("select SH from CZD_ZB").toString(), QString("T"));
        QCOMPARE(set.scalar("select HJ from CZD_ZB").toDouble(), 550.0);
        // The member was credited although the notice failed: 500 + 50 = 550.
        QCOMPARE(member(set, "CARD_YE"), 550.0);
        QCOMPARE(member(set, "YUSYE"), 550.0);
        QVERIFY(!window->btOK->isEnabled());
        QVERIFY(window->btNotOK->isEnabled());
        QVERIFY(!window->DBLookupComboboxEh_LX->isEnabled());
        QVERIFY(testing::SaveScreenshot(*window, "recharge-approved"));

        // Empties the recorded messages, so that the next one read belongs to the delete.
        set.ui().clear();
        windowtests::click(*window, "tbDelete");
        QCOMPARE(set.ui().lastText(), QString("该单已审核通过，不能删除！"));
        // Written past the window, as bookkeeping on another workstation would do it; the window
        // must load the document again to know of it.
        set.connection().exec("update CZD_ZB set PZH='记-7'");
        const QString id = window->Edit_ID->text();
        window->Edit_ID->clear();
        window->Edit_ID->setText(id); // opened again: the voucher number shows
        window->Edit_IDExit();
        press(*window, "btNotOK");
        QCOMPARE(set.ui().lastText(), QString("该单已记帐，取消审核前，请先反记帐(编制)！"));
        QCOMPARE(member(set, "CARD_YE"), 550.0);
        // The flag is a global of the process, so it is switched off before other tests run.
        WxNotifyOnRecharge = false;

        // A new recharge with a changed remark asks before Esc closes it; No keeps it open.
        windowtests::click(*window, "tbADD");
        QTest::keyClicks(window->DBEdit_BZ, "later");
        // The answer is given in advance because the question appears while the Esc key below is
        // being handled.
        set.ui().answer(ui::Answer::No);
        QTest::keyClick(window->DBEdit_BZ, Qt::Key_Escape);
        QCOMPARE(set.ui().lastText(), QString("数据还没有保存，您确信要退出吗？"));
        QVERIFY(window->isVisible());
    }

    // Without SEE_ALL_DJ another maker's recharge shows the right's message and no document;
    // without HY_SG the member comes only from the caller or the picker.
    void rechargeRights()
    {
        testing::AccountSet set(db::SQLite);
        prepare(set);
        set.insert("CZD_ZB", {{"ID", "C9"}, {"RQ", QDate(2026, 12, 20)}, {"DWBM", "M1"}, {"ZDR", "别人"}, {"SH", "F"}, {"JE", 10}});
        // The rights handed over are CZD1 and CZD2 alone, so both SEE_ALL_DJ and HY_SG are
        // lacking, while C9 was made by somebody else.
        set.loginEmployee("E1", "甲", "0001", {}, "'CZD1','CZD2'", "'D1'", {});
        TFormJS_CZD window(nullptr, "C9");
        windowtests::showActive(window);
        QCOMPARE(set.ui().lastText(), QString("对不起，您没有[SEE_ALL_DJ]！\n\n请在[系统维护->权限设置->其它]中设置！"));
        QVERIFY(window.Edit_ID->text().isEmpty());
        // The refusal must leave nothing behind: no number in the field and no open document.
        QVERIFY(!window.document.isOpen());
        QVERIFY(window.DBEdit_DW->isReadOnly());
    }

    void redemptionWindow()
    {
        testing::AccountSet set(db::SQLite);
        prepare(set);
        // Texts given before in the department and its sub-departments are offered, others not.
        for (auto [id, dept, content] : {std::tuple{"D0", "D1", "水杯"}, {"D8", "D101", "雨伞"}, {"D9", "D2", "台历"}})
            set.insert("DFD_ZB", {{"ID", id}, {"RQ", QDate(2026, 1, 5)}, {"BMBM", dept}, {"DXNR", content}, {"SH", "F"}});
        // D101 begins with the operator's department D1 and so counts as a part of it; D2 does
        // not.
        std::unique_ptr<TFormHY_DFD> window(TFormHY_DFD::CreateForMember(nullptr, "M1"));
        windowtests::showActive(*window);
        QStringList offered;
        for (int i = 0; i < window->DBComboBox_DXNR->count(); ++i)
            offered << window->DBComboBox_DXNR->itemText(i);
        offered.sort();
        QCOMPARE(offered, QStringList({"水杯", "雨伞"}));
        QCOMPARE(window->DBEdit_SYJF->text(), QString("300"));
        window->DBEdit_DXJF->setFocus();
        QTest::keyClicks(window->DBEdit_DXJF, "350");
        // Leaving the field is what triggers the check against the remaining 300.
        QTest::keyClick(window->DBEdit_DXJF, Qt::Key_Tab);
        QCOMPARE(set.ui().lastText(), QString("[兑现积分]不能大于[剩余积分]！"));
        set.ui().clear();
        press(*window, "btOK"); // nothing taken: the points are still empty
        QCOMPARE(set.ui().lastText(), QString("[兑现积分]不能为零！"));
        window->DBEdit_DXJF->clear();
        QTest::keyClicks(window->DBEdit_DXJF, "300");
        QTest::keyClick(window->DBEdit_DXJF, Qt::Key_Tab);
        // The text is not among those offered, so the box must accept free text too.
        window->DBComboBox_DXNR->setEditText("毛巾");
        press(*window, "btOK");
        QCOMPARE(set.ui().lastText(), QString("审核通过成功！"));
        QCOMPARE(member(set, "SYJF"), 0.0);
        QCOMPARE(member(set, "DXJF"), 300.0);
        QCOMPARE(window->DBEdit_SYJF->text(), QString("0"));
        // The condition on the member keeps out the three documents inserted above, which have no
        // DWBM.
        QCOMPARE(set.scalar("select DXNR from DFD_ZB where DWBM='M1'").toString(), QString("毛巾"));
        QVERIFY(testing::SaveScreenshot(*window, "redemption-approved"));

        // Declared after its parent window, so it is destroyed first and the parent does not
        // delete it a second time.
        TFormHY_Dxjf history(window.get(), "会员甲", "M1");
        QCOMPARE(history.windowTitle(), QString("兑现积分历程 - 会员甲"));
        QCOMPARE(history.rows.recordCount(), 2); // the approved one and the total row
        history.rows.last();
        QCOMPARE(history.rows["DXJF"].asFloat(), 300.0);
    }

    void consumptionHistoryWindow()
    {
        testing::AccountSet set(db::SQLite);
        prepare(set);
        // Only HJ is filled in, as the history takes the recharged sum from it.
        set.insert("CZD_ZB", {{"ID", "C1"}, {"RQ", QDate(2026, 3, 1)}, {"DWBM", "M1"}, {"SH", "T"}, {"HJ", 550}});
        set.insert("XSD_ZB", {{"ID", "S1"}, {"RQ", QDate(2026, 3, 2)}, {"DWBM", "M1"}, {"SH", "T"}, {"ZSL", 2}, {"YJS", 120},
                              {"EJS", 100}, {"WJS", 20}, {"CZJE", 100}});
        set.insert("XSD_MX", {{"ID", "S1"}, {"XH", 1}, {"SPBM", "G1"}, {"SPMC", "商品一"}, {"SL", 2}, {"DJ", 60}, {"JE", 120}});
        TFormCX_XFJL window(nullptr, "M1");
        windowtests::showActive(window);
        QCOMPARE(window.rows.recordCount(), 3);
        // The third line of the summary: 550 recharged less 100 paid by card leaves 450, with
        // nothing carried forward.
        QCOMPARE(window.Memo2->toPlainText().split('\n').value(2),
                 QString("当前余额：    450.00  (上年结转      0.00 + 本年发生    450.00)"));
        const auto &red = window.DBGridEh1->rowForeground();
        // The colour function counts rows from 0 and setRecNo from 1, so row 1 here is record 2
        // below: the sale with 20 unsettled.
        QCOMPARE(red(1), QColor(Qt::red));
        QCOMPARE(red(0), QColor());
        QCOMPARE(red(2), QColor()); // the totals row
        // Moving to the sale loads its goods lines; moving to the recharge afterwards closes the
        // detail, so no lines of the sale stay visible.
        window.rows.setRecNo(2);
        QCOMPARE(window.SQL_MX.recordCount(), 1);
        QCOMPARE(window.SQL_MX["SPMC"].asString(), QString("商品一"));
        window.rows.setRecNo(1);
        QVERIFY(!window.SQL_MX.isActive());
        QVERIFY(testing::SaveScreenshot(window, "consumption-history"));
    }
};

// The standard main is enough here, since no test in this program starts a worker.
QTEST_MAIN(TestMemberDocWindows)
#include "tst_memberdocwindows.moc"
