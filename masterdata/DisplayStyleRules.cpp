/*
 * Carries a grid's layout to and from an operator's stored rows. Opening loads or seeds the rows
 * and copies the grid's widths into them; closing checks the frozen count and sets captions, and
 * applying puts widths and visibility back on the grid. A row finds its column through XH, the
 * grid index. Edits stay pending in the two datasets until SaveDisplayStyle writes them together.
 */
#include "masterdata/DisplayStyleRules.h"

#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/Settings.h"

namespace {

const QString Yes = QStringLiteral("T");

int xhOf(db::Dataset &columns, int row)
{
    return columns.valueAt(row, columns.fieldIndex(QStringLiteral("XH"))).toInt();
}

bool shown(db::Dataset &columns, int row)
{
    return columns.valueAt(row, columns.fieldIndex(QStringLiteral("AllowDisplay"))).toString() == Yes;
}

// XH keeps the grid index, not the row number: if column 1 has tag 1, the rows get XH 0, 2, 3.
// DisplayName_New is left unset, so CloseDisplayStyle keeps the grid's title.
void seedRows(db::Dataset &columns, grid::DataGrid &grid, const QString &layoutName)
{
    for (int column = 0; column < grid.gridColumnCount(); ++column) {
        if (grid.gridColumn(column).tag == 1 || !columns.append())
            continue;
        // The operator and layout name are the keys OpenDisplayStyle selects by; without them the
        // row would not be found again.
        columns.field(QStringLiteral("CZYBM")).setValue(CurrentOperatorCode);
        columns.field(QStringLiteral("BBName")).setValue(layoutName);
        columns.field(QStringLiteral("XH")).setValue(column);
        columns.field(QStringLiteral("DisplayName_Old")).setValue(grid.columnTitle(column));
        columns.field(QStringLiteral("DisplayWidth")).setValue(grid.columnWidth(column));
        columns.field(QStringLiteral("AllowDisplay")).setValue(grid.isColumnVisible(column) ? Yes : QStringLiteral("F"));
        columns.post();
    }
}

// Pairs rows with untagged columns by position, not by XH. This relies on the rows being in XH
// order with one row for each untagged column; the loop ends when either side runs out.
void takeGridWidths(db::Dataset &columns, grid::DataGrid &grid)
{
    const int width = columns.fieldIndex(QStringLiteral("DisplayWidth"));
    int row = 0;
    for (int column = 0; column < grid.gridColumnCount() && row < columns.recordCount(); ++column)
        if (grid.gridColumn(column).tag != 1)
            columns.setValueAt(row++, width, grid.columnWidth(column));
}

} // namespace

bool OpenDisplayStyle(db::Dataset &columns, db::Dataset &frozen, grid::DataGrid &grid, const QString &layoutName)
{
    const db::Params params{{"czybm", CurrentOperatorCode}, {"bn", layoutName}};
    if (!columns.open(QStringLiteral("select * from GG_TB_GS where CZYBM=:czybm and BBName=:bn order by XH"), params) ||
        !frozen.open(QStringLiteral("select * from GG_TB_LS where CZYBM=:czybm and BBName=:bn"), params))
        return false;
    if (columns.isEmpty())
        seedRows(columns, grid, layoutName);
    else
        takeGridWidths(columns, grid);
    // Seeding leaves the cursor on the last appended row.
    columns.first();
    if (frozen.isEmpty() && frozen.append()) {
        frozen.field(QStringLiteral("CZYBM")).setValue(CurrentOperatorCode);
        frozen.field(QStringLiteral("BBName")).setValue(layoutName);
        frozen.field(QStringLiteral("LS")).setValue(grid.frozenColumns());
        frozen.post();
    }
    return true;
}

bool DisplayEntryIgnored(grid::DataGrid &grid, int column, const QString &extraCostFields)
{
    // The index is checked before fieldName() is asked for that column.
    return CostHidden && column >= 0 && column < grid.gridColumnCount() &&
           IsCostField(grid.fieldName(column), extraCostFields);
}

QString CloseDisplayStyle(db::Dataset &columns, db::Dataset &frozen, grid::DataGrid &grid)
{
    const int caption = columns.fieldIndex(QStringLiteral("DisplayName_New"));
    int visible = 0;
    for (int row = 0; row < columns.recordCount(); ++row) {
        const int column = xhOf(columns, row);
        const QString custom = columns.valueAt(row, caption).toString();
        // An empty custom caption leaves the column's present title. Captions set here remain even
        // if closing is refused below.
        if (!custom.isEmpty() && column < grid.gridColumnCount())
            grid.setColumnTitle(column, custom);
        visible += shown(columns, row) ? 1 : 0;
    }
    const int frozenCount = frozen.isEmpty() ? 0 : frozen.field(QStringLiteral("LS")).asInteger();
    // At least one column must stay unfrozen: with 2 frozen, 3 shown columns pass, while 2 are
    // refused with a demand for 3. A layout without rows has nothing to count and may close.
    if (frozenCount < visible || columns.isEmpty()) {
        grid.setFrozenColumns(frozenCount);
        return {};
    }
    return QStringLiteral("显示列不能少于") + QString::number(frozenCount + 1) + QStringLiteral("！");
}

void ApplyDisplayStyle(db::Dataset &columns, grid::DataGrid &grid, const QString &extraCostFields)
{
    const int width = columns.fieldIndex(QStringLiteral("DisplayWidth"));
    for (int row = 0; row < columns.recordCount(); ++row) {
        const int column = xhOf(columns, row);
        // Rows come in XH order, so after the first index beyond the grid no later row can match.
        if (column >= grid.gridColumnCount())
            break;
        grid.setColumnWidth(column, columns.valueAt(row, width).toInt());
        // A hidden cost column overrides the row's choice on the grid only; the stored
        // AllowDisplay is not changed.
        SetColumnAndFieldVisible(grid, column, shown(columns, row) && !DisplayEntryIgnored(grid, column, extraCostFields));
    }
}

Outcome SaveDisplayStyle(db::Connection &connection, db::Dataset &columns, db::Dataset &frozen)
{
    // Taken before any write, because the first batch may succeed and the second fail; restoring
    // both brings back the edits as they were pending.
    const db::Dataset::Snapshot columnsBefore = columns.snapshot();
    const db::Dataset::Snapshot frozenBefore = frozen.snapshot();
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Outcome::failure(connection.lastError());
    // The chain stops at the first failure, so the commit is reached only when both batches were
    // written.
    if (columns.updateBatch() && frozen.updateBatch() && transaction.commit())
        return {};
    const QString error = columns.lastError().isEmpty() ? frozen.lastError() : columns.lastError();
    transaction.rollback();
    columns.restore(columnsBefore);
    frozen.restore(frozenBefore);
    // The connection's error serves when neither dataset reports one.
    return Outcome::failure(error.isEmpty() ? connection.lastError() : error);
}
