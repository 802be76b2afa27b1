/*
 * Checks, saves, posts, reverses and deletes a sale document held in a header, line and settlement
 * dataset. A save runs as a chain: header check, line check, settlement check, totals put into the
 * header, then one transaction that writes the three datasets. Posting is separate and runs in a
 * transaction the caller owns: it moves the stored approval state first, then stock, order
 * reservation, customer balance and vouchers, with signs reversed when an approval is taken back.
 * The checks write to the datasets as they go, so they prepare the save as well as test it.
 * Voucher numbers collected from the settlement lines travel with the save result and are handed
 * back in for the posting.
 */
#include "sales/DeliveryPosting.h"

#include "platform/db/BatchGuard.h"
#include "core/DataModule.h"
#include "core/Lookups.h"
#include "core/Numbering.h"
#include "core/PartnerBalances.h"
#include "core/Pickers.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/StockPosting.h"
#include "members/Vouchers.h"
#include "sales/Payment.h"
#include "sales/SalesDelivery.h"

#include <QSqlQuery>

namespace {

// Serves both as the stored approval state and as the set value of a line's gift flag ZP, so
// changing it affects both tests.
const QString Approved = QStringLiteral("T");
const QString Unapproved = QStringLiteral("F");

QString text(db::Dataset &dataset, const char *field)
{
    return dataset[QString::fromLatin1(field)].asString();
}

double number(db::Dataset &dataset, const char *field)
{
    return dataset[QString::fromLatin1(field)].asFloat();
}

QString quantityText(double value)
{
    return ShortDecimal(value);
}

// The settlement kind of a method code; -1 when it has none.
int methodKind(db::Connection &connection, const QString &code)
{
    const QVariant kind = connection.scalar(QStringLiteral("select LX from BM_JSFS where BM=:BM"), {{QStringLiteral("BM"), code}});
    return kind.isValid() && !kind.isNull() ? kind.toInt() : -1;
}

// Puts a reason that did not come from the database where callers of the bool functions look for
// it, and returns false so that it can end a function in one statement.
bool fail(db::Connection &connection, const QString &reason)
{
    connection.setLastError(reason);
    return false;
}

// The price checks of a line that is not a gift, against the locked stock row's CBJJ.
// belowCostAllowed: the operator has CanLowPrice and, when WarnBelowCost asks, said Yes.
std::function<QString(double)> priceCheck(double price, double lowest, bool belowCostAllowed)
{
    // Price, limit and permission are captured by value because the check runs later, inside
    // PostStockLines, when the walk over the lines is over.
    return [=](double averageCost) -> QString {
        // Both sides are rounded as stored, so floating-point noise cannot make equal prices
        // differ. This test comes first and ignores belowCostAllowed: with price 9.5 and lowest 10
        // the line is refused whatever the operator's rights. With lowest 9 and cost 10 it reaches
        // the next test, where the permission decides.
        if (RoundStored(price) < RoundStored(lowest))
            return QStringLiteral("当前行商品的售价低于最低售价(") + quantityText(lowest) + QStringLiteral(")！");
        if (RoundStored(averageCost) > RoundStored(price) && !belowCostAllowed)
            return QStringLiteral("当前行商品的售价低于成本均价！");
        return QString();
    };
}

// The stock moves of the lines from the last to the first, cost items passed over. The fields are
// looked up once: a long delivery reads them by index.
QList<StockMove> lineMoves(db::Dataset &lines, const QString &stockDept, const PostingChoice &choice)
{
    const bool belowCostAllowed =
        !OtherRightDenied(nullptr, QStringLiteral("CanLowPrice")) && (!WarnBelowCost || choice.belowCostAccepted);
    const auto column = [&](const char *field) { return lines.fieldIndex(QString::fromLatin1(field)); };
    const int goods = column("SPBM"), warehouse = column("CKBM"), warehouseName = column("CKMC"), quantity = column("SL"),
              cost = column("XSCB"), gift = column("ZP"), price = column("DJ"), lowest = column("DJ_ZDJ");
    // Approval takes goods out and reversal puts them back: a line of 3 moves -3, then +3. A line
    // with a negative quantity works the other way round. Quantity and value must share the sign.
    const int sign = choice.approving ? -1 : 1;
    QList<StockMove> moves;
    moves.reserve(lines.recordCount());
    for (int row = lines.recordCount() - 1; row >= 0; --row) {
        StockMove move;
        move.goods = lines.valueAt(row, goods).toString();
        if (move.goods.isEmpty() || IsCostItem(move.goods))
            continue;
        move.dept = stockDept;
        move.warehouse = lines.valueAt(row, warehouse).toString();
        move.warehouseName = lines.valueAt(row, warehouseName).toString();
        move.quantity = sign * lines.numberAt(row, quantity);
        move.value = sign * lines.numberAt(row, cost);
        // Gifts and reversals leave costCheck unset: a gift has no price to defend, and goods
        // coming back must not be refused for their price.
        if (choice.approving && lines.valueAt(row, gift).toString() != Approved)
            move.costCheck = priceCheck(lines.numberAt(row, price), lines.numberAt(row, lowest), belowCostAllowed);
        moves << move;
    }
    return moves;
}

bool releaseOrder(db::Connection &connection, db::Dataset &lines, const QString &stockDept, const QString &order, bool approving)
{
    // A delivery without a sales order has no reservation to change, which counts as success.
    if (order.isEmpty())
        return true;
    // Lines are gathered as they stand, so goods on two lines give two entries. The quantities
    // keep their sign in both directions; the approving flag tells ReleaseReservation which way to
    // go.
    QList<ReservedLine> delivered;
    (void)ForEachLineBackward(lines, true, [&] {
        delivered << ReservedLine{text(lines, "SPBM"), number(lines, "SL")};
        return true;
    });
    return ReleaseReservation(stockDept, order, delivered, approving, connection);
}

} // namespace

// --- checks ---------------------------------------------------------------------------------------

std::optional<DeliveryRefusal> CheckDeliveryHeader(db::Connection &connection, db::Dataset &header, const DeliveryInput &input,
                                                   const SaleDocTables &tables)
{
    // The input is posted into the header before anything is tested, so after a refusal the
    // dataset already holds the new date, due date and invoice type.
    header.edit();
    header[QStringLiteral("RQ")].setValue(input.date);
    if (!tables.termField.isEmpty()) {
        // The due date is always derived afresh from the document date: a term of 30 puts it 30
        // days later, a term of 0 on the same day.
        header[tables.dueField].setValue(input.date.addDays(header[tables.termField].asInteger()));
        header[QStringLiteral("PJLX")].setValue(QString::number(input.invoiceType));
    }
    header.post();
    // The order decides which empty field is reported first. Blanks alone count as empty, and the
    // field name goes back as the place for the focus.
    const std::pair<const char *, const char *> required[] = {
        {"DWBM", "客户"}, {"BMBM", "部门"}, {"JBRBM", "经办人"}, {"JSFSBM", "结算方式"}};
    for (const auto &[field, label] : required)
        if (text(header, field).trimmed().isEmpty())
            return DeliveryRefusal{QStringLiteral("请先填写[") + QString::fromUtf8(label) + QStringLiteral("]！"),
                                   QString::fromLatin1(field)};
    // Tests only the header's own method; the settlement lines get the same rule in
    // CheckSettlementLines. An unknown method code gives -1 and passes here.
    if (!input.member && methodKind(connection, text(header, "JSFSBM")) == MethodKind::StoredValue)
        return DeliveryRefusal{QStringLiteral("普通客户不能使用[储值卡]结算方式！"), QStringLiteral("JSFSBM")};
    return std::nullopt;
}

std::optional<QString> CheckDeliveryLines(db::Dataset &header, db::Dataset &lines, const QString &summaryKind, LineCheck check)
{
    const bool sale = check == LineCheck::Sale;
    // A line still being edited is posted first, so the walk tests what was typed.
    if (lines.state() != db::DatasetState::Browse)
        lines.post();
    const QString id = text(header, "ID");
    lines.first();
    while (!lines.eof()) {
        if (text(lines, "SPBM").trimmed().isEmpty()) {
            // There is no next() here: the loop counts on remove() leaving the cursor on the
            // following line, and stepping on would skip one.
            lines.remove();
            continue;
        }
        QString missing;
        if (sale && text(lines, "CKBM").isEmpty())
            missing = QStringLiteral("仓库");
        if ((!sale || text(lines, "ZP") != Approved) && number(lines, "SL") == 0)
            missing = QStringLiteral("数量");
        // Returns with the cursor still on the faulty line. Lines before it have already been
        // renumbered, and blank ones before it are gone.
        if (!missing.isEmpty())
            return QStringLiteral("当前行的[") + missing + QStringLiteral("]还没有填写呢！");
        lines.edit();
        // Blank lines are removed before they are counted, so the numbers have no gaps: of four
        // lines with the second blank, the rest become 1, 2 and 3.
        lines[QStringLiteral("XH")].setValue(lines.recNo());
        lines[QStringLiteral("ID")].setValue(id);
        lines.post();
        if (lines.recNo() == 1)
            SetDocSummary(summaryKind, header, text(lines, "SPMC"));
        lines.next();
    }
    // Tested after the walk, since a document of nothing but blank lines becomes empty only there.
    if (lines.isEmpty())
        return QStringLiteral("还没有填写商品明细呢！");
    return std::nullopt;
}

Result<SettlementTotals> CheckSettlementLines(db::Dataset &settlement, bool member)
{
    SettlementTotals paid;
    for (bool more = settlement.first(); more; more = settlement.next()) {
        const double amount = number(settlement, "JSJE");
        // Skipped before the kind is looked at, so a stored-value line of 0 does not refuse a
        // customer who is no member. Negative amounts do count and lower the totals.
        if (amount == 0)
            continue;
        switch (settlement[QStringLiteral("LX")].asInteger()) {
        case MethodKind::StoredValue:
            if (!member)
                return Outcome::failure(QStringLiteral("普通客户不能使用[储值卡]结算方式！"));
            paid.storedValue += amount;
            break;
        case MethodKind::Voucher:
            paid.vouchers += amount;
            paid.voucherNumbers << text(settlement, "PH").split(QLatin1Char(','), Qt::SkipEmptyParts);
            break;
        case MethodKind::Points:
            if (!member)
                return Outcome::failure(QStringLiteral("普通客户不能使用[积分兑现金]结算方式！"));
            if (PointsPerYuan <= 0)
                return Outcome::failure(QStringLiteral("系统中没有设置积分兑现金的比例，不能使用[积分兑现金]结算方式！"));
            // Points already entered are kept. Otherwise an amount of 12.35 at 10 points per yuan
            // gives 123.5, stored as 123. The line is posted before DXJF is read back for the
            // total below.
            if (number(settlement, "DXJF") == 0) {
                settlement.edit();
                settlement[QStringLiteral("DXJF")].setValue(WholePart(amount * PointsPerYuan));
                settlement.post();
            }
            paid.pointsCash += amount;
            paid.pointsSpent += number(settlement, "DXJF");
            break;
        default:
            break;
        }
    }
    // Splitting drops empty parts but not blank ones: "A1, B2, " gives "A1", " B2" and " ".
    // Trimming and then removing empty strings leaves A1 and B2.
    for (QString &voucher : paid.voucherNumbers)
        voucher = voucher.trimmed();
    paid.voucherNumbers.removeAll(QString());
    return paid;
}

// Unlike CheckSettlementLines, this also takes voucher lines whose amount is 0.
QStringList VoucherNumbersOf(db::Dataset &settlement)
{
    QStringList numbers;
    for (bool more = settlement.first(); more; more = settlement.next())
        if (settlement[QStringLiteral("LX")].asInteger() == MethodKind::Voucher)
            for (const QString &voucher : text(settlement, "PH").split(QLatin1Char(','), Qt::SkipEmptyParts))
                if (!voucher.trimmed().isEmpty())
                    numbers << voucher.trimmed();
    return numbers;
}

// --- save -----------------------------------------------------------------------------------------

DeliverySaved SaveDelivery(db::Connection &connection, const DeliveryDatasets &sets, const DeliveryInput &input, bool recordNumber)
{
    DeliverySaved saved;
    // The assignment is meant: an empty optional lets the save go on, a filled one is returned as
    // the refusal.
    if ((saved.refusal = CheckDeliveryHeader(connection, sets.header, input, *sets.tables)))
        return saved;
    return SaveCheckedHeader(connection, sets, input, recordNumber);
}

DeliverySaved SaveCheckedHeader(db::Connection &connection, const DeliveryDatasets &sets, const DeliveryInput &input,
                                bool recordNumber)
{
    DeliverySaved saved;
    // Lines come before settlement lines, so a fault in the goods is reported first. Either
    // refusal leaves the focus field empty.
    if (const std::optional<QString> lines = CheckDeliveryLines(sets.header, sets.lines, sets.tables->kind)) {
        saved.refusal = DeliveryRefusal{*lines, {}};
        return saved;
    }
    const Result<SettlementTotals> paid = CheckSettlementLines(sets.settlement, input.member);
    if (!paid) {
        saved.refusal = DeliveryRefusal{paid.message(), {}};
        return saved;
    }
    return StoreDelivery(connection, sets, input, paid.value(), recordNumber);
}

// Checks nothing itself. The points rest on input.lineTotals, so the caller must have recalculated
// the totals after the last change to the lines.
DeliverySaved StoreDelivery(db::Connection &connection, const DeliveryDatasets &sets, const DeliveryInput &input,
                            const SettlementTotals &paid, bool recordNumber)
{
    sets.header.edit();
    sets.header[QStringLiteral("CZJE")].setValue(RoundStored(paid.storedValue));
    sets.header[QStringLiteral("DXJF")].setValue(RoundStored(paid.pointsSpent));
    if (const double points = SalePoints(input.lineTotals, paid.pointsCash, paid.vouchers, input.doublePoints);
        input.member && points > 0)
        sets.header[QStringLiteral("BCJF")].setValue(RoundStored(points));
    else
        sets.header[QStringLiteral("BCJF")].clear();
    sets.header.post();
    DeliverySaved saved = StoreSaleDocument(connection, sets, input.isNew, recordNumber);
    saved.voucherNumbers = paid.voucherNumbers;
    return saved;
}

DeliverySaved StoreSaleDocument(db::Connection &connection, const DeliveryDatasets &sets, bool isNew, bool recordNumber)
{
    DeliverySaved saved;
    saved.id = text(sets.header, "ID");
    // Declared outside the transaction's block, so on an early return the transaction is ended
    // first and the guard acts on the datasets afterwards.
    db::BatchGuard guard({&sets.header, &sets.lines, &sets.settlement});
    {
        db::Transaction transaction(connection);
        // Comes before any write and in the same transaction, so that the document cannot be
        // approved between this test and the batch.
        const Outcome unapproved = LockUnapproved(connection, transaction, sets.tables->header, saved.id,
                                                  QStringLiteral("该单已审核通过，不能修改！"));
        if (!unapproved) {
            saved.failure = unapproved.message();
            return saved;
        }
        if (isNew) {
            const QString claimed = ClaimDocNumber(connection, sets.tables->kind, saved.id, {sets.tables->header});
            if (claimed.isEmpty()) {
                saved.failure = connection.lastError();
                return saved;
            }
            // The claimed number may differ from the one the document was filled in with. All
            // three datasets carry it as their key, so each is changed before the batch; otherwise
            // lines would be stored under another document.
            if (claimed != saved.id) {
                saved.id = claimed;
                for (db::Dataset *dataset : {&sets.header, &sets.lines, &sets.settlement})
                    SetDocumentId(*dataset, claimed);
            }
        }
        // Stops at the first failure. A failed commit is treated like a failed write: the guard is
        // still armed and the caller gets the database's message.
        if (!PostAndWriteBatch(sets.header) || !PostAndWriteBatch(sets.lines) || !PostAndWriteBatch(sets.settlement)
            || !transaction.commit()) {
            saved.failure = connection.lastError();
            return saved;
        }
    }
    // Only after the commit may the datasets count their changes as saved.
    guard.dismiss();
    // The document is already committed, so a failure here is only logged and the save still
    // reports success.
    if (isNew && recordNumber && !SaveDocNumber(connection, sets.tables->kind, saved.id))
        qWarning("the number %s was saved but not recorded in its series: %s", qPrintable(saved.id),
                 qPrintable(connection.lastError()));
    return saved;
}

// --- approval and reversal ------------------------------------------------------------------------

void ShowStoredApproval(db::Dataset &header, bool approving)
{
    // recNo counts from 1 and the row index from 0. The value is set directly, not through edit
    // and post, because the database already holds it and the header must not become a pending
    // change.
    const int row = header.recNo() - 1;
    header.setCalculatedValue(row, header.fieldIndex(QStringLiteral("SH")), approving ? Approved : Unapproved);
    header.setCalculatedValue(row, header.fieldIndex(QStringLiteral("SHR")), CurrentOperatorName);
}

Outcome CheckDeliveryCard(db::Connection &connection, db::Dataset &header, const QString &enteredCard, const CardPasswordPrompt &askPassword)
{
    // A return without a call needs both: nothing paid from stored value and no card read. The
    // check goes through the DeliveryCardCheck variable, so a replacement set there takes effect
    // here.
    if (number(header, "CZJE") <= 0 && enteredCard.isEmpty())
        return {};
    return DeliveryCardCheck(connection, enteredCard, text(header, "DWBM"), askPassword);
}

Outcome MemberCardCheck(db::Connection &connection, const QString &enteredCard, const QString &memberCode,
                        const CardPasswordPrompt &askPassword)
{
    return CheckCardForPosting(connection, enteredCard, memberCode, askPassword);
}

Result<bool> SellsBelowCost(db::Connection &connection, db::Dataset &lines, const QString &stockDept)
{
    // Two flags keep a failed query apart from the answer "no". The walk ends at the first line
    // below cost or at the first failed read.
    bool below = false, read = true;
    (void)ForEachLineBackward(lines, true, [&] {
        if (text(lines, "ZP") == Approved)
            return true;
        // Reset for each line: goods without a stock row keep cost 0, so a line with a price of 0
        // or more does not count as below cost.
        double cost = 0;
        read = connection.forEachRow(QStringLiteral("select CBJJ from KC_KCDTB where BMBM=:bmbm and CKBM=:ckbm and SPBM=:spbm"),
                                     {{QStringLiteral("bmbm"), stockDept}, {QStringLiteral("ckbm"), text(lines, "CKBM")},
                                      {QStringLiteral("spbm"), text(lines, "SPBM")}},
                                     [&](const db::Row &row) { cost = row.value(0).toDouble(); });
        below = read && RoundStored(cost) > RoundStored(number(lines, "DJ"));
        return read && !below;
    });
    if (!read)
        return Outcome::failure(connection.lastError());
    return below;
}

// Must run inside the caller's transaction: a false at any step leaves the writes of the earlier
// steps for the caller to roll back.
bool PostDelivery(db::Connection &connection, const DeliveryDatasets &sets, const DeliveryInput &input,
                  const QStringList &voucherNumbers, const PostingChoice &choice)
{
    const QString id = text(sets.header, "ID");
    const bool approving = choice.approving;
    const QString action = !choice.action.isEmpty() ? choice.action : approving ? ApproveAction : ReverseAction;
    // The state moves before anything else, so a second posting of the same document stops here
    // with no stock touched. The reversal test comes after it because it relies on the row being
    // locked by then.
    if (!MoveApprovalState(connection, DeliveryHeaderTable, id, approving)
        || (!approving && !StoredAllowsReversal(connection, DeliveryHeaderTable, id)))
        return false;
    // Stock goes before the customer's balance, so a price or stock refusal ends the posting
    // before that row is changed.
    if (!PostStockLines(lineMoves(sets.lines, input.stockDept, choice), action, connection)
        || !releaseOrder(connection, sets.lines, input.stockDept, text(sets.header, "ID_DHD"), approving))
        return false;
    // The customer's row is read again with a lock before its first change.
    if (!UpdatePartnerBalance(sets.customer, QStringLiteral("YINSYE"), approving, false, number(sets.header, "WJS"))
        || !UpdateMemberAccount(sets.customer, sets.header, approving ? MemberDirection::Add : MemberDirection::Subtract)
        || !WriteBatch(sets.customer))
        return false;
    ShowStoredApproval(sets.header, approving);
    const Outcome vouchers = approving ? RedeemVouchers(connection, id, voucherNumbers, ServerToday)
                                       : ReleaseVouchers(connection, id, voucherNumbers);
    // Vouchers report through an Outcome, the other steps through lastError; fail() carries the
    // message over so that the caller has one place to read.
    return vouchers || fail(connection, vouchers.message());
}

SaleNotice DeliverySaleNotice(db::Dataset &header, const QString &enteredCard)
{
    SaleNotice notice;
    notice.memberCode = text(header, "DWBM");
    notice.cardNumber = enteredCard;
    notice.saleId = text(header, "ID");
    notice.departmentName = text(header, "BMMC");
    notice.amount = number(header, "ZJE");
    notice.totalWithTax = number(header, "ZHJ");
    notice.discount = number(header, "YHE");
    notice.points = number(header, "BCJF");
    return notice;
}

bool StoredAllowsReversal(db::Connection &connection, const QString &headerTable, const QString &id)
{
    db::Dataset stored(&connection);
    if (!stored.open(QStringLiteral("select PZH,EJS,XJS from ") + headerTable + QStringLiteral(" where ID=:id"),
                     {{QStringLiteral("id"), id}}))
        return fail(connection, stored.lastError());
    if (const Outcome refused = ReversalRefusal(stored); !refused)
        return fail(connection, refused.message());
    return true;
}

Outcome ReversalRefusal(db::Dataset &header, const QString &settled, const QString &atApproval)
{
    if (!text(header, "PZH").trimmed().isEmpty())
        return Outcome::failure(QStringLiteral("该单已记帐，取消审核前，请先反记帐(编制)！"));
    // Compared as rounded for storage. With 100 at approval and 100 now the reversal may go on;
    // after a further 50 the amounts are 150 and 100 and it is refused.
    if (RoundStored(header[settled].asFloat()) != RoundStored(header[atApproval].asFloat()))
        return Outcome::failure(QStringLiteral("该单已有其它相关结算记录，不能取消审核！"));
    return {};
}

// --- deletion -------------------------------------------------------------------------------------

Outcome DeleteDelivery(db::Connection &connection, const QString &id, const SaleDocTables &tables)
{
    db::Transaction transaction(connection);
    if (const Outcome unapproved = LockUnapproved(connection, transaction, tables.header, id, QStringLiteral("该单已审核通过，不能删除！"));
        !unapproved)
        return unapproved;
    const db::Params params{{QStringLiteral("ID"), id}};
    // The header goes last, so its lines never outlast it within the transaction. A failed delete
    // returns without a commit, which leaves the document whole.
    for (const QString &table : {tables.settlement, tables.lines, tables.header})
        if (!connection.exec(QStringLiteral("delete from ") + table + QStringLiteral(" where ID=:ID"), params))
            return Outcome::failure(connection.lastError());
    if (!transaction.commit())
        return Outcome::failure(connection.lastError());
    return {};
}
