/*
 * Builds, values, checks and posts two mirrored stock documents: a split turns one goods item into
 * parts, an assembly makes one product from components. The header holds the whole item, the lines
 * its parts, filled from the definition in SP_SPLIT or SP_ASS. Value flows in opposite directions:
 * a split shares the header amount out over the lines and balances them to it, while an assembly
 * sums its lines and a fee into the header. The fills read SPBM and SL from the header, so these
 * must be set first. Posting turns header and lines into stock moves of opposite sign.
 */
#include "inventory/SplitAssembly.h"

#include "core/DataModule.h"
#include "core/LineArithmetic.h"
#include "core/Paging.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "platform/db/SqlText.h"

namespace {

const QString SourceLabel = QStringLiteral("拆零商品");
const QString ProductLabel = QStringLiteral("组装商品");
// SPMC must stay first: CopySourceGoods skips it with mid(1), because the goods row calls that
// column MC. The definition tables use the same names as the lines, so the fills copy the whole
// list.
const QStringList GoodsFields{QStringLiteral("SPMC"), QStringLiteral("SX01"), QStringLiteral("SX02"),
                              QStringLiteral("SX03"), QStringLiteral("SX04"), QStringLiteral("JLDW")};

// The rules write the fields themselves: the windows' change handlers stay out meanwhile.
class QuietFields {
public:
    QuietFields(db::Dataset &header, db::Dataset &lines) : m_header(header), m_lines(lines)
    {
        m_header.setFieldEventsEnabled(false);
        m_lines.setFieldEventsEnabled(false);
    }
    // Switches the events on without counting nested guards, so an inner guard ends the silence of
    // the outer one too. Functions here that hold a guard therefore call others that open their
    // own only as the last step, or close their guard in a block first.
    ~QuietFields()
    {
        m_header.setFieldEventsEnabled(true);
        m_lines.setFieldEventsEnabled(true);
    }

private:
    db::Dataset &m_header, &m_lines;
};

double number(db::Dataset &dataset, const char *field)
{
    return dataset[QLatin1String(field)].asFloat();
}

// Starts an edit only when the dataset is browsing, so several calls in a row belong to one
// pending change. Posting is left to the caller.
void setField(db::Dataset &dataset, const char *field, const QVariant &value)
{
    if (dataset.state() == db::DatasetState::Browse)
        dataset.edit();
    dataset[QLatin1String(field)].setValue(value);
}

void removeAllLines(db::Dataset &lines)
{
    // A pending edit or insert is dropped rather than posted, since the line is about to go
    // anyway. The fills rely on this when they give up in the middle of a line.
    if (lines.state() != db::DatasetState::Browse)
        lines.cancel();
    while (lines.last())
        lines.remove();
}

// A part's amount and unit cost from its share of the header amount.
Outcome valueLine(db::Dataset &header, db::Dataset &lines)
{
    // CBBL is a percentage: with a header JE of 200 and CBBL 30 the amount is 30 x 200 / 100 = 60,
    // and with SL 12 the unit cost below is 5.
    const CheckedRound amount = RoundValueChecked(2, QStringLiteral("金额"), number(lines, "CBBL") * number(header, "JE") / 100);
    if (!amount.fault.isEmpty())
        return Outcome::failure(amount.fault);
    const double quantity = number(lines, "SL");
    // Derived from the rounded amount, so that DJ fits the JE stored beside it. A quantity of 0
    // gives a price of 0 instead of a division by zero.
    const CheckedRound price = RoundValueChecked(PriceDecimals, QStringLiteral("单价"), quantity != 0 ? amount.value / quantity : 0);
    if (!price.fault.isEmpty())
        return Outcome::failure(price.fault);
    // Both roundings have passed by now, so a refusal leaves JE and DJ of the line as they were.
    // The line stays in edit for the caller to post.
    setField(lines, "JE", amount.value);
    setField(lines, "DJ", price.value);
    return {};
}

// The header's goods moved by headerSign × its SL and JE, then the lines from the last to the
// first the opposite way, in the header's warehouse of the stock department.
QList<StockMove> headerAndLineMoves(db::Dataset &header, db::Dataset &lines, const QString &stockDept, int headerSign,
                                    const QString &headerItem)
{
    // A line supplies only its goods, quantity and value; the warehouse comes from the header for
    // every move, because the whole document takes place in one warehouse.
    const auto moveOf = [&](db::Dataset &row, int sign) {
        StockMove move;
        move.dept = stockDept;
        move.warehouse = header[QStringLiteral("CKBM")].asString();
        move.warehouseName = header[QStringLiteral("CKMC")].asString();
        move.goods = row[QStringLiteral("SPBM")].asString();
        move.quantity = sign * number(row, "SL");
        move.value = sign * number(row, "JE");
        return move;
    };
    StockMove first = moveOf(header, headerSign);
    // Only the header's move carries an item text; the moves of the lines keep the default.
    first.itemText = headerItem;
    QList<StockMove> moves{first};
    // Walking the lines moves the current one, so its position is kept and set again afterwards.
    const int position = lines.recNo();
    // With headerSign -1, a header SL of 2 and a line SL of 24 give the quantities -2 and +24; the
    // values follow the same signs.
    for (bool more = lines.last(); more; more = lines.prior())
        moves.append(moveOf(lines, -headerSign));
    lines.setRecNo(position);
    return moves;
}

// Inside the caller's posting transaction: the stored state moved on exactly this row, a vouchered
// kind's reversal refused while the voucher stands, then the moves.
bool postDocument(db::Connection &connection, const StockDocKind &kind, db::Dataset &header, const QList<StockMove> &moves,
                  bool approving)
{
    const QString id = header[QStringLiteral("ID")].asString();
    // Comes before any stock move, so when the state cannot be moved the function ends with the
    // stock untouched.
    if (!MoveApprovalState(connection, kind.headerTable(), id, approving))
        return false;
    if (kind.vouchered && !approving) {
        QString voucher;
        // The call is made for the voucher it writes through the pointer; the flag itself serves
        // only to tell success from failure.
        if (const Result<QString> flag = LockedApprovalFlag(connection, kind.headerTable(), id, &voucher); !flag) {
            connection.setLastError(flag.outcome().message());
            return false;
        }
        if (!voucher.isEmpty()) {
            // The function returns a bool, so the reason travels as the connection's last error.
            // The approval state has already been moved at this point, so the caller must roll its
            // transaction back on false.
            connection.setLastError(QStringLiteral("该单已记帐，取消审核前，请先反记帐(编制)！"));
            return false;
        }
    }
    return PostStockLines(moves, approving ? ApproveAction : ReverseAction, connection);
}

// The captions name the fields SX01 and SX02. The quantity is printed with up to 15 significant
// digits and no trailing zeros, so 3 appears as 3 and 2.5 as 2.5.
QString printGoods(db::Dataset &header, const QString &caption1, const QString &caption2, const QString &quantityLabel)
{
    return QStringLiteral("商品编码：") + header[QStringLiteral("SPBM")].asString() + QStringLiteral("；商品名称：")
           + header[QStringLiteral("SPMC")].asString() + QStringLiteral("；") + caption1 + QStringLiteral("：")
           + header[QStringLiteral("SX01")].asString() + QStringLiteral("；") + caption2 + QStringLiteral("：")
           + header[QStringLiteral("SX02")].asString() + QStringLiteral("；") + quantityLabel + QStringLiteral("：")
           + QString::number(number(header, "SL"), 'g', 15);
}

} // namespace

const StockDocKind &SplitKind()
{
    static const StockDocKind kind = [] {
        StockDocKind k = PlainStockDocKind(QStringLiteral("CLD"), QStringLiteral("拆零单"), 1);
        // Replaces the whole list of the plain kind, where AssemblyKind appends to it: a field
        // that a split must have filled in has to be named here.
        k.requiredFields = {{QStringLiteral("BMBM"), QStringLiteral("部门")},
                            {QStringLiteral("CKBM"), QStringLiteral("仓库")},
                            {QStringLiteral("SPBM"), SourceLabel},
                            {QStringLiteral("JBRBM"), QStringLiteral("拆零人")}};
        k.stockBound = true;
        return k;
    }();
    return kind;
}

bool OpenSplitSourceGoods(db::Dataset &goods, const QString &text, bool exact, const QString &stockDept,
                          const QString &warehouse)
{
    const db::Connection &connection = *goods.connection();
    // Without a warehouse the stock rows of the whole department match, so goods held in two
    // warehouses are listed twice, each time with that row's quantity.
    const QString place = QStringLiteral("BMBM=:dept") + (warehouse.isEmpty() ? QString() : QStringLiteral(" and CKBM=:warehouse"));
    const QString available = AllowNegativeStock ? QString() : QStringLiteral(" and KYSL>0");
    // With negative stock allowed, goods without a stock row are listed too, with a null SL.
    // Otherwise the inner join and the KYSL condition keep only goods with available stock. The
    // stock conditions sit inside the subquery; in the outer where they would cancel the effect of
    // the left join.
    const QString join = AllowNegativeStock ? QStringLiteral("left join") : QStringLiteral("inner join");
    // An exact search compares the code BM alone. The other search takes a full match on TM or BM,
    // or the text anywhere within JP, with its wildcards escaped.
    const QString condition = exact ? QStringLiteral("S.BM=:text")
                                    : QStringLiteral("(S.TM=:text or S.BM=:text or S.JP ") + LikeOperator(connection)
            + QStringLiteral(" :pattern") + db::likeEscapeSql() + QLatin1Char(')');
    return goods.open(QStringLiteral("select S.*, K.SL from BM_SP S ") + join
                          + QStringLiteral(" (select SPBM, KYSL as SL from KC_KCDTB where ") + place + available
                          + QStringLiteral(") K on S.BM=K.SPBM where ") + condition
                          + QStringLiteral(" and S.QY_FLAG='T' order by S.LB, S.BM"),
                      {{QStringLiteral("text"), text},
                       {QStringLiteral("pattern"), QString(QLatin1Char('%') + db::likeText(text, false) + QLatin1Char('%'))},
                       {QStringLiteral("dept"), stockDept},
                       {QStringLiteral("warehouse"), warehouse}});
}

Result<SplitSource> SplitSourceStock(db::Connection &connection, const QString &stockDept, const QString &warehouse,
                                     const QString &goods, double purchasePrice)
{
    std::optional<SplitSource> found;
    const bool read = connection.forEachRow(
        QStringLiteral("select CKBM, CKMC, CBJJ from KC_KCDTB where BMBM=:dept and SPBM=:goods and KYSL>0")
            + (warehouse.isEmpty() ? QString() : QStringLiteral(" and CKBM=:warehouse")),
        {{QStringLiteral("dept"), stockDept}, {QStringLiteral("goods"), goods}, {QStringLiteral("warehouse"), warehouse}},
        [&](const db::Row &row) {
            // Only the first row counts and later ones are passed over. The query asks for no
            // order, so without a warehouse the database decides which stock row comes first.
            if (!found)
                found = SplitSource{row.value(0).toString(), row.value(1).toString(), row.value(2).toDouble()};
        });
    if (!read)
        return Outcome::failure(connection.lastError());
    if (!found)
        return Outcome::failure(QStringLiteral("该商品可用库存数量为零！"));
    // The purchase price stands in for a zero cost only while negative stock is allowed; otherwise
    // the zero is kept, and the parts are then valued at 0.
    if (AllowNegativeStock && found->cost == 0)
        found->cost = purchasePrice;
    return *found;
}

void CopySourceGoods(db::Dataset &header, db::Dataset &goods)
{
    setField(header, "SPBM", goods[QStringLiteral("BM")].value());
    setField(header, "SPMC", goods[QStringLiteral("MC")].value());
    // The fields can be set directly because the setField calls above have already put the header
    // into edit.
    for (const QString &field : GoodsFields.mid(1))
        header[field].setValue(goods[field].value());
}

void TakeSplitSource(db::Dataset &header, const SplitSource &source)
{
    setField(header, "CKBM", source.warehouse);
    setField(header, "CKMC", source.warehouseName);
    // A new source starts with a quantity of 1, which is why the amount below is simply the cost
    // passed through RoundStored, while DJ keeps the cost as read.
    setField(header, "SL", 1);
    setField(header, "DJ", source.cost);
    setField(header, "JE", RoundStored(source.cost));
}

Outcome TakeSplitGoods(db::Connection &connection, db::Dataset &header, db::Dataset &lines, db::Dataset &goods,
                       const QString &stockDept, const QString &warehouse)
{
    CopySourceGoods(header, goods);
    const Result<SplitSource> source = SplitSourceStock(connection, stockDept, warehouse, goods[QStringLiteral("BM")].asString(),
                                                        goods[QStringLiteral("JJ")].asFloat());
    if (source)
        TakeSplitSource(header, source.value());
    // Posted whether or not stock was found. After a failed lookup the header therefore shows the
    // chosen goods, while warehouse, quantity, amount and the lines stay as they were.
    header.post();
    if (!source)
        return source.outcome();
    return FillSplitLines(connection, header, lines);
}

Outcome FillSplitLines(db::Connection &connection, db::Dataset &header, db::Dataset &lines)
{
    const QuietFields quiet(header, lines);
    // The old lines go before the definition is read, so each failure below leaves the document
    // without lines rather than with those of the previous goods.
    removeAllLines(lines);
    db::Dataset definition(&connection);
    if (!definition.open(QStringLiteral("select * from SP_SPLIT where SPBM=:goods"),
                         {{QStringLiteral("goods"), header[QStringLiteral("SPBM")].asString()}}))
        return Outcome::failure(definition.lastError());
    if (definition.isEmpty())
        return Outcome::failure(QStringLiteral("该商品无拆零信息！"));
    const QString id = header[QStringLiteral("ID")].asString();
    const double packs = number(header, "SL");
    for (bool more = definition.first(); more; more = definition.next()) {
        const double perPack = number(definition, "SPLIT_NUM");
        // One bad definition row voids the whole fill, including the lines already added from the
        // rows before it.
        if (perPack <= 0) {
            removeAllLines(lines);
            return Outcome::failure(QStringLiteral("拆零定义中[") + definition[QStringLiteral("SPMC")].asString()
                                    + QStringLiteral("]的拆零数量必须大于零！"));
        }
        lines.append();
        lines[QStringLiteral("ID")].setValue(id);
        lines[QStringLiteral("XH")].setValue(lines.recordCount());
        lines[QStringLiteral("SPBM")].setValue(definition[QStringLiteral("SPLIT_SPBM")].value());
        for (const QString &field : GoodsFields)
            lines[field].setValue(definition[field].value());
        // SPLIT_NUM and CBBL are kept on the line so that ApplySplitQuantity can recompute
        // quantity and value later without reading the definition again.
        lines[QStringLiteral("SPLIT_NUM")].setValue(perPack);
        lines[QStringLiteral("CBBL")].setValue(definition[QStringLiteral("CBBL")].value());
        // With 3 packs of 12 the line gets 36. SL and CBBL must be set before valueLine, which
        // reads both from the current line.
        lines[QStringLiteral("SL")].setValue(RoundStored(perPack * packs));
        if (const Outcome valued = valueLine(header, lines); !valued) {
            removeAllLines(lines);
            return valued;
        }
        lines.post();
    }
    // Makes the first line current, and so the one that BalanceSplitLines corrects.
    lines.first();
    BalanceSplitLines(header, lines);
    return {};
}

Result<double> SplitQuantityOf(double typed)
{
    if (typed <= 0)
        return Outcome::failure(QStringLiteral("拆零数量必须大于零！"));
    return typed;
}

Outcome ApplySplitQuantity(db::Dataset &header, db::Dataset &lines, double quantity)
{
    const QuietFields quiet(header, lines);
    // Checked before anything is written, so a refusal here needs no undo.
    const CheckedRound amount = RoundValueChecked(2, QStringLiteral("拆零金额"), quantity * number(header, "DJ"));
    if (!amount.fault.isEmpty())
        return Outcome::failure(amount.fault);
    // The loop posts line by line, so cancelling an edit could not bring back the lines already
    // done; the snapshot can.
    const db::Dataset::Snapshot before = lines.snapshot();
    const QVariant oldQuantity = header[QStringLiteral("SL")].value(), oldAmount = header[QStringLiteral("JE")].value();
    // The header must hold the new amount before the loop, because valueLine takes each line's
    // share from it.
    setField(header, "SL", quantity);
    setField(header, "JE", amount.value);
    for (bool more = lines.last(); more; more = lines.prior()) {
        const CheckedRound parts = RoundValueChecked(QtyDecimals, QStringLiteral("数量"), quantity * number(lines, "SPLIT_NUM"));
        Outcome valued = parts.fault.isEmpty() ? Outcome() : Outcome::failure(parts.fault);
        if (valued) {
            setField(lines, "SL", parts.value);
            valued = valueLine(header, lines);
        }
        if (!valued) {
            // Undoes the lines already posted together with the failing one, then the two header
            // fields, so a refused quantity leaves all these values as before.
            lines.restore(before);
            header[QStringLiteral("SL")].setValue(oldQuantity);
            header[QStringLiteral("JE")].setValue(oldAmount);
            return valued;
        }
        lines.post();
    }
    lines.first();
    BalanceSplitLines(header, lines);
    return {};
}

Outcome ApplySplitLinePrice(db::Dataset &header, db::Dataset &lines, double price)
{
    const QuietFields quiet(header, lines);
    const CheckedRound amount = RoundValueChecked(2, QStringLiteral("金额"), number(lines, "SL") * price);
    if (!amount.fault.isEmpty())
        return Outcome::failure(amount.fault);
    setField(lines, "DJ", price);
    setField(lines, "JE", amount.value);
    lines.post();
    // The line just priced is still the current one, so it is also the line that takes the
    // difference.
    BalanceSplitLines(header, lines);
    return {};
}

double BalanceSplitLines(db::Dataset &header, db::Dataset &lines)
{
    const QuietFields quiet(header, lines);
    // A pending change is posted first so that the sums below count it.
    if (lines.state() != db::DatasetState::Browse)
        lines.post();
    double quantity = 0, amount = 0;
    const int field = lines.fieldIndex(QStringLiteral("JE")), quantityField = lines.fieldIndex(QStringLiteral("SL"));
    // Reading by row number leaves the current line where it is, which matters because that line
    // is corrected below.
    for (int row = 0; row < lines.recordCount(); ++row) {
        quantity += lines.numberAt(row, quantityField);
        amount += lines.numberAt(row, field);
    }
    // Rounded shares can miss the header amount: three lines of 33.33 against 100 sum to 99.99,
    // the difference is -0.01, and the current line becomes 33.34. Its DJ is not recalculated.
    const double difference = RoundStored(amount - number(header, "JE"));
    if (difference != 0 && !lines.isEmpty()) {
        lines.edit();
        lines[QStringLiteral("JE")].setValue(RoundStored(number(lines, "JE") - difference));
        lines.post();
    }
    // The result is the total quantity of the parts, not their amount.
    return RoundStored(quantity);
}

Outcome CheckSplitDocument(db::Dataset &header, db::Dataset &lines)
{
    if (header[QStringLiteral("SPBM")].asString().trimmed().isEmpty())
        return Outcome::failure(QStringLiteral("请先填写[") + SourceLabel + QStringLiteral("]！"));
    if (number(header, "SL") <= 0)
        return Outcome::failure(QStringLiteral("[拆零数量]不正确！"));
    // Written before the lines are checked, so the summary is set even when one of the later
    // checks refuses the document.
    SetDocSummary(SplitKind().code, header, header[QStringLiteral("SPMC")].asString());
    if (lines.state() != db::DatasetState::Browse)
        lines.post();
    if (lines.isEmpty())
        return Outcome::failure(QStringLiteral("还没有填写拆零商品明细呢！"));
    double amount = 0;
    const int field = lines.fieldIndex(QStringLiteral("JE"));
    for (int row = 0; row < lines.recordCount(); ++row)
        amount += lines.numberAt(row, field);
    // Both sides are rounded before the comparison, so that binary remainders of a floating-point
    // sum do not refuse lines that balance.
    if (RoundStored(amount) != RoundStored(number(header, "JE")))
        return Outcome::failure(QStringLiteral("拆零明细金额合计不等于拆零金额！"));
    return {};
}

Result<QString> SaveSplitDocument(db::Connection &connection, db::Dataset &header, db::Dataset &lines, bool isNew)
{
    return SaveStockDocument(connection, SplitKind(), header, lines, isNew);
}

Outcome DeleteSplitDocument(db::Connection &connection, const QString &id)
{
    return DeleteStockDocument(connection, SplitKind(), id);
}

QList<StockMove> SplitMoves(db::Dataset &header, db::Dataset &lines, const QString &stockDept, bool approving)
{
    // Approval takes the source goods out of stock and brings the parts in; a reversal swaps the
    // signs.
    return headerAndLineMoves(header, lines, stockDept, approving ? -1 : 1, SourceLabel);
}

bool PostSplit(db::Connection &connection, db::Dataset &header, db::Dataset &lines, const QString &stockDept,
               bool approving)
{
    return postDocument(connection, SplitKind(), header, SplitMoves(header, lines, stockDept, approving), approving);
}

QString SplitPrintGoods(db::Dataset &header, const QString &caption1, const QString &caption2)
{
    return printGoods(header, caption1, caption2, QStringLiteral("拆零数量"));
}

// --- assemblies ---------------------------------------------------------------------------------

const StockDocKind &AssemblyKind()
{
    static const StockDocKind kind = [] {
        StockDocKind k = PlainStockDocKind(QStringLiteral("ASS"), QStringLiteral("组装单"), 1);
        k.requiredFields.append({QStringLiteral("SPBM"), ProductLabel});
        k.vouchered = k.stockBound = k.positiveQuantity = true;
        k.noLinesText = QStringLiteral("还没有填写组装商品明细呢！");
        return k;
    }();
    return kind;
}

Outcome TakeAssemblyProduct(db::Connection &connection, db::Dataset &header, db::Dataset &lines, db::Dataset &goods,
                            const QString &stockDept)
{
    {
        const QuietFields quiet(header, lines);
        CopySourceGoods(header, goods);
        // ASS_FY holds the fee for one product. The FY of the header is that fee times the
        // quantity, computed by ApplyAssemblyQuantity.
        setField(header, "ASS_FY", goods[QStringLiteral("FY")].value());
    }
    return ApplyAssemblyQuantity(connection, header, lines, stockDept, 1);
}

Outcome ApplyAssemblyQuantity(db::Connection &connection, db::Dataset &header, db::Dataset &lines,
                              const QString &stockDept, double quantity)
{
    {
        const QuietFields quiet(header, lines);
        // With a fee of 2.5 per product and a quantity of 3 the header gets 7.5. A refusal comes
        // before any write, so header and lines stay unchanged.
        const CheckedRound fee = RoundValueChecked(2, QStringLiteral("组装费用"), quantity * number(header, "ASS_FY"));
        if (!fee.fault.isEmpty())
            return Outcome::failure(fee.fault);
        setField(header, "SL", quantity);
        setField(header, "FY", fee.value);
    }
    // Needs the SL set just above. The lines are rebuilt from the recipe, so amounts and prices
    // typed on them are lost whenever the quantity is applied.
    return FillAssemblyLines(connection, header, lines, stockDept);
}

Outcome FillAssemblyLines(db::Connection &connection, db::Dataset &header, db::Dataset &lines, const QString &stockDept)
{
    const QuietFields quiet(header, lines);
    removeAllLines(lines);
    db::Dataset recipe(&connection);
    if (!recipe.open(QStringLiteral("select * from SP_ASS where SPBM=:goods"),
                     {{QStringLiteral("goods"), header[QStringLiteral("SPBM")].asString()}}))
        return Outcome::failure(recipe.lastError());
    if (recipe.isEmpty())
        return Outcome::failure(QStringLiteral("该商品无组装信息！"));
    const QString id = header[QStringLiteral("ID")].asString(), warehouse = header[QStringLiteral("CKBM")].asString();
    const double products = number(header, "SL");
    for (bool more = recipe.first(); more; more = recipe.next()) {
        const QString component = recipe[QStringLiteral("ASS_SPBM")].asString();
        const double quantity = products * number(recipe, "ASS_NUM");
        double cost = 0;
        // The callback leaves cost at 0 when the warehouse has no stock row for the component.
        if (!connection.forEachRow(QStringLiteral("select CBJJ from KC_KCDTB where BMBM=:dept and CKBM=:warehouse and SPBM=:goods"),
                                   {{QStringLiteral("dept"), stockDept}, {QStringLiteral("warehouse"), warehouse},
                                    {QStringLiteral("goods"), component}},
                                   [&](const db::Row &row) { cost = row.value(0).toDouble(); })) {
            removeAllLines(lines);
            return Outcome::failure(connection.lastError());
        }
        // A missing stock row and a stored cost of 0 are treated alike: the component's purchase
        // price is used instead.
        if (cost == 0)
            cost = ProductFieldValue(QStringLiteral("JJ"), component, connection);
        // With 2 products, 3 components each and a cost of 1.25 the line amount is 6 x 1.25 = 7.5.
        // It is checked before the append, so a refused line never enters the dataset and only the
        // earlier ones need removing.
        const CheckedRound amount = RoundValueChecked(2, QStringLiteral("金额"), quantity * cost);
        if (!amount.fault.isEmpty()) {
            removeAllLines(lines);
            return Outcome::failure(amount.fault);
        }
        lines.append();
        lines[QStringLiteral("ID")].setValue(id);
        lines[QStringLiteral("XH")].setValue(lines.recordCount());
        lines[QStringLiteral("SPBM")].setValue(component);
        for (const QString &field : GoodsFields)
            lines[field].setValue(recipe[field].value());
        lines[QStringLiteral("SL")].setValue(quantity);
        lines[QStringLiteral("DJ")].setValue(cost);
        lines[QStringLiteral("JE")].setValue(amount.value);
        lines.post();
    }
    lines.first();
    // Unlike the failures above, a refusal by the totals leaves the new lines in place. Only the
    // outcome is passed on; the sum is dropped.
    return AssemblyTotals(header, lines).outcome();
}

Result<double> AssemblyTotals(db::Dataset &header, db::Dataset &lines)
{
    const QuietFields quiet(header, lines);
    if (lines.state() != db::DatasetState::Browse)
        lines.post();
    double lineAmounts = 0;
    const int field = lines.fieldIndex(QStringLiteral("JE"));
    for (int row = 0; row < lines.recordCount(); ++row)
        lineAmounts += lines.numberAt(row, field);
    // With a fee of 5 and lines of 20 and 15 the product costs 40; for an SL of 4 the unit price
    // below is 10.
    const CheckedRound amount =
        RoundValueChecked(2, QStringLiteral("组装商品成本(组装费用+组装金额)"), number(header, "FY") + lineAmounts);
    // Written before the fault is checked, so after a refusal the header holds the value that came
    // with the fault and DJ keeps its former one.
    setField(header, "JE", amount.value);
    if (!amount.fault.isEmpty())
        return Outcome::failure(amount.fault);
    // With a quantity of 0 there is no unit price to compute, and DJ is left as it is.
    if (const double quantity = number(header, "SL"); quantity != 0) {
        const CheckedRound price = RoundValueChecked(PriceDecimals, QStringLiteral("组装单价"), amount.value / quantity);
        if (!price.fault.isEmpty())
            return Outcome::failure(price.fault);
        setField(header, "DJ", price.value);
    }
    // The sum of the line amounts alone, without the fee that is part of the header amount.
    return RoundStored(lineAmounts);
}

Result<double> ApplyAssemblyFee(db::Dataset &header, db::Dataset &lines, double fee)
{
    // A fee given here replaces the computed one until ApplyAssemblyQuantity derives it from
    // ASS_FY again.
    setField(header, "FY", fee);
    return AssemblyTotals(header, lines);
}

Result<double> ApplyAssemblyLineValue(db::Dataset &header, db::Dataset &lines)
{
    {
        const QuietFields quiet(header, lines);
        // Works on the current line after its quantity or price was changed. When the amount is
        // refused, JE and the header totals stay as they were.
        const CheckedRound amount = RoundValueChecked(2, QStringLiteral("金额"), number(lines, "SL") * number(lines, "DJ"));
        if (!amount.fault.isEmpty())
            return Outcome::failure(amount.fault);
        setField(lines, "JE", amount.value);
    }
    // Called after the block has closed its guard; it also posts the line that was left in edit.
    return AssemblyTotals(header, lines);
}

Outcome CheckAssemblyDocument(db::Dataset &header, db::Dataset &lines)
{
    // Recomputed first so that the checks see a header that matches the lines; this also posts a
    // line still being edited.
    if (const Result<double> totals = AssemblyTotals(header, lines); !totals)
        return totals.outcome();
    if (number(header, "SL") <= 0)
        return Outcome::failure(QStringLiteral("[组装数量]不正确！"));
    return CheckStockLines(AssemblyKind(), header, lines);
}

Result<QString> SaveAssemblyDocument(db::Connection &connection, db::Dataset &header, db::Dataset &lines, bool isNew)
{
    return SaveStockDocument(connection, AssemblyKind(), header, lines, isNew);
}

Outcome DeleteAssemblyDocument(db::Connection &connection, const QString &id)
{
    return DeleteStockDocument(connection, AssemblyKind(), id);
}

QList<StockMove> AssemblyMoves(db::Dataset &header, db::Dataset &lines, const QString &stockDept, bool approving)
{
    // The mirror of SplitMoves: approving 2 products with a component line of 6 moves +2 and -6,
    // and the reversal moves -2 and +6.
    return headerAndLineMoves(header, lines, stockDept, approving ? 1 : -1, ProductLabel);
}

bool PostAssembly(db::Connection &connection, db::Dataset &header, db::Dataset &lines, const QString &stockDept,
                  bool approving)
{
    return postDocument(connection, AssemblyKind(), header, AssemblyMoves(header, lines, stockDept, approving), approving);
}

QString AssemblyPrintGoods(db::Dataset &header, const QString &caption1, const QString &caption2)
{
    return printGoods(header, caption1, caption2, QStringLiteral("组装数量"));
}
