/*
 * Approves and reverses purchase documents by turning their stored lines into stock moves, goods
 * prices, order receipts and a change of the supplier's balance. PostPurchase hands PostDocument a
 * hook that opens the lines and runs postLines, which takes these steps in turn and stops at the
 * first that fails. The steps write through the one connection, so a false result undoes the
 * earlier ones with the transaction. The reason for a refusal travels in the connection's last
 * error, since the hook itself returns only a bool.
 */
#include "purchasing/ReceiptPosting.h"

#include "core/Lookups.h"
#include "core/PartnerBalances.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/StockPosting.h"

#include <QHash>

namespace {

// These names are the same on the lines, the goods rows and the department price rows, which lets
// copyLinePrices serve both targets.
const QStringList LinePrices = {QStringLiteral("PFJ"), QStringLiteral("LSJ"), QStringLiteral("HYJ")};

// Any kind other than RKD is handled as a return: stock goes out on approval and the balance field
// is YINSYE.
bool isReceipt(const PurchaseKind &kind)
{
    return kind.code == QLatin1String("RKD");
}

// Moves the dataset's error to the connection, where the caller of the hook looks for it, and
// returns false so that a failing step can end in one statement.
bool failWith(db::Connection &connection, const db::Dataset &dataset)
{
    connection.setLastError(dataset.lastError());
    return false;
}

// The stock department of the document's department, read on the posting's connection.
QString stockDeptOn(db::Connection &connection, const QString &dept)
{
    // Falls back to the department itself when the read fails or finds no row.
    db::Dataset row(&connection);
    if (!row.open(QStringLiteral("select BM, FL, LX from BM_BM where BM=:BM"), {{QStringLiteral("BM"), dept}}) || row.isEmpty())
        return dept;
    return StockDeptOf(row);
}

// The markup of each sale price of the goods row.
const std::pair<const char *, const char *> Markups[] = {{"FD_PFJ", "PFJ"}, {"FD_LSJ", "LSJ"}, {"FD_HYJ", "HYJ"}, {"FD1", "P1"},
                                                         {"FD2", "P2"},     {"FD3", "P3"},     {"FD4", "P4"},     {"FD5", "P5"}};

// Expects goods to be in edit state; the caller posts. With a rule price of 10 and a markup of 25,
// the price becomes 10 x 1.25 = 12.5; a markup of 0 leaves the stored price.
void applyMarkups(db::Dataset &goods, double rulePrice)
{
    for (const auto &[markup, price] : Markups) {
        const double percent = goods[QLatin1String(markup)].asFloat();
        if (percent != 0)
            goods[QLatin1String(price)].setValue(RoundValue(PriceDecimals, {}, rulePrice * (percent / 100 + 1)));
    }
}

// The line's sale prices into the row; an empty price keeps the stored one.
void copyLinePrices(db::Dataset &lines, db::Dataset &row)
{
    for (const QString &field : LinePrices)
        if (!lines[field].isNull())
            row[field].setValue(lines[field].value());
}

// The department price row of the goods, appended when missing.
void editDeptPriceRow(db::Dataset &deptPrices, const QString &stockDept, const QString &deptName, const QString &goods)
{
    // Either path leaves the row open for editing, and the caller must fill in the prices and
    // post. Goods repeated on a later line find the row appended earlier, so no second one is
    // added.
    if (deptPrices.locate(QStringLiteral("SPBM"), {goods})) {
        deptPrices.edit();
        return;
    }
    deptPrices.append();
    deptPrices[QStringLiteral("BMBM")].setValue(stockDept);
    deptPrices[QStringLiteral("SPBM")].setValue(goods);
    deptPrices[QStringLiteral("BMMC")].setValue(deptName);
}

bool postLines(db::Connection &connection, const PurchaseKind &kind, db::Dataset &header, db::Dataset &lines, bool approving,
               const SalePriceEntry &prices)
{
    const QString stockDept = stockDeptOn(connection, header[QStringLiteral("BMBM")].asString());
    // Receipt approval gives 1 and its reversal -1; return approval gives -1 and its reversal 1.
    const int sign = (isReceipt(kind) ? 1 : -1) * (approving ? 1 : -1);
    const bool attributes = lines.hasField(QStringLiteral("DEF1"));
    QList<StockMove> moves;
    QHash<QString, double> received; // per goods, for the order
    QStringList receivedOrder;
    (void)ForEachLineBackward(lines, true, [&] {
        StockMove move = LineMove(lines, stockDept, QStringLiteral("JE"), sign);
        if (attributes)
            for (const char *field : {"DEF1", "DEF2", "DEF3", "DEF4", "DEF5"})
                move.attributes << lines[QLatin1String(field)].asString();
        if (!received.contains(move.goods))
            receivedOrder << move.goods;
        // Goods on two lines with SL 3 and 2 reach the order as one quantity of 5.
        received[move.goods] += lines[QStringLiteral("SL")].asFloat();
        moves << move;
        return true;
    });
    if (!PostStockLines(moves, approving ? ApproveAction : ReverseAction, connection))
        return false;
    // Runs on approval only, so a reversal leaves the goods prices as they are.
    if (isReceipt(kind) && approving && !UpdateGoodsPrices(connection, header, lines, stockDept, prices))
        return false;
    const QString order = header.hasField(QStringLiteral("ID_DHD")) ? header[QStringLiteral("ID_DHD")].asString() : QString();
    if (!order.isEmpty()) {
        // The quantity is passed unsigned; the approving flag carries the direction.
        for (const QString &goods : receivedOrder)
            if (!ReceiveOnPurchaseOrder(order, goods, RoundStored(received[goods]), approving, connection))
                return false;
    }
    // The open amount as stored (the header is locked): a settlement meanwhile refuses the reversal.
    double open = 0;
    bool settled = false;
    if (!connection.forEachRow(QStringLiteral("select WJS, EJS, XJS from ") + kind.headerTable() + QStringLiteral(" where ID=:ID"),
                               {{QStringLiteral("ID"), header[QStringLiteral("ID")].value()}}, [&](const db::Row &row) {
                                   open = row.value(0).toDouble();
                                   // Both sides are rounded so that floating-point noise does not
                                   // count as a settlement. XJS 100 with EJS 150 blocks the
                                   // reversal.
                                   settled = RoundStored(row.value(1).toDouble()) != RoundStored(row.value(2).toDouble());
                               }))
        return false;
    // Stock and order have already been changed here, so this refusal relies on the rollback.
    if (!approving && settled) {
        connection.setLastError(QStringLiteral("该单已有其它相关结算记录，不能取消审核！"));
        return false;
    }
    db::Dataset partner(&connection);
    if (!partner.open(QStringLiteral("select * from BM_WLDW where BM=:BM"), {{QStringLiteral("BM"), header[QStringLiteral("DWBM")].value()}}))
        return failWith(connection, partner);
    return UpdatePartnerBalance(partner, isReceipt(kind) ? QStringLiteral("YINFYE") : QStringLiteral("YINSYE"), approving, false,
                                open)
        && WriteBatch(partner);
}

} // namespace

bool UpdateGoodsPrices(db::Connection &connection, db::Dataset &header, db::Dataset &lines, const QString &stockDept,
                       const SalePriceEntry &prices)
{
    const db::Params params{{QStringLiteral("ID"), header[QStringLiteral("ID")].value()}, {QStringLiteral("D"), stockDept}};
    db::Dataset goods(&connection);
    if (!goods.open(QStringLiteral("select * from BM_SP where BM in (select SPBM from RKD_MX where ID=:ID)"), params))
        return failWith(connection, goods);
    // AutoSalePrice takes precedence: typed prices are ignored while it is on.
    const bool typedPrices = !AutoSalePrice && prices.typed;
    const bool deptRows = typedPrices && prices.perDepartment;
    db::Dataset deptPrices(&connection);
    QString deptName;
    if (deptRows) {
        if (!deptPrices.open(QStringLiteral("select * from SP_PRICE where BMBM=:D and SPBM in (select SPBM from RKD_MX where ID=:ID)"), params))
            return failWith(connection, deptPrices);
        deptName = connection.scalar(QStringLiteral("select MC from BM_BM where BM=:D"), params).toString();
    }
    QHash<QString, int> goodsRow; // by code: a locate per line would walk all goods rows
    for (bool more = goods.first(); more; more = goods.next())
        goodsRow.insert(goods[QStringLiteral("BM")].asString(), goods.recNo());
    (void)ForEachLineBackward(lines, true, [&] {
        const QString code = lines[QStringLiteral("SPBM")].asString();
        const auto row = goodsRow.constFind(code);
        if (row == goodsRow.constEnd())
            return true;
        goods.setRecNo(*row);
        const double rulePrice = lines[PurchasePriceRule].asFloat();
        goods.edit();
        // A line without a price, such as a gift, still updates the supplier below but keeps the
        // stored GZJ and JJ.
        if (rulePrice > 0) {
            goods[QStringLiteral("GZJ")].setValue(rulePrice);
            goods[QStringLiteral("JJ")].setValue(lines[QStringLiteral("DJ")].value());
        }
        goods[QStringLiteral("GHSBM")].setValue(header[QStringLiteral("DWBM")].value());
        goods[QStringLiteral("GHSMC")].setValue(header[QStringLiteral("DWMC")].value());
        if (AutoSalePrice && rulePrice > 0)
            applyMarkups(goods, rulePrice);
        if (typedPrices && !deptRows)
            copyLinePrices(lines, goods);
        goods.post();
        if (deptRows) {
            editDeptPriceRow(deptPrices, stockDept, deptName, code);
            copyLinePrices(lines, deptPrices);
            deptPrices.post();
        }
        return true;
    });
    // Edits from the walk are held in the datasets until this point; the department rows are
    // written only after the goods rows succeed.
    return WriteBatch(goods) && (!deptRows || WriteBatch(deptPrices));
}

Outcome PostPurchase(db::Connection &connection, const PurchaseKind &kind, db::Dataset &header, bool approving,
                     const SalePriceEntry &prices)
{
    db::Dataset lines(&connection);
    return PostDocument(connection, kind, header, approving, [&](db::Connection &c, bool approve) {
        // Opened inside the hook, so a retried posting reads the lines again after the header has
        // been locked.
        if (!lines.open(QStringLiteral("select * from ") + kind.lineTable() + QStringLiteral(" where ID=:ID order by XH"),
                        {{QStringLiteral("ID"), header[QStringLiteral("ID")].value()}}))
            return failWith(c, lines);
        return postLines(c, kind, header, lines, approve, prices);
    });
}
