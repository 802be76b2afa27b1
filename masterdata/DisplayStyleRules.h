#pragma once
// The operator's own layout of one grid (表栏设置): per column its caption, width and visibility
// (GG_TB_GS, XH = the column's index) and the number of frozen leading columns (GG_TB_LS), under
// the layout name the window applies. Columns with tag 1 take no part.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QString>

// Opens the operator's rows of the layout. Without rows, one pending row per column with its
// title, width and visibility; with rows, each row takes the column's width as the grid shows it
// now. Without a frozen-columns row, a pending one with the grid's frozen count.
bool OpenDisplayStyle(db::Dataset &columns, db::Dataset &frozen, grid::DataGrid &grid, const QString &layoutName);

// A typed entry in 显示 is ignored on a cost column while costs are hidden.
bool DisplayEntryIgnored(grid::DataGrid &grid, int column, const QString &extraCostFields);

// Before the editor closes: the custom captions go to their columns; then the refusal
// "显示列不能少于<LS + 1>！" while fewer columns are shown than frozen + 1 (empty when it may
// close, and the grid then freezes LS columns).
QString CloseDisplayStyle(db::Dataset &columns, db::Dataset &frozen, grid::DataGrid &grid);

// Widths and visibility of the rows on their columns and fields; cost columns stay hidden while
// costs are hidden.
void ApplyDisplayStyle(db::Dataset &columns, grid::DataGrid &grid, const QString &extraCostFields);

// Both datasets' pending rows in one transaction; on failure nothing is written and the edits stay.
Outcome SaveDisplayStyle(db::Connection &connection, db::Dataset &columns, db::Dataset &frozen);
