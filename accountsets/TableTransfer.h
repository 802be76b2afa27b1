#pragma once
// Whole tables of the account set to files in a folder and back: one file per table, named after
// it, as a dBASE table (".dbf"), a workbook (".xlsx"; ".xls" read too) or an ADO XML recordset
// (".dat"). Columns move by name. An import reads and checks every file first, then adds or
// replaces the rows of all tables in one transaction, so a bad row leaves every table as it was.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <functional>

enum class TransferFormat { Dbf = 0, Xls = 1, Dat = 2 }; // the window's file types, in order

// AppDir + "backup".
QString DefaultTransferFolder();
// folder + "/" + table + the format's extension (no second "/" after a folder that ends in one).
QString TransferFilePath(const QString &folder, const QString &table, TransferFormat format);

// Called after each table with the number of tables done.
using TransferProgress = std::function<void(int done)>;

// Writes every table into its file in the folder (an existing file replaced only by a whole new
// one). A value the format cannot hold (binary data in a workbook or a dBASE file, a text too long
// for dBASE) stops the export with a message naming table and column.
Outcome ExportTables(db::Connection &connection, const QStringList &tables, const QString &folder, TransferFormat format,
                     const TransferProgress &progress = {});

// Reads the file of every table (a table without a file is passed over), checks each holds the
// table's key columns, then in one transaction deletes the tables' rows (replace) and appends the
// files' rows. Tables of the dictionary's category 9 (system data) are the administrator's only.
// Gives the tables that had no file.
Result<QStringList> ImportTables(db::Connection &connection, const QStringList &tables, const QString &folder, TransferFormat format,
                                 bool replace, const TransferProgress &progress = {});
