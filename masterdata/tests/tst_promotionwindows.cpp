/*
 * Drives the plan editor and the plan manager through clicks, keys and direct widget calls, then
 * checks what the windows show and what reaches the database. Each test builds an AccountSet, logs
 * in and loads the goods and plans before it creates a window, since the windows read those
 * tables. Confirmation answers are set before the click that asks for them, and lastText() then
 * gives the message shown. The steps within a test build on each other: rows, filters and plan
 * membership left by one step are the starting point of the next, so their order matters.
 */
#include "core/DataModule.h"
#include "core/Pickers.h"
#include "masterdata/forms/FormZL_ZPCX.h"
#include "masterdata/forms/FormZpcxManager.h"
#include "masterdata/tests/WindowDriving.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTimer>
#include <QtTest>

using namespace windowtests;

namespace {

// Replaces the whole text in one edit, since insert() overwrites the selection, then presses
// Return so that the box's entry handling runs. Callers check the outcome straight afterwards.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    edit->insert(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Category 01 with A (no plan, 5), B (plan 02, 12) and C (plan 01, 8); D in category 02 (no plan);
// plans 01, 02 enabled, 03 disabled.
void fillPlans(testing::AccountSet &set)
{
    set.insert("BM_SPLB", {{"BM", "01"}, {"MC", "饮料"}, {"FL", "*"}, {"CC", 0}, {"QY_FLAG", "T"}});
    set.insert("BM_SPLB", {{"BM", "02"}, {"MC", "水果"}, {"FL", "*"}, {"CC", 0}, {"QY_FLAG", "T"}});
    // A to D are 0101, 0102, 0103 and 0201. JP is SP plus the code, so typing SP0201 matches
    // exactly one item.
    const QList<std::tuple<QString, QString, QVariant, double>> goods{
        {"0101", "01", QVariant(), 5}, {"0102", "01", "02", 12}, {"0103", "01", "01", 8}, {"0201", "02", QVariant(), 3}};
    for (const auto &[code, category, plan, price] : goods)
        set.insert("BM_SP", {{"BM", code}, {"MC", QString("商品" + code)}, {"JP", QString("SP" + code)}, {"LB", category},
                             {"ZPCX", plan}, {"LSJ", price}, {"JLDW", "个"}, {"QY_FLAG", "T"}});
    for (const QString code : {"01", "02", "03"})
        set.insert("BM_ZPCX", {{"BM", code}, {"MC", QString("方案" + code)}, {"LX", "0"}, {"QY_FLAG", code == "03" ? "F" : "T"}});
}

// Reads the codes from the grid's model in row order, so comparing the result checks the sorting
// as well as the filtering.
QStringList listedCodes(grid::DataGrid *grid)
{
    QStringList codes;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        codes << grid->model()->index(row, grid->columnOf("BM")).data().toString();
    return codes;
}

} // namespace

class TestPromotionWindows : public QObject {
    Q_OBJECT
private slots:
    // New codes after an unsaved one, the gift goods typed, the kind's page, clear, save, disable.
    void planEditor()
    {
        testing::AccountSet set(db::SQLite);
        set.loginAdmin();
        fillPlans(set);
        // With no plans left, the first inserted row must get code 01.
        set.connection().exec("delete from BM_ZPCX");
        // Set before any row is inserted, because both dates of a new plan are expected to start
        // as this day.
        ServerToday = QDate(2026, 5, 1);
        TFormZL_ZPCX editor;
        showActive(editor);
        PlanList *plans = editor.plans();
        click(*plans, "navInsert");
        QCOMPARE(plans->list().field("BM").asString(), QString("01"));
        QCOMPARE(plans->list().field("QSSJ").asDate(), ServerToday);
        typeIntoCell(plans->grid(), "BM", "07");
        typeIntoCell(plans->grid(), "MC", "春节");
        // The dates are typed as digits into the mask, starting from the date shown.
        const QModelIndex lastDay = cell(plans->grid(), "JZSJ");
        plans->grid()->setCurrentIndex(lastDay);
        plans->grid()->edit(lastDay);
        // Opening the cell moves the focus to its editor, which is the way to reach it here.
        auto *dayEditor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(dayEditor);
        QCOMPARE(dayEditor->text(), QString("2026/05/01"));
        QCOMPARE(dayEditor->displayText(), QString("2026/05/01"));
        // The cursor goes to the start without selecting, so the eight digits overwrite the shown
        // date from the year on and the mask keeps the slashes.
        dayEditor->home(false);
        QTest::keyClicks(dayEditor, "20260520");
        QCOMPARE(dayEditor->displayText(), QString("2026/05/20"));
        QTest::keyClick(dayEditor, Qt::Key_Return);
        // Qt's item delegate queues the commit on Return, so the event loop must run before the
        // field is read.
        QCoreApplication::processEvents();
        QCOMPARE(plans->list().field("JZSJ").asDate(), QDate(2026, 5, 20));
        // Month 13 is refused with a message, and the field keeps 20 May.
        typeIntoCell(plans->grid(), "JZSJ", "2026/13/45");
        QCOMPARE(set.ui().lastText(), QString("[截止日期]不是有效的日期！"));
        QCOMPARE(plans->list().field("JZSJ").asDate(), QDate(2026, 5, 20));
        QCOMPARE(plans->list().field("JP").asString(), QString("CJ"));
        QCOMPARE(plans->pageTitle(), QString("促销方案定义(春节)"));
        // Nothing is saved yet, so 08 can only come from the unsaved 07 in the list.
        click(*plans, "navInsert");
        QCOMPARE(plans->list().field("BM").asString(), QString("08"));

        typeInto(plans->fieldEdit("MZSL"), "3");
        // Emptying the message log lets the size check below count the refusal of 3件 alone.
        set.ui().clear();
        typeInto(plans->fieldEdit("MZSL"), "3件");
        QCOMPARE(set.ui().shown().size(), 1); // refused with its message
        QCOMPARE(plans->fieldEdit("MZSL")->text(), QString("3"));
        // The initials resolve to goods 0201, which fills in the name and a quantity of 1. The
        // unknown text after it leaves that code in place and keeps the focus in the box.
        typeInto(plans->fieldEdit("ZPBM"), "SP0201");
        QCOMPARE(plans->fieldEdit("ZPMC")->text(), QString("商品0201"));
        QCOMPARE(plans->list().field("ZPSL").asFloat(), 1.0);
        typeInto(plans->fieldEdit("ZPBM"), "ZZZ");
        QCOMPARE(set.ui().lastText(), QString("无符合条件的商品！"));
        QCOMPARE(plans->list().field("ZPBM").asString(), QString("0201"));
        QVERIFY(plans->fieldEdit("ZPBM")->hasFocus());

        QVERIFY(plans->pages()->isTabVisible(0));
        clickCell(plans->grid(), 3); // 促销类型|组合
        QCOMPARE(plans->list().field("LX").asString(), QString("1"));
        QVERIFY(!plans->pages()->isTabVisible(0));
        QCOMPARE(plans->pages()->currentIndex(), 1);
        clickCell(plans->grid(), 2);

        // No must leave the typed 3 alone; Yes sets the fields to null, not to zero.
        set.ui().answer(ui::Answer::No);
        QTest::mouseClick(editor.findChild<QPushButton *>("btClear"), Qt::LeftButton);
        QCOMPARE(plans->list().field("MZSL").asFloat(), 3.0);
        set.ui().answer(ui::Answer::Yes);
        QTest::mouseClick(editor.findChild<QPushButton *>("btClear"), Qt::LeftButton);
        QVERIFY(plans->list().field("MZSL").isNull());
        QVERIFY(plans->list().field("ZPBM").isNull());
        typeInto(plans->fieldEdit("ZSSL"), "1");
        RegisterPicker(ProductPicker, PickerKey<ProductChoice, ProductQuery>::Function([](QWidget *, const ProductQuery &query) {
                           return query.singleChoice ? std::optional(ProductChoice{{"0201"}}) : std::nullopt;
                       }));
        QTest::mouseClick(editor.findChild<QPushButton *>("btChoose"), Qt::LeftButton);
        QCOMPARE(plans->fieldEdit("ZPMC")->text(), QString("商品0201"));

        click(*plans, "tbSave");
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(set.scalar("select count(*) from BM_ZPCX").toInt(), 2);
        QCOMPARE(set.scalar("select ZSSL from BM_ZPCX where BM='08'").toDouble(), 1.0);

        // An empty code blocks the save with a message. The code is put back so that the next save
        // can pass.
        plans->list().field("BM").clear();
        click(*plans, "tbSave");
        QCOMPARE(set.ui().lastText(), QString("当前行[编码]还没有填呢！"));
        plans->list().field("BM").setValue("08");
        // The first row is 07; clicking its flag cell turns T into F, and the save writes it.
        plans->list().first();
        clickCell(plans->grid(), plans->grid()->columnOf("QY_FLAG"));
        click(*plans, "tbSave");
        QCOMPARE(set.scalar("select QY_FLAG from BM_ZPCX where BM='07'").toString(), QString("F"));
        editor.reject();

        // A newly opened editor lists only 08, as the disabled 07 is left out.
        TFormZL_ZPCX again;
        QCOMPARE(again.plans()->list().recordCount(), 1);
        again.reject();
    }

    // A plan and a category list the goods of the plan or the addable ones; moves write at once.
    void manager_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("sqlite") << int(db::SQLite);
        QTest::newRow("pg") << int(db::PostgreSQL);
    }
    void manager()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        set.loginAdmin();
        fillPlans(set);
        TFormZpcxManager window;
        showActive(window);
        // Plan 03 is disabled, so two of the three are offered.
        QCOMPARE(window.planBox()->count(), 2);
        window.planBox()->setCurrentIndex(-1);
        chooseNode(window.tree(), "01");
        QCOMPARE(window.grid()->model()->rowCount(), 0); // no plan, nothing listed
        window.planBox()->setCurrentIndex(window.planBox()->findData("01"));
        QCOMPARE(listedCodes(window.grid()), QStringList{"0103"});
        window.tabs()->setCurrentIndex(1);
        QCOMPARE(window.button("btAddOrMoveAll")->text(), QString("全部添加[&T]"));
        // Goods of another plan can be added too: 0102 is in plan 02. 0103 is already in plan 01,
        // and 0201 is in the other category.
        QCOMPARE(listedCodes(window.grid()), (QStringList{"0101", "0102"}));
        // The box is an upper price limit applied by the button: with 10, 0101 at 5 stays and 0102
        // at 12 drops out.
        window.priceBox(2)->setText("10");
        QTest::mouseClick(window.button("btHZ"), Qt::LeftButton);
        QCOMPARE(listedCodes(window.grid()), QStringList{"0101"});
        window.priceBox(2)->clear();
        QTest::mouseClick(window.button("btHZ"), Qt::LeftButton);
        QTest::keyClick(window.grid(), Qt::Key_F1);
        QVERIFY(window.filterBox()->hasFocus());
        // Unlike the price, the filter text takes effect without a button. It is cleared below so
        // that both goods are listed for the move.
        window.filterBox()->setText("0102");
        QCOMPARE(listedCodes(window.grid()), QStringList{"0102"});
        window.filterBox()->clear();

        set.ui().answer(ui::Answer::Yes);
        QTest::mouseClick(window.button("btAddOrMoveAll"), Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("您确信要将全部商品添加到当前方案吗?"));
        QCOMPARE(window.grid()->model()->rowCount(), 0);
        // 0101 and 0102 join 0103, so 0102 has left plan 02.
        QCOMPARE(set.scalar("select count(*) from BM_SP where ZPCX='01'").toInt(), 3);
        window.tabs()->setCurrentIndex(0);
        QCOMPARE(window.grid()->model()->rowCount(), 3);
        set.ui().answer(ui::Answer::Yes);
        // Row 0 is 0101, the item that the move takes out and whose plan becomes null in the
        // table.
        window.grid()->setCurrentIndex(window.grid()->model()->index(0, 0));
        window.moveCurrentGoods();
        QCOMPARE(set.ui().lastText(), QString("您确信要将本品移出当前方案吗?"));
        QCOMPARE(listedCodes(window.grid()), (QStringList{"0102", "0103"}));
        QVERIFY(set.scalar("select ZPCX from BM_SP where BM='0101'").isNull());

        // The plan editor opens modally; on its return the plan list is read again.
        QTimer::singleShot(0, [&] {
            auto *editor = qobject_cast<TFormZL_ZPCX *>(QApplication::activeModalWidget());
            QVERIFY(editor);
            // Written straight to the table, so only a fresh read can bring the count to 3: plans
            // 01, 02 and 04. The chosen plan 01 must survive that read.
            set.insert("BM_ZPCX", {{"BM", "04"}, {"MC", "方案04"}, {"LX", "1"}, {"QY_FLAG", "T"}});
            editor->reject();
        });
        QTest::mouseClick(window.button("btModify"), Qt::LeftButton);
        QCOMPARE(window.planBox()->count(), 3);
        QCOMPARE(window.planBox()->currentData().toString(), QString("01"));
    }
};

QTEST_MAIN(TestPromotionWindows)
#include "tst_promotionwindows.moc"
