#pragma once
// The lines of a sale: finding goods by code, barcode, initials, extra barcode or weighed barcode,
// filling and pricing a line, the recalculation after a line field changed, gift and amount
// promotions, kit components, the totals and the points. The sales delivery window and the counter
// sale use the same rules; the counter passes its differences as LineRulesOptions.
//
// Lines are recalculated only while DeliveryState::linesLive is set: the rules clear it while they
// copy goods data, prices and whole lines, and set it before the one write whose field-change
// handler recomputes the line and the totals.
#include "masterdata/ScaleRules.h"
#include "platform/Outcome.h"
#include "platform/db/Dataset.h"
#include "sales/SalesDelivery.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

class QWidget;

// How a goods text reached the line: a code from the goods picker or another routine, text typed
// into the goods-code cell, text of the barcode box, a code found through an extra barcode.
enum class LineEntryMode { Picked = 1, TypedCode = 2, Barcode = 3, ExtraBarcode = 4 };

// The goods condition of typed and scanned text. Delivery: barcode TM or code BM equal to the
// text, or initials JP containing it. The counter with 检索加速: TM or BM equal. The counter
// without it: TM ending with the text, BM equal, or JP containing it.
enum class GoodsMatch { Delivery, CounterQuick, CounterEndsWith };

struct LineRulesOptions {
    GoodsMatch match = GoodsMatch::Delivery;
    bool counter = false;    // a text with "." is no weighed barcode; lines record KCSL
    bool lastPrice = false;  // 使用当前客户最近一次购买价格
    bool addUp = false;      // 相同商品自动累加 (the counter's LJ)
    // A sales return: goods found without their stock, no weighed barcodes, promotions or kits;
    // a line's warehouse is the fixed one, the department's for the goods' storage condition or the
    // last one, its cost the goods' JJ whatever warehouse it takes; the lines keep no retail or
    // lowest price, bin or promotion, the header no saving.
    bool returned = false;
    // A sales order: goods found once per stock row of the department (its reservation row
    // included), the line taking the chosen row's available KYSL; no warehouse, cost, bin,
    // promotions, kits or points; a promotional price of priceDay leaves DZ and JF as they are; the
    // quantity sets the undelivered WFSL.
    bool ordered = false;
    QDate priceDay; // ordered: the day whose promotional prices apply (the order's date)
    bool promotions() const { return !returned && !ordered; }
};

// What an entry came to. NotFound: "无符合条件的商品！"; Cancelled: the match list was closed;
// NoDepartment: the header has no department; Refused: message says why (nothing was added).
struct LineEntry {
    enum Status { Done, NotFound, Cancelled, NoDepartment, Refused } status = Done;
    QString message;
    bool ok() const { return status == Done; }
};
inline const QString NoGoodsFound = QStringLiteral("无符合条件的商品！");
inline const QString NoDiscountAllowed = QStringLiteral("该商品不允许打折！");

// What the barcode box did with a text, besides goods entry.
enum class BarcodeAction { Goods, Quantity, Price, SettlementMethod, Weighed };

// The sums the totals walk keeps for the save and the counter.
struct LineTotals {
    double quantity = 0, packs = 0, loose = 0, amount = 0, tax = 0, total = 0, discount = 0, cost = 0, margin = 0;
    double saving = 0;          // DJ_LSJ x SL - JE over the lines
    double pointsBase = 0;      // JE of point-earning lines without a rule
    double rulePoints = 0;      // points of the lines with a rule
    double nonDiscountAmount = 0; // JE of the lines whose DZ is "F"
};

// The points a line with a rule earns ("type-number", such as "3-5"): type 1 one point per N of
// JE, 2 N per unit, 3 N per hundred of JE, 4 N per hundred of margin; a rule without "-", an other
// type or a number that is not above 0 earns nothing here.
bool HasPointsRule(const QString &rule);
double RulePoints(const QString &rule, double amount, double quantity, double margin);
// The points of a sale at its save: the base less what points-to-cash and (unless they earn
// points) vouchers paid, per YuanPerPoint, plus the rule points; doubled for double-points members.
double SalePoints(const LineTotals &totals, double paidByPoints, double paidByVouchers, bool doublePoints);

// The warehouse of a line that no stock row placed: the fixed warehouse, else the stock
// department's for the goods' storage condition, else (orLast) the last one put on a line.
WarehouseChoice FallbackWarehouse(const DeliveryState &state, const QString &storageCondition, bool orLast);

// A typed discount the line may not take (DZ not "T").
bool DiscountRefused(db::Dataset &lines);

class DeliveryLines {
public:
    // The window's header and lines, the active promotion plans (OpenActivePromotions) and state.
    DeliveryLines(db::Dataset &header, db::Dataset &lines, db::Dataset &promotions, DeliveryState &state);

    LineRulesOptions options;
    QWidget *parent = nullptr; // owner of the match list and the warehouse-by-stock picker
    std::function<void()> totalsWritten; // after each totals walk: the window shows the header

    // Installs the field-change handlers of the line fields (the recalculation table).
    void hookFields();

    // Finds the goods of the text and puts it on a line, priced.
    LineEntry putGoodsOnLine(const QString &text, LineEntryMode mode);
    // The barcode box's Enter on a non-empty text: a quantity "+n", a price (when priceEditable),
    // a settlement-method code of at most 2 characters (methods is left on it), an extra barcode,
    // a barcode or a weighed barcode.
    LineEntry enterBarcode(const QString &text, bool priceEditable, db::Dataset *methods, BarcodeAction &action);

    // The current line's warehouse: it becomes the last warehouse and the line takes its cost.
    void setLineWarehouse(const QString &code, const QString &name);
    // A typed warehouse code of the stock department's enabled warehouses; false when none.
    bool warehouseOfCode(const QString &code, WarehouseChoice &warehouse);

    // The totals; with promotions the gift promotion, the amount promotion and the kit of the
    // current line run first.
    void recalcTotals(bool withPromotions);
    void applyGiftPromotion();
    // Every line with goods priced again by the price order (after the customer, its price column
    // or the sale type changed), then the gift promotion of every line that is no gift; the flag
    // cleared, the cursor stays on its line.
    void repriceLines();
    void removeGiftLines();
    void applyAmountPromotion();
    void expandKit();
    const LineTotals &totals() const { return m_totals; }

    // Before the current line is deleted: its gift lines go. After: the totals without promotions.
    void beforeDelete();

private:
    struct StockCost {
        WarehouseChoice warehouse;
        double cost = 0;
        bool found = false;
    };
    void fieldChanged(const QString &field);
    void warehouseChanged();
    bool openGoods(db::Dataset &goods, const QString &text, LineEntryMode mode);
    bool takeLine(const QString &goods, LineEntryMode mode);
    LineEntry putOrderedGoods(db::Dataset &goods, const QString &code);
    void fillFromGoods(db::Dataset &goods, bool withBin);
    QList<StockCost> stockRows(const QString &goods, const QString &condition, int limit);
    StockCost pickStockRow(const QString &goods);
    StockCost firstStockRow(const QString &goods, bool onHand);
    WarehouseChoice fallbackWarehouse(const QString &storageCondition, bool orLast) const;
    double costOr(double cost, db::Dataset &goods) const;
    double goodsRate(db::Dataset &goods) const;
    bool lastSalePriceFound();
    double listPrice(db::Dataset &goods, const QString &goodsCode);
    void priceLine(db::Dataset &goods, const QString &goodsCode);
    void priceComponent(db::Dataset &goods, const QString &goodsCode);
    LineEntry enterWeighed(const WeighedBarcode &barcode);
    void appendLine();
    void appendOwnedLine(db::Dataset &goods, const QString &owner, bool onHand);
    bool locateLine(const std::function<bool(int row)> &match);
    QVariant valueAt(int row, const QString &field) const;
    void totalsWalk();

    db::Dataset &m_header;
    db::Dataset &m_lines;
    db::Dataset &m_promotions;
    DeliveryState &m_state;
    LineTotals m_totals;
};
