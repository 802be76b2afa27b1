#pragma once
// The rules of the goods picker with stock: which goods a page holds with their available
// quantity SL in the department (or one of its warehouses), and which columns it shows.
//
// SL is the net sum of the department's KYSL, the reservation row included, so that goods reserved
// by approved sales orders show what may still be issued; a given warehouse counts its own row.
// Goods are listed while SL is above 0; every enabled goods item of the category is listed when
// negative stock is allowed or the document is a sales order ("XDD").
#include "masterdata/PickerRules.h"
#include "platform/db/Dataset.h"

#include <QString>

inline const QString StockProductPickerForm = QStringLiteral("FormChoiceSP_KC");

struct StockGoodsQuery {
    QString department;
    QString warehouse; // empty: every warehouse of the department
    QString docKind;
    QString category; // "%" for the root
    QString filterChoice;
    QString filterText;
};

// The goods with their stock sum as one table "S" (BM_SP's columns and SL), the condition on it and
// the values both name; the key is BM.
struct StockGoodsSql {
    QString from;
    QString condition;
    db::Params params;
};
StockGoodsSql BuildStockGoodsSql(const StockGoodsQuery &query);
// The page's columns over that table: the choice mark XZ ("F"), the goods' columns and SL.
inline const QString StockGoodsColumns = QStringLiteral("'F' as XZ, S.*");

// Opens the page (keyset paging on BM) with the choice mark XZ ("F") first, the goods' columns and SL.
bool LoadStockGoodsPage(db::Dataset &list, PageState &paging, const StockGoodsQuery &query);

// The price column shown beside the retail price: "CBJJ" stands for LSJ.
QString StockPriceField(const QString &priceField);
// The stock column is hidden from an operator without "POS_SEE_KCSL" in a sales delivery ("XSD").
bool StockColumnHidden(const QString &docKind);
// The columns hidden like cost columns: [SL] as above, and the sale prices other than the chosen one.
QString StockHiddenColumns(const QString &priceField, const QString &docKind);
