#pragma once
// The user-defined fields (GG_ZD) of document lines, and the blue titles that mark editable columns.
#include "platform/grid/DataGrid.h"

#include <QString>

// Adds each user field of GG_ZD to the grid's dataset (text fields of width KD, decimal fields
// with XSW decimals; labelled by SM; other kinds are skipped) and a hidden grid column for it,
// editable with a blue title when `flag` is "0", otherwise read-only with the normal title colour.
// A dataset that is already open keeps its rows: the table's own columns carry the values.
void AddUserFieldColumns(grid::DataGrid &grid, const QString &flag);

// Every column whose title is drawn in the editable colour gets the read-only state.
void SetBlueColumnsReadOnly(grid::DataGrid &grid, bool readOnly);
