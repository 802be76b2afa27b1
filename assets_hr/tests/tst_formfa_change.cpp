/*
 * Drives the fixed-asset card window and the category editor through their controls and checks
 * messages, boxes and the rows left in the database. Apart from the menu check, a test opens its
 * own account set, inserts the rows it needs, creates the window and then types, chooses and
 * presses by object name. set.ui() records the message texts and gives answers that were set
 * beforehand, so an answer has to be in place before the click that raises the question.
 * Registered callbacks stand in for the account picker and the voucher window. The account set is
 * declared before the window, so the window is destroyed first.
 */
#include "accounting/VoucherWindows.h"
#include "assets_hr/forms/AssetsHrModule.h"
#include "assets_hr/forms/FormFA_Change.h"
#include "assets_hr/forms/FormFA_Type.h"
#include "core/DataModule.h"
#include "core/Pickers.h"
#include "core/WindowRegistry.h"
#include "masterdata/tests/WindowDriving.h"
#include "testing/AccountSet.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <memory>

namespace {

using testing::BaseData;
using windowtests::showActive;
using windowtests::typeIntoCell;

// A missing or disabled button fails here under its own name; a click on a disabled one would just
// do nothing. QVERIFY2 returns from this helper only, so the test is marked as failed but its
// following lines still run.
void press(QWidget &window, const char *name)
{
    auto *button = window.findChild<QAbstractButton *>(QLatin1String(name));
    QVERIFY2(button && button->isEnabled(), name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Types into the box and leaves it with Tab, as a user does (Chinese text handed over whole, as an
// input method does).
void type(QWidget &window, const char *box, const QString &text)
{
    auto *line = window.findChild<QLineEdit *>(QLatin1String(box));
    QVERIFY2(line && line->isEnabled(), box);
    // The window has to be active already (showActive), otherwise the box gets no focus and the
    // Tab below does not count as leaving it, which is what starts the window's checks.
    line->setFocus();
    // With everything selected, insert replaces the old text instead of adding to it.
    line->selectAll();
    line->insert(text);
    QTest::keyClick(line, Qt::Key_Tab);
}

void choose(QWidget &window, const char *combo, const QString &text)
{
    auto *box = window.findChild<QComboBox *>(QLatin1String(combo));
    // findText gives -1 for an unlisted text, and setCurrentIndex(-1) would silently clear the
    // choice, so the entry must exist. Choosing the entry that is already current emits no change
    // signal.
    QVERIFY2(box && box->isEnabled() && box->findText(text) >= 0, combo);
    box->setFocus();
    box->setCurrentIndex(box->findText(text));
}

// Returns the text as displayed, so amounts are compared with their formatting, "9000.00" and not
// 9000. The name must belong to an existing line edit.
QString boxText(QWidget &window, const char *box)
{
    return window.findChild<QLineEdit *>(QLatin1String(box))->text();
}

// The account picker answers with the chart's account of its initial subject; the voucher window
// records the numbers it was opened on.
struct ScriptedPickers {
    // Ids in the order the voucher window was asked for; the size tells how often it was opened.
    QStringList shownVouchers;

    ScriptedPickers()
    {
        // The name the window asks for comes back with its number, 营业费用 as 5501. A name outside
        // the three still yields a choice, with an empty number, rather than an empty optional.
        RegisterPicker(SubjectPicker, [](QWidget *, const SubjectQuery &query) -> std::optional<SubjectChoice> {
            const QHash<QString, QString> codes{{"固定资产", "1601"}, {"累计折旧", "1602"}, {"营业费用", "5501"}};
            return SubjectChoice{codes.value(query.initialSubject), query.initialSubject, {}};
        });
        // The callback keeps this, so the object must stay alive, and must not be replaced by a
        // copy, as long as a voucher window can be opened.
        RegisterPicker(VoucherCheckWindow, [this](QWidget *, const VoucherWindowQuery &query) -> std::optional<Confirmed> {
            shownVouchers << query.id;
            return Confirmed{};
        });
    }
};

} // namespace

// Qt Test runs the private slots in the order they stand; a slot with a _data partner runs once
// per row of it.
class TestFormFA_Change : public QObject {
    Q_OBJECT

private slots:
    void menuItems()
    {
        RegisterAssetsHr();
        // The three items must carry a runDialog callback; finding the opener alone is not enough,
        // since an opener can also name a window class instead.
        for (const char *item : {"FA_Add", "FA_Cut", "FA_Edit"}) {
            const MenuOpener *opener = FindMenuOpener(QLatin1String(item));
            QVERIFY2(opener && opener->runDialog, item);
        }
    }

    // 固定资产增加 through its controls: the checks stop on their pages, the save, the voucher.
    void enterAnAsset_data() { testing::addKindRows(); }
    void enterAnAsset()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        // cb_Type is expected to offer this category further down, so the row goes in before the
        // window is created.
        set.insert("FA_Type", {{"BM", "01"}, {"MC", "设备"}, {"QY_FLAG", "T"}});
        ScriptedPickers pickers;
        std::unique_ptr<TFormFA_Change> window(TFormFA_Change::CreateForMode(nullptr, {}, "增加"));
        QCOMPARE(window->windowTitle(), QString("固定资产增加"));
        showActive(*window);
        // Leaving the box with an unused code is what loads the new card. The modes and the state
        // checked next are defaults that nobody typed.
        type(*window, "Edit_Code", "A1");
        QVERIFY(window->card().isLoaded());
        QCOMPARE(window->findChild<QComboBox *>("cb_AddMode")->currentText(), QString("购入"));
        QCOMPARE(window->findChild<QComboBox *>("cb_DepMode")->currentText(), QString("平均年限法"));
        QCOMPARE(boxText(*window, "Edit_InState"), QString("在册"));
        type(*window, "Edit_Name", "收银机");

        auto *pages = window->findChild<QTabWidget *>("PageControl1");
        // Starting from the second page makes the jump visible: the missing category must bring
        // the first page back, and the missing department the second one again.
        pages->setCurrentIndex(1);
        press(*window, "btSave");
        QCOMPARE(set.ui().lastText(), QString("还没有填写[资产类别]呢！"));
        QCOMPARE(pages->currentIndex(), 0);
        choose(*window, "cb_Type", "设备");
        press(*window, "btSave");
        QCOMPARE(set.ui().lastText(), QString("还没有填写[使用部门]呢！"));
        QCOMPARE(pages->currentIndex(), 1);
        choose(*window, "cb_UseDept", "总店");
        // Each button passes its own initial subject to the scripted picker. The third asks for
        // 营业费用, which is why 5501 is found in DepExpSubCode after saving.
        for (const char *button : {"bt_FaSub", "bt_AccDepSub", "bt_DepExpSub"})
            press(*window, button);
        QCOMPARE(boxText(*window, "Edit_FaSubName"), QString("固定资产"));
        type(*window, "Edit_OrgValue", "10000");
        type(*window, "Edit_LastDepValue", "1000");
        type(*window, "Edit_NetValue", "400");
        press(*window, "btSave");
        QCOMPARE(set.ui().lastText(), QString("还没有填写[从入账日期起预计使用期间数]呢！"));
        // Leaving this box completes the figures: 10000 - 1000 = 9000.00 still to be written down,
        // (9000 - 400) / 60 = 143.33 per period, 100 / 60 = 1.67 percent per period, and 400 /
        // 10000 = 4.00 percent net value.
        type(*window, "Edit_LifeSpan", "60");
        QCOMPARE(boxText(*window, "Edit_RemainderValueIn"), QString("9000.00"));
        QCOMPARE(boxText(*window, "Edit_PerValue"), QString("143.33"));
        QCOMPARE(boxText(*window, "Edit_PerRate"), QString("1.67"));
        QCOMPARE(boxText(*window, "Edit_NetRate"), QString("4.00"));
        // Only the round trip matters here: the work unit must appear for 工作量法, and going back to
        // 平均年限法 lets the card be saved without work figures.
        choose(*window, "cb_DepMode", "工作量法");
        QVERIFY(window->findChild<QComboBox *>("cb_WorkUnit")->isVisibleTo(window.get()));
        choose(*window, "cb_DepMode", "平均年限法");

        pages->setCurrentIndex(2);
        press(*window, "navInsert");
        typeIntoCell(window->findChild<grid::DataGrid *>("DBGrid1"), "Name", "钱箱");
        press(*window, "btSave");
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(set.scalar("select Name||'/'||TypeName||'/'||UseDept||'/'||DepExpSubCode from FA_Info").toString(),
                 QString("收银机/设备/总店/5501"));
        // SN was not typed: the first attachment of the card is numbered 1 when saved, and the row
        // is tied to the card through FaCode.
        QCOMPARE(set.scalar("select Name||SN from FA_Attachment where FaCode='A1'").toString(), QString("钱箱1"));

        press(*window, "btVoucher");
        QCOMPARE(pickers.shownVouchers.size(), 1);
        // The id handed to the voucher window must be that of a stored voucher, here one with two
        // lines.
        QCOMPARE(set.scalar("select count(*) from JZPZ_MX where ID=:id", {{"id", pickers.shownVouchers.first()}}).toInt(), 2);
        pages->setCurrentIndex(1);
        QVERIFY(testing::SaveScreenshot(*window, "FormFA_Change"));
    }

    // The refusals of the modes empty and focus the code box.
    void codeRefusals_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("增加 of an existing one") << "增加" << "A1" << "该[固定资产编号]已存在！";
        QTest::newRow("修改 of a missing one") << "修改" << "A9" << "该[固定资产编号]不存在！";
        QTest::newRow("减少 of a retired one") << "减少" << "A2" << "该[固定资产编号]已退役！";
    }
    // The mode is opened without a code, so the refusal comes from typing one. A1 is in the
    // register, A2 has already left it and A9 does not exist, which gives every mode the code it
    // must reject.
    void codeRefusals()
    {
        QFETCH(QString, mode);
        QFETCH(QString, code);
        QFETCH(QString, message);
        testing::AccountSet set(db::SQLite, BaseData::Formal);
        set.insert("FA_Info", {{"Code", "A1"}, {"InState", "在册"}});
        set.insert("FA_Info", {{"Code", "A2"}, {"InState", "退役"}, {"CutMode", "报废"}});
        std::unique_ptr<TFormFA_Change> window(TFormFA_Change::CreateForMode(nullptr, {}, mode));
        showActive(*window);
        type(*window, "Edit_Code", code);
        QCOMPARE(set.ui().lastText(), message);
        QVERIFY(boxText(*window, "Edit_Code").isEmpty());
        QVERIFY(window->findChild<QLineEdit *>("Edit_Code")->hasFocus());
        // A refused code must not leave a half-open card behind that a later save could write.
        QVERIFY(!window->card().isLoaded());
    }

    // 减少 locks the card but for the exit's own fields; delete asks and brings it back.
    void takeOutAndBack()
    {
        testing::AccountSet set(db::SQLite, BaseData::Formal);
        set.insert("FA_Info", {{"Code", "A1"}, {"Name", "收银机"}, {"InState", "在册"}, {"OrgValue", 5000}, {"AccDepValue", 0}});
        // With the code passed in, the card is loaded at once and no typing in the code box is
        // needed.
        std::unique_ptr<TFormFA_Change> window(TFormFA_Change::CreateForMode(nullptr, "A1", "减少"));
        showActive(*window);
        QVERIFY(!window->findChild<QLineEdit *>("Edit_Name")->isEnabled());
        QVERIFY(!window->findChild<QLineEdit *>("Edit_OrgValue")->isEnabled());
        // The exit needs a way of leaving, so the first save stops at 减少方式 and changes nothing;
        // the second one goes through.
        press(*window, "btSave");
        QCOMPARE(set.ui().lastText(), QString("还没有填写[减少方式]呢！"));
        choose(*window, "cb_CutMode", "出售");
        press(*window, "btSave");
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(set.scalar("select InState from FA_Info").toString(), QString("退役"));
        set.ui().answer(ui::Answer::Yes);
        press(*window, "btDelete");
        // Deleting raises two messages, the question and then the result, so the question is the
        // last text but one.
        QCOMPARE(set.ui().texts().value(set.ui().texts().size() - 2), QString("您确信要删除该固定资产的减少记录吗?"));
        QCOMPARE(set.ui().lastText(), QString("删除成功！"));
        QCOMPARE(set.scalar("select InState from FA_Info").toString(), QString("在册"));
        // Undoing the exit must restore the state in FA_Info and leave no row in FA_Change;
        // checking only one of them would miss a half-done undo.
        QCOMPARE(set.scalar("select count(*) from FA_Change").toInt(), 0);
    }

    // 修改 of an asset whose depreciation has started keeps the basis of the accrued months.
    void basisLockedOnceDepreciated_data()
    {
        QTest::addColumn<double>("accrued");
        QTest::addColumn<bool>("basisOpen");
        QTest::newRow("nothing accrued since entry") << 1000.0 << true;
        QTest::newRow("a month accrued") << 1143.33 << false;
    }
    // What counts is the depreciation beyond LastDepValue, not the total. With 1000 accrued and
    // 1000 brought in, 1000 - 1000 = 0 and the basis stays open; 1143.33 - 1000 = 143.33 is one
    // period's amount and locks it.
    void basisLockedOnceDepreciated()
    {
        QFETCH(double, accrued);
        QFETCH(bool, basisOpen);
        testing::AccountSet set(db::SQLite, BaseData::Formal);
        set.insert("FA_Info", {{"Code", "A1"}, {"InState", "在册"}, {"DepMode", "平均年限法"}, {"OrgValue", 10000},
                               {"LastDepValue", 1000}, {"AccDepValue", accrued}});
        std::unique_ptr<TFormFA_Change> window(TFormFA_Change::CreateForMode(nullptr, "A1", "修改"));
        showActive(*window);
        for (const char *box : {"Edit_OrgValue", "Edit_LastDepValue", "Edit_LifeSpan", "Edit_NetValue"})
            QCOMPARE(window->findChild<QLineEdit *>(box)->isEnabled(), basisOpen);
        for (const char *combo : {"cb_DepMode", "cb_AddMode", "cb_Type"})
            QCOMPARE(window->findChild<QComboBox *>(combo)->isEnabled(), basisOpen);
        // Name and department do not enter the calculation, so they stay editable in both rows.
        QVERIFY(window->findChild<QLineEdit *>("Edit_Name")->isEnabled());
        QVERIFY(window->findChild<QComboBox *>("cb_UseDept")->isEnabled());
    }

    // The categories: "01" on an empty table, then "02"; a code typed twice is refused.
    void categories()
    {
        testing::AccountSet set(db::SQLite, BaseData::Formal);
        TFormFA_Type window;
        showActive(window);
        AssetCategoryList &list = *window.categories();
        windowtests::click(list, "navInsert");
        // Code and flag are filled in by the insert itself, before anything is typed.
        QCOMPARE(list.list().field("BM").asString(), QString("01"));
        QCOMPARE(list.list().field("QY_FLAG").asString(), QString("T"));
        typeIntoCell(list.grid(), "MC", "设备");
        windowtests::click(list, "tbSave");
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        windowtests::click(list, "navInsert");
        QCOMPARE(list.list().field("BM").asString(), QString("02"));
        // The refusal comes on leaving the cell, not on saving, and the row gets its proposed 02
        // back, so the save below stores two different codes.
        typeIntoCell(list.grid(), "BM", "01");
        QCOMPARE(set.ui().lastText(), QString("该编码已存在!"));
        QCOMPARE(list.list().field("BM").asString(), QString("02"));
        typeIntoCell(list.grid(), "MC", "车辆");
        windowtests::click(list, "tbSave");
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(set.scalar("select count(*) from FA_Type where QY_FLAG='T'").toInt(), 2);
    }
};

QTEST_MAIN(TestFormFA_Change)
#include "tst_formfa_change.moc"
