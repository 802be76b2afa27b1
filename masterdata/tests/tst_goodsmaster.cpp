#include "core/Pickers.h"
#include "core/Settings.h"
#include "core/forms/FormImportData.h"
#include "masterdata/forms/MasterDataModule.h"
#include "masterdata/ProductRules.h"
#include "masterdata/forms/FormZL_SP.h"
#include "masterdata/tests/PickerFixture.h"
#include "masterdata/tests/WindowDriving.h"
#include "platform/files/Workbook.h"
#include "testing/Compare.h"
#include "testing/Screenshots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The goods fixture of the pickers plus what the goods master reads: a leaf category 0103, a
// disabled item, goods without a category and with the category "%", units, a promotion plan,
// a department price and a price-tag row.
void fillGoodsMaster(testing::AccountSet &set)
{
    pickertests::fillMasterData(set);
    set.insert("BM_SPLB", {{"BM", "0103"}, {"MC", "酒类"}, {"FL", "01"}, {"QY_FLAG", "T"}});
    set.insert("BM_SP", {{"BM", "01010009"}, {"MC", "停用可乐"}, {"LB", "0101"}, {"QY_FLAG", "F"}});
    set.insert("BM_SP", {{"BM", "09000001"}, {"MC", "无类别"}, {"QY_FLAG", "T"}});
    set.insert("BM_SP", {{"BM", "09000002"}, {"MC", "百分类别"}, {"LB", "%"}, {"QY_FLAG", "T"}});
    set.insert("BM_JLDW", {{"BM", "01"}, {"MC", "瓶"}, {"JP", "P"}, {"QY_FLAG", "T"}});
    set.insert("BM_JLDW", {{"BM", "02"}, {"MC", "大瓶"}, {"JP", "DP"}, {"QY_FLAG", "T"}});
    set.insert("BM_ZPCX", {{"BM", "001"}, {"MC", "买一送一"}, {"JP", "MYSY"}});
    set.insert("SP_PRICE", {{"BMBM", "01"}, {"SPBM", "01010002"}, {"LSJ", 3.5}});
    set.insert("SP_JQDY", {{"ID", "admin"}, {"XH", 1}, {"SPBM", "01010003"}});
    set.connection().exec("update BM_SP set TM='6900000000001' where BM='01010001'");
}

// The code-table picker as scripted: records each query and answers with the set choice.
struct ScriptedCodePicker {
    QList<CodeTableQuery> asked;
    std::optional<CodeChoice> answer;
    void install()
    {
        RegisterPicker(CodeTablePicker, PickerKey<CodeChoice, CodeTableQuery>::Function(
                                            [this](QWidget *, const CodeTableQuery &query) {
                                                asked << query;
                                                return answer;
                                            }));
    }
};

// The goods master's account set with a loaded page of goods of the category.
struct GoodsList {
    GoodsList(int kind, const QString &category) : set(kind), list(&set.connection())
    {
        fillGoodsMaster(set);
        load(list, paging, category);
    }
    static void load(db::Dataset &rows, PageState &state, const QString &category)
    {
        state = PageState{};
        if (!LoadGoodsPage(rows, state, GoodsListCondition(category, false, {}, {})))
            qWarning() << rows.lastError();
    }
    bool locate(const QString &code) { return list.locate("BM", {code}); }

    testing::AccountSet set;
    QWidget window;
    db::Dataset list;
    PageState paging;
};

void click(TFormZL_SP &window, const char *button)
{
    QToolButton *b = window.button(QLatin1String(button));
    QVERIFY2(b, button);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Types the text into the grid cell of the current row's field, through the cell editor.
void typeIntoCell(TFormZL_SP &window, const QString &field, const QString &text)
{
    grid::DataGrid *grid = window.grid();
    const QModelIndex cell = grid->model()->index(window.list().recNo() - 1, grid->columnOf(field));
    grid->setCurrentIndex(cell);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY2(editor, qPrintable(field));
    editor->selectAll();
    editor->insert(text); // typed through the editor (QTest types ASCII only)
    QTest::keyClick(editor, Qt::Key_Tab);
}

} // namespace

class TestGoodsMaster : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerMasterData(); }

    // The menu item opens the window as a child of the main frame (the tool button TB_SPZL
    // stands for the same item).
    void openedFromTheMenu()
    {
        const MenuOpener *opener = FindMenuOpener("ZL_SPZL");
        QVERIFY(opener);
        QCOMPARE(opener->windowClass, QString("TFormZL_SP"));
        QVERIFY(ChildWindowRegistered("TFormZL_SP"));
    }

    // The category values of the tree: "??" no category, "@@" the category "%", "%" every item,
    // a code with its sub-categories; the box hides disabled goods; the search joins in.
    void pageByCategory_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("hideDisabled");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("codes");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite: " : "pg: ";
            QTest::newRow(qPrintable(k + "??")) << kind << "??" << true << "" << QStringList{"09000001"};
            QTest::newRow(qPrintable(k + "@@")) << kind << "@@" << true << "" << QStringList{"09000002"};
            QTest::newRow(qPrintable(k + "% enabled")) << kind << "%" << true << "" << QStringList{};
            QTest::newRow(qPrintable(k + "0102 with disabled")) << kind << "0102" << false << "" << QStringList{"01020001"};
            QTest::newRow(qPrintable(k + "0101 disabled shown")) << kind << "0101" << false << "停用" << QStringList{"01010009"};
            QTest::newRow(qPrintable(k + "0101 disabled hidden")) << kind << "0101" << true << "停用" << QStringList{};
            QTest::newRow(qPrintable(k + "quote in search")) << kind << "01" << false << "可乐'" << QStringList{};
        }
    }
    void pageByCategory()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, category);
        QFETCH(bool, hideDisabled);
        QFETCH(QString, search);
        QFETCH(QStringList, codes);
        testing::AccountSet set(kind);
        fillGoodsMaster(set);
        db::Dataset list(&set.connection());
        PageState paging;
        QVERIFY2(LoadGoodsPage(list, paging, GoodsListCondition(category, hideDisabled, "全部", search)),
                 qPrintable(list.lastError()));
        if (category == "%") // every enabled item
            QCOMPARE(list.recordCount(), 10);
        else
            QCOMPARE(pickertests::shownCodes(list), codes);
    }

    // The save's checks and writes: a row without code and category names the code; a goods
    // item with a department price cannot be deleted, one on the price-tag list can, and its
    // list row goes in the same save; imported rows without initials get them from the name.
    void saveAndDeleteChecks_data() { testing::addKindRows(); }
    void saveAndDeleteChecks()
    {
        KV_FETCH_KIND(kind);
        GoodsList goods(kind, "0101");
        auto &[set, window, list, paging] = goods;
        QVERIFY(ProductDeleteRefused("01010002", &window));
        QCOMPARE(set.ui().lastText(), QString("该[商品]在[分部门商品售价]中已使用，不能删除！"));
        QVERIFY(!ProductDeleteRefused("01010003", &window));
        QVERIFY(goods.locate("01010003"));
        QVERIFY(list.remove());

        QVERIFY(list.append());
        QVERIFY(list.post());
        QVERIFY(!SaveProducts(&window, list, true));
        QCOMPARE(set.ui().lastText(), QString("当前行的[商品编码]还没有填呢！"));
        QCOMPARE(set.scalar("select count(*) from SP_JQDY").toInt(), 1); // nothing written yet
        list.field("BM").setValue("01010010");
        list.field("LB").setValue("0101");
        list.field("MC").setValue("可口可乐");
        list.field("JP").clear();
        FillMissingInitials(list);
        QCOMPARE(list.field("JP").asString(), QString("KKKL"));
        QVERIFY(SaveProducts(&window, list, true));
        QCOMPARE(set.scalar("select count(*) from SP_JQDY").toInt(), 0);
        QCOMPARE(set.scalar("select count(*) from BM_SP where BM='01010003'").toInt(), 0);
        QCOMPARE(set.scalar("select JP from BM_SP where BM='01010010'").toString(), QString("KKKL"));
    }

    // Typed values: two matching units open the picker with the text as filter; an unmatched
    // attribute is stored as typed; a cleared promotion plan stays empty even with one plan; an
    // unknown supplier empties code and name; a library EAN fills the row.
    void editingRules_data() { testing::addKindRows(); }
    void editingRules()
    {
        KV_FETCH_KIND(kind);
        GoodsList goods(kind, "0101");
        auto &[set, window, list, paging] = goods;
        ScriptedCodePicker picker;
        picker.install();
        HookProductFieldRules(list, &window);
        QVERIFY(goods.locate("01010004"));

        picker.answer = CodeChoice{"02", "大瓶"};
        list.field("JLDW").setText("瓶");
        QCOMPARE(picker.asked.size(), 1);
        QCOMPARE(picker.asked.first().title, QString("计量单位"));
        QCOMPARE(picker.asked.first().filter, QString("瓶"));
        QCOMPARE(list.field("JLDW").asString(), QString("大瓶"));
        list.field("JLDW").setText("DP");
        QCOMPARE(picker.asked.size(), 1); // one match: no picker
        list.field("SX02").setText("红色");
        QCOMPARE(list.field("SX02").asString(), QString("红色"));
        list.field("ZPCX").setText("MYSY");
        QCOMPARE(list.field("ZPCX").asString(), QString("001"));
        list.field("ZPCX").setText("");
        QVERIFY(list.field("ZPCX").isNull());
        QCOMPARE(picker.asked.size(), 1);
        list.field("GHSBM").setText("1010001");
        QCOMPARE(list.field("GHSMC").asString(), QString("甲供货商"));
        list.field("GHSBM").setText("999");
        QCOMPARE(set.ui().lastText(), QString("无符合条件的供货商！"));
        QVERIFY(list.field("GHSBM").isNull());
        QVERIFY(list.field("GHSMC").isNull());
        list.field("JJ").setText("1.5");
        QCOMPARE(list.field("GZJ").asFloat(), 1.5);

        QVERIFY(DefaultIni->writeString("Public", "CodeBarStorage", "Barcodes"));
        {
            auto params = db::ConnectionParams::sqliteFile(set.appDir() + "DATA/Barcodes.db");
            params.createIfMissing = true;
            QDir().mkpath(set.appDir() + "DATA");
            db::Connection library;
            QVERIFY(library.open(params));
            // The barcode library is a database of its own, not an account set.
            QVERIFY(library.exec("create table CodeBar (TM varchar(50) primary key, MC varchar(50), JLDW varchar(10))"));
            QVERIFY(library.exec("insert into CodeBar values ('6901234567892', '矿泉水', '瓶')"));
        }
        list.field("TM").setText("6901234567892");
        QCOMPARE(list.field("MC").asString(), QString("矿泉水"));
        QCOMPARE(list.field("TM").asString(), QString("6901234567892"));
        QCOMPARE(list.field("JP").asString(), QString("KQS"));
        QVERIFY(SaveProducts(&window, list, true));
    }

    // Row paste used to copy the barcode unchecked: a barcode another item has is asked about,
    // No keeps the row's own and pastes the rest, Yes takes it.
    void pasteAsksAboutTheBarcode_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("accept");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite: " : "pg: ";
            QTest::newRow(qPrintable(k + "No")) << kind << false;
            QTest::newRow(qPrintable(k + "Yes")) << kind << true;
        }
    }
    void pasteAsksAboutTheBarcode()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, accept);
        GoodsList goods(kind, "0101");
        auto &[set, window, list, paging] = goods;
        QVERIFY(goods.locate("01010001"));
        list.field("PFJ").setValue(9.9);
        const QVariantList copied = CopyProductRow(list);
        QVERIFY(goods.locate("01010005"));
        set.ui().answer(accept ? ui::Answer::Yes : ui::Answer::No);
        PasteProductRow(list, copied, nullptr);
        QCOMPARE(set.ui().lastText(), QString("该条码已被[可乐1(01010001)]使用，您确信输入正确吗?"));
        QCOMPARE(list.field("BM").asString(), QString("01010005"));
        QCOMPARE(list.field("PFJ").asFloat(), 9.9);
        QCOMPARE(list.field("TM").asString(), accept ? QString("6900000000001") : QString());
    }

    // One transaction per save, only changed columns written: the approval's JJ, GZJ and GHSBM
    // survive a name edit saved later; an edit of a column changed meanwhile is refused with
    // the reason and writes nothing; two workstations taking one new code: the second fails.
    void concurrentWorkstations_data() { testing::addKindRows(); }
    void concurrentWorkstations()
    {
        KV_FETCH_KIND(kind);
        GoodsList goods(kind, "0101");
        auto &[set, window, list, paging] = goods;
        QVERIFY(set.connection().exec("update BM_SP set JJ=2.2, GZJ=2.2, GHSBM='1010001' where BM in ('01010004','01010006')"));
        QVERIFY(goods.locate("01010004"));
        list.field("MC").setValue("新名称");
        QVERIFY(SaveProducts(&window, list, true));
        QCOMPARE(set.scalar("select JJ from BM_SP where BM='01010004'").toDouble(), 2.2);
        QCOMPARE(set.scalar("select GHSBM from BM_SP where BM='01010004'").toString(), QString("1010001"));
        QCOMPARE(set.scalar("select MC from BM_SP where BM='01010004'").toString(), QString("新名称"));

        QVERIFY(goods.locate("01010006"));
        list.field("JJ").setValue(3.3);
        list.field("MC").setValue("另一名称");
        QVERIFY(!SaveProducts(&window, list, true));
        QVERIFY(set.ui().lastText().contains("记录已被其他用户修改或删除，请重新打开后再保存"));
        QCOMPARE(set.scalar("select JJ from BM_SP where BM='01010006'").toDouble(), 2.2);
        QCOMPARE(set.scalar("select MC from BM_SP where BM='01010006'").toString(), QString("可乐6"));
        QVERIFY(list.hasUnsavedChanges());

        db::Dataset first(&set.connection()), second(&set.connection());
        PageState p1, p2;
        for (db::Dataset *station : {&first, &second}) {
            GoodsList::load(*station, station == &first ? p1 : p2, "0103");
            QVERIFY(station->append());
            SetNewProductDefaults(*station, {}, "0103", "瓶");
            station->field("MC").setValue(station == &first ? "甲" : "乙");
        }
        QCOMPARE(second.field("BM").asString(), QString("01030001"));
        QVERIFY(SaveProducts(&window, first, true));
        QVERIFY(!SaveProducts(&window, second, true));
        QCOMPARE(set.ui().lastText(), QString("编码[01030001]已存在！"));
        QVERIFY(second.hasUnsavedChanges());
        QCOMPARE(set.scalar("select MC from BM_SP where BM='01030001'").toString(), QString("甲"));
    }

    // ForcePaging uses PageSize1: a stored 0 or 500 opens with 200 rows a page, 50 stays.
    void forcedPageSize_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("0") << 0 << 200;
        QTest::newRow("500") << 500 << 200;
        QTest::newRow("50") << 50 << 50;
    }
    void forcedPageSize()
    {
        QFETCH(int, stored);
        QFETCH(int, shown);
        testing::AccountSet set(db::SQLite);
        fillGoodsMaster(set);
        ForcePaging = true;
        PageSizes[0] = 200;
        PageSizes[1] = 30;
        StorePickerPageSize(GoodsMasterForm, stored);
        TFormZL_SP window;
        ForcePaging = false;
        QCOMPARE(window.pageSizeEdit()->text(), QString::number(shown));
        QCOMPARE(window.paging().pageSize, shown);
    }

    // The window through its controls: the tree loads pages, the insert checks and the new
    // codes, a unit typed into the grid, the box, paging and save; then the close question.
    void windowMainPath_data() { testing::addKindRows(); }
    void windowMainPath()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillGoodsMaster(set);
        ScriptedCodePicker picker;
        picker.install();
        TFormZL_SP window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.list().recordCount(), 10);
        QVERIFY(window.hideDisabledBox()->isChecked());
        grid::DataGrid *goods = window.grid();
        QVERIFY(goods->columnWidth(goods->columnOf("TM")) > goods->fontMetrics().horizontalAdvance("6901234567890")); // 13 digits whole
        QCOMPARE(window.propertyPanel()->tabText(window.propertyPanel()->currentIndex()), QString("增强属性"));

        click(window, "navInsert");
        QCOMPARE(set.ui().lastText(), QString("请先在左侧窗口中选择具体的[商品类别]！"));
        windowtests::chooseNode(window.tree(), "01");
        click(window, "navInsert");
        QCOMPARE(set.ui().lastText(), QString("请先在左侧窗口中选择[01.食品]的最下一级类别！").replace("01.食品", window.tree()->currentItem()->text(0)));
        QVERIFY(!window.list().hasUnsavedChanges());

        windowtests::chooseNode(window.tree(), "0101");
        QCOMPARE(window.list().recordCount(), 7);
        window.hideDisabledBox()->click();
        QCOMPARE(window.list().recordCount(), 8);
        window.hideDisabledBox()->click();
        click(window, "navInsert");
        QCOMPARE(window.list().field("BM").asString(), QString("01010010"));
        QCOMPARE(window.list().field("JLDW").asString(), QString("瓶"));
        QCOMPARE(window.list().field("DZ_FLAG").asString(), QString("T"));
        QCOMPARE(window.list().field("ZP_FLAG").asString(), QString("F"));
        typeIntoCell(window, "MC", "雪碧");
        picker.answer = CodeChoice{"02", "大瓶"};
        typeIntoCell(window, "JLDW", "瓶");
        QCOMPARE(picker.asked.size(), 1);
        QCOMPARE(window.list().field("JLDW").asString(), QString("大瓶"));
        window.fieldEdit("ZPCX")->setText("001");
        window.fieldEdit("ZPCX")->setModified(true);
        Q_EMIT window.fieldEdit("ZPCX")->editingFinished();
        QCOMPARE(window.planNameBox()->text(), QString("买一送一"));
        click(window, "tbSave");
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(set.scalar("select JP from BM_SP where BM='01010010'").toString(), QString("XB"));
        QCOMPARE(set.scalar("select ZPCX from BM_SP where BM='01010010'").toString(), QString("001"));

        windowtests::chooseNode(window.tree(), "0103");
        click(window, "navInsert");
        QCOMPARE(window.list().field("BM").asString(), QString("01030001"));
        click(window, "navDelete"); // a pending insert is dropped

        windowtests::chooseNode(window.tree(), "0101");
        window.pageSizeEdit()->setText("3");
        Q_EMIT window.pageSizeEdit()->editingFinished();
        QTRY_COMPARE(window.pagingBar()->label()->text(), QString("第1页 共3页 记录总数：8"));
        QTest::mouseClick(window.pagingBar()->nextButton(), Qt::LeftButton);
        QCOMPARE(pickertests::shownCodes(window.list()), QStringList({"01010004", "01010005", "01010006"}));
        window.filterContent()->setFocus();
        QTest::keyClicks(window.filterContent(), "KL5");
        QCOMPARE(window.list().recordCount(), 3); // paged: waits for Enter
        QTest::keyClick(window.filterContent(), Qt::Key_Return);
        QCOMPARE(pickertests::shownCodes(window.list()), QStringList{"01010005"});

        if (!testing::ScreenshotFolder().isEmpty()) {
            window.morePropertiesBox()->setChecked(true);
            window.filterContent()->clear();
            QTest::keyClick(window.filterContent(), Qt::Key_Return);
            window.resize(1280, 760);
            QApplication::processEvents();
            QVERIFY(testing::SaveScreenshot(window, "FormZL_SP"));
        }
        // The extra-barcode dialog's main barcode becomes the row's, saved with the next save.
        RegisterPicker(GoodsBarcodeDialog, PickerKey<GoodsSubTableResult, DatasetQuery>::Function(
                                               [](QWidget *, const DatasetQuery &) { return GoodsSubTableResult{"6911111111111"}; }));
        QTest::mouseClick(window.findChild<QPushButton *>("btnGoodsDialog3"), Qt::LeftButton);
        QCOMPARE(window.list().field("TM").asString(), QString("6911111111111"));
        QVERIFY(window.list().hasUnsavedChanges());
        set.ui().answer(ui::Answer::Yes);
        window.close();
        QCOMPARE(set.ui().lastText(), QString("数据还没有保存，您确信要退出吗？"));
        QVERIFY(!window.isVisible());
        QCOMPARE(DefaultIni->readInteger(GoodsMasterForm, "PageSize"), 3);
    }

    // Without "SPTZ" the grid can be edited but not saved; closing then asks, and No keeps the
    // window open. The commission edits are read-only without "TCTZ".
    void saveNeedsTheRight_data() { testing::addKindRows(); }
    void saveNeedsTheRight()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillGoodsMaster(set);
        set.loginEmployee("0001", "张三", "0001", {}, {}, {}, {});
        TFormZL_SP window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.fieldEdit("TCL_LR")->isReadOnly());
        windowtests::chooseNode(window.tree(), "0102");
        typeIntoCell(window, "MC", "薯条");
        click(window, "tbSave");
        QVERIFY(set.ui().lastText() != QString("保存成功！"));
        QCOMPARE(set.scalar("select MC from BM_SP where BM='01020001'").toString(), QString("薯片"));
        set.ui().answer(ui::Answer::Yes); // save first: refused, so the edited rows stay shown
        windowtests::chooseNode(window.tree(), "0101");
        QCOMPARE(window.currentCategory(), QString("0102"));
        QCOMPARE(window.tree()->currentItem()->data(0, Qt::UserRole).toString(), QString("0102"));
        QCOMPARE(window.list().field("MC").asString(), QString("薯条"));
        set.ui().answer(ui::Answer::No);
        window.close();
        QCOMPARE(set.ui().lastText(), QString("数据还没有保存，您确信要退出吗？"));
        QVERIFY(window.isVisible());
        set.ui().answer(ui::Answer::Yes);
        window.close();
        QVERIFY(!window.isVisible());
    }

    // An .xlsx import through the import dialog: rows get the category and the enabled flag,
    // initials from the name, and wait for the save.
    void importFromWorkbook_data() { testing::addKindRows(); }
    void importFromWorkbook()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillGoodsMaster(set);
        QTemporaryDir dir;
        files::RecordSet sheet;
        sheet.fields = {{"商品编码"}, {"商品名称"}, {"零售价", files::FieldKind::Float}};
        sheet.rows = {{"01030001", "白酒", 50.0}, {"01030002", "啤酒", 4.0}};
        const QString path = dir.filePath("goods.xlsx");
        VERIFY_OK(files::writeWorkbookFile(path, sheet, "Sheet1"));
        TFormZL_SP window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        windowtests::chooseNode(window.tree(), "0103");
        pickertests::importThroughDialog(set, path, {{"BM", "商品编码"}, {"MC", "商品名称"}, {"LSJ", "零售价"}});
        click(window, "tbImport");
        QVERIFY2(set.ui().texts().contains("导入成功！"), qPrintable(set.ui().texts().join('|')));
        QCOMPARE(pickertests::shownCodes(window.list()), QStringList({"01030001", "01030002"}));
        QCOMPARE(window.list().field("LB").asString(), QString("0103"));
        QCOMPARE(window.list().field("QY_FLAG").asString(), QString("T"));
        QCOMPARE(window.list().field("JP").asString(), QString("PJ"));
        click(window, "tbSave");
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(set.scalar("select LSJ from BM_SP where BM='01030001'").toDouble(), 50.0);
        QCOMPARE(set.scalar("select JP from BM_SP where BM='01030001'").toString(), QString("BJ"));
    }
};

QTEST_MAIN(TestGoodsMaster)
#include "tst_goodsmaster.moc"
