#pragma once
// The three generators of suggested purchase-order lines: goods below their minimum stock, goods
// sold in the last days, and the model (sales orders + deliveries) x coefficient - stock - open
// purchase orders. They only read. Each fills its rows in goods-code order; on a database error
// the rows hold what was found so far and the outcome carries the database's message.
#include "core/Periods.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// Filters the three share.
struct SuggestionFilter {
    QString dept;     // a department code (with its sub-departments), or AllCode: the operator's departments
    QString category; // a category code (with its sub-categories), or AllCode / empty: every category
    QString supplier; // the order's supplier: with LimitGoodsBySupplier only its goods (none without one)
};

// One suggested line with the goods' fields.
struct SuggestedGoods {
    QString code, barcode, name, unit; // SPBM, SPTM, SPMC, JLDW
    QString attributes[4];             // SX01..SX04
    double perPack = 0;                // MJSL
    double quantity = 0;               // DHSL
    double price = 0;                  // DHDJ: the tracking price GZJ when above 0, else the purchase price JJ
    double wholesale = 0, retail = 0, member = 0, taxRate = 0; // PFJ, LSJ, HYJ, RT
    // The stock-limit list: the limits applied and the stock on hand.
    double maximum = 0, minimum = 0, stock = 0;                 // MAXSL, MINSL, KCSL
    // The model's terms.
    double salesOrdered = 0, salesDelivered = 0, onHand = 0, onOrder = 0; // XSDHSL, XSCKSL, SJKCSL, CGDHSL
};
using SuggestedRows = std::vector<SuggestedGoods>;

// Enabled goods with a maximum above 0 whose stock in the departments is below the minimum,
// suggested up to the maximum; a chosen department's SP_KCYJ row replaces the goods' own limits.
Outcome StockLimitSuggestions(db::Connection &connection, const SuggestionFilter &filter, SuggestedRows &rows);

// The quantity sold on approved deliveries of the departments dated from days days before today
// up to today; with stockBelow only goods whose stock rows in the departments sum below it.
// Without category and supplier filters disabled goods are suggested too.
Outcome PeriodSalesSuggestions(db::Connection &connection, const SuggestionFilter &filter, int days,
                               std::optional<double> stockBelow, const QDate &today, SuggestedRows &rows);

// Per enabled goods: round((approved sales orders + deliveries of the period) x coefficient) at
// quantityDecimals - stock on hand - the quantities still to come on approved, not terminated
// purchase orders; only goods where that is above 0.
Outcome ModelSuggestions(db::Connection &connection, const SuggestionFilter &filter, const DateRange &period,
                         double coefficient, int quantityDecimals, SuggestedRows &rows);
