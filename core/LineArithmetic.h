#pragma once
// The arithmetic of a priced document line and the lookups that supply its prices.
//
// A priced line carries a list price before discount (YJ, with tax YJ_HS), a discount in percent
// (ZK, 100 = none), a unit price after it (DJ, DJ_HS), a tax rate (RT), a quantity (SL) and three
// amounts (JE without tax, SE tax, HJ with tax). Whichever the operator edits, the others follow by
// one rule for every purchase, sales and counter window. Prices round to PriceDecimals; amounts to
// 2 decimals on the purchase side and to SalesAmountDecimals on the sales side; the tax is always
// the difference of the two rounded amounts. A rounding out of range shows its message with the
// field's label and stores 0 (RoundValue).
//
// The lookups read FormDM->MainConnection unless given a connection, and let database errors
// reach the caller as a result of 0 (the reason in the connection's lastError()).
#include "core/DataModule.h"
#include "platform/db/Dataset.h"

#include <QDate>
#include <QString>

// Which rounding a line's amounts take: purchase documents 2 decimals with gift lines priced as any
// other; sales documents, counter screens and the manager-discount dialog SalesAmountDecimals with
// gift lines (ZP "T") at zero amounts.
enum class LineSide { Sales = 0, Purchase = 1 };


// Recomputes the line after the operator changed one field: "YJ", "YJ_HS", "DJ", "DJ_HS", "ZK",
// "RT", "SL", "JE", "SE", "HJ", "SL_DH" (purchase order quantity: WDSL := SL - YDSL) or "SL_XD"
// (sales order quantity: WFSL := SL). Does nothing while the window's calculation guard is off;
// holds it off while it writes, so the field-change handlers it triggers do not run it again.
void CalcDocLine(const QString &field, db::Dataset &line, bool &guard, LineSide side);

// Recomputes a line whose price the program has just filled in. The rule "JJ" derives the prices
// from the field named by PurchasePriceRule, "SJ" from SalePriceRule; any other rule ("ZK" for a
// purchase header discount, "ZK_XS" for a sales header discount) from YJ and ZK when ZK is not 0.
// With setDiscountAndTax, ZK := discount and, when taxRate > 0, RT := taxRate first. "SJ" and
// "ZK_XS" round the amounts as sales, any other rule as purchases. Its writes run the line's
// field-change handlers: call it with the window's calculation guard off.
void ApplyPriceRule(const QString &rule, db::Dataset &line, bool setDiscountAndTax, double taxRate, double discount);

// Keeps quantity (SL), whole packs (JS) and loose units (SS) together after one of them ("SL",
// "JS" or "SS") changed, with MJSL units per pack. From SL the packs and loose units follow and SL
// keeps any fraction; from JS or SS the quantity follows at QtyDecimals. Re-entry from its own
// writes is ignored.
void SyncPackQuantities(const QString &field, db::Dataset &line);

// The line's quantity as whole packs and the rest (not truncated), with the goods' MJSL from BM_SP.
struct PackSplit {
    double whole = 0;
    double loose = 0;
};
PackSplit SplitIntoPacks(db::Dataset &line, db::Connection &connection = FormDM->MainConnection);

// The prices of the newest approved purchase receipt (sale delivery) of the line's goods (SPBM) from
// the header's partner (DWBM): YJ, YJ_HS, ZK, DJ, DJ_HS and RT are copied into the line and the one
// named by PurchasePriceRule (SalePriceRule) is returned. Without such a document: 0, line unchanged.
double LastPurchasePrice(db::Dataset &header, db::Dataset &line, db::Connection &connection = FormDM->MainConnection);
double LastSalePrice(db::Dataset &header, db::Dataset &line, db::Connection &connection = FormDM->MainConnection);

// A number of the goods row BM_SP (field such as "JJ", "MJSL"); 0 when there is no row.
double ProductFieldValue(const QString &field, const QString &goods, db::Connection &connection = FormDM->MainConnection);

// The price field of the newest approved promotional-price document (TJD_ZB/TJD_MX) whose period
// SSSJ1..SSSJ2 covers the date and whose department begins with dept or is "%"; 0 when none.
double PromotionPrice(const QString &dept, const QString &goods, const QString &priceField, const QDate &date,
                      db::Connection &connection = FormDM->MainConnection);

// The department's own price of the goods (SP_PRICE); 0 when it has none.
double DeptPrice(const QString &dept, const QString &goods, const QString &priceField,
                 db::Connection &connection = FormDM->MainConnection);

// The storage bin (SP_HWBH.HWBH) of the goods in that department and warehouse, or defaultBin when
// it has none.
QString BinNumber(const QString &dept, const QString &warehouse, const QString &goods, const QString &defaultBin,
                  db::Connection &connection = FormDM->MainConnection);

// The price types of the price boxes, comma separated: "批发价,零售价,会员价,售价一,...,售价五",
// with "成本价," in front when cost is included.
QString PriceTypeNames(bool includeCost);
// The price field of a price type's name ("售价三" -> "P3", "成本价" -> "CBJJ"); any other name gives
// defaultField, or "LSJ" when that is empty.
QString PriceFieldOfName(const QString &name, const QString &defaultField);
