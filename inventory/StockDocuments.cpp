/*
 * Carries stock documents through entry, saving and approval, with the flags of a StockDocKind
 * choosing the path instead of one class per document. The goods lookups and entry prices feed the
 * lines, RecalcStockTotals keeps the header sums, and CheckStockLines prepares the lines;
 * SaveStockDocument does not call that check or MissingHeaderField, so callers run them first.
 * Approval turns the lines into signed StockMoves and posts them together with the header's stamp;
 * a reversal takes the same path with the sign turned. Header and lines are the caller's datasets,
 * so several functions here move the line cursor or leave edits in them.
 */
#include "inventory/StockDocuments.h"

#include "core/DataModule.h"
#include "core/DocumentStore.h"
#include "core/Paging.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "platform/db/BatchGuard.h"
#include "platform/db/SqlText.h"

#include <QSet>

namespace {

// A LIKE pattern for "contains the typed text", its wildcards taken literally.
QString containsPattern(const QString &text)
{
    // The escaping done here needs db::likeEscapeSql() after the pattern in the statement; both
    // queries that bind it append that.
    return QLatin1Char('%') + db::likeText(text, false) + QLatin1Char('%');
}

bool lineSelected(db::Dataset &lines)
{
    return lines[QStringLiteral("FLAG")].asString() == QLatin1String("T");
}

// A count sheet posts a goods once: two selected lines of it would each count its book quantity.
Outcome eachGoodsSelectedOnce(db::Dataset &lines)
{
    // Runs before any line is removed, so a refusal leaves the sheet whole with the cursor on the
    // second of the two lines. Codes are compared trimmed; blank and unselected lines may repeat.
    QSet<QString> seen;
    for (bool more = lines.first(); more; more = lines.next()) {
        const QString goods = lines[QStringLiteral("SPBM")].asString().trimmed();
        if (goods.isEmpty() || !lineSelected(lines))
            continue;
        if (seen.contains(goods))
            return Outcome::failure(QStringLiteral("盘点单中商品[") + lines[QStringLiteral("SPMC")].asString()
                                    + QStringLiteral("]重复，请只保留一行！"));
        seen.insert(goods);
    }
    return {};
}

StockDocKind lendBorrowKind(const QString &code, const QString &caption, int direction, const QString &typeCaption,
                            const QStringList &types)
{
    StockDocKind kind = PlainStockDocKind(code, caption, direction);
    kind.lendBorrow = true;
    kind.typeCaption = typeCaption;
    kind.typeTexts = types;
    // Put in front because MissingHeaderField reports the first empty field in list order: the
    // partner is asked for before department, warehouse and handler.
    kind.requiredFields.prepend({QStringLiteral("DWBM"), QStringLiteral("往来单位")});
    return kind;
}

} // namespace

StockDocKind PlainStockDocKind(const QString &code, const QString &caption, int direction)
{
    StockDocKind kind;
    kind.code = code;
    kind.caption = caption;
    kind.direction = direction;
    kind.requiredFields = {{QStringLiteral("BMBM"), QStringLiteral("部门")}, {QStringLiteral("CKBM"), QStringLiteral("仓库")},
                           {QStringLiteral("JBRBM"), QStringLiteral("经办人")}};
    return kind;
}

QString StockDocKind::typeText(const QString &lx) const
{
    // Kinds without type texts get an empty string, which also keeps at(1) within the list. An
    // empty LX counts as the second type.
    if (typeTexts.size() < 2)
        return {};
    return lx == QStringLiteral("0") ? typeTexts.at(0) : typeTexts.at(1);
}

const StockDocKind &LossKind()
{
    // Built once on first use and kept until the program ends, so the returned reference and the
    // pointers in StockDocKinds stay valid. The other kinds follow the same pattern.
    static const StockDocKind kind = [] {
        StockDocKind k = PlainStockDocKind(QStringLiteral("BSD"), QStringLiteral("报损单"), -1);
        k.vouchered = k.stockBound = k.addUp = true;
        // Sends the totals through RoundStored, a path of RecalcStockTotals that has no refusal.
        k.roundedTotals = false;
        return k;
    }();
    return kind;
}

const StockDocKind &OverflowKind()
{
    static const StockDocKind kind = [] {
        StockDocKind k = PlainStockDocKind(QStringLiteral("BYD"), QStringLiteral("报溢单"), 1);
        k.vouchered = k.addUp = k.positiveQuantity = true;
        return k;
    }();
    return kind;
}

const StockDocKind &OtherReceiptKind()
{
    static const StockDocKind kind = lendBorrowKind(QStringLiteral("ORD"), QStringLiteral("其它入库单"), 1, QStringLiteral("入库类型"),
                                                    {QStringLiteral("借入商品"), QStringLiteral("收到借出商品")});
    return kind;
}

const StockDocKind &OtherIssueKind()
{
    static const StockDocKind kind = [] {
        StockDocKind k = lendBorrowKind(QStringLiteral("OCD"), QStringLiteral("其它出库单"), -1, QStringLiteral("出库类型"),
                                        {QStringLiteral("借出商品"), QStringLiteral("归还借入商品")});
        // Goods lookup and entry price of an issue come from the warehouse's stock row; a receipt,
        // without this flag, offers every enabled goods item at its purchase price.
        k.stockBound = true;
        return k;
    }();
    return kind;
}

const StockDocKind &CountSheetKind()
{
    static const StockDocKind kind = [] {
        // Direction 1 suits both outcomes because SL carries its own sign: a gain of 2 posts +2 on
        // approval, a loss of -2 posts -2.
        StockDocKind k = PlainStockDocKind(QStringLiteral("PDD"), QStringLiteral("盘点单"), 1);
        k.vouchered = true;
        k.countSheet = true;
        k.noLinesText = QStringLiteral("还没有填写盘点商品明细呢！");
        return k;
    }();
    return kind;
}

const QList<const StockDocKind *> &StockDocKinds()
{
    // The count sheet is not in this list, so code that walks the kinds has to handle
    // CountSheetKind separately.
    static const QList<const StockDocKind *> kinds{&LossKind(), &OverflowKind(), &OtherReceiptKind(), &OtherIssueKind()};
    return kinds;
}

Outcome RecalcStockTotals(const StockDocKind &kind, db::Dataset &header, db::Dataset &lines)
{
    double quantity = 0, amount = 0;
    // The walk moves the cursor, so the current line is remembered here and restored before the
    // totals are written.
    const int position = lines.recNo();
    for (bool more = lines.first(); more; more = lines.next()) {
        // With selected lines of 5 and -2 and an unselected one of 4, the total quantity is 3.
        if (kind.countSheet && !lineSelected(lines))
            continue;
        quantity += lines[QStringLiteral("SL")].asFloat();
        amount += lines[QStringLiteral("JE")].asFloat();
    }
    lines.setRecNo(position);
    header.edit();
    if (!kind.roundedTotals) {
        header[QStringLiteral("ZSL")].setValue(RoundStored(quantity));
        header[QStringLiteral("ZJE")].setValue(RoundStored(amount));
        return {};
    }
    const CheckedRound totalQuantity = RoundValueChecked(2, QStringLiteral("总数量"), quantity);
    const CheckedRound totalAmount = RoundValueChecked(2, QStringLiteral("总金额"), amount);
    // Both roundings are checked before either is stored: a refusal leaves ZSL and ZJE as they
    // were, though the header is already in edit state.
    for (const QString &fault : {totalQuantity.fault, totalAmount.fault}) {
        if (!fault.isEmpty())
            return Outcome::failure(fault);
    }
    header[QStringLiteral("ZSL")].setValue(totalQuantity.value);
    header[QStringLiteral("ZJE")].setValue(totalAmount.value);
    return {};
}

Outcome CheckStockLines(const StockDocKind &kind, db::Dataset &header, db::Dataset &lines)
{
    const QString id = header[QStringLiteral("ID")].asString();
    // A line still being typed is posted first, so that the walk below judges its final values.
    if (lines.state() != db::DatasetState::Browse)
        lines.post();
    if (kind.countSheet)
        if (const Outcome once = eachGoodsSelectedOnce(lines); !once)
            return once;
    lines.first();
    while (!lines.eof()) {
        if (lines[QStringLiteral("SPBM")].asString().trimmed().isEmpty() || (kind.countSheet && !lineSelected(lines))) {
            // No next() after a removal: the loop relies on the cursor then standing on the
            // following line, and a further step would skip that one unchecked.
            lines.remove();
            continue;
        }
        if (!kind.countSheet && !kind.pricesOnly) { // the count sheet's SL may be 0; TJD has none
            const double quantity = lines[QStringLiteral("SL")].asFloat();
            // A quantity of -3 is refused for the overflow report but accepted for the loss
            // report, where only 0 fails. The cursor stays on the refused line; lines before it
            // are already cleaned and numbered.
            if (kind.positiveQuantity ? quantity <= 0 : quantity == 0)
                return Outcome::failure(QStringLiteral("当前行的[数量]还没有填写呢！"));
        }
        lines.edit();
        // Dropped lines are gone by now, so the record number has no gaps: of goods, blank, goods,
        // the third line becomes record 2 and gets XH 2.
        lines[QStringLiteral("XH")].setValue(lines.recNo());
        lines[QStringLiteral("ID")].setValue(id);
        lines.post();
        // Record 1 is the first line that survived, not the first one typed. Lend and borrow kinds
        // put the type before the name, as in "借出商品：" and the goods name.
        if (lines.recNo() == 1) {
            const QString goods = lines[QStringLiteral("SPMC")].asString();
            SetDocSummary(kind.code, header,
                          kind.lendBorrow ? kind.typeText(header[QStringLiteral("LX")].asString()) + QStringLiteral("：") + goods : goods);
        }
        lines.next();
    }
    // Tested after the walk, since removing blank or unselected lines can empty a document that
    // had lines at the start.
    if (lines.isEmpty())
        return Outcome::failure(kind.noLinesText.isEmpty() ? QStringLiteral("还没有填写商品明细呢！") : kind.noLinesText);
    return {};
}

QString MissingHeaderField(const StockDocKind &kind, db::Dataset &header)
{
    for (const auto &[field, label] : kind.requiredFields) {
        // A value of spaces alone counts as empty.
        if (header[field].asString().trimmed().isEmpty())
            return label;
    }
    return {};
}

Result<QString> SaveStockDocument(db::Connection &connection, const StockDocKind &kind, db::Dataset &header,
                                  db::Dataset &lines, bool isNew)
{
    if (kind.checkHeader) {
        if (const Outcome checked = kind.checkHeader(header); !checked)
            return checked;
    }
    QString id = header[QStringLiteral("ID")].asString();
    // Declared before the transaction and so destroyed after it: on every early return the
    // transaction ends first, then the guard acts on the datasets.
    db::BatchGuard guard({&header, &lines}); // a rollback leaves them unsaved
    db::Transaction transaction(connection);
    // The check runs inside the transaction that writes, so an approval cannot slip in between the
    // two.
    if (const Outcome unapproved = LockUnapproved(connection, transaction, kind.headerTable(), id, QStringLiteral("该单已审核通过，不能修改！"));
        !unapproved)
        return unapproved;
    const Result<QString> saved = ClaimWriteAndCommit(connection, transaction, DocSeriesOf(kind.code), id, isNew, {&header, &lines});
    // Only a successful commit releases the guard; a failed write or commit leaves it active.
    if (saved)
        guard.dismiss();
    return saved;
}

Outcome DeleteStockDocument(db::Connection &connection, const StockDocKind &kind, const QString &id)
{
    return DeleteUnapprovedDocument(connection, {kind.lineTable(), kind.headerTable()}, id);
}

QList<StockMove> StockDocumentMoves(const StockDocKind &kind, db::Dataset &header, db::Dataset &lines,
                                    const QString &stockDept, bool approving, bool verifyBook)
{
    // A loss report line of SL 3 and JE 30 gives -3 and -30 on approval, +3 and +30 on reversal.
    const int sign = approving ? kind.direction : -kind.direction;
    const bool firstType = !kind.lendBorrow || header[QStringLiteral("LX")].asString() == QStringLiteral("0");
    QList<StockMove> moves;
    // From the last line to the first, so that of several refused lines the last is named.
    (void)ForEachLineBackward(lines, false, [&]() {
        StockMove move;
        move.dept = stockDept;
        move.warehouse = header[QStringLiteral("CKBM")].asString();
        move.warehouseName = header[QStringLiteral("CKMC")].asString();
        move.goods = lines[QStringLiteral("SPBM")].asString();
        // Leaves before the quantity is read: the move carries only a value, with the average cost
        // and negative stock checks switched off.
        if (kind.valueOnly) {
            move.value = sign * lines[QStringLiteral("JE")].asFloat();
            move.averageCost = move.checkNegative = false;
            moves.append(move);
            return true;
        }
        const double quantity = lines[QStringLiteral("SL")].asFloat();
        if (kind.lendBorrow) {
            move.averageCost = false;
            // ORD '0' borrowed in, '1' lent goods back; OCD '0' lent out, '1' borrowed goods returned.
            const bool borrowed = kind.direction > 0 ? firstType : !firstType;
            // For 3 pieces on approval: ORD type 0 gives borrowedIn +3, ORD type 1 lentOut -3, OCD
            // type 0 lentOut +3, OCD type 1 borrowedIn -3. lentOut takes the opposite sign because
            // goods leaving the warehouse raise it. A reversal negates all four.
            if (borrowed)
                move.borrowedIn = sign * quantity;
            else
                move.lentOut = -sign * quantity;
        } else {
            move.quantity = sign * quantity;
            move.value = sign * lines[QStringLiteral("JE")].asFloat();
            // Only an approval compares the book quantity; a reversal leaves the field unset even
            // when verifyBook is passed.
            if (approving && verifyBook)
                move.bookQuantity = lines[QStringLiteral("ZMSL")].asFloat();
        }
        moves.append(move);
        return true;
    });
    return moves;
}

Outcome PostStockDocument(db::Connection &connection, const StockDocKind &kind, db::Dataset &header,
                          db::Dataset &lines, const QString &stockDept, bool approving, bool verifyBook)
{
    const QString id = header[QStringLiteral("ID")].asString();
    const QString action = approving ? ApproveAction : ReverseAction;
    // RunPosting may repeat this after a conflict, so the state, the voucher and the moves are all
    // read anew inside it and nothing is carried over from a failed attempt.
    const auto post = [&]() {
        QString voucher;
        // Kinds that are not vouchered pass no target, so voucher stays empty and the reversal
        // check below lets them through.
        if (const Outcome state = LockForApproval(connection, kind.headerTable(), id, approving, kind.vouchered ? &voucher : nullptr);
            !state) {
            // The lambda can only return true or false; the reason travels in the connection's
            // last error, which is read after RunPosting has ended.
            connection.setLastError(state.message());
            return false;
        }
        if (!approving && !voucher.isEmpty()) {
            connection.setLastError(QStringLiteral("该单已记帐，取消审核前，请先反记帐(编制)！"));
            return false;
        }
        // For pricesOnly kinds the condition stops at its first half, so no moves are even built.
        // The header is stamped only once the stock has been posted, and a failure here skips the
        // stamp.
        if (!kind.pricesOnly && !PostStockLines(StockDocumentMoves(kind, header, lines, stockDept, approving, verifyBook), action, connection))
            return false;
        header.edit();
        StampApproval(header, approving);
        return PostAndWriteBatch(header);
    };
    if (!RunPosting(post, {&header}, connection))
        return Outcome::failure(connection.lastError());
    return {};
}

bool MatchLossReasons(db::Connection &connection, const QString &text, QStringList &names)
{
    names.clear();
    // This fragment is used for both name and initials, so the single bound :pattern serves two
    // comparisons.
    const QString like = LikeOperator(connection) + QStringLiteral(" :pattern") + db::likeEscapeSql();
    return connection.forEachRow(QStringLiteral("select MC from BM_BSYY where BM=:text or MC ") + like + QStringLiteral(" or JP ") + like
                                     + QStringLiteral(" order by BM"),
                                 {{QStringLiteral("text"), text}, {QStringLiteral("pattern"), containsPattern(text)}},
                                 [&](const db::Row &row) { names << row.value(0).toString(); });
}

namespace {

// The from text must name BM_SP as S and end with a space, because "where" is appended directly.
// All four values are passed even when the statement does not use them.
bool openGoods(db::Dataset &goods, const QString &from, const QString &text, bool exact, const QString &stockDept,
               const QString &warehouse)
{
    // The parentheses matter: AND binds tighter than OR, so without them a disabled goods item
    // would be found through its code or initials.
    const QString condition = exact ? QStringLiteral("S.BM=:text")
                                    : QStringLiteral("(S.TM=:text or S.BM=:text or S.JP ") + LikeOperator(*goods.connection())
            + QStringLiteral(" :pattern") + db::likeEscapeSql() + QLatin1Char(')');
    return goods.open(from + QStringLiteral("where S.QY_FLAG='T' and ") + condition + QStringLiteral(" order by S.LB, S.BM"),
                      {{QStringLiteral("text"), text},
                       {QStringLiteral("pattern"), containsPattern(text)},
                       {QStringLiteral("dept"), stockDept},
                       {QStringLiteral("warehouse"), warehouse}});
}

} // namespace

bool OpenEnabledGoods(db::Dataset &goods, const QString &text, bool exact)
{
    // The null SL gives the result the same columns as the stock-bound query, so callers can read
    // either one alike.
    return openGoods(goods, QStringLiteral("select S.*, null as SL from BM_SP S "), text, exact, {}, {});
}

bool OpenStockDocGoods(const StockDocKind &kind, db::Dataset &goods, const QString &text, bool exact,
                       const QString &stockDept, const QString &warehouse)
{
    if (!kind.stockBound)
        return OpenEnabledGoods(goods, text, exact);
    QString from = QStringLiteral("select S.*, K.KYSL as SL from BM_SP S ");
    // The stock conditions sit in the join, not in the where clause, so goods without a stock row
    // remain, with SL null. The inner join below drops them, and those with nothing available.
    if (AllowNegativeStock)
        from += QStringLiteral("left join KC_KCDTB K on K.SPBM=S.BM and K.BMBM=:dept and K.CKBM=:warehouse ");
    else
        from += QStringLiteral("join KC_KCDTB K on K.SPBM=S.BM and K.BMBM=:dept and K.CKBM=:warehouse and K.KYSL>0 ");
    return openGoods(goods, from, text, exact, stockDept, warehouse);
}

QString GoodsOfExtraBarcode(db::Connection &connection, const QString &barcode)
{
    QString goods;
    (void)connection.forEachRow(QStringLiteral("select SPBM from SP_YPDM where SPTM=:text"), {{QStringLiteral("text"), barcode}},
                                [&](const db::Row &row) { goods = row.value(0).toString(); });
    return goods;
}

double EntryUnitPrice(const StockDocKind &kind, db::Connection &connection, const QString &stockDept,
                      const QString &warehouse, const QString &goods, double purchasePrice)
{
    if (!kind.stockBound)
        return purchasePrice;
    // Stays 0 when the goods have no stock row, which EntryCostOf treats the same as a stored cost
    // of 0.
    double cost = 0;
    (void)connection.forEachRow(QStringLiteral("select CBJJ from KC_KCDTB where BMBM=:dept and CKBM=:warehouse and SPBM=:goods"),
                                {{QStringLiteral("dept"), stockDept}, {QStringLiteral("warehouse"), warehouse}, {QStringLiteral("goods"), goods}},
                                [&](const db::Row &row) { cost = row.value(0).toDouble(); });
    return EntryCostOf(kind, cost, purchasePrice);
}

double EntryCostOf(const StockDocKind &kind, double stockCost, double purchasePrice)
{
    // With a stock cost of 0 and a purchase price of 12.5, an other issue gets 12.5, while a loss
    // report gets 0 unless AllowNegativeStock is on. A stock cost of 8 is returned as 8 in either
    // case.
    const bool fallBack = kind.lendBorrow || AllowNegativeStock;
    return stockCost == 0 && fallBack ? purchasePrice : stockCost;
}
