/*
 * Fills and recalculates the lines of two stock documents that move no quantities. For the cost
 * adjustment, one query turns stock rows into lines and their rounded sum goes to the header. For
 * the price adjustment, one table of copies maps goods columns to line fields; the single-line
 * fill and the bulk extraction both go through it, so a line gets the same values either way. A
 * markup pass can then derive one new price per line from its purchase price. The functions change
 * the datasets handed in and report failures as an Outcome.
 */
#include "inventory/Adjustments.h"

#include "core/DataModule.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "platform/db/SqlText.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Field names as strings made once: a line fill names them for every goods item.
const QString GoodsTextFields[] = {QStringLiteral("SX01"), QStringLiteral("SX02"), QStringLiteral("SX03"), QStringLiteral("SX04"),
                                   QStringLiteral("JLDW")};
// The order must match OldPriceFields: goodsCopies pairs the two arrays by index, so index 1 sends
// LSJ to both LSJ_OLD and LSJ.
const QString PriceFields[] = {QStringLiteral("PFJ"), QStringLiteral("LSJ"), QStringLiteral("HYJ"), QStringLiteral("P1"),
                               QStringLiteral("P2"),  QStringLiteral("P3"),  QStringLiteral("P4"),  QStringLiteral("P5")};
const QString OldPriceFields[] = {QStringLiteral("PFJ_OLD"), QStringLiteral("LSJ_OLD"), QStringLiteral("HYJ_OLD"), QStringLiteral("P1_OLD"),
                                  QStringLiteral("P2_OLD"),  QStringLiteral("P3_OLD"),  QStringLiteral("P4_OLD"),  QStringLiteral("P5_OLD")};

// What a promotion line takes of a goods row, in the order written: a goods column, whether it is
// a price and the line's fields that take it (a price both as the old and the new one). Prices
// are stored as decimals whatever type the goods row gave them in (an integer keeps printing
// formats from applying).
struct GoodsCopy {
    QString column;
    bool price = false;
    QStringList fields;

    QVariant value(const QVariant &goods) const { return price ? QVariant(goods.toDouble()) : goods; }
};

// Built on the first call and shared from then on: 3 renamed columns, 5 text columns, JJ and 8
// prices, 17 copies in all. PromotionLines keeps its positions parallel to this list by index.
const std::vector<GoodsCopy> &goodsCopies()
{
    static const std::vector<GoodsCopy> copies = [] {
        std::vector<GoodsCopy> made{{QStringLiteral("BM"), false, {QStringLiteral("SPBM")}},
                                    {QStringLiteral("TM"), false, {QStringLiteral("SPTM")}},
                                    {QStringLiteral("MC"), false, {QStringLiteral("SPMC")}}};
        for (const QString &field : GoodsTextFields)
            made.push_back({field, false, {field}});
        // JJ has a single target field, since ApplyMarkup only reads it as the base of the new
        // prices.
        made.push_back({QStringLiteral("JJ"), true, {QStringLiteral("JJ")}});
        for (size_t i = 0; i < std::size(PriceFields); ++i)
            made.push_back({PriceFields[i], true, {OldPriceFields[i], PriceFields[i]}});
        return made;
    }();
    return copies;
}

// Promotion lines of goods rows of one query, collected to be appended at once. The positions of
// the copies' columns and fields are found on the first row (a record built per row costs more
// than the row on the server kind); each column is read once.
class PromotionLines {
public:
    explicit PromotionLines(db::Dataset &lines) : m_lines(lines), m_xh(lines.fieldIndex(QStringLiteral("XH"))) {}

    // Builds the line in memory and leaves the dataset alone. The list is as wide as the dataset;
    // fields that no copy names stay invalid variants.
    void add(const db::Row &row)
    {
        // An empty list means the positions are not looked up yet. The positions of the first row
        // serve all later ones, so one object must not be fed rows of queries with different
        // columns.
        if (m_positions.empty()) {
            const QSqlRecord record = row.record();
            for (const GoodsCopy &copy : goodsCopies()) {
                // An entry is made even when the row lacks the column, so that index i here
                // remains index i of goodsCopies. Line fields that the dataset lacks are left out
                // instead.
                Position &position = m_positions.emplace_back(Position{record.indexOf(copy.column), {}});
                for (const QString &field : copy.fields)
                    if (const int index = m_lines.fieldIndex(field); index >= 0)
                        position.fields.push_back(index);
            }
        }
        QList<QVariant> values(m_lines.fieldCount());
        // Numbers continue after the lines already present. The collected rows are not in the
        // dataset yet, so both counts are needed: with 4 lines there and 2 collected, the next one
        // gets 4 + 2 + 1 = 7.
        if (m_xh >= 0)
            values[m_xh] = m_lines.recordCount() + int(m_made.size()) + 1;
        for (size_t i = 0; i < m_positions.size(); ++i) {
            const Position &position = m_positions[i];
            // For a missing column a text field gets null but a price gets 0.0, as the conversion
            // still runs.
            const QVariant value = goodsCopies()[i].value(position.column >= 0 ? row.value(position.column) : QVariant());
            for (int field : position.fields)
                values[field] = value;
        }
        m_made.push_back(std::move(values));
    }
    // Hands the collected rows over by move, so it is meant to be called once, after the last add.
    void appendToLines() { m_lines.appendRows(std::move(m_made)); }

private:
    struct Position {
        int column;         // of the row; -1 when it lacks the column
        QList<int> fields;  // of the lines
    };
    db::Dataset &m_lines;
    const int m_xh;
    std::vector<Position> m_positions; // by copy
    std::vector<QList<QVariant>> m_made;
};

// Deletes from the front until no line is left. A remove that returns false also ends the loop,
// which would otherwise try the same line forever.
void removeAllLines(db::Dataset &lines)
{
    while (lines.first() && lines.remove()) {
    }
}

} // namespace

const StockDocKind &CostAdjustmentKind()
{
    static const StockDocKind kind = [] {
        StockDocKind k = PlainStockDocKind(QStringLiteral("TZD"), QStringLiteral("库存成本差额调整单"), -1); // the line amount leaves KCJE
        k.vouchered = k.valueOnly = true;
        return k;
    }();
    return kind;
}

const StockDocKind &PriceAdjustmentKind()
{
    static const StockDocKind kind = [] {
        StockDocKind k = PlainStockDocKind(QStringLiteral("TJD"), QStringLiteral("调价(促销)单"), -1);
        // Takes CKBM out of the required fields that the plain kind brings, so a document without
        // a warehouse is not refused for it.
        k.requiredFields.removeIf([](const auto &field) { return field.first == QStringLiteral("CKBM"); });
        k.printTitle = QStringLiteral("调价单");
        k.pricesOnly = true;
        return k;
    }();
    return kind;
}

// --- cost difference adjustment -------------------------------------------------------------------

Outcome FillLeftoverValues(db::Dataset &header, db::Dataset &lines, const QString &stockDept, const QString &warehouse)
{
    removeAllLines(lines);
    const QString id = header[QStringLiteral("ID")].asString();
    double total = 0;
    // The join drops stock rows whose goods code is not in BM_SP. A negative leftover value
    // qualifies as well as a positive one.
    const bool read = lines.connection()->forEachRow(
        QStringLiteral("select S.BM,S.TM,S.MC,S.SX01,S.SX02,S.SX03,S.SX04,S.JLDW,K.KCJE from BM_SP S,KC_KCDTB K where S.BM=K.SPBM"
                       " and K.BMBM=:dept and K.CKBM=:warehouse and K.KCSL=0 and K.KCJE<>0 order by S.LB,S.BM"),
        {{QStringLiteral("dept"), stockDept}, {QStringLiteral("warehouse"), warehouse}}, [&](const db::Row &row) {
            lines.append();
            lines[QStringLiteral("ID")].setValue(id);
            lines[QStringLiteral("XH")].setValue(lines.recordCount());
            // The columns in the order selected.
            int column = 0;
            // This list must run parallel to the select list. After its eight names column stands
            // at 8, the position of KCJE, which is read next.
            for (const char *field : {"SPBM", "SPTM", "SPMC", "SX01", "SX02", "SX03", "SX04", "JLDW"})
                lines[QLatin1String(field)].setValue(row.value(column++));
            const double value = row.value(column).toDouble();
            lines[QStringLiteral("JE")].setValue(value);
            lines.post();
            total += value;
        });
    // A query that breaks off may have added some lines already; they are removed so that a
    // partial fill is not taken for a complete one. The header is still untouched here.
    if (!read) {
        removeAllLines(lines);
        return Outcome::failure(lines.connection()->lastError());
    }
    if (lines.first())
        SetDocSummary(CostAdjustmentKind().code, header, lines[QStringLiteral("SPMC")].asString());
    // ZJE is written before the fault is looked at, so after a refusal the filled lines stay and
    // the header holds the value that came with the fault.
    const CheckedRound rounded = RoundValueChecked(2, QStringLiteral("总金额"), total);
    header.edit();
    header[QStringLiteral("ZJE")].setValue(rounded.value);
    if (!rounded.fault.isEmpty())
        return Outcome::failure(rounded.fault);
    return {};
}

Outcome CheckLeftoverLines(db::Dataset &lines)
{
    if (lines.isEmpty())
        return Outcome::failure(QStringLiteral("还没有填商品明细呢！"));
    return {};
}

// --- price adjustment --------------------------------------------------------------------------

void SetPromotionLineGoods(db::Dataset &lines, const std::function<QVariant(const QString &)> &goodsField)
{
    // Needs a current line. Each goods column is asked for once, even when it goes to two fields,
    // and one post closes all the changes.
    lines.edit();
    for (const GoodsCopy &copy : goodsCopies()) {
        const QVariant value = copy.value(goodsField(copy.column));
        for (const QString &field : copy.fields)
            lines[field].setValue(value);
    }
    lines.post();
}

void AppendPromotionLine(db::Dataset &lines)
{
    // Counted before the append, hence the + 1: with 3 lines the new one gets 4.
    // FillLeftoverValues counts after its append and adds nothing.
    const int number = lines.recordCount() + 1;
    lines.append();
    lines[QStringLiteral("XH")].setValue(number);
    lines.post();
}

Outcome ExtractDiscountableGoods(db::Dataset &lines, const QString &category)
{
    QString sql = QStringLiteral("select * from BM_SP where QY_FLAG='T' and DZ_FLAG='T'");
    db::Params params;
    // A prefix match is what reaches the subcategories: category 01 gives the pattern 01% and also
    // finds 0102. The typed text is escaped first, so a % inside it is not a wildcard.
    if (category != QLatin1String("%")) {
        sql += QStringLiteral(" and LB like :category") + db::likeEscapeSql();
        params.insert(QStringLiteral("category"), QString(db::likeText(category, false) + QLatin1Char('%')));
    }
    const db::Dataset::BulkChange bulk(lines);
    // The first goods fill the current line when it has none; the others go on new lines.
    bool fillCurrent = !lines.isEmpty() && lines[QStringLiteral("SPBM")].asString().isEmpty();
    PromotionLines made(lines);
    // At most the first row is written straight into the current line; the others wait in made
    // until the query has ended.
    const bool read = lines.connection()->forEachRow(sql + QStringLiteral(" order by LB,BM"), params, [&](const db::Row &row) {
        if (!fillCurrent)
            return made.add(row);
        fillCurrent = false;
        SetPromotionLineGoods(lines, [&row](const QString &column) { return row.value(column); });
    });
    // Runs after a failed read too: the rows received up to then are appended before the error is
    // returned.
    made.appendToLines();
    lines.first();
    if (!read)
        return Outcome::failure(lines.connection()->lastError());
    return {};
}

const QList<MarkupTarget> &MarkupTargets()
{
    static const QList<MarkupTarget> targets{
        {QStringLiteral("批发价生成幅度"), QStringLiteral("PFJ"), QStringLiteral("批发价")},
        {QStringLiteral("零售价生成幅度"), QStringLiteral("LSJ"), QStringLiteral("零售价")},
        {QStringLiteral("会员价生成幅度"), QStringLiteral("HYJ"), QStringLiteral("会员价")},
        {QStringLiteral("售价一生成幅度"), QStringLiteral("P1"), QStringLiteral("参考售价一")},
        {QStringLiteral("售价二生成幅度"), QStringLiteral("P2"), QStringLiteral("参考售价二")},
        {QStringLiteral("售价三生成幅度"), QStringLiteral("P3"), QStringLiteral("参考售价三")},
        {QStringLiteral("售价四生成幅度"), QStringLiteral("P4"), QStringLiteral("参考售价四")},
        {QStringLiteral("售价五生成幅度"), QStringLiteral("P5"), QStringLiteral("参考售价五")},
    };
    return targets;
}

Outcome ApplyMarkup(db::Dataset &lines, const MarkupTarget &target, double percent)
{
    QString fault;
    for (bool more = lines.last(); more; more = lines.prior()) {
        // With JJ 8 and 25 percent the price is 8 x (0.25 + 1) = 10. A percentage of 0 copies the
        // purchase price, and a negative one goes below it.
        const CheckedRound price =
            RoundValueChecked(PriceDecimals, target.label, lines[QStringLiteral("JJ")].asFloat() * (percent / 100 + 1));
        lines.edit();
        lines[target.field].setValue(price.value);
        lines.post();
        // The walk goes backwards, so the fault kept is that of the faulty line nearest the end.
        if (fault.isEmpty())
            fault = price.fault;
    }
    if (!fault.isEmpty())
        return Outcome::failure(fault);
    return {};
}
