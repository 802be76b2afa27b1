#pragma once
// The goods data check: goods codes that tables of the column dictionary use but BM_SP no longer
// holds, and barcodes that several goods items carry. It only reads.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QStringList>
#include <functional>

// Called after each table with the number of tables done and their total.
using CheckProgress = std::function<void(int done, int total)>;

// The report's lines: per table with orphaned codes (in table-name order) a line " " and
// "=>在[display name]有，在[商品编码表]不存在的商品：" and one line per code (with its name when the
// table has SPMC); then the duplicated barcodes (empty ones are nobody's duplicate) ordered by
// barcode. Tables the dictionary names but the database lacks, and names that are no plain
// identifiers, are passed over. Empty for clean data.
Result<QStringList> CheckGoodsData(db::Connection &connection, const CheckProgress &progress = {});
