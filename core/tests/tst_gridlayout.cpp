/*
 * Tests the functions that dress a grid: number formats, the layout stored for each operator,
 * hidden cost columns, price lists, read-only columns, footers and the hook for the layout editor.
 * makeGoods() builds a one-row list in memory, and GridFixture puts a grid on it, so only the
 * formats and layouts come from a database. Tests that need those tables create an AccountSet
 * first, fill the tables, then apply the layout and compare the grid and its dataset. The result
 * also depends on shared state, CostHidden and the operator logged in, which the tests set before
 * the call.
 */
#include "core/GridLayout.h"
#include "core/Settings.h"
#include "core/tests/GridTestTables.h"
#include "testing/AccountSet.h"

#include <QtTest>

namespace {

// The position in this list is the field index, the grid column and the number that layout rows
// store in XH: MC is 1, SL 2, SS 3 and CBJJ 6.
const QStringList GoodsColumns = {"BM", "MC", "SL", "SS", "JE", "DJ", "CBJJ", "JJ", "PFJ", "LSJ", "HYJ", "P1", "SX01", "RQ"};

// A goods list in memory with one row; the grid shows every field in that order.
void makeGoods(db::Dataset &ds)
{
    for (const QString &name : GoodsColumns) {
        const bool text = name == "BM" || name == "MC" || name == "SX01";
        // Numbers are created with 4 decimals, which is what a field keeps when the decimals table
        // does not list it.
        ds.addField(name, text ? db::FieldType::String : name == "RQ" ? db::FieldType::DateTime : db::FieldType::Float, text ? 30 : 0, 4);
    }
    ds.createDataset();
    ds.append();
    // Fields without a value here, such as SS, stay null and show as empty text.
    ds["BM"].setValue("0001");
    ds["SL"].setValue(1.5);
    ds["JE"].setValue(12.6);
    ds["DJ"].setValue(8.4);
    ds["RQ"].setValue(QDateTime(QDate(2024, 3, 5), QTime(10, 20)));
    ds.post();
}

void insertDecimals(testing::AccountSet &set)
{
    // Clears any rows already there, so that only the two below decide the formats.
    QVERIFY(set.connection().exec("delete from GG_TB_XS"));
    // FW lists the fields with a comma on both sides of every name, the first and last included.
    set.insert("GG_TB_XS", {{"XH", 1}, {"XM", "数量"}, {"XSW", 3}, {"FW", ",SL,SS,"}});
    set.insert("GG_TB_XS", {{"XH", 2}, {"XM", "金额"}, {"XSW", 0}, {"FW", ",JE,"}});
}

QString shown(db::Dataset &ds, const QString &field)
{
    const int i = ds.fieldIndex(field);
    return db::DatasetModel::displayText(ds.fieldInfo(i), ds.valueAt(0, i));
}

struct GridFixture {
    // Declared before the grid, so it is destroyed after it and the grid never points to a dataset
    // that is gone.
    db::Dataset ds;
    grid::DataGrid grid;
    GridFixture()
    {
        makeGoods(ds);
        grid.setDataset(&ds);
    }
    bool visible(const QString &field) const { return grid.isColumnVisible(grid.columnOf(field)); }
};

} // namespace

class TestGridLayout : public QObject {
    Q_OBJECT
private slots:
    // CostHidden is global, so it is reset around every data row; a test that hides costs cannot
    // affect the next.
    void init() { CostHidden = false; }
    void cleanup() { CostHidden = false; }

    void fieldFormatsFollowTheDecimalsTable_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("listed with others") << "SL" << "0.000" << 3 << "1.500";
        QTest::newRow("second of the list") << "SS" << "0.000" << 3 << "";
        // 12.6 without decimals is rounded to 13, and the format's trailing point is not shown.
        QTest::newRow("no decimals") << "JE" << "0." << 0 << "13";
        // DJ has no entry: it is displayed with two decimals, 8.4 as 8.40, while the field itself
        // keeps its 4.
        QTest::newRow("listed nowhere") << "DJ" << "0.00" << 4 << "8.40";
    }
    void fieldFormatsFollowTheDecimalsTable()
    {
        QFETCH(QString, field);
        QFETCH(QString, format);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        testing::AccountSet set(db::SQLite);
        gridtests::ensureTables(set.connection());
        insertDecimals(set);
        AttributeCaptions = {"产地", "", "", ""};
        db::Dataset ds;
        makeGoods(ds);
        QVERIFY(ApplyFieldFormats(ds));
        const db::FieldInfo &info = ds.fieldInfo(ds.fieldIndex(field));
        QCOMPARE(info.displayFormat, format);
        QCOMPARE(info.decimals, decimals);
        QCOMPARE(shown(ds, field), text);
        QCOMPARE(ds.fieldInfo(ds.fieldIndex("SX01")).label(), QString("产地"));
    }

    // The layout as the editor stores it for operator 0101: restored for him, not for another.
    void layoutIsRestoredForItsOperator_data() { testing::addKindRows(); }
    void layoutIsRestoredForItsOperator()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        gridtests::ensureTables(set.connection());
        insertDecimals(set);
        set.loginEmployee("0101", "张三");
        // The rows are posted to a dataset first and reach the table together with updateBatch().
        db::Dataset layout(&set.connection());
        QVERIFY(layout.open("select * from GG_TB_GS where CZYBM=:czybm and BBName=:bn", {{"czybm", "0101"}, {"bn", "DHD"}}));
        auto addRow = [&](int xh, const QString &name, const QString &own, int width, const QString &show) {
            layout.append();
            layout["CZYBM"].setValue("0101");
            layout["BBName"].setValue("DHD");
            layout["XH"].setValue(xh);
            layout["DisplayName_Old"].setValue(name);
            layout["DisplayName_New"].setValue(own);
            layout["DisplayWidth"].setValue(width);
            layout["AllowDisplay"].setValue(show);
            layout.post();
        };
        addRow(1, "MC", "品名", 150, "T");
        addRow(2, "SL", "", 60, "F");
        // XH is 6 because CBJJ is the seventh column; there are no rows for the columns between,
        // which must stay as designed.
        addRow(6, "CBJJ", "", 70, "T");
        QVERIFY2(layout.updateBatch(), qPrintable(layout.lastError()));
        set.insert("GG_TB_LS", {{"CZYBM", "0101"}, {"BBName", "DHD"}, {"LS", 2}});

        GridFixture f;
        // A width of the design for SS, which has no layout row, so that a change by the layout
        // would show.
        f.grid.setColumnWidth(3, 55);
        QVERIFY2(ApplyGridLayout(f.grid, "DHD"), qPrintable(set.connection().lastError()));
        QCOMPARE(f.grid.columnTitle(1), QString("品名"));
        QCOMPARE(f.grid.columnWidth(1), 150);
        QVERIFY(!f.visible("SL"));
        // Hiding a column also hides its field in the dataset, not just in the grid.
        QVERIFY(!f.ds.fieldInfo(f.ds.fieldIndex("SL")).visible);
        QVERIFY(f.visible("CBJJ"));
        QCOMPARE(f.grid.columnWidth(3), 55); // no row: as designed
        QCOMPARE(f.grid.frozenColumns(), 2);
        QCOMPARE(f.ds.fieldInfo(f.ds.fieldIndex("SL")).displayFormat, QString("0.000"));
        // Dates get their format without a layout row; the time 10:20 is no longer shown.
        QCOMPARE(f.ds.fieldInfo(f.ds.fieldIndex("RQ")).displayFormat, QString("yyyy-mm-dd"));
        QCOMPARE(shown(f.ds, "RQ"), QString("2024-03-05"));
        QCOMPARE(f.grid.model()->headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));

        // The layout is looked up for the operator logged in at the time of the call. This one has
        // no rows, so titles, visibility and frozen columns stay as designed.
        set.loginEmployee("0102", "李四");
        GridFixture other;
        QVERIFY(ApplyGridLayout(other.grid, "DHD"));
        QCOMPARE(other.grid.columnTitle(1), QString("MC"));
        QVERIFY(other.visible("SL"));
        QCOMPARE(other.grid.frozenColumns(), 0);
    }

    void costColumnsStayHidden_data()
    {
        QTest::addColumn<QString>("layoutName");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("layout says show") << "DHD" << "" << QStringList{"CBJJ", "JJ"};
        // The extra cost fields come as names in square brackets and are hidden on top of CBJJ and
        // JJ.
        QTest::newRow("extra cost fields") << "DHD" << "[DJ][JE]" << QStringList{"CBJJ", "JJ", "DJ", "JE"};
        QTest::newRow("without a layout name") << "" << "" << QStringList{"CBJJ", "JJ"};
    }
    void costColumnsStayHidden()
    {
        QFETCH(QString, layoutName);
        QFETCH(QString, extra);
        QFETCH(QStringList, hidden);
        testing::AccountSet set(db::SQLite);
        gridtests::ensureTables(set.connection());
        set.loginEmployee("0101", "张三");
        // Row 6 is CBJJ and asks for it to be shown; the hidden costs have to win over the stored
        // layout.
        set.insert("GG_TB_GS", {{"CZYBM", "0101"}, {"BBName", "DHD"}, {"XH", 6}, {"DisplayWidth", 70}, {"AllowDisplay", "T"}});
        CostHidden = true;
        GridFixture f;
        // A column hidden by design has to stay hidden, so HYJ is added to every expected list.
        f.grid.setColumnVisible(f.grid.columnOf("HYJ"), false); // designed hidden
        QVERIFY(ApplyGridLayout(f.grid, layoutName, extra));
        QStringList got;
        for (const QString &field : GoodsColumns)
            if (!f.visible(field))
                got << field;
        hidden << "HYJ";
        // Only which columns are hidden matters, so both lists are sorted before they are
        // compared.
        std::sort(got.begin(), got.end());
        std::sort(hidden.begin(), hidden.end());
        QCOMPARE(got, hidden);
    }

    void frozenColumnsOnlyWithinTheGrid_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("frozen");
        QTest::newRow("inside") << 3 << 3;
        QTest::newRow("zero") << 0 << 1;
        // Neither 0 nor the full 14 columns is accepted as a count; the grid then keeps the 1 of
        // its design.
        QTest::newRow("all columns") << int(GoodsColumns.size()) << 1;
    }
    void frozenColumnsOnlyWithinTheGrid()
    {
        QFETCH(int, stored);
        QFETCH(int, frozen);
        testing::AccountSet set(db::SQLite);
        gridtests::ensureTables(set.connection());
        set.insert("GG_TB_LS", {{"CZYBM", CurrentOperatorCode}, {"BBName", "XSD"}, {"LS", stored}});
        GridFixture f;
        f.grid.setFrozenColumns(1); // as designed
        QVERIFY(ApplyGridLayout(f.grid, "XSD"));
        QCOMPARE(f.grid.frozenColumns(), frozen);
    }

    void priceColumnsFollowTheList_data()
    {
        QTest::addColumn<bool>("costHidden");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("shownPrices");
        // JJ appears without being in the list: while costs are visible it is shown in any case.
        QTest::newRow("two prices") << false << "LSJ,HYJ" << QStringList{"JJ", "LSJ", "HYJ"};
        QTest::newRow("two prices, costs hidden") << true << "LSJ,HYJ" << QStringList{"LSJ", "HYJ"};
        // Naming JJ in the list does not bring it back while costs are hidden.
        QTest::newRow("list names JJ") << true << "JJ,LSJ" << QStringList{"LSJ"};
        // An empty list means no restriction, so all the prices are shown.
        QTest::newRow("no list") << false << "" << QStringList{"JJ", "PFJ", "LSJ", "HYJ", "P1"};
        QTest::newRow("no list, costs hidden") << true << "" << QStringList{"PFJ", "LSJ", "HYJ", "P1"};
    }
    void priceColumnsFollowTheList()
    {
        QFETCH(bool, costHidden);
        QFETCH(QString, list);
        QFETCH(QStringList, shownPrices);
        CostHidden = costHidden;
        GridFixture f;
        ShowPriceColumns(f.grid, list);
        // Run with the same list as the grid's version, since both have to come to the same set of
        // prices.
        ShowPriceFields(f.ds, list);
        QStringList columns, fields;
        for (const QString &price : QStringList{"JJ", "PFJ", "LSJ", "HYJ", "P1"}) {
            if (f.visible(price))
                columns << price;
            if (f.ds.fieldInfo(f.ds.fieldIndex(price)).visible)
                fields << price;
        }
        QCOMPARE(columns, shownPrices);
        QCOMPARE(fields, shownPrices);
        // Columns that are not prices are left alone, even CBJJ while costs are hidden; hiding
        // that one is the work of ApplyGridLayout().
        QVERIFY(f.visible("MC") && f.visible("CBJJ"));
    }

    void readOnlyColumnsByFieldList()
    {
        GridFixture f;
        SetColumnsReadOnly(f.grid, "SL,JE", true, Qt::darkGray);
        for (const QString &field : GoodsColumns) {
            const int c = f.grid.columnOf(field);
            // Every column is checked, so that one made read-only or recoloured by mistake is
            // found too.
            const bool listed = field == "SL" || field == "JE";
            QCOMPARE(f.grid.isColumnReadOnly(c), listed);
            QCOMPARE(f.grid.columnTitleColor(c) == QColor(Qt::darkGray), listed);
        }
        // The setting has to reach the model's flags, because they decide whether a cell can be
        // edited.
        QVERIFY(!(f.grid.model()->flags(f.grid.model()->index(0, f.grid.columnOf("SL"))) & Qt::ItemIsEditable));
        SetColumnsReadOnly(f.grid, "SL", false, grid::DataGrid::editableTitleColor());
        QVERIFY(f.grid.model()->flags(f.grid.model()->index(0, f.grid.columnOf("SL"))) & Qt::ItemIsEditable);
        QVERIFY(!FieldInList("S", "SL,JE")); // whole names, not parts of them
    }

    // The two footers differ in when they are worked out: the record count is written once by
    // SetupGridFooter(), the sums follow the data.
    void footerCountsAtSetupAndSumsAlways()
    {
        testing::AccountSet set(db::SQLite);
        GridFixture f;
        SetupGridFooter(f.grid, "BM", "SL,JE,MC");
        QVERIFY(f.grid.isFooterVisible());
        QCOMPARE(f.grid.footerText(f.grid.columnOf("BM")), QString("合计(记录:1)"));
        QCOMPARE(f.grid.footerText(f.grid.columnOf("SL")), QString("1.5000"));
        QCOMPARE(f.grid.footerText(f.grid.columnOf("MC")), QString()); // text: no sum
        QCOMPARE(f.grid.footerText(f.grid.columnOf("DJ")), QString());
        f.ds.append();
        f.ds["SL"].setValue(2.0);
        f.ds.post();
        // 1.5 and the new 2.0 make 3.5, shown with the field's 4 decimals. The count beside it
        // still says 1 until the footer is set up again.
        QCOMPARE(f.grid.footerText(f.grid.columnOf("SL")), QString("3.5000"));
        QCOMPARE(f.grid.footerText(f.grid.columnOf("BM")), QString("合计(记录:1)"));
        SetupGridFooter(f.grid, "BM", "SL");
        QCOMPARE(f.grid.footerText(f.grid.columnOf("BM")), QString("合计(记录:2)"));
        // A second setup replaces the first, so JE, no longer listed, loses its sum.
        QCOMPARE(f.grid.footerText(f.grid.columnOf("JE")), QString());
    }

    // 表栏 opens the registered layout editor on the window's grid, or says it is not there yet.
    void displayStyleEditorSeam()
    {
        testing::AccountSet set(db::SQLite);
        GridFixture f;
        ShowDisplayStyle(f.grid, "FormZL_SP");
        QCOMPARE(set.ui().texts(), QStringList{"该功能尚未提供。"});

        QStringList calls;
        RegisterDisplayStyleEditor([&](grid::DataGrid &grid, const QString &layout, const QString &extra) {
            // Compares addresses, so the leading 1 shows that the editor was given this very grid
            // and not a copy.
            calls << QString("%1 %2 %3").arg(&grid == &f.grid).arg(layout, extra);
        });
        ShowDisplayStyle(f.grid, "DHD", "[YJ][JE]");
        // The editor refers to local variables of this test, so it is removed before they go out
        // of scope.
        RegisterDisplayStyleEditor(nullptr);
        QCOMPARE(calls, QStringList{"1 DHD [YJ][JE]"});
        QCOMPARE(set.ui().texts().size(), 1);
    }

    void decimalFieldsGetTheTextHandler()
    {
        db::Dataset ds;
        makeGoods(ds);
        int own = 0, hooked = 0;
        // A handler of the field's own, which HookBcdSetText() has to leave in place.
        ds.fieldInfo(ds.fieldIndex("DJ")).onSetText = [&](db::Field &, const QString &) { ++own; };
        HookBcdSetText(ds, [&](db::Field &, const QString &) { ++hooked; });
        ds["SL"].setText("2");
        ds["DJ"].setText("3");
        ds["MC"].setText("x");
        // Only SL counts here: DJ went to its own handler, and MC, a text field, gets none and
        // takes its value directly.
        QCOMPARE(hooked, 1);
        QCOMPARE(own, 1);
        QCOMPARE(ds["MC"].asString(), QString("x"));
    }
};

QTEST_MAIN(TestGridLayout)
#include "tst_gridlayout.moc"
