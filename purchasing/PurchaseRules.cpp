/*
 * Holds the rules shared by the purchase documents: choosing a supplier, filling and pricing
 * lines, totals and settlement, and saving, deleting and approving. A line usually starts with a
 * goods search, goes through TakeLineForGoods, which leaves a line open for editing, and is
 * completed and posted by FillLineFromGoods; other lines are copied from an order or a receipt or
 * completed after an import. Before a save, CheckLines drops blank lines and numbers the rest, and
 * RecalcTotals brings header sums and settlement up to date. The functions work on the caller's
 * datasets, and several leave the header in edit state for the caller to post.
 */
#include "purchasing/PurchaseRules.h"

#include "core/DataModule.h"
#include "core/DocumentStore.h"
#include "core/Lookups.h"
#include "core/LineArithmetic.h"
#include "core/Settings.h"
#include "core/Rounding.h"
#include "core/StockPosting.h"
#include "platform/db/BatchGuard.h"
#include "platform/db/SqlText.h"
#include "purchasing/OrderRules.h"


namespace {

const QString Approved = QStringLiteral("T");

// Reads by position, so the order must match the select list in SupplierColumns.
SupplierRow SupplierOf(const db::Row &row)
{
    return {row.value(0).toString(), row.value(1).toString(), row.value(2).toString(), row.value(3).toString(),
            row.value(4).toInt()};
}

const QString SupplierColumns = QStringLiteral("select BM, MC, LLBM, LLR, XYTS from BM_WLDW ");

// Finds the matching supplier with the lowest code. An empty result has two meanings, which failed
// tells apart: true for a database error, false when no row matched.
std::optional<SupplierRow> FirstSupplier(db::Connection &connection, const QString &where, const db::Params &params,
                                         bool *failed)
{
    std::optional<SupplierRow> found;
    *failed = !connection.forEachRow(connection.limitSql(SupplierColumns + where + QStringLiteral(" order by BM"), 1), params,
                                     [&](const db::Row &row) { found = SupplierOf(row); });
    return found;
}

} // namespace

// The kind is built once, on the first call, and callers share the same object, so the reference
// stays valid for the whole run.
const PurchaseKind &ReceiptKind()
{
    static const PurchaseKind kind{QStringLiteral("RKD"), QStringLiteral("采购入库单"), QStringLiteral("FKQX"), QStringLiteral("FKQZ")};
    return kind;
}

const PurchaseKind &ReturnKind()
{
    static const PurchaseKind kind{QStringLiteral("THD"), QStringLiteral("采购退货单"), QStringLiteral("SKQX"), QStringLiteral("SKQZ")};
    return kind;
}

// The open amount is taken from the due amount after rounding, so the stored figures agree with
// each other. A total of 1000 less a reduction of 50, with 300 paid now, gives 950 due, 650 open
// and 300 settled.
SettlementAmounts ComputeSettlement(double total, double reduction, double paidNow)
{
    const double due = RoundStored(total - reduction);
    return {due, RoundStored(due - paidNow), paidNow};
}

// Writes the three amounts without calling edit itself, so the header must already be in edit
// state, as it is in RecalcTotals and ClearSettlementSplit.
void ApplySettlementAmounts(db::Dataset &header)
{
    // An approved document keeps the settlement amounts it was approved with.
    if (header[QStringLiteral("SH")].asString() == Approved)
        return;
    const SettlementAmounts amounts = ComputeSettlement(header[QStringLiteral("ZHJ")].asFloat(), header[QStringLiteral("TJE")].asFloat(),
                                                        header[QStringLiteral("XJS")].asFloat());
    header[QStringLiteral("YJS")].setValue(amounts.due);
    header[QStringLiteral("WJS")].setValue(amounts.open);
    header[QStringLiteral("EJS")].setValue(amounts.settled);
}

// The discount is what the line would cost at list price less what it does cost: 3 pieces at 10
// with an amount of 27 give 3. No value comes back when the discount rate is 100, meaning full
// price, or when the difference is zero or negative.
std::optional<double> LineDiscountAmount(double listPrice, double quantity, double discount, double amount)
{
    const double value = RoundValueChecked(2, {}, listPrice * quantity - amount).value;
    if (discount == 100 || value <= 0)
        return std::nullopt;
    return value;
}

QDate PaymentDueDate(const QDate &date, int days)
{
    return date.addDays(days);
}

// Sums the lines into the header and refreshes each line's discount amount on the way. The header
// is left in edit state; the lines return to the record they stood on.
Outcome RecalcTotals(db::Dataset &header, db::Dataset &lines)
{
    struct Total {
        const char *lineField, *headerField, *label;
        double sum = 0;
    };
    // The first six entries are summed by index in the loop below and the seventh is the discount,
    // so a new total must go before ZKJE and both numbers must follow.
    Total totals[] = {{"SL", "ZSL", "总数量"}, {"JS", "ZJS", "总件数"}, {"SS", "ZSS", "总散数"}, {"JE", "ZJE", "总金额"},
                      {"SE", "ZSE", "总税额"}, {"HJ", "ZHJ", "总合计"}, {"ZKJE", "ZZK", "总折扣"}};
    const bool discounts = lines.hasField(QStringLiteral("ZKJE")); // an order has no discount amounts
    const int position = lines.recNo();
    for (bool more = lines.first(); more; more = lines.next()) {
        for (int i = 0; i < 6; ++i) // the discount total (last) follows the line's ZKJE set below
            totals[i].sum += lines[QLatin1String(totals[i].lineField)].asFloat();
        if (!discounts)
            continue;
        const std::optional<double> discount =
            LineDiscountAmount(lines[QStringLiteral("YJ")].asFloat(), lines[QStringLiteral("SL")].asFloat(),
                               lines[QStringLiteral("ZK")].asFloat(), lines[QStringLiteral("JE")].asFloat());
        // The line is posted only when its stored discount differs, an empty field and no discount
        // counting as equal, so that recalculating does not mark untouched lines as modified.
        const bool changed = discount ? lines[QStringLiteral("ZKJE")].asFloat() != *discount : !lines[QStringLiteral("ZKJE")].isNull();
        if (changed) {
            lines.edit();
            lines[QStringLiteral("ZKJE")].setValue(discount ? QVariant(*discount) : QVariant());
            lines.post();
        }
        totals[6].sum += discount.value_or(0);
    }
    lines.setRecNo(position);
    header.edit();
    for (const Total &total : totals) {
        // The document kinds have different header fields; a total without a field there is
        // skipped.
        if (!header.hasField(QLatin1String(total.headerField)))
            continue;
        const CheckedRound rounded = RoundValueChecked(2, QString::fromUtf8(total.label), total.sum);
        if (!rounded.fault.isEmpty())
            return Outcome::failure(rounded.fault); // an out-of-range total stops the save
        header[QLatin1String(total.headerField)].setValue(rounded.value);
    }
    if (header.hasField(QStringLiteral("TJE"))) // an order's YJS is the prepayment typed, not computed
        ApplySettlementAmounts(header);
    return {};
}

// Tries three steps: the enabled supplier with the given code, then the first partner with DWLX 1,
// and at last a newly inserted supplier 10001, so a caller gets a usable row or an error.
Result<SupplierRow> DefaultSupplierRow(db::Connection &connection, const QString &code)
{
    bool failed = false;
    if (!code.isEmpty()) {
        if (auto row = FirstSupplier(connection, QStringLiteral("where BM=:BM and QY_FLAG='T'"), {{QStringLiteral("BM"), code}}, &failed))
            return *row;
    }
    // A failed first lookup skips the second and ends in the error below. Without this check a
    // database error would look like a missing supplier and lead to the insert.
    if (!failed) {
        if (auto row = FirstSupplier(connection, QStringLiteral("where DWLX=1"), {}, &failed))
            return *row;
    }
    if (failed)
        return Outcome::failure(connection.lastError());
    const SupplierRow created{QStringLiteral("10001"), QStringLiteral("我的供货商"), {}, {}};
    if (!connection.exec(QStringLiteral("insert into BM_WLDW (BM, MC, JP, DWLX, QY_FLAG) values (:BM, :MC, 'WDGHS', 1, 'T')"),
                         {{QStringLiteral("BM"), created.code}, {QStringLiteral("MC"), created.name}}))
        return Outcome::failure(connection.lastError());
    return created;
}

// The code must match in full, while JP, DH and SJ match on any part of the text. The pattern
// escapes wildcard characters, so each like needs the escape clause that goes with it.
bool OpenSupplierMatches(db::Dataset &partners, const QString &text)
{
    const QString like = QStringLiteral(" like :P") + db::likeEscapeSql();
    return partners.open(QStringLiteral("select * from BM_WLDW where QY_FLAG='T' and (BM=:BM or JP") + like + QStringLiteral(" or DH")
                             + like + QStringLiteral(" or SJ") + like + QStringLiteral(") order by BM"),
                         {{QStringLiteral("BM"), text}, {QStringLiteral("P"), ContainsPattern(text)}});
}

SupplierRow SupplierOfRow(db::Dataset &partners)
{
    // A closed or empty search result gives a blank supplier, which ApplySupplier turns into empty
    // supplier fields and the operator's own department and code.
    if (!partners.isActive() || partners.isEmpty())
        return {};
    return {partners[QStringLiteral("BM")].asString(), partners[QStringLiteral("MC")].asString(),
            partners[QStringLiteral("LLBM")].asString(), partners[QStringLiteral("LLR")].asString(),
            partners[QStringLiteral("XYTS")].asInteger()};
}

void ApplySupplier(db::Dataset &header, const PurchaseKind &kind, const SupplierRow &row)
{
    header.edit();
    // An empty code or name is stored as NULL, not as an empty string.
    header[QStringLiteral("DWBM")].setValue(row.code.isEmpty() ? QVariant() : QVariant(row.code));
    header[QStringLiteral("DWMC")].setValue(row.name.isEmpty() ? QVariant() : QVariant(row.name));
    header[QStringLiteral("BMBM")].setValue(row.liaisonDept.isEmpty() ? CurrentOperatorDept : row.liaisonDept);
    header[QStringLiteral("JBRBM")].clear(); // the department's change empties the handler first
    header[QStringLiteral("JBRBM")].setValue(row.liaisonPerson.isEmpty() ? CurrentOperatorCode : row.liaisonPerson);
    // A return takes the supplier's own credit days, while a receipt gets a fixed 30.
    if (!kind.termField.isEmpty()) // an order has no payment term
        header[kind.termField].setValue(kind.code == QLatin1String("THD") ? row.creditDays : 30);
}

// Makes the lines fit to save: blank ones go, the others are checked, numbered and given the
// document's ID. A failure returns at once with the cursor still on the faulty line, which is the
// current line the message speaks of; lines before it have already been changed.
Outcome CheckLines(const PurchaseKind &kind, db::Dataset &header, db::Dataset &lines)
{
    const QString id = header[QStringLiteral("ID")].asString();
    lines.first();
    while (!lines.eof()) {
        if (lines[QStringLiteral("SPBM")].asString().trimmed().isEmpty()) {
            // Removing a line brings the following one under the cursor, so the loop goes on
            // without next; calling it here would pass over a line unchecked.
            lines.remove();
            continue;
        }
        QString missing;
        if (lines.hasField(QStringLiteral("CKBM")) && lines[QStringLiteral("CKBM")].asString().isEmpty())
            missing = QStringLiteral("仓库");
        // Tested after the warehouse, so when both are missing the message names the quantity.
        if (lines[QStringLiteral("SL")].asFloat() == 0)
            missing = QStringLiteral("数量");
        if (!missing.isEmpty())
            return Outcome::failure(QStringLiteral("当前行的[") + missing + QStringLiteral("]还没有填写呢！"));
        lines.edit();
        // With the blank lines before it already gone, the record number gives a sequence without
        // gaps: if the second of three lines is blank, the remaining two become 1 and 2.
        lines[QStringLiteral("XH")].setValue(lines.recNo());
        lines[QStringLiteral("ID")].setValue(id);
        lines.post();
        // The document's summary is made from the goods name of the first line that stays.
        if (lines.recNo() == 1)
            SetDocSummary(kind.code, header, lines[QStringLiteral("SPMC")].asString());
        lines.next();
    }
    if (lines.isEmpty())
        return Outcome::failure(QStringLiteral("还没有填写商品明细呢！"));
    return {};
}

Result<QString> SaveDocument(db::Connection &connection, const PurchaseKind &kind, db::Dataset &header,
                             db::Dataset &lines, db::Dataset &settlement, bool isNew)
{
    QString id = header[QStringLiteral("ID")].asString();
    // Declared before the transaction and so destroyed after it: on an early return the
    // transaction has ended by the time the guard acts on the datasets.
    db::BatchGuard guard({&header, &lines, &settlement}); // a rollback leaves them unsaved
    db::Transaction transaction(connection);
    // The approval state is checked under a lock inside the same transaction as the write, so the
    // document cannot be approved between the check and the save.
    if (const Outcome unapproved = LockUnapproved(connection, transaction, kind.headerTable(), id, QStringLiteral("该单已审核通过，不能修改！"));
        !unapproved)
        return unapproved;
    if (!LockReferencedOrder(connection, header))
        return Outcome::failure(connection.lastError());
    const Result<QString> saved =
        ClaimWriteAndCommit(connection, transaction, kind.code, kind.headerTable(), id, isNew, {&header, &lines, &settlement});
    // The guard is released only once the commit has succeeded; after a failure the datasets still
    // hold their changes and the save can be tried again.
    if (saved)
        guard.dismiss();
    return saved;
}

Outcome DeleteDocument(db::Connection &connection, const PurchaseKind &kind, const QString &id)
{
    // The tables are listed from the dependents to the header: settlement, lines, header.
    return DeleteUnapprovedDocument(connection, {kind.settlementTable(), kind.lineTable(), kind.headerTable()}, id);
}

// Approves a document or takes the approval back. The steps run as one posting in a fixed order:
// lock and check the state, run the kind's own hook, stamp the header and write it.
Outcome PostDocument(db::Connection &connection, const PurchaseKind &kind, db::Dataset &header, bool approving,
                     const PostingHook &hook)
{
    const QString id = header[QStringLiteral("ID")].asString();
    const auto post = [&]() {
        if (const Outcome state = LockForApproval(connection, kind.headerTable(), id, approving); !state) {
            // The posting step can only report true or false, so the reason is put on the
            // connection, where the code after RunPosting reads it.
            connection.setLastError(state.message());
            return false;
        }
        // The hook runs after the state check and before the stamp, so it never works on a
        // document in the wrong state, and its failure keeps the header from being stamped. A hook
        // that returns false has its message read from the connection's last error.
        if (hook && !hook(connection, approving))
            return false;
        header.edit();
        StampApproval(header, approving);
        return PostAndWriteBatch(header);
    };
    if (!RunPosting(post, {&header}, connection))
        return Outcome::failure(connection.lastError());
    return {};
}

QString ContainsPattern(const QString &typed)
{
    // Wildcards typed by the operator are escaped before the two percent signs are added, so they
    // count as plain characters. A query using this pattern must add db::likeEscapeSql().
    return QLatin1Char('%') + db::likeText(typed, false) + QLatin1Char('%');
}

bool OpenGoodsMatches(db::Dataset &goods, const QString &text, GoodsEntry entry)
{
    // For a picked goods item or an extra barcode the text already is a goods code, so it must
    // match exactly; a pattern could bring in other goods whose barcode or name contains it.
    const bool exact = entry == GoodsEntry::Picked || entry == GoodsEntry::ExtraBarcode;
    const QString like = QStringLiteral(" like :P") + db::likeEscapeSql();
    const QString condition = exact ? QStringLiteral("BM=:T")
                                    : QStringLiteral("(BM=:T or TM") + like + QStringLiteral(" or JP") + like + QStringLiteral(" or MC")
                                          + like + QLatin1Char(')');
    return goods.open(QStringLiteral("select * from BM_SP where QY_FLAG='T' and ") + condition + QStringLiteral(" order by LB, BM"),
                      {{QStringLiteral("T"), text}, {QStringLiteral("P"), ContainsPattern(text)}});
}

// Finds goods together with their stock in one department, the sum arriving as SL. The inner join
// drops goods without available stock; the left join keeps them, with SL empty when the department
// has no row.
bool OpenGoodsWithStock(db::Dataset &goods, const QString &text, GoodsEntry entry, const QString &stockDept, bool onlyAvailable)
{
    const bool exact = entry == GoodsEntry::Picked || entry == GoodsEntry::ExtraBarcode;
    const QString condition = exact ? QStringLiteral("S.BM=:T")
                                    : QStringLiteral("(S.TM=:T or S.BM=:T or S.JP like :P") + db::likeEscapeSql() + QLatin1Char(')');
    return goods.open(QStringLiteral("select * from BM_SP S ") + (onlyAvailable ? QStringLiteral("inner") : QStringLiteral("left"))
                          + QStringLiteral(" join (select SPBM, sum(KYSL) as SL from KC_KCDTB where BMBM=:D")
                          + (onlyAvailable ? QStringLiteral(" and KYSL>0") : QString())
                          + QStringLiteral(" group by SPBM) K on S.BM=K.SPBM where ") + condition
                          + QStringLiteral(" and S.QY_FLAG='T' order by S.LB, S.BM"),
                      {{QStringLiteral("T"), text}, {QStringLiteral("P"), ContainsPattern(text)}, {QStringLiteral("D"), stockDept}});
}

bool OpenAvailableStockRows(db::Dataset &rows, const QString &stockDept, const QString &goods)
{
    return rows.open(QStringLiteral("select * from KC_KCDTB where BMBM=:D and SPBM=:S and KYSL>0 order by CKBM"),
                     {{QStringLiteral("D"), stockDept}, {QStringLiteral("S"), goods}});
}

QString ExtraBarcodeGoods(db::Connection &connection, const QString &text)
{
    return FirstTextOf(connection, QStringLiteral("select SPBM from SP_YPDM where SPTM=?"), {text});
}

// Chooses the line for an entered goods item. True means an existing line was raised by one and
// posted, so nothing is left to fill. False means the current line is open, new or reused, and the
// caller fills and posts it, as FillLineFromGoods does.
bool TakeLineForGoods(db::Dataset &lines, const QString &goodsCode, GoodsEntry entry, bool addUp)
{
    const bool scanned = entry == GoodsEntry::Barcode || entry == GoodsEntry::ExtraBarcode;
    if (scanned && addUp && lines.locate(QStringLiteral("SPBM"), {goodsCode})) {
        lines.edit();
        lines[QStringLiteral("SL")].setValue(lines[QStringLiteral("SL")].asFloat() + 1);
        lines.post();
        return true;
    }
    // A scan that found no line to add to continues at the end of the list, wherever the cursor
    // was.
    if (scanned && addUp)
        lines.last();
    // A scan takes over the current line only if it has no goods yet, else it appends. Goods
    // entered in another way replace those of the current line, as the operator is working on it.
    if (lines.isEmpty() || (scanned && !lines[QStringLiteral("SPBM")].asString().isEmpty())) {
        lines.append();
        lines[QStringLiteral("XH")].setValue(lines.recordCount());
    } else {
        lines.edit();
    }
    return false;
}

namespace {

// The line's member, retail and wholesale prices: the goods' own, or the department's row of
// SP_PRICE when asked and present.
void FillLineSalePrices(db::Dataset &goods, db::Dataset &lines, const LineDefaults &defaults)
{
    // Both sources keep the order PFJ, LSJ, HYJ, which the three assignments below rely on.
    QVariantList prices = {goods[QStringLiteral("PFJ")].value(), goods[QStringLiteral("LSJ")].value(), goods[QStringLiteral("HYJ")].value()};
    // The result is ignored on purpose: with no department row the goods' own prices stay. A row
    // that is found replaces all three, its empty values included.
    if (defaults.deptSalePrices) {
        (void)lines.connection()->forEachRow(
            QStringLiteral("select PFJ, LSJ, HYJ from SP_PRICE where BMBM=:D and SPBM=:S"),
            {{QStringLiteral("D"), defaults.stockDept}, {QStringLiteral("S"), goods[QStringLiteral("BM")].value()}},
            [&](const db::Row &row) { prices = {row.value(0), row.value(1), row.value(2)}; });
    }
    lines[QStringLiteral("PFJ")].setValue(prices[0]);
    lines[QStringLiteral("LSJ")].setValue(prices[1]);
    lines[QStringLiteral("HYJ")].setValue(prices[2]);
}

// Recomputes the line from the field just written, with a guard of its own: the window's switch
// is off while the program fills lines.
void Recompute(const QString &field, db::Dataset &lines)
{
    bool guard = true;
    CalcDocLine(field, lines, guard, LineSide::Purchase);
}

// The purchase price of a line with no last receipt price: ZK := the discount, the field of the
// price rule := the price, the line recomputed from it.
void PriceLine(db::Dataset &lines, double price, double discount)
{
    // Discount and price are both set before the recompute, which works from the values on the
    // line.
    lines[QStringLiteral("ZK")].setValue(discount);
    lines[PurchasePriceRule].setValue(price);
    Recompute(PurchasePriceRule, lines);
}

// The fixed warehouse, else the department's for the goods' storage condition, else the last set.
void FillLineWarehouse(db::Dataset &goods, db::Dataset &lines, const LineDefaults &defaults)
{
    // The choices are tried in order, and the first with a code wins. If none has one, the line
    // gets an empty warehouse, which CheckLines later refuses.
    WarehouseChoice warehouse{defaults.fixedWarehouseCode, defaults.fixedWarehouseName};
    if (warehouse.code.isEmpty())
        warehouse = DefaultWarehouse(defaults.stockDept, goods[QStringLiteral("CCTJ")].asString());
    if (warehouse.code.isEmpty())
        warehouse = {defaults.lastWarehouseCode, defaults.lastWarehouseName};
    lines[QStringLiteral("CKBM")].setValue(warehouse.code);
    lines[QStringLiteral("CKMC")].setValue(warehouse.name);
}

} // namespace

// Fills a line that is already in edit state from the current goods record, prices it and posts
// it. The price comes from the last receipt if wanted and found, then from the goods' GZJ, then
// JJ, then the stock cost.
void FillLineFromGoods(db::Dataset &header, db::Dataset &goods, db::Dataset &lines, const LineDefaults &defaults)
{
    // A quantity typed on the line before its goods stays; otherwise the line counts one.
    const double typedQuantity = lines[QStringLiteral("SPBM")].asString().isEmpty() ? lines[QStringLiteral("SL")].asFloat() : 0;
    // The typed quantity is read before SPBM is written below, since an empty SPBM is what marks
    // it as typed in advance. A typed 5 stays 5; nothing, zero or a negative number becomes 1, and
    // so does the quantity of a line whose goods are being replaced.
    const double quantity = typedQuantity > 0 ? typedQuantity : 1;
    // Each pair names the line's field first and the goods' field second.
    for (const char *field : {"SPTM:TM", "SPMC:MC", "SX01:SX01", "SX02:SX02", "SX03:SX03", "SX04:SX04", "JLDW:JLDW", "MJSL:MJSL"}) {
        const QStringList pair = QString::fromLatin1(field).split(QLatin1Char(':'));
        lines[pair[0]].setValue(goods[pair[1]].value());
    }
    lines[QStringLiteral("SPBM")].setValue(goods[QStringLiteral("BM")].value());
    lines[QStringLiteral("SL")].setValue(quantity);
    lines[QStringLiteral("SS")].setValue(quantity);
    const double rate = goods[QStringLiteral("RT")].asFloat();
    // A goods rate of 0 counts as not set and takes the default rate when that is above 0: with a
    // default of 13, goods at 0 get 13 and goods at 9 keep 9.
    lines[QStringLiteral("RT")].setValue(rate == 0 && DefaultTaxRate > 0 ? DefaultTaxRate : rate);
    // A reused line may still hold the list prices of its former goods; they are emptied before
    // the new price is worked out.
    lines[QStringLiteral("YJ")].clear();
    lines[QStringLiteral("YJ_HS")].clear();
    if (defaults.salePrices)
        FillLineSalePrices(goods, lines, defaults);
    if (lines.hasField(QStringLiteral("CKBM")))
        FillLineWarehouse(goods, lines, defaults);
    // This branch sets no price itself: it relies on LastPurchasePrice having put the price on the
    // line and only recomputes from the quantity. The goods code must be on the line by now.
    if (defaults.lastPrice && LastPurchasePrice(header, lines, *lines.connection()) > 0) {
        Recompute(QStringLiteral("SL"), lines);
    } else {
        const double tracking = goods[QStringLiteral("GZJ")].asFloat();
        const double price = tracking != 0 ? tracking : goods[QStringLiteral("JJ")].asFloat();
        // The stock cost is the last resort, for goods with neither GZJ nor JJ. It is written to
        // DJ and the line recomputed from there, unlike the other prices, which go through the
        // field of the price rule.
        if (price == 0 && defaults.stockCost) {
            lines[QStringLiteral("ZK")].setValue(defaults.discount);
            lines[QStringLiteral("DJ")].setValue(*defaults.stockCost);
            Recompute(QStringLiteral("DJ"), lines);
        } else {
            PriceLine(lines, price, defaults.discount);
        }
    }
    if (lines.hasField(QStringLiteral("WDSL"))) { // an order line: nothing received yet
        lines[QStringLiteral("YDSL")].clear();
        KeepOpenQuantity(lines);
    }
    lines.post();
}

// Prices all lines with goods again, for example after the header has changed, keeping their
// quantities. The last receipt price comes first; otherwise the goods' JJ is used with the given
// discount.
void RepriceLines(db::Dataset &header, db::Dataset &lines, double discount)
{
    const int position = lines.recNo();
    for (bool more = lines.first(); more; more = lines.next()) {
        const QString goods = lines[QStringLiteral("SPBM")].asString();
        // Skipped before edit, so a blank line is neither changed nor posted.
        if (goods.isEmpty())
            continue;
        lines.edit();
        if (LastPurchasePrice(header, lines, *lines.connection()) > 0)
            Recompute(QStringLiteral("SL"), lines);
        else
            PriceLine(lines, ProductFieldValue(QStringLiteral("JJ"), goods, *lines.connection()), discount);
        lines.post();
    }
    lines.setRecNo(position);
}

// Puts one discount on all lines and lets the price rule recompute each from ZK; the cursor goes
// back to where it was.
void ApplyDocumentDiscount(db::Dataset &lines, double discount)
{
    const int position = lines.recNo();
    for (bool more = lines.first(); more; more = lines.next()) {
        lines.edit();
        lines[QStringLiteral("ZK")].setValue(discount);
        ApplyPriceRule(QStringLiteral("ZK"), lines, false, 0, 0);
        lines.post();
    }
    lines.setRecNo(position);
}

// Rebuilds the settlement lines for the payment method in the header. An ordinary method gives one
// line, its own; a method with LX 9 gives one line for each enabled method with LX 0 or 1, among
// which the payment can be split.
bool BuildSettlementLines(db::Connection &connection, db::Dataset &header, db::Dataset &settlement, const QString &paidField)
{
    const QString chosen = header[QStringLiteral("JSFSBM")].asString();
    db::Dataset methods(&connection);
    if (!methods.open(QStringLiteral("select * from BM_JSFS where QY_FLAG='T' and (BM=:BM or (LX in (0,1) and exists "
                                     "(select 1 from BM_JSFS M where M.BM=:BM and M.LX=9))) order by BM"),
                      {{QStringLiteral("BM"), chosen}})) {
        connection.setLastError(methods.lastError());
        return false;
    }
    // The old lines are removed only after the methods were read, so a failed query leaves the
    // split as it was. first() returns false once the dataset is empty, which ends the loop.
    while (settlement.first())
        settlement.remove();
    const bool multiAccount = methods.locate(QStringLiteral("BM"), {chosen}) && methods[QStringLiteral("LX")].asInteger() == 9;
    bool paidPlaced = false;
    for (bool more = methods.first(); more; more = methods.next()) {
        const QString code = methods[QStringLiteral("BM")].asString();
        // One comparison serves both cases. With LX 9 multiAccount is true, and the chosen method
        // itself is skipped; otherwise it is false, and a method other than the chosen one is
        // skipped.
        if (multiAccount == (code == chosen))
            continue; // a multi-account method lists the others; an ordinary one only itself
        settlement.append();
        settlement[QStringLiteral("ID")].setValue(header[QStringLiteral("ID")].value());
        settlement[QStringLiteral("XH")].setValue(settlement.recordCount());
        for (const char *field : {"BM", "MC", "KM1BM", "KM2BM", "KM3BM", "KMBM", "KMQC"})
            settlement[QLatin1String(field)].setValue(methods[QLatin1String(field)].value());
        // The whole paid amount goes on the first line and the others start empty: 300 paid over
        // methods 01 and 02 gives 300 on 01 and nothing on 02, so the lines add up to the amount
        // paid.
        if (!paidPlaced)
            settlement[QStringLiteral("JSJE")].setValue(header[paidField].value());
        paidPlaced = true;
        settlement.post();
    }
    return true;
}

void ClearSettlementSplit(db::Dataset &header, db::Dataset &settlement)
{
    while (settlement.first())
        settlement.remove();
    header.edit();
    // With nothing paid, the recompute that follows makes the whole due amount open again. XJS
    // must be set first, as it is read there.
    header[QStringLiteral("XJS")].setValue(0);
    ApplySettlementAmounts(header);
}

void EditFreeLine(db::Dataset &lines)
{
    // The current line is reused only when it has no goods; otherwise a new one is appended, so no
    // filled line is overwritten.
    if (lines.isEmpty() || !lines[QStringLiteral("SPBM")].asString().isEmpty()) {
        lines.append();
        lines[QStringLiteral("XH")].setValue(lines.recordCount());
    } else {
        lines.edit();
    }
}

namespace {

// CompleteImportedLines pairs this list by index with its own list of BM_SP fields, so the order
// and length of both must match.
const QStringList CopiedGoodsFields = {QStringLiteral("SPBM"), QStringLiteral("SPTM"), QStringLiteral("SPMC"), QStringLiteral("SX01"),
                                       QStringLiteral("SX02"), QStringLiteral("SX03"), QStringLiteral("SX04"), QStringLiteral("JLDW")};

// The goods rows of the codes the source table's lines of the document hold.
bool openSourceGoods(db::Dataset &goods, const QString &lineTable, const QString &id)
{
    // The table name cannot be bound and is built from the document kind; the ID is bound. QY_FLAG
    // is not tested, so goods disabled since then are found as well.
    return goods.open(QStringLiteral("select * from BM_SP where BM in (select SPBM from ") + lineTable + QStringLiteral(" where ID=:ID)"),
                      {{QStringLiteral("ID"), id}});
}

} // namespace

// Copies the lines of another document into this one, keeping its prices and discounts but working
// out the amounts again. The lines are added to those already present, and false means the source
// could not be read.
bool CopyReferenceLines(db::Dataset &lines, const QString &sourceKind, const QString &id, const LineDefaults &defaults)
{
    const bool fromOrder = sourceKind == QLatin1String("DHD");
    const QString table = sourceKind + QStringLiteral("_MX");
    db::Connection &connection = *lines.connection();
    db::Dataset source(&connection), goods(&connection);
    if (!source.open(QStringLiteral("select * from ") + table + QStringLiteral(" where ID=:ID order by XH"), {{QStringLiteral("ID"), id}})
        || !openSourceGoods(goods, table, id)) {
        connection.setLastError(source.lastError() + goods.lastError());
        return false;
    }
    for (bool more = source.first(); more; more = source.next()) {
        // The first copied line may fill a blank current line; each later one is appended, because
        // the line before it now has goods.
        EditFreeLine(lines);
        for (const QString &field : CopiedGoodsFields
                 + QStringList{QStringLiteral("YJ"), QStringLiteral("YJ_HS"), QStringLiteral("ZK"), QStringLiteral("DJ"), QStringLiteral("DJ_HS")})
            lines[field].setValue(source[field].value());
        // From an order only the quantity still to come is taken: 10 ordered and 4 received leave
        // a WDSL of 6, and the new line gets 6.
        lines[QStringLiteral("SL")].setValue(source[fromOrder ? QStringLiteral("WDSL") : QStringLiteral("SL")].value());
        lines[QStringLiteral("RT")].clear();
        Recompute(QStringLiteral("SL"), lines);
        LineDefaults place = defaults;
        // The source line's warehouse is offered as the last choice, after the fixed one and the
        // department's default. Order lines carry none, so for them it stays empty.
        place.lastWarehouseCode = fromOrder ? QString() : source[QStringLiteral("CKBM")].asString();
        place.lastWarehouseName = fromOrder ? QString() : source[QStringLiteral("CKMC")].asString();
        // If the goods record is gone, the line is still posted, with the copied fields but
        // without pack size, sale prices or warehouse.
        if (goods.locate(QStringLiteral("BM"), {source[QStringLiteral("SPBM")].value()})) {
            lines[QStringLiteral("MJSL")].setValue(goods[QStringLiteral("MJSL")].value());
            // Comes after MJSL is set, because the split into packs and loose pieces depends on
            // the pack size.
            SyncPackQuantities(QStringLiteral("SL"), lines);
            if (defaults.salePrices)
                FillLineSalePrices(goods, lines, defaults);
            FillLineWarehouse(goods, lines, place);
        }
        lines.post();
    }
    return true;
}

// Completes lines read from an import, filling what is missing and leaving given values alone. The
// order matters: goods fields with the pack size first, then quantities, then price and amounts,
// each step using the one before.
void CompleteImportedLines(db::Dataset &lines, const LineDefaults &defaults)
{
    db::Dataset goods(lines.connection());
    for (bool more = lines.first(); more; more = lines.next()) {
        const QString code = lines[QStringLiteral("SPBM")].asString();
        const QString barcode = lines[QStringLiteral("SPTM")].asString();
        if (code.isEmpty() && barcode.isEmpty())
            continue; // left for the save, which drops it
        lines.edit();
        // The code decides when there is one, and the barcode is used only without it. A failed
        // query counts as not found, and the line then goes on with just its imported values.
        const bool found = goods.open(code.isEmpty() ? QStringLiteral("select * from BM_SP where TM=:T") : QStringLiteral("select * from BM_SP where BM=:T"),
                                      {{QStringLiteral("T"), code.isEmpty() ? barcode : code}})
                           && !goods.isEmpty();
        if (found) {
            const QStringList sourceFields = {QStringLiteral("BM"), QStringLiteral("TM"), QStringLiteral("MC"), QStringLiteral("SX01"),
                                              QStringLiteral("SX02"), QStringLiteral("SX03"), QStringLiteral("SX04"), QStringLiteral("JLDW")};
            for (int i = 0; i < CopiedGoodsFields.size(); ++i)
                if (lines[CopiedGoodsFields[i]].asString().isEmpty())
                    lines[CopiedGoodsFields[i]].setValue(goods[sourceFields[i]].value());
            if (lines[QStringLiteral("MJSL")].isNull())
                lines[QStringLiteral("MJSL")].setValue(goods[QStringLiteral("MJSL")].value());
            if (lines[QStringLiteral("CKBM")].asString().isEmpty()) {
                // A copy without the last-used warehouse: an imported line gets the fixed or the
                // department's warehouse, or stays empty.
                LineDefaults place = defaults;
                place.lastWarehouseCode.clear();
                place.lastWarehouseName.clear();
                FillLineWarehouse(goods, lines, place);
            }
        }
        const double packs = lines[QStringLiteral("JS")].asFloat() + lines[QStringLiteral("SS")].asFloat();
        // Whichever side was imported supplies the other: SL 12 with no packs fills JS and SS,
        // while JS 2 and SS 3 without SL give the quantity. If both are present they are left as
        // imported.
        if (lines[QStringLiteral("SL")].asFloat() > 0 && packs == 0)
            SyncPackQuantities(QStringLiteral("SL"), lines);
        else if (lines[QStringLiteral("SL")].asFloat() == 0 && packs > 0)
            SyncPackQuantities(QStringLiteral("SS"), lines);
        // Gives the line a price if it has none and computes its amounts. A price already there is
        // kept, so calling this for a line that lacks only its amounts changes just those.
        const auto priceFromGoods = [&] {
            if (lines[PurchasePriceRule].asFloat() == 0) {
                const double tracking = found ? goods[QStringLiteral("GZJ")].asFloat() : 0;
                // Goods with a GZJ of 9 give 9, and goods with a GZJ of 0 give their JJ. Without a
                // goods record the price stays 0, and goods is not read, as it has no record to
                // read from.
                lines[PurchasePriceRule].setValue(tracking != 0 || !found ? tracking : goods[QStringLiteral("JJ")].asFloat());
            }
            ApplyPriceRule(QStringLiteral("JJ"), lines, true, DefaultTaxRate, defaults.discount);
        };
        if (lines[PurchasePriceRule].asFloat() == 0)
            priceFromGoods();
        // An imported amount is trusted and only its total is added: JE 100 and SE 13 give HJ 113.
        // A line without an amount is computed from its price instead.
        if (lines[QStringLiteral("JE")].asFloat() != 0 && lines[QStringLiteral("HJ")].asFloat() == 0)
            lines[QStringLiteral("HJ")].setValue(
                RoundMoney(QStringLiteral("价税合计"), lines[QStringLiteral("JE")].asFloat() + lines[QStringLiteral("SE")].asFloat()));
        else if (lines[QStringLiteral("JE")].asFloat() == 0)
            priceFromGoods();
        lines.post();
    }
}

// Copies a receipt's lines into a return with quantities, prices, tax and amounts exactly as
// received. Nothing is recomputed, so returning a whole receipt cancels its figures without
// rounding differences.
bool CopyReceiptLinesForReturn(db::Dataset &lines, const QString &receiptId, const LineDefaults &defaults)
{
    db::Connection &connection = *lines.connection();
    const db::Params params{{QStringLiteral("ID"), receiptId}};
    db::Dataset source(&connection), dept(&connection);
    // The join adds the goods' storage condition CCTJ, which the choice of warehouse below needs;
    // the second query reads the receipt's department.
    if (!source.open(QStringLiteral("select M.*, S.CCTJ from RKD_MX M inner join BM_SP S on M.SPBM=S.BM where M.ID=:ID order by M.XH"), params)
        || !dept.open(QStringLiteral("select B.BM, B.FL, B.LX from BM_BM B inner join RKD_ZB Z on Z.BMBM=B.BM where Z.ID=:ID"), params)) {
        connection.setLastError(source.lastError() + dept.lastError());
        return false;
    }
    // Tells whether the receipt was stocked in another department than the one returning. If its
    // department is not found, it counts as the same.
    const bool otherDept = !dept.isEmpty() && StockDeptOf(dept) != defaults.stockDept;
    static const QStringList fields = CopiedGoodsFields
        + QStringList{QStringLiteral("MJSL"), QStringLiteral("SL"), QStringLiteral("JS"), QStringLiteral("SS"), QStringLiteral("YJ"),
                      QStringLiteral("YJ_HS"), QStringLiteral("DJ_HS"), QStringLiteral("ZK"), QStringLiteral("DJ"), QStringLiteral("JE"),
                      QStringLiteral("RT"), QStringLiteral("SE"), QStringLiteral("HJ")};
    for (bool more = source.first(); more; more = source.next()) {
        EditFreeLine(lines);
        for (const QString &field : fields)
            lines[field].setValue(source[field].value());
        // A fixed warehouse comes first. Within the same stock department the goods go out of the
        // warehouse that received them; for another department that warehouse does not apply, so
        // its own default for the storage condition is taken.
        WarehouseChoice warehouse{defaults.fixedWarehouseCode, defaults.fixedWarehouseName};
        if (warehouse.code.isEmpty() && otherDept)
            warehouse = DefaultWarehouse(defaults.stockDept, source[QStringLiteral("CCTJ")].asString());
        else if (warehouse.code.isEmpty())
            warehouse = {source[QStringLiteral("CKBM")].asString(), source[QStringLiteral("CKMC")].asString()};
        lines[QStringLiteral("CKBM")].setValue(warehouse.code);
        lines[QStringLiteral("CKMC")].setValue(warehouse.name);
        lines.post();
    }
    return true;
}
