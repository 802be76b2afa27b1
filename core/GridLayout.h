#pragma once
// How every window shapes its grids and datasets: display decimals from GG_TB_XS, the captions
// of the goods attributes, the operator's own column layout (GG_TB_GS) and frozen columns
// (GG_TB_LS), cost columns hidden from operators without the cost right (CostHidden), price
// columns by the window's choice and the standard footer.
//
// Order in a window: ApplyFieldFormats on each dataset and ApplyGridLayout on each grid once
// the datasets have their fields (after the first open, or declared in memory; a requery keeps
// the formats), then HookBcdSetText; SetupGridFooter after the data are loaded.
#include "core/Rounding.h"
#include "platform/db/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Fixed field-name sets. A caller may add cost fields of its own in the same bracketed form.
inline const QString CostFieldSet = QStringLiteral("[JJ][GZJ][CBJJ][KCJE][XSCB][XSML][XSMLL]");
inline const QString PriceFieldSet = QStringLiteral("PFJ,LSJ,HYJ,P1,P2,P3,P4,P5,JJ");
inline const QString WarehouseFieldSet = QStringLiteral("CKBM,CKMC");

// The field counts as a cost field: "[name]" occurs in the fixed set or in the extra list.
bool IsCostField(const QString &field, const QString &extraCostFields = {});
// The field is an item of a comma list such as "LSJ,HYJ" (letter case ignored).
bool FieldInList(const QString &field, const QString &list);

// Decimals of the decimal fields from GG_TB_XS (a field listed in a row's FW takes that row's
// XSW, others show two decimals) and the attribute captions on SX01 .. SX04.
// False with the connection's error when the decimals cannot be read.
bool ApplyFieldFormats(db::Dataset &dataset);

// The data dictionary's captions (GG_TB_MX) on the fields of a dataset read from the table, where
// a field has no caption of its own. False with the connection's error.
bool ApplyDictionaryCaptions(db::Dataset &dataset, const QString &table);

// Formats, attribute captions and date format of the grid's fields, and a field without a label
// takes its column's title (the entry checks' messages name it so); with a layout name the
// operator's widths, visibility, captions and frozen columns of that name; cost columns (the
// fixed set plus the extra list) hidden whatever the layout says while CostHidden is set.
// Columns without a stored row keep their designed state. False with the connection's error.
bool ApplyGridLayout(grid::DataGrid &grid, const QString &layoutName = {}, const QString &extraCostFields = {});

// The column shown or hidden, and its dataset field with it (pickers and exports read the field).
void SetColumnAndFieldVisible(grid::DataGrid &grid, int column, bool visible);

// Title clicks of a grid sort its dataset (DataGrid does this itself); for callers that sort
// from elsewhere, e.g. a menu.
inline void SortGridByTitle(grid::DataGrid &grid, int column)
{
    grid.sortByTitle(column);
}

// Read-only state and title colour of the columns whose fields are in the comma list.
void SetColumnsReadOnly(grid::DataGrid &grid, const QString &fields, bool readOnly, const QColor &titleColor);
void ShowWarehouseColumns(grid::DataGrid &grid, bool visible);

// The visibility a price field takes (nullopt: unchanged): JJ is hidden while CostHidden and
// never shown by the list; any other price field, with a list, is shown exactly when listed.
std::optional<bool> PriceFieldVisibility(const QString &field, const QString &visiblePrices);
void ShowPriceColumns(grid::DataGrid &grid, const QString &visiblePrices = {});
void ShowPriceFields(db::Dataset &dataset, const QString &visiblePrices = {});

// The text-entry handler on every decimal field that has none of its own.
void HookBcdSetText(db::Dataset &dataset, const FieldTextHandler &handler);

// One footer row in 宋体 9: listed decimal columns show their sums, the count column
// "合计(记录:" + the record count now + ")", the others nothing.
void SetupGridFooter(grid::DataGrid &grid, const QString &countField, const QString &sumFields);
// The footers of the fields: their sums over the lines at width 12, empty for 0, with QtyDecimals
// for the quantity fields and 2 decimals otherwise; with a selectField only over the lines where it is 'T'.
void ShowLineFooters(grid::DataGrid &grid, db::Dataset &lines, const QStringList &fields, const QStringList &quantityFields,
                     const QString &selectField = {});

// The column-layout editor (表栏设置) of a grid, opened modally from a window's 表栏 button with
// the layout name the window applies and its extra cost fields. The editor's window registers
// itself; until it does, ShowDisplayStyle says "该功能尚未提供。".
using DisplayStyleEditor = std::function<void(grid::DataGrid &grid, const QString &layoutName, const QString &extraCostFields)>;
void RegisterDisplayStyleEditor(DisplayStyleEditor editor);
void ShowDisplayStyle(grid::DataGrid &grid, const QString &layoutName, const QString &extraCostFields = {});
