#pragma once
// Clearing an account set for a fresh start: the chosen tables of the dictionary emptied in one
// transaction after a backup, and disabled goods that nothing uses deleted.
#include "accountsets/TableLists.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>

// The backup file taken before a clearing: the set's name, the time to the second, "清理前".
QString ClearingBackupFileName(const QString &accountSet, const QDateTime &time);

// Empties the tables in the given order, all in one transaction. Only tables of the clearing list
// (the dictionary without category 5) are accepted; any other name refuses the whole clearing.
Outcome ClearTables(db::Connection &connection, const QStringList &tables);

// Deletes every disabled goods item (BM_SP.QY_FLAG "F") that no table of the dictionary with a
// column SPBM names (document headers and lines, stock, any other) apart from BM_SP itself and
// its sub-tables SP_PRICE, SP_TMDY, SP_JQDY, SP_HWBH, SP_PIC, with its rows there, in one
// transaction. The number of goods deleted.
Result<int> DeleteUnusedDisabledGoods(db::Connection &connection);
