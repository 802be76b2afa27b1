/*
 * Drives a DataGrid with simulated clicks and keys and checks that grid and dataset agree
 * afterwards. Tests that need a window take a Fixture, which fills a goods dataset, declares four
 * columns and waits until the grid is on screen; the helpers then turn rows and columns into
 * points to click. Rows count from 0 in the views but records from 1 in the dataset, so row 2 is
 * recNo 3 throughout. Effects that arrive only after the event loop has run are awaited with the
 * QTRY macros.
 */
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridDelegate.h"
#include "platform/grid/GridHeader.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace grid;

namespace {

// Goods rows: BM, MC, SL (float), QY_FLAG ("T"/"F").
void fillGoods(db::Dataset &ds, int rows)
{
    ds.addField("BM", db::FieldType::String, 10);
    ds.addField("MC", db::FieldType::String, 50);
    ds.addField("SL", db::FieldType::Float, 0, 2);
    ds.addField("QY_FLAG", db::FieldType::String, 1);
    ds.createDataset();
    for (int i = 0; i < rows; ++i) {
        ds.append();
        // Codes run against the row order: with ten rows the first is "0010" and the last "0001",
        // so an ascending sort visibly turns the rows round.
        ds["BM"].setValue(QString("%1").arg(rows - i, 4, 10, QChar('0')));
        ds["MC"].setValue(QString("商品%1").arg(i));
        // Gives sums that are easy to check: 0.5 to 9.5 make 50 for ten rows, and 780 + 40 * 0.5
        // make 800 for forty.
        ds["SL"].setValue(i + 0.5);
        ds["QY_FLAG"].setValue(i % 2 ? "F" : "T");
        ds.post();
    }
    ds.first();
}

// The point is in the header viewport's coordinates, so clicks on it must go to that viewport and
// not to the grid.
QPoint titleCenter(QTableView &view, int column)
{
    QHeaderView *header = view.horizontalHeader();
    return QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
}

QPoint cellCenter(QTableView &view, int row, int column)
{
    return view.visualRect(view.model()->index(row, column)).center();
}

// A person's double click: QTest's own sends only the second press of it.
void doubleClickCell(QTableView &view, int row, int column)
{
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cellCenter(view, row, column));
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, cellCenter(view, row, column));
}

// The dataset is declared before the grid and so outlives it: members are destroyed in reverse
// order, and the grid still refers to the dataset.
struct Fixture {
    db::Dataset ds;
    DataGrid grid;
    explicit Fixture(int rows = 10)
    {
        fillGoods(ds, rows);
        // Columns 1 and 2 share an upper title, which makes the header two-level. All four take 80
        // + 120 + 80 + 50 = 330 of the 500 pixels, so each can be clicked without scrolling
        // sideways.
        grid.addColumn("BM", "编码", 80);
        grid.addColumn("MC", "商品|名称", 120);
        grid.addColumn("SL", "商品|数量", 80);
        grid.addColumn("QY_FLAG", "启用", 50);
        grid.setColumnKind(3, CellKind::CheckBox);
        grid.setDataset(&ds);
        grid.resize(500, 300);
        grid.show();
        // Clicks depend on laid-out cell positions, so the window has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
    }
};

} // namespace

class TestDataGrid : public QObject {
    Q_OBJECT
private slots:
    void showsDeclaredColumnsOverTheDataset()
    {
        Fixture f;
        QCOMPARE(f.grid.model()->columnCount(), 4);
        QCOMPARE(f.grid.model()->rowCount(), 10);
        QCOMPARE(f.grid.model()->headerData(1, Qt::Horizontal).toString(), QString("商品|名称"));
        // The value 0.5 is shown with the two decimals the field was declared with.
        QCOMPARE(f.grid.model()->index(0, 2).data().toString(), QString("0.50"));
        QCOMPARE(f.grid.columnWidth(0), 80);
        // The field is QY_FLAG; the lookup ignores case.
        QCOMPARE(f.grid.columnOf("qy_flag"), 3);
    }

    void takesEveryFieldWithoutDeclaredColumns()
    {
        db::Dataset ds;
        fillGoods(ds, 3);
        // The label is set before the dataset is attached, as the grid takes its columns from the
        // fields at that point.
        ds.fieldInfo(1).displayLabel = "名称";
        DataGrid grid;
        grid.setDataset(&ds);
        QCOMPARE(grid.gridColumnCount(), 4);
        QCOMPARE(grid.columnTitle(1), QString("名称"));
        QCOMPARE(grid.fieldName(3), QString("QY_FLAG"));
    }

    void twoLevelTitlesSplitAtTheBar_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("lower");
        QTest::newRow("two levels") << "数量|期初" << "数量" << "期初";
        QTest::newRow("one level") << "编码" << "" << "编码";
        // A bar at the very end still makes two levels: the split depends on the bar being there,
        // not on text after it.
        QTest::newRow("empty lower") << "金额|" << "金额" << "";
    }
    void twoLevelTitlesSplitAtTheBar()
    {
        QFETCH(QString, title);
        QFETCH(QString, upper);
        QFETCH(QString, lower);
        QCOMPARE(GridHeader::upperTitle(title), upper);
        QCOMPARE(GridHeader::lowerTitle(title), lower);
    }

    void headerDoublesItsHeightForTwoLevels()
    {
        Fixture f;
        const int twoLevels = f.grid.horizontalHeader()->height();
        // Both barred titles have to be replaced, since one alone keeps the header at double
        // height. The change also has to reset the header's cached answer, which the last check
        // reads.
        f.grid.setColumnTitle(1, "名称");
        f.grid.setColumnTitle(2, "数量");
        f.grid.horizontalHeader()->resizeSections(QHeaderView::Interactive);
        QTRY_VERIFY(f.grid.horizontalHeader()->sizeHint().height() < twoLevels);
        QVERIFY(!static_cast<GridHeader *>(f.grid.horizontalHeader())->hasTwoLevels());
    }

    void titleClickSortsAndTogglesTheMarker()
    {
        Fixture f;
        QWidget *titles = f.grid.horizontalHeader()->viewport();
        QTest::mouseClick(titles, Qt::LeftButton, {}, titleCenter(f.grid, 0));
        QCOMPARE(f.ds.sort(), QString("BM"));
        QCOMPARE(f.grid.model()->index(0, 0).data().toString(), QString("0001"));
        QCOMPARE(f.grid.horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
        QTest::mouseClick(titles, Qt::LeftButton, {}, titleCenter(f.grid, 0));
        QCOMPARE(f.ds.sort(), QString("BM DESC"));
        QCOMPARE(f.grid.model()->index(0, 0).data().toString(), QString("0010"));
        QCOMPARE(f.grid.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        // A third click goes back to ascending: the order alternates and there is no unsorted
        // step.
        QTest::mouseClick(titles, Qt::LeftButton, {}, titleCenter(f.grid, 0));
        QCOMPARE(f.ds.sort(), QString("BM"));

        // Copied by value because clearColumns drops the grid's own columns. The copy comes back
        // as column 1, with sorting switched off.
        GridColumn calculated = f.grid.gridColumn(2);
        f.grid.clearColumns();
        f.grid.addColumn("BM");
        calculated.sortable = false;
        f.grid.addColumn(calculated);
        QSignalSpy clicks(&f.grid, &DataGrid::titleClicked);
        QTest::mouseClick(titles, Qt::LeftButton, {}, titleCenter(f.grid, 1));
        // The click on the unsortable title is still reported, but the sort and its marker stay on
        // BM.
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(f.ds.sort(), QString("BM"));
        QCOMPARE(f.grid.horizontalHeader()->sortIndicatorSection(), 0);
    }

    void editingACellWritesTheField()
    {
        Fixture f;
        doubleClickCell(f.grid, 2, 1);
        QCOMPARE(f.ds.recNo(), 3);
        // An item view makes its editors children of the viewport, so that is where to look.
        auto *editor = f.grid.viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->selectAll();
        editor->insert("新名称"); // QTest types Latin-1 only
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(f.ds["MC"].asString(), QString("新名称")); // the delegate commits on the next loop pass

        f.grid.setColumnReadOnly(1, true);
        QVERIFY(!(f.grid.model()->flags(f.grid.model()->index(2, 1)) & Qt::ItemIsEditable));
        // Lifted again so that the next check rests on the grid-wide flag alone; either flag is
        // enough to stop editing.
        f.grid.setColumnReadOnly(1, false);
        f.grid.setReadOnly(true);
        QVERIFY(!(f.grid.model()->flags(f.grid.model()->index(2, 1)) & Qt::ItemIsEditable));
    }

    // A commit that walks the rows and comes back (a document's totals) leaves the editor to its
    // delegate: the edit ends where the keys say, without closing an editor the view no longer has.
    void aCommitWalkingTheRowsEndsItsOwnEdit_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("frozen");
        QTest::addColumn<int>("endColumn");
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << 1;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << 0 << 2;
        // With two frozen columns, column 1 is edited in the frozen view instead of the grid
        // itself.
        QTest::newRow("Enter in a frozen column") << int(Qt::Key_Return) << 2 << 1;
    }
    void aCommitWalkingTheRowsEndsItsOwnEdit()
    {
        QFETCH(int, key);
        QFETCH(int, frozen);
        QFETCH(int, endColumn);
        // Qt only warns when a view is asked to close an editor it does not own, so the warning is
        // turned into a failure. It must be set before the edit starts.
        QTest::failOnWarning(QRegularExpression("closeEditor"));
        Fixture f;
        f.grid.setFrozenColumns(frozen);
        double total = 0;
        // Runs in the middle of the commit and moves the current record through all rows, which
        // would normally move the grid's current cell too. The position is put back at the end,
        // and the total restarts at 0 so that a repeated call does not double it.
        f.ds["MC"].info().onChange = [&](db::Field &) {
            const int position = f.ds.recNo();
            total = 0;
            for (bool more = f.ds.first(); more; more = f.ds.next())
                total += f.ds["SL"].asFloat();
            f.ds.setRecNo(position);
        };
        QTableView *view = frozen > 0 ? f.grid.frozenView() : &f.grid;
        doubleClickCell(*view, 2, 1);
        auto *editor = view->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->selectAll();
        editor->insert("new");
        QTest::keyClick(editor, Qt::Key(key));
        QTRY_COMPARE(f.ds["MC"].asString(), QString("new"));
        // The sum of 0.5 to 9.5, which shows that the walk reached all ten rows.
        QCOMPARE(total, 50.0);
        QCOMPARE(f.ds.recNo(), 3);
        QCOMPARE(f.grid.currentIndex().row(), 2);
        QCOMPARE(f.grid.currentIndex().column(), endColumn);
        const QModelIndex end = f.grid.currentIndex();
        // An open editor counts as the index widget of its cell, and either view may hold it.
        // After Enter there must be none.
        QCOMPARE(f.grid.indexWidget(end) || f.grid.frozenView()->indexWidget(end), key == Qt::Key_Tab); // Tab edits the next cell
    }

    void checkBoxCellsToggleBetweenTAndF()
    {
        Fixture f;
        QCOMPARE(f.grid.model()->index(0, 3).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // The display text is empty, or the letter "T" would be drawn beside the box.
        QVERIFY(f.grid.model()->index(0, 3).data().toString().isEmpty());
        QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, cellCenter(f.grid, 0, 3));
        QCOMPARE(f.ds["QY_FLAG"].asString(), QString("F"));
        // The space bar acts on the current cell, which the click before has made this one.
        QTest::keyClick(f.grid.viewport(), Qt::Key_Space);
        QCOMPARE(f.ds["QY_FLAG"].asString(), QString("T"));

        f.grid.setColumnReadOnly(3, true);
        QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, cellCenter(f.grid, 1, 3));
        QCOMPARE(f.ds.recNo(), 2);
        // Row 1 started as "F", so a toggle would have left "T". The click still makes the row
        // current.
        QCOMPARE(f.ds["QY_FLAG"].asString(), QString("F"));
    }

    void dropDownCellsOfferTheirChoices()
    {
        Fixture f;
        f.grid.setColumnKind(1, CellKind::DropDown, {"苹果", "香蕉"});
        doubleClickCell(f.grid, 4, 1);
        auto *combo = f.grid.viewport()->findChild<QComboBox *>();
        QVERIFY(combo);
        QCOMPARE(combo->count(), 2);
        combo->setCurrentIndex(1);
        QTest::keyClick(combo, Qt::Key_Return);
        QCOMPARE(f.ds.recNo(), 5);
        // Choice 1 is the second one. The commit may come a loop pass after the key, hence the
        // wait.
        QTRY_COMPARE(f.ds["MC"].asString(), QString("香蕉"));
    }

    void buttonCellsReportTheirButton()
    {
        Fixture f;
        f.grid.setColumnKind(0, CellKind::Button);
        QSignalSpy clicked(&f.grid, &DataGrid::cellButtonClicked);
        const QRect cell = f.grid.visualRect(f.grid.model()->index(3, 0));
        // In a column 80 pixels wide this lands about 20 from the left edge, well away from the
        // button at the right end.
        QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, cell.center() - QPoint(20, 0));
        QCOMPARE(clicked.count(), 0);
        QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, GridDelegate::buttonRect(cell).center());
        QCOMPARE(clicked.count(), 1);
        // The signal's first argument is the column; the row is known from the dataset, which the
        // click has moved to record 4.
        QCOMPARE(clicked.first().first().toInt(), 0);
        QCOMPARE(f.ds.recNo(), 4);
    }

    void currentRowFollowsTheDatasetBothWays()
    {
        Fixture f;
        f.ds.setRecNo(6);
        QCOMPARE(f.grid.currentIndex().row(), 5);
        QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, cellCenter(f.grid, 8, 0));
        QCOMPARE(f.ds.recNo(), 9);
        QTest::keyClick(f.grid.viewport(), Qt::Key_Up);
        QCOMPARE(f.ds.recNo(), 8);

        // A row the dataset refuses to post keeps the grid on it.
        f.ds.beforePost = [](db::Dataset &d) { return !d["MC"].asString().isEmpty(); };
        f.ds.edit();
        f.ds["MC"].setValue(QVariant());
        // Leaving the row has to post the pending edit first. The empty name makes beforePost
        // refuse, so record 8, row 7, stays current instead of row 2.
        QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, cellCenter(f.grid, 2, 0));
        QCOMPARE(f.ds.recNo(), 8);
        QCOMPARE(f.grid.currentIndex().row(), 7);
    }

    void footerShowsSumsAndCountsAboveTheScrollBar()
    {
        Fixture f(40);
        f.grid.datasetModel()->setFooter("SL", db::FooterKind::Sum);
        f.grid.datasetModel()->setFooter("BM", db::FooterKind::Text, "合计(记录:40)");
        f.grid.setFooterVisible(true);
        QCOMPARE(f.grid.footerText(2), QString("800.00"));
        QCOMPARE(f.grid.footerText(0), QString("合计(记录:40)"));
        QCOMPARE(f.grid.footerText(1), QString());
        QWidget *footer = f.grid.footerWidget();
        QTRY_VERIFY(footer->isVisible());
        // The footer lies over the bottom of the viewport instead of shrinking it, so the space
        // for rows ends at the viewport's height less the footer's.
        QCOMPARE(footer->geometry().bottom(), f.grid.viewport()->geometry().bottom());
        // The last row can be brought above the footer.
        f.ds.last();
        const int visibleBottom = f.grid.viewport()->height() - footer->height();
        QVERIFY(f.grid.visualRect(f.grid.currentIndex()).bottom() <= visibleBottom);
        // Scrolling by hand to the very end must clear the footer as well, not just the move made
        // by last().
        f.grid.verticalScrollBar()->setValue(f.grid.verticalScrollBar()->maximum());
        QVERIFY(f.grid.visualRect(f.grid.currentIndex()).bottom() <= visibleBottom);

        f.ds.setRecNo(1);
        f.ds.edit();
        f.ds["SL"].setValue(10.5);
        f.ds.post();
        // Record 1 went from 0.5 to 10.5, so the sum grows by 10 without a new footer being set.
        QCOMPARE(f.grid.footerText(2), QString("810.00"));
    }

    void frozenColumnsStayWhileTheGridScrolls()
    {
        Fixture f(40);
        // Four columns of 200 make 800 pixels in a window of 500, so the grid has to scroll. The
        // two frozen ones cover the first 400.
        for (int c = 0; c < 4; ++c)
            f.grid.setColumnWidth(c, 200);
        f.grid.setFrozenColumns(2);
        QTableView *frozen = f.grid.frozenView();
        QTRY_VERIFY(frozen->isVisible());
        QVERIFY(!frozen->isColumnHidden(0) && !frozen->isColumnHidden(1));
        // The frozen view has the same four columns and hides those that scroll.
        QVERIFY(frozen->isColumnHidden(2) && frozen->isColumnHidden(3));
        QCOMPARE(frozen->width(), 400);
        const QPoint before = frozen->pos();
        f.grid.horizontalScrollBar()->setValue(f.grid.horizontalScrollBar()->maximum());
        QCOMPARE(frozen->pos(), before);
        // Unequal header heights would put the rows of the two views out of line.
        QCOMPARE(frozen->horizontalHeader()->height(), f.grid.horizontalHeader()->height());

        f.ds.setRecNo(9);
        QCOMPARE(frozen->currentIndex().row(), 8);
        QCOMPARE(frozen->currentIndex().column(), 0);
        // Moving to a scrolling column keeps it right of the frozen ones.
        f.grid.horizontalScrollBar()->setValue(0);
        f.grid.setCurrentIndex(f.grid.model()->index(8, 3));
        f.grid.scrollTo(f.grid.currentIndex());
        // Column 3 is wider than the strip left beside the frozen part, so its left edge is what
        // has to stay clear of the 400 frozen pixels.
        QVERIFY(f.grid.visualRect(f.grid.currentIndex()).left() >= 400);

        // Both parts scroll together, down to the rows above the footer.
        f.grid.setFooterVisible(true);
        f.grid.verticalScrollBar()->setValue(f.grid.verticalScrollBar()->maximum());
        QCOMPARE(frozen->verticalScrollBar()->value(), f.grid.verticalScrollBar()->value());
        // Row 39 is the last. Column 2 is measured in the grid because it is the first one not
        // frozen; equal tops mean the rows line up.
        QCOMPARE(frozen->visualRect(frozen->model()->index(39, 0)).top(), f.grid.visualRect(f.grid.model()->index(39, 2)).top());

        f.grid.setFrozenColumns(0);
        QVERIFY(!frozen->isVisible());
    }

    void titlesCarryTheirColour()
    {
        Fixture f;
        f.grid.setColumnTitleColor(1, DataGrid::editableTitleColor());
        QCOMPARE(f.grid.model()->headerData(1, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
        QCOMPARE(f.grid.columnTitleColor(1), QColor(Qt::blue));
        // A column without a colour of its own returns nothing, and the header then keeps the
        // palette's text colour.
        QVERIFY(!f.grid.model()->headerData(0, Qt::Horizontal, Qt::ForegroundRole).isValid());
    }

    void hiddenColumnsStayHiddenAcrossARequery()
    {
        Fixture f;
        f.grid.setColumnVisible(2, false);
        f.grid.setColumnWidth(1, 150);
        // Sorting rebuilds the rows, after which the hidden column and the changed width must
        // still hold, both in the view and in the grid's own record of visibility.
        f.ds.setSort("MC");
        QVERIFY(f.grid.isColumnHidden(2));
        QVERIFY(!f.grid.isColumnVisible(2));
        QCOMPARE(f.grid.columnWidth(1), 150);
    }
};

// Provides main with an application object for the widgets. The moc include after it is needed
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
