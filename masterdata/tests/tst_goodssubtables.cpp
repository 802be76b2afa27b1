/*
 * Drives the dialogs that edit the side tables of one goods item: department prices and stock
 * limits, shelf positions, extra barcodes and bundles. GoodsRow supplies a filled database and an
 * open dataset on the item, which each dialog takes through CreateForGoods. Edits stay in the
 * dialog's rows until a save, so the tests compare the rows with the tables before and after it,
 * and also read saved values through DeptPrice and BinNumber. Answers to questions are queued in
 * set.ui() before the action that asks them. The barcode dialog is also opened from the goods
 * master itself, where its result has to wait for the master's own save.
 */
#include "core/DataModule.h"
#include "core/LineArithmetic.h"
#include "core/Pickers.h"
#include "masterdata/GoodsSubTableRules.h"
#include "masterdata/forms/MasterDataModule.h"
#include "masterdata/forms/FormZL_InputHWBH.h"
#include "masterdata/forms/FormZL_InputKbxs.h"
#include "masterdata/forms/FormZL_InputPrice.h"
#include "masterdata/forms/FormZL_InputYPDM.h"
#include "masterdata/forms/FormZL_SP.h"
#include "masterdata/tests/OrganisationFixture.h"
#include "masterdata/tests/PickerFixture.h"
#include "masterdata/tests/WindowDriving.h"
#include "testing/Compare.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <memory>

namespace {

using windowtests::click;
using windowtests::showActive;
using windowtests::typeIntoCell;

// The goods of the picker fixture with departments (the section 010101 stays out of the lists),
// warehouses (0101 has one, 02 two, 01 none), the item's shelf position and two extra barcodes.
void fillSubTables(testing::AccountSet &set)
{
    // The goods must be in place first, because the updates further down change existing BM_SP
    // rows and would silently match nothing.
    pickertests::fillMasterData(set);
    organisationtests::insertDepartments(set);
    for (const auto &[bm, mc, bmbm] : {std::tuple{"010101", "一店仓", "0101"}, {"0201", "二店甲仓", "02"}, {"0202", "二店乙仓", "02"}})
        set.insert("BM_CK", {{"BM", bm}, {"MC", QString::fromUtf8(mc)}, {"BMBM", bmbm}, {"QY_FLAG", "T"}});
    // Gives the item values that the dialogs copy into new rows: position A-01 for shelf
    // positions, 5 and 50 for the stock limits.
    set.connection().exec("update BM_SP set HWBH='A-01', MIN_KC=5, MAX_KC=50, SX01='330ml' where BM='01010001'");
    // Barcode 690001 belongs to item 01010002, as its main one; it is the barcode the tests try to
    // move. 690100 already belongs to 01010001, as an extra one.
    set.insert("SP_YPDM", {{"SPTM", "690001"}, {"SPBM", "01010002"}, {"MAIN", "T"}});
    set.insert("SP_YPDM", {{"SPTM", "690100"}, {"SPBM", "01010001"}, {"MAIN", "F"}});
    set.connection().exec("update BM_SP set TM='690001' where BM='01010002'");
}

// One database with the chosen item open in a dataset, as the goods master would hand it to a
// dialog.
struct GoodsRow {
    explicit GoodsRow(int kind, const QString &code = QStringLiteral("01010001")) : set(kind), goods(&set.connection())
    {
        fillSubTables(set);
        if (!goods.open("select * from BM_SP where BM=:bm", {{"bm", code}}))
            qWarning() << goods.lastError();
    }
    // The item a barcode belongs to according to the database, whatever an open dialog holds
    // unsaved; empty if no item has it.
    QString holderOf(const QString &barcode)
    {
        return set.scalar("select SPBM from SP_YPDM where SPTM=:tm", {{"tm", barcode}}).toString();
    }
    // Must stay declared before goods: the dataset is built on this connection and, as members are
    // destroyed in reverse order, is gone before it.
    testing::AccountSet set;
    db::Dataset goods;
};

// All values of one field from top to bottom. It reads by row index, counted from 0, and does not
// move the current record, so tests may check recNo(), counted from 1, right after it.
QStringList column(db::Dataset &rows, const char *field)
{
    QStringList values;
    for (int row = 0; row < rows.recordCount(); ++row)
        values << rows.valueAt(row, rows.fieldIndex(QLatin1String(field))).toString();
    return values;
}

} // namespace

class TestGoodsSubTables : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerMasterData(); }

    // 添加全部部门 twice adds each department once, with the item's own values; a row without a
    // department stops the save; the saved prices are what DeptPrice reads, and the stock limits
    // replace the item's own; 删除全部部门 empties the table at the next save.
    void departmentTables_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("prices");
        // Each kind is combined with both dialogs, giving four rows such as "sqlite-prices" and
        // "postgresql-limits".
        for (const auto &[name, kind] : {std::pair{"sqlite", int(db::SQLite)}, {"postgresql", int(db::PostgreSQL)}})
            for (const bool prices : {true, false})
                QTest::newRow(qPrintable(QString(name) + (prices ? "-prices" : "-limits"))) << kind << prices;
    }
    void departmentTables()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, prices);
        GoodsRow item(kind);
        // Both dialogs share this base class, so one run of steps covers them. They are created
        // without a parent, so the pointer has to delete them.
        std::unique_ptr<DeptSubTableDialog> dialog;
        if (prices)
            dialog.reset(TFormZL_InputPrice::CreateForGoods(nullptr, item.goods));
        else
            dialog.reset(TFormZL_InputKCYJ::CreateForGoods(nullptr, item.goods));
        const QString table = prices ? "SP_PRICE" : "SP_KCYJ";
        // The column whose value is taken over from the item and later edited: LSJ is 3 and MIN_KC
        // is 5 for this item.
        const char *copied = prices ? "LSJ" : "MIN_KC";
        QCOMPARE(dialog->windowTitle(), QString(prices ? "分部门商品售价设置" : "分部门库存预警设置") + " - 品名:可乐1");
        showActive(*dialog);
        db::Dataset &rows = dialog->rows();
        click(*dialog, "tbAddAll");
        click(*dialog, "tbAddAll");
        // The second click adds nothing: four departments, without the section 010101. The order
        // is by code, so 0101 and 0102 follow 01, and their names are indented below it.
        QCOMPARE(column(rows, "BMBM"), QStringList({"01", "0101", "0102", "02"}));
        QCOMPARE(column(rows, "BMMC"), QStringList({"总部", "    一分店", "    加盟店", "二店"}));
        QCOMPARE(column(rows, copied), QStringList(4, prices ? "3" : "5"));
        // Filling the table leaves the first row current.
        QCOMPARE(rows.recNo(), 1);

        click(*dialog, "navInsert");
        // One row without a department refuses the whole save; the four complete rows are not
        // written either, as the count of 0 shows.
        click(*dialog, "tbSave");
        QCOMPARE(item.set.ui().lastText(), QString("当前行[部门]还没有填呢！"));
        QCOMPARE(item.set.scalar("select count(*) from " + table).toInt(), 0);
        typeIntoCell(dialog->grid(), "BMBM", "02 二店"); // already listed: the key refuses the save
        // Typing an entry of the pick list sets the code and also fills in the name.
        QCOMPARE(rows.field("BMMC").asString(), QString("二店"));
        click(*dialog, "tbSave");
        QCOMPARE(item.set.ui().lastText(), QString("部门编码[02]已存在！"));
        QCOMPARE(item.set.scalar("select count(*) from " + table).toInt(), 0);
        // A refused save keeps the rows as typed, four departments and the duplicate, so the
        // operator can correct them.
        QCOMPARE(rows.recordCount(), 5);
        // The duplicate is still the current row and is the one removed, which leaves each
        // department once.
        click(*dialog, "navDelete");
        QVERIFY(rows.locate("BMBM", {"0101"}));
        typeIntoCell(dialog->grid(), copied, "4.5");
        click(*dialog, "tbSave");
        QCOMPARE(item.set.ui().lastText(), QString("保存成功！"));
        if (prices) {
            QCOMPARE(DeptPrice("0101", "01010001", "LSJ"), 4.5);
            // The other prices are copied as well: PFJ for 02 is the item's 2.5, although only LSJ
            // of 0101 was edited.
            QCOMPARE(DeptPrice("02", "01010001", "PFJ"), 2.5);
        } else {
            // Department 0101 has the edited 4.5, while 02 still has the copied maximum of 50.
            QCOMPARE(item.set.scalar("select MIN_KC from SP_KCYJ where BMBM='0101' and SPBM='01010001'").toDouble(), 4.5);
            QCOMPARE(item.set.scalar("select MAX_KC from SP_KCYJ where BMBM='02'").toDouble(), 50.0);
        }
        click(*dialog, "tbDeleteAll");
        QVERIFY(rows.isEmpty());
        // 删除全部部门 has changed only the rows, so closing asks first; No keeps the dialog open and
        // the deletion can still be saved.
        item.set.ui().answer(ui::Answer::No);
        dialog->reject();
        QCOMPARE(item.set.ui().lastText(), QString("数据没有保存，您确信要退出吗"));
        QVERIFY(dialog->isVisible());
        click(*dialog, "tbSave");
        QCOMPARE(item.set.scalar("select count(*) from " + table).toInt(), 0);
        // Everything is saved now, so the same call closes the dialog.
        dialog->reject();
        QVERIFY(!dialog->isVisible());
    }

    // An operator limited to department 02 sees and adds only its rows; the others' rows stay.
    void departmentScope()
    {
        GoodsRow item(db::SQLite);
        item.set.insert("SP_PRICE", {{"BMBM", "01"}, {"SPBM", "01010001"}, {"LSJ", 3.2}});
        item.set.insert("SP_PRICE", {{"BMBM", "02"}, {"SPBM", "01010001"}, {"LSJ", 3.4}});
        // The sixth argument limits the operator to department 02. The login comes before the
        // dialog is created, so the rows and the pick list are built under that limit.
        item.set.loginEmployee("0001", "张三", "0001", {}, {}, "'02'", {});
        std::unique_ptr<TFormZL_InputPrice> dialog(TFormZL_InputPrice::CreateForGoods(nullptr, item.goods));
        QCOMPARE(column(dialog->rows(), "BMBM"), QStringList{"02"});
        QCOMPARE(dialog->grid()->gridColumn(0).pickList, QStringList{"02 二店"});
        click(*dialog, "tbAddAll");
        // Department 02 already has its row, and the others are outside the limit, so adding all
        // changes nothing.
        QCOMPARE(dialog->rows().recordCount(), 1);
        click(*dialog, "tbDeleteAll");
        // Emptying the grid deletes only the rows the operator could see; the price of department
        // 01 must survive the save.
        QVERIFY(dialog->save());
        QCOMPARE(item.set.scalar("select BMBM from SP_PRICE").toString(), QString("01"));
        dialog->reject();
    }

    // The operator's department with one warehouse opens with its row at the item's position;
    // another department lists its own rows; what is saved is what BinNumber reads.
    void shelfPositions_data() { testing::addKindRows(); }
    void shelfPositions()
    {
        KV_FETCH_KIND(kind);
        GoodsRow item(kind);
        // Set before the dialog is created, which picks its first department from it.
        CurrentOperatorDept = "0101";
        std::unique_ptr<TFormZL_InputHWBH> dialog(TFormZL_InputHWBH::CreateForGoods(nullptr, item.goods));
        showActive(*dialog);
        db::Dataset &rows = dialog->rows();
        QCOMPARE(dialog->departmentBox()->currentText(), QString("0101     一分店"));
        // 0101 has just the warehouse 010101, so its row is ready without being inserted, with the
        // item's A-01 as position.
        QCOMPARE(column(rows, "CKBM"), QStringList{"010101"});
        QCOMPARE(column(rows, "CKMC"), QStringList{"一店仓"});
        QCOMPARE(column(rows, "HWBH"), QStringList{"A-01"});
        click(*dialog, "tbSave");
        QCOMPARE(item.set.ui().lastText(), QString("保存成功！"));
        // The last argument is the answer for a warehouse without a saved position. Passing X
        // proves that A-01 was read from the data.
        QCOMPARE(BinNumber("0101", "010101", "01010001", "X"), QString("A-01"));

        dialog->departmentBox()->setCurrentIndex(dialog->departmentBox()->findData("02"));
        // Department 02 has two warehouses and nothing saved, so no row is proposed and the
        // operator has to choose one.
        QVERIFY(rows.isEmpty());
        click(*dialog, "navInsert");
        // A new row takes its department from the box, not from a cell.
        QCOMPARE(rows.field("BMBM").asString(), QString("02"));
        typeIntoCell(dialog->grid(), "CKBM", "0202 二店乙仓");
        typeIntoCell(dialog->grid(), "HWBH", "B-07");
        QCOMPARE(rows.field("CKMC").asString(), QString("二店乙仓"));
        click(*dialog, "tbSave");
        QCOMPARE(BinNumber("02", "0202", "01010001", "X"), QString("B-07"));
        // Only 0202 was given a position; its neighbour 0201 in the same department still gets the
        // fallback.
        QCOMPARE(BinNumber("02", "0201", "01010001", "X"), QString("X"));
        dialog->departmentBox()->setCurrentIndex(dialog->departmentBox()->findData("01")); // none: the default one
        // 0101 is a warehouse code here, although a department has the same code.
        QCOMPARE(column(rows, "CKBM"), QStringList{"0101"});
        QCOMPARE(column(rows, "CKMC"), QStringList{"默认仓库"});
        dialog->departmentBox()->setCurrentIndex(dialog->departmentBox()->findData("02"));
        // Switching back reads the saved row again, so B-07 returns.
        QCOMPARE(column(rows, "HWBH"), QStringList{"B-07"});
        dialog->reject();
    }

    // A barcode another item holds moves only after Yes and only with the save: cancelling the
    // dialog or a refused save leaves the other item as it was. The item's own barcode asks
    // nothing. A row added at the beginning is the main barcode and the others lose the mark.
    void extraBarcodes_data() { testing::addKindRows(); }
    void extraBarcodes()
    {
        KV_FETCH_KIND(kind);
        GoodsRow item(kind);
        const QString question = "该条码已被[可乐2(01010002)]使用，您确信要移到当前商品吗?";
        {
            std::unique_ptr<TFormZL_InputYPDM> dialog(TFormZL_InputYPDM::CreateForGoods(nullptr, item.goods));
            showActive(*dialog);
            QCOMPARE(column(dialog->rows(), "SPTM"), QStringList{"690100"});
            click(*dialog, "navLast");
            click(*dialog, "navInsert");
            // A row inserted after navLast is an extra barcode. After navFirst, further down, the
            // new row is record 1 and starts as the main one.
            QCOMPARE(dialog->rows().field("MAIN").asString(), QString("F"));
            item.set.ui().answer(ui::Answer::No);
            typeIntoCell(dialog->grid(), "SPTM", "690001");
            QCOMPARE(item.set.ui().lastText(), question);
            // No empties the cell, so the foreign barcode cannot slip into a later save.
            QVERIFY(dialog->rows().field("SPTM").asString().isEmpty());
            item.set.ui().answer(ui::Answer::Yes);
            typeIntoCell(dialog->grid(), "SPTM", "690001");
            QCOMPARE(dialog->rows().field("SPTM").asString(), QString("690001"));
            // Yes only notes the barcode as a pending move; the database still names the other
            // item as holder until the save.
            QCOMPARE(dialog->pendingMoves(), QSet<QString>{"690001"});
            QCOMPARE(item.holderOf("690001"), QString("01010002"));
            // This Yes is for leaving with unsaved rows, not for the move.
            item.set.ui().answer(ui::Answer::Yes);
            dialog->reject(); // abandoned: the other item keeps its barcode
            QVERIFY(!dialog->isVisible());
            QCOMPARE(item.holderOf("690001"), QString("01010002"));
        }
        // A new dialog starts from the database again, with 690100 as its single row.
        std::unique_ptr<TFormZL_InputYPDM> dialog(TFormZL_InputYPDM::CreateForGoods(nullptr, item.goods));
        showActive(*dialog);
        db::Dataset &rows = dialog->rows();
        click(*dialog, "navLast");
        click(*dialog, "navInsert");
        item.set.ui().answer(ui::Answer::Yes);
        typeIntoCell(dialog->grid(), "SPTM", "690001");
        click(*dialog, "navInsert");
        // Empties the record of boxes, so that an empty list afterwards proves that the item's own
        // barcode raised no question.
        item.set.ui().clear();
        typeIntoCell(dialog->grid(), "SPTM", "690100"); // its own barcode, twice in the grid
        QVERIFY(item.set.ui().shown().isEmpty());
        click(*dialog, "tbSave");
        QCOMPARE(item.set.ui().lastText(), QString("商品条码[690001]已存在！"));
        // The repeated 690100 refuses the save as a whole: the move agreed to in the same grid is
        // not carried out, and all three rows stay.
        QCOMPARE(item.holderOf("690001"), QString("01010002"));
        QCOMPARE(rows.recordCount(), 3);
        // Removes the repeated row, after which the rows can be saved.
        click(*dialog, "navDelete");

        click(*dialog, "navFirst");
        click(*dialog, "navInsert");
        QCOMPARE(rows.recNo(), 1);
        QCOMPARE(rows.field("MAIN").asString(), QString("T"));
        typeIntoCell(dialog->grid(), "SPTM", "6901234567892");
        // Exactly one row has the mark: the new first row takes it and the other two are set to F.
        QCOMPARE(column(rows, "MAIN"), QStringList({"T", "F", "F"}));
        rows.setRecNo(3);
        windowtests::clickCell(dialog->grid(), dialog->grid()->columnOf("MAIN")); // ticked: the mark moves
        QCOMPARE(column(rows, "MAIN"), QStringList({"F", "F", "T"}));
        // Moving the mark rewrites other rows too, but the clicked row has to remain the current
        // one.
        QCOMPARE(rows.recNo(), 3);
        rows.setRecNo(1);
        windowtests::clickCell(dialog->grid(), dialog->grid()->columnOf("MAIN"));
        QCOMPARE(column(rows, "MAIN"), QStringList({"T", "F", "F"}));
        click(*dialog, "tbSave");
        QCOMPARE(item.set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(dialog->MainBarcode(), QString("6901234567892"));
        // This save carries out the pending move, so 690001 now belongs to 01010001.
        QCOMPARE(item.holderOf("690001"), QString("01010001"));
        QCOMPARE(item.holderOf("690100"), QString("01010001"));
        // The move changes the barcode table only; the TM of the item that lost the barcode stays
        // as it was.
        QCOMPARE(item.set.scalar("select TM from BM_SP where BM='01010002'").toString(), QString("690001"));
        // A completed save forgets the moves, so a later one does not repeat them.
        QVERIFY(dialog->pendingMoves().isEmpty());
        dialog->reject();
    }

    // An item without extra barcodes opens with one empty row, not the main one; saving it empty
    // is refused.
    void firstBarcode_data() { testing::addKindRows(); }
    void firstBarcode()
    {
        KV_FETCH_KIND(kind);
        GoodsRow item(kind, "01010003");
        std::unique_ptr<TFormZL_InputYPDM> dialog(TFormZL_InputYPDM::CreateForGoods(nullptr, item.goods));
        // The single row comes from the dialog, since the fixture gives 01010003 no barcode.
        QCOMPARE(dialog->rows().recordCount(), 1);
        QCOMPARE(dialog->rows().field("MAIN").asString(), QString("F"));
        QVERIFY(!dialog->save());
        QCOMPARE(item.set.ui().lastText(), QString("当前行[商品条码]还没有填呢！"));
        item.set.ui().answer(ui::Answer::Yes);
        dialog->reject();
    }

    // The real dialog from the goods master's button: its main barcode becomes the row's TM,
    // waiting for the goods master's save.
    void mainBarcodeReachesTheGoodsMaster()
    {
        // Only its database is used here; the goods master opens the list of goods itself.
        GoodsRow item(db::SQLite);
        TFormZL_SP window;
        showActive(window);
        windowtests::chooseNode(window.tree(), "0101");
        QVERIFY(window.list().locate("BM", {"01010001"}));
        // Registered before the click, because the button opens a modal dialog and mouseClick()
        // returns only after that is closed. The steps run while the dialog is open.
        pickertests::onModal([](QDialog *shown) {
            auto *dialog = qobject_cast<TFormZL_InputYPDM *>(shown);
            // The cast gives null for a dialog of another class. QVERIFY then leaves only this
            // function, not the whole test.
            QVERIFY(dialog);
            click(*dialog, "navFirst");
            click(*dialog, "navInsert");
            dialog->rows().field("SPTM").setText("6909999999998"); // as the cell hands it over
            click(*dialog, "tbSave");
            dialog->accept();
        });
        QTest::mouseClick(window.findChild<QPushButton *>("btnGoodsDialog3"), Qt::LeftButton);
        QCOMPARE(window.list().field("TM").asString(), QString("6909999999998"));
        // The barcode dialog has saved its own table, but the item's TM is changed only in the
        // goods master's row; the database still has null there.
        QVERIFY(window.list().hasUnsavedChanges());
        QVERIFY(item.set.scalar("select TM from BM_SP where BM='01010001'").isNull());
        // The new TM is never saved, so closing the window has to ask; Yes lets it go.
        item.set.ui().answer(ui::Answer::Yes);
        window.close();
    }

    // A typed companion code fills the row; an unknown one is refused; rows without a code are
    // dropped at the save, which sets KB_FLAG "T" with rows and "" without.
    void bundles_data() { testing::addKindRows(); }
    void bundles()
    {
        KV_FETCH_KIND(kind);
        GoodsRow item(kind);
        std::unique_ptr<TFormZL_InputKbxs> dialog(TFormZL_InputKbxs::CreateForGoods(nullptr, item.goods));
        QCOMPARE(dialog->windowTitle(), QString("捆绑销售设置 - 品名：可乐1"));
        QCOMPARE(dialog->note()->text(), QString(" 提示：捆绑销售是指每销售[1]瓶[可乐1]的同时附带销售上表所列商品。"));
        showActive(*dialog);
        db::Dataset &rows = dialog->rows();
        click(*dialog, "navInsert");
        click(*dialog, "navInsert");
        // New rows are numbered on from 1, so the second has XH 2. The first one stays without a
        // code and is there to be dropped by the save.
        QCOMPARE(rows.field("XH").asInteger(), 2);
        typeIntoCell(dialog->grid(), "KBBM", "ZZZ");
        QCOMPARE(item.set.ui().lastText(), QString("无符合条件的商品！"));
        // The typed text need not be the goods code: SP finds 01020001, and the row gets its code,
        // its name and a quantity of 1.
        typeIntoCell(dialog->grid(), "KBBM", "SP");
        QCOMPARE(rows.field("KBBM").asString(), QString("01020001"));
        QCOMPARE(rows.field("KBMC").asString(), QString("薯片"));
        QCOMPARE(rows.field("KBSL").asFloat(), 1.0);
        typeIntoCell(dialog->grid(), "KBSL", "2");
        click(*dialog, "navInsert"); // the code cell's button: the goods picker for one item
        // Replaces the goods picker by one that answers at once. It returns an item only when
        // asked for a single choice, so a query for several would leave the row empty.
        RegisterPicker(ProductPicker, PickerKey<ProductChoice, ProductQuery>::Function([](QWidget *, const ProductQuery &query) {
                           return query.singleChoice ? std::optional<ProductChoice>(ProductChoice{{"01010003"}}) : std::nullopt;
                       }));
        // Sends the signal of the cell's button directly, so the test does not depend on where the
        // button is drawn.
        Q_EMIT dialog->grid()->cellButtonClicked(dialog->grid()->columnOf("KBBM"));
        // Puts the real pickers back, as the registration is global and later tests would
        // otherwise get the one above.
        registerMasterData();
        QCOMPARE(rows.field("KBMC").asString(), QString("可乐3"));
        click(*dialog, "navDelete");
        click(*dialog, "tbSave");
        QCOMPARE(item.set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(item.set.scalar("select count(*) from SP_KB where SPBM='01010001'").toInt(), 1);
        // The row had XH 2 in the grid and is saved as 1: the empty first row is dropped and the
        // remaining ones are renumbered without a gap.
        QCOMPARE(item.set.scalar("select XH from SP_KB where KBBM='01020001'").toInt(), 1);
        QCOMPARE(item.set.scalar("select KBSL from SP_KB where KBBM='01020001'").toDouble(), 2.0);
        QCOMPARE(item.set.scalar("select KB_FLAG from BM_SP where BM='01010001'").toString(), QString("T"));
        QCOMPARE(item.goods.field("KB_FLAG").asString(), QString("T"));
        // The save also sets the flag in the caller's dataset, without leaving it marked as
        // changed; otherwise the goods master would ask to save something already stored.
        QVERIFY(!item.goods.hasUnsavedChanges());

        item.set.ui().answer(ui::Answer::Yes);
        click(*dialog, "tbDelete");
        QCOMPARE(item.set.ui().lastText(), QString("您确信要删除捆绑销售设置吗?"));
        QVERIFY(rows.isEmpty());
        click(*dialog, "navInsert"); // a row without a code is dropped
        click(*dialog, "tbSave");
        QCOMPARE(item.set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(item.set.scalar("select count(*) from SP_KB").toInt(), 0);
        const QVariant flag = item.set.scalar("select KB_FLAG from BM_SP where BM='01010001'");
        // A null QVariant also converts to an empty string, so the comparison below could not tell
        // null from the empty flag; this line does.
        QVERIFY(!flag.isNull());
        QCOMPARE(flag.toString(), QString(""));
        dialog->reject();
        QVERIFY(!dialog->isVisible());
    }
};

QTEST_MAIN(TestGoodsSubTables)
#include "tst_goodssubtables.moc"
