/*
 * Checks the column layout editor against a real grid: which columns it shows, how many are
 * frozen, their titles, and the rows it stores in GG_TB_GS. Changes start in the editor's
 * columns() dataset, reach the database through the tbSave button and show in the grid after
 * tbExit closes the window. Fields fixes the column numbers that the tests use as XH. The global
 * CostHidden alters what may be shown, so it is reset after each test.
 */
#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/Settings.h"
#include "masterdata/forms/MasterDataModule.h"
#include "masterdata/forms/FormSetDisplayStyle.h"
#include "masterdata/tests/PickerFixture.h"
#include "masterdata/tests/WindowDriving.h"
#include "testing/Compare.h"

#include <QLineEdit>

namespace {

using windowtests::click;

// The position in this array is both the grid column number and the XH value in the editor: MC is
// 1, CBJJ 5, XSMLL 6. Moving or adding a name shifts the numbers and the counts of 10 and 8
// expected below.
const char *const Fields[] = {"BM", "MC", "JLDW", "SL", "LSJ", "CBJJ", "XSMLL", "JE", "BZ", "SX01"};
const QString Layout = QStringLiteral("FormTest");

// A grid of ten columns over an in-memory dataset.
struct TenColumns {
    // data is declared before grid so that it is destroyed after it; the grid holds a pointer to
    // the dataset.
    db::Dataset data;
    grid::DataGrid grid;
    TenColumns()
    {
        // The fields have to be defined before createDataset() builds the dataset from them, and
        // the grid is attached after that.
        for (const char *field : Fields)
            data.addField(QLatin1String(field), db::FieldType::String, 20);
        data.createDataset();
        grid.setDataset(&data);
        for (const char *field : Fields)
            grid.addColumn(QLatin1String(field), QLatin1String(field) + QStringLiteral("栏"), 60);
    }
    int visibleCount() const
    {
        int count = 0;
        for (int column = 0; column < grid.gridColumnCount(); ++column)
            count += grid.isColumnVisible(column) ? 1 : 0;
        return count;
    }
};

// Ticks 显示 of the rows whose XH is listed (as the check box writes it) and unticks the others.
void showOnly(TFormSetDisplayStyle &editor, const QList<int> &shownColumns)
{
    db::Dataset &rows = editor.columns();
    for (int row = 0; row < rows.recordCount(); ++row) {
        // row counts from 0 but record numbers from 1, hence the + 1. Each row is posted by
        // itself, so the editor sees one change at a time, as with a user ticking boxes.
        rows.setRecNo(row + 1);
        rows.edit();
        rows.field("AllowDisplay").setText(shownColumns.contains(rows.field("XH").asInteger()) ? "T" : "F");
        rows.post();
    }
}

QString layoutRows(testing::AccountSet &set)
{
    return set.scalar("select count(*) from GG_TB_GS where BBName=:bn", {{"bn", Layout}}).toString();
}

} // namespace

class TestDisplayStyle : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerMasterData(); }
    // Qt Test calls this after each test function and data row, even when a check failed and left
    // the test early, so a set CostHidden cannot leak into the next one.
    void cleanup() { CostHidden = false; }

    // A first opening offers one row per column, XH 0-9 with titles and widths; LS 3 needs four
    // shown columns to close; 保存 stores rows that the next ApplyGridLayout takes, 清空 and 保存
    // remove them again. Both kinds.
    void editAndSave_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("sqlite") << int(db::SQLite);
        QTest::newRow("postgresql") << int(db::PostgreSQL);
    }
    void editAndSave()
    {
        QFETCH(int, kind);
        testing::AccountSet set(kind);
        // The right is passed with its single quotes inside the string; withoutRight leaves this
        // argument out.
        set.loginEmployee("0101", "张三", {}, {}, {}, {}, "'SetupBL'");
        TenColumns f;
        {
            TFormSetDisplayStyle editor(nullptr, {}, Layout, f.grid);
            db::Dataset &rows = editor.columns();
            QCOMPARE(rows.recordCount(), 10);
            for (int row = 0; row < 10; ++row) {
                QCOMPARE(rows.valueAt(row, rows.fieldIndex("XH")).toInt(), row);
                QCOMPARE(rows.valueAt(row, rows.fieldIndex("DisplayName_Old")).toString(), QLatin1String(Fields[row]) + "栏");
            }
            // Three frozen columns ask for at least one more that scrolls, so 3 + 1 = 4 is the
            // minimum. With 0, 1 and 2 ticked tbExit is refused and the window stays open; ticking
            // 3 as well satisfies it.
            editor.frozenEdit()->setText("3");
            showOnly(editor, {0, 1, 2});
            editor.show();
            click(editor, "tbExit");
            QVERIFY(editor.isVisible());
            QCOMPARE(set.ui().lastText(), QStringLiteral("显示列不能少于4！"));
            showOnly(editor, {0, 1, 2, 3});
            // Record 2 is XH 1, the column MC, which is why the new title is looked for at
            // columnTitle(1).
            rows.setRecNo(2);
            rows.edit();
            rows.field("DisplayName_New").setValue("品名");
            rows.post();
            click(editor, "tbSave");
            QCOMPARE(set.ui().lastText(), QStringLiteral("保存成功！"));
            click(editor, "tbExit");
            QVERIFY(!editor.isVisible());
        }
        QCOMPARE(f.visibleCount(), 4);
        QCOMPARE(f.grid.frozenColumns(), 3);
        QCOMPARE(f.grid.columnTitle(1), QStringLiteral("品名"));
        // Hidden columns are stored too: ten rows for ten columns, though four are shown.
        QCOMPARE(layoutRows(set), QStringLiteral("10"));
        // A new grid starts with all ten columns visible, so the four counted after
        // ApplyGridLayout can come from the stored rows alone.
        TenColumns later;
        QVERIFY(ApplyGridLayout(later.grid, Layout));
        QCOMPARE(later.visibleCount(), 4);

        TFormSetDisplayStyle editor(nullptr, {}, Layout, later.grid);
        editor.show();
        click(editor, "tbClear");
        click(editor, "tbSave");
        QCOMPARE(layoutRows(set), QStringLiteral("0"));
        click(editor, "tbExit");
        QVERIFY(!editor.isVisible());
    }

    // Without "SetupBL" the rows may change in the editor, but 保存 is refused and closing leaves
    // the grid as it was.
    void withoutRight()
    {
        testing::AccountSet set(db::SQLite);
        set.loginEmployee("0101", "张三");
        TenColumns f;
        TFormSetDisplayStyle editor(nullptr, {}, Layout, f.grid);
        editor.show();
        // Five ticked columns would be a valid layout, so the save below fails for want of the
        // right and not because of the number of columns.
        showOnly(editor, {0, 1, 2, 3, 4});
        click(editor, "tbSave");
        QCOMPARE(layoutRows(set), QStringLiteral("0"));
        QVERIFY(set.ui().lastText() != QStringLiteral("保存成功！"));
        click(editor, "tbExit");
        QVERIFY(!editor.isVisible());
        QCOMPARE(f.visibleCount(), 10);
    }

    // Under CostHidden ticking 显示 on CBJJ or XSMLL changes nothing and the column stays hidden;
    // the editor is reached through ShowDisplayStyle.
    void costColumnsStayHidden()
    {
        testing::AccountSet set(db::SQLite);
        set.loginEmployee("0101", "张三", {}, {}, {}, {}, "'SetupBL'");
        TenColumns f;
        CostHidden = true;
        // Called without a layout name, this still hides the cost columns, so the editor opens on
        // a grid where CBJJ is already hidden.
        QVERIFY(ApplyGridLayout(f.grid));
        const int cbjj = f.grid.columnOf("CBJJ");
        QVERIFY(!f.grid.isColumnVisible(cbjj));
        // The handler must be in place before ShowDisplayStyle, which runs the dialog. It finds
        // rows by XH, which equals the grid column number.
        pickertests::onModal([&](QDialog *shown) {
            auto *editor = qobject_cast<TFormSetDisplayStyle *>(shown);
            QVERIFY(editor);
            db::Dataset &rows = editor->columns();
            for (const int column : {cbjj, int(f.grid.columnOf("XSMLL"))}) {
                QVERIFY(rows.locate("XH", {column}));
                rows.edit();
                rows.field("AllowDisplay").setText("T");
                rows.post();
                // The row reads F again right after T was posted, so the refusal happens in the
                // editor's dataset and not first on closing.
                QCOMPARE(rows.field("AllowDisplay").asString(), QStringLiteral("F"));
            }
            click(*editor, "tbExit");
        });
        ShowDisplayStyle(f.grid, Layout);
        QVERIFY(!f.grid.isColumnVisible(cbjj));
        // Ten columns less CBJJ and XSMLL leaves 8.
        QCOMPARE(f.visibleCount(), 8);
    }
};

QTEST_MAIN(TestDisplayStyle)
#include "tst_displaystyle.moc"
