#pragma once
// The approval and reversal of purchase receipts (RKD) and returns (THD): the stock at the lines'
// amounts, the goods' purchase prices, supplier and sale prices (receipt approval only), the
// quantities received on the order the receipt was taken from, and the supplier's payable (receipt)
// or receivable (return). One transaction each, inside the purchase documents' approval frame.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "purchasing/PurchaseRules.h"

// How the sale prices typed into a receipt's lines reach the goods on approval (without
// AutoSalePrice).
struct SalePriceEntry {
    bool typed = false;         // a sale price was typed into a line since the receipt was opened
    bool perDepartment = false; // "分部门填写售价": into the stock department's SP_PRICE rows
};

// Approves (approving true) or reverses the stored document of the header's ID. Per stocked line
// (cost items passed over), from the last to the first: the stock row of the stock department, the
// line's warehouse and goods moves by SL and JE (into stock on a receipt, out of it on a return;
// the reversal the opposite), a receipt writing the line's DEF1..DEF5 into it; a refusal of the
// stock rule writes nothing. A receipt's approval then prices the goods (UpdateGoodsPrices); with
// ID_DHD the order's first line of each goods receives the quantity (ReceiveOnPurchaseOrder). The
// supplier's YINFYE (receipt) or YINSYE (return) moves by WJS. The header dataset is reloaded on
// failure.
Outcome PostPurchase(db::Connection &connection, const PurchaseKind &kind, db::Dataset &header, bool approving,
                     const SalePriceEntry &prices = {});

// The goods rows of the receipt's stocked lines (the lines' cursor walks them from the last to the
// first, so the upper line of a goods wins): with a rule price p (the line's PurchasePriceRule
// field) above 0, GZJ := p and JJ := DJ; GHSBM, GHSMC := the supplier. With AutoSalePrice each sale
// price whose markup FD_x is not 0 becomes p x (1 + FD_x / 100) at PriceDecimals, for p above 0
// only (a 0 would wipe the prices). Otherwise, when sale prices were typed, every stocked line's
// PFJ, LSJ and HYJ go into its goods (or its SP_PRICE row of the stock department); an empty line
// price keeps the stored one. Written before the caller's commit; false with the reason in lastError().
bool UpdateGoodsPrices(db::Connection &connection, db::Dataset &header, db::Dataset &lines, const QString &stockDept,
                       const SalePriceEntry &prices);
