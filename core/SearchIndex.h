#pragma once
// Indexes that serve the contains-matches of the goods (BM_SP) and partner (BM_WLDW) search
// fields, so a typed fragment finds its page and its exact total without reading every row.
//
// - Three characters or more: on the embedded kind an FTS5 trigram table of the searched columns
//   (<table>_FTS, its rowid kept per code in <table>_SK); on the server kind a pg_trgm GIN index
//   (<table>_TRGM), which serves the " ilike " conditions as they stand.
// - Two characters of 简拼: <table>_PAIR, the two-character pieces of JP per code (lower case),
//   with the piece '' for a JP longer than the pieces kept.
// Triggers on the table keep them right for every writer. An index only narrows the rows: the
// search's own like condition still decides, so matches, order and totals are those of the scan.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QStringList>
#include <functional>

// - The end of a barcode: the index of the reversed barcodes of BM_SP (INDEX_BM_SP_TMR).
// Creates what is missing of the search indexes of BM_SP and BM_WLDW and fills them from the rows
// there; run outside a transaction. The server kind without pg_trgm goes on without the GIN index.
Outcome CreateSearchIndexes(db::Connection &connection);

// Runs write, which replaces many rows of the table inside the connection's open transaction, and
// leaves the table's search index right: for BM_SP and BM_WLDW the index's row triggers (and on
// the embedded kind the reversed barcodes' index) are set aside during write and the index is
// filled afresh from the rows after it, one bulk fill instead of an index write per row (where the
// login may not set them aside, they stay). False, with the
// connection's lastError(), when write or the fill fails.
bool RefillSearchIndexed(db::Connection &connection, const QString &table, const std::function<bool()> &write);

// Whether a table, trigger, function or index of that name (any case) is one of the search
// indexes' own, which CreateSearchIndexes makes afresh (the reversed barcodes' index is an
// ordinary index of BM_SP and not counted).
bool IsSearchIndexObject(const QString &name);

// `plain`, the like condition of `text` over `columns` of the table's rows (under the alias),
// narrowed through the table's search index where one serves the text: text without the
// wildcards "%" and "_", of three characters or more, or two over the column JP alone.
QString IndexedSearchCondition(db::Connection &connection, const QString &table, const QStringList &columns,
                               const QString &text, const QString &alias, const QString &plain);

// The barcodes TM (under the alias) that end with the text, taken literally, through the index of
// reversed barcodes; the values go into params under the names the condition uses.
QString BarcodeEndsWithCondition(db::Connection &connection, const QString &alias, const QString &text, db::Params &params);
