/*
 * Builds the select statements of three stock reports (stock rows in detail, sums by goods, goods
 * outside their stock limits), fills datasets from them and totals the first two. A report's
 * dataset is declared first, since the fills look their fields up in it; for the detail and the
 * summary one column table yields both the fields and the select list, and a callback computes the
 * remaining columns as rows stream in. The rest works on stored data: it deletes stock rows with
 * nothing in them, loads undelivered order lines with a total, and opens and saves one stock row.
 * Saving such a row relies on the figures read by the opening, which are compared with the stored
 * ones under a lock before anything is written.
 */
#include "inventory/StockReports.h"

#include "core/ListFillers.h"
#include "core/Lookups.h"
#include "core/OperationLog.h"
#include "core/Periods.h"
#include "core/Rights.h"
#include "core/ReportRules.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "platform/db/BatchGuard.h"

#include <cmath>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// One column of a stock report: its field, the expression the query selects for it (empty: the
// report computes it), and whether the grid shows it before the operator's layout.
struct StockColumn {
    const char *field;
    // nullptr for the SX columns, whose captions are taken from AttributeCaptions by the last
    // digit of the field name.
    const char *label;
    const char *sql;
    int size = 0; // a text's size; 0: a decimal
    int width = 10;
    bool visible = true;
};

// The order of the entries is the order of both the dataset's fields and the query's columns, and
// values are matched by position alone. Hidden columns still carry data: MJSL, for instance, is
// needed to compute ZJSL and SZSL. K is the stock row, S the goods, B the department.
const StockColumn DetailColumns[] = {
    {"BM", "商品编码", "S.BM", 30, 15},       {"TM", "商品条码", "S.TM", 30, 15},      {"MC", "商品名称", "S.MC", 50, 30},
    {"SX01", nullptr, "S.SX01", 50, 15},      {"SX02", nullptr, "S.SX02", 50, 15},     {"SX03", nullptr, "S.SX03", 50, 15, false},
    {"SX04", nullptr, "S.SX04", 50, 15, false}, {"JLDW", "单位", "S.JLDW", 10, 4},     {"KCSL", "库存数量", "K.KCSL"},
    {"YDSL", "预订数量", "K.YDSL", 0, 10, false}, {"JCSL", "借出数量", "K.JCSL", 0, 10, false},
    {"JRSL", "借入数量", "K.JRSL", 0, 10, false}, {"KYSL", "可用数量", "K.KYSL", 0, 10, false},
    {"CBJJ", "成本均价", "K.CBJJ"},           {"KCJE", "库存金额", "K.KCJE"},          {"PFJ", "批发价", "S.PFJ"},
    {"LSJ", "零售价", "S.LSJ"},               {"HYJ", "会员价", "S.HYJ"},              {"P1", "售价一", "S.P1", 0, 10, false},
    {"P2", "售价二", "S.P2", 0, 10, false},   {"P3", "售价三", "S.P3", 0, 10, false},  {"P4", "售价四", "S.P4", 0, 10, false},
    {"P5", "售价五", "S.P5", 0, 10, false},   {"ZJSL", "整件数量", ""},                {"SZSL", "散装数量", ""},
    {"BMMC", "部门", "B.MC", 50, 20},         {"CKMC", "仓库", "K.CKMC", 50, 20},      {"HWBH", "货位编号", "S.HWBH", 30, 10},
    // the pop-ups' and the local filter's
    {"BMBM", "部门编码", "K.BMBM", 10, 10, false}, {"CKBM", "仓库编码", "K.CKBM", 10, 10, false},
    {"JP", "简拼", "S.JP", 30, 10, false},    {"LB", "类别", "S.LB", 30, 10, false},   {"MJSL", "每件数量", "S.MJSL", 0, 10, false},
};

// C is the sub-select of sums by goods, S the sub-select of goods; a new S column must also be
// added to the product list in StockSummaryStatement. CBJJ is computed here, because averages of
// several stock rows cannot be added up.
const StockColumn SummaryColumns[] = {
    {"BM", "商品编码", "S.BM", 30, 15},       {"TM", "商品条码", "S.TM", 30, 15},      {"MC", "商品名称", "S.MC", 50, 30},
    {"SX01", nullptr, "S.SX01", 50, 15},      {"SX02", nullptr, "S.SX02", 50, 15},     {"SX03", nullptr, "S.SX03", 50, 15, false},
    {"SX04", nullptr, "S.SX04", 50, 15, false}, {"JLDW", "单位", "S.JLDW", 10, 4},     {"KCSL", "库存数量", "C.KCSL"},
    {"YDSL", "预订数量", "C.YDSL", 0, 10, false}, {"JCSL", "借出数量", "C.JCSL", 0, 10, false},
    {"JRSL", "借入数量", "C.JRSL", 0, 10, false}, {"KYSL", "可用数量", "C.KYSL", 0, 10, false},
    {"CBJJ", "成本均价", ""},                 {"PFJ", "批发价", "S.PFJ", 0, 10, false}, {"LSJ", "零售价", "S.LSJ", 0, 10, false},
    {"HYJ", "会员价", "S.HYJ", 0, 10, false}, {"KCJE", "库存金额", "C.KCJE"},          {"PFJE", "批发金额", ""},
    {"LSJE", "零售金额", ""},                 {"HYJE", "会员金额", ""},                {"MLL", "毛利率(%)", ""},
    {"HWBH", "货位编号", "S.HWBH", 30, 10},   {"JP", "简拼", "S.JP", 30, 10, false},   {"LB", "类别", "S.LB", 30, 10, false},
};

template <size_t N>
void declare(db::Dataset &rows, const StockColumn (&columns)[N])
{
    QList<ReportField> fields;
    for (const StockColumn &column : columns) {
        const QString name = QLatin1String(column.field);
        // SX03 ends in 3 and so takes AttributeCaptions[2]; an entry without a label must
        // therefore end in a digit that has a caption.
        const QString label = column.label ? QString::fromUtf8(column.label) : AttributeCaptions[name.right(1).toInt() - 1];
        fields.append({column.field, label, column.width, column.size, column.size ? ReportText : ReportDecimal, column.visible});
    }
    DeclareReportFields(rows, fields);
}

// The select list in field order, a computed column selected as 0.
template <size_t N>
QString selectList(const StockColumn (&columns)[N])
{
    QStringList list;
    // The 0 holds the place of a computed column, so that query column i stays field i for
    // appendRows; leaving it out would shift every later value by one field.
    for (const StockColumn &column : columns)
        list << (*column.sql ? QLatin1String(column.sql) : QStringLiteral("0")) + QStringLiteral(" as ") + QLatin1String(column.field);
    return list.join(QLatin1Char(','));
}

// The department and warehouse of the scope on the stock rows (column prefix "K." or none).
void addPlace(ReportConditions &conditions, const StockScope &scope, const QString &prefix)
{
    conditions.addDepartment(prefix + QStringLiteral("BMBM"), scope.dept);
    // A warehouse counts only together with a chosen department: with AllCode as department a
    // warehouse code left in the scope is ignored, as it is in StockReportTitle.
    if (scope.dept != AllCode && scope.warehouse != AllCode && !scope.warehouse.isEmpty())
        conditions.add(prefix + QStringLiteral("CKBM=:ck"), {{QStringLiteral("ck"), scope.warehouse}});
}

// The statement's rows appended in field order, decimals as doubles, each row finished by
// complete (the computed columns) before it is stored.
Outcome appendRows(db::Connection &connection, db::Dataset &rows, const ReportStatement &statement,
                   const std::function<void(QList<QVariant> &)> &complete)
{
    StartReportFill(rows);
    // The field types are looked up once here instead of for each value of each row.
    QList<bool> decimal;
    for (int i = 0; i < rows.fieldCount(); ++i)
        decimal << (rows.fieldInfo(i).type == db::FieldType::Float);
    std::vector<QList<QVariant>> batch;
    constexpr size_t BatchSize = 4096;
    const Outcome read = ForEachReportRow(connection, statement, [&](const db::Row &row) {
        QList<QVariant> values;
        values.reserve(decimal.size());
        for (int i = 0; i < decimal.size(); ++i) {
            const QVariant value = row.value(i);
            // A null stays null instead of turning into 0, so an empty figure remains
            // distinguishable from a zero.
            values << (decimal[i] && !value.isNull() ? QVariant(value.toDouble()) : value);
        }
        complete(values);
        batch.push_back(std::move(values));
        // Rows go to the dataset in blocks of 4096, which bounds the memory held beside it. The
        // exchange leaves a new empty vector behind, where a plain move would leave the batch in
        // an unspecified state.
        if (batch.size() == BatchSize)
            rows.appendRows(std::exchange(batch, {}));
    });
    // Stores the last, partly filled block. This also happens when the read broke off, so rows
    // read up to then can be in the dataset although the returned outcome is a failure.
    if (!batch.empty())
        rows.appendRows(std::move(batch));
    rows.first();
    return read;
}

int fieldOf(const db::Dataset &rows, const char *name)
{
    return rows.fieldIndex(QLatin1String(name));
}

// Gives an empty cell instead of a 0 where a figure has no meaning, such as an average cost
// without stock.
QVariant whenPresent(bool present, double value)
{
    return present ? QVariant(value) : QVariant();
}

// Needs all six quantity and amount fields in the dataset. The detail and the summary have them;
// the alarm lacks YDSL and others, so it cannot be totalled here.
StockTotals sumQuantities(db::Dataset &rows)
{
    StockTotals totals;
    totals.rows = rows.recordCount();
    const int kcsl = fieldOf(rows, "KCSL"), ydsl = fieldOf(rows, "YDSL"), jcsl = fieldOf(rows, "JCSL"),
              jrsl = fieldOf(rows, "JRSL"), kysl = fieldOf(rows, "KYSL"), kcje = fieldOf(rows, "KCJE");
    for (int row = 0; row < totals.rows; ++row) {
        totals.KCSL += rows.numberAt(row, kcsl);
        totals.YDSL += rows.numberAt(row, ydsl);
        totals.JCSL += rows.numberAt(row, jcsl);
        totals.JRSL += rows.numberAt(row, jrsl);
        totals.KYSL += rows.numberAt(row, kysl);
        totals.KCJE += rows.numberAt(row, kcje);
    }
    return totals;
}

// A null or non-numeric value counts as 0, so the computed columns need no null checks of their
// own.
double number(const QVariant &value)
{
    return value.toDouble();
}

} // namespace

// The position in this list is the type number that StockDisplayCondition switches on: 0 shows
// everything, 1 to 6 match its cases. Inserting or reordering a text means changing the cases as
// well.
const QStringList &StockDisplayTypes()
{
    static const QStringList types{QStringLiteral("显示全部商品"),
                                   QStringLiteral("不显示可用数量为零商品"),
                                   QStringLiteral("不显示库存数量为零商品"),
                                   QStringLiteral("仅显示库存数量为零商品"),
                                   QStringLiteral("仅显示库存数量为负商品"),
                                   QStringLiteral("仅显示库存数量为零,金额不为零商品"),
                                   QStringLiteral("仅显示金额为零,库存数量不为零商品")};
    return types;
}

// The text starts with " and ", so it can follow an existing condition directly; a statement
// without a where clause passes it through AppendWhere. Type 0 and unknown types add nothing. In
// SQL a null figure satisfies neither =0 nor <>0, so a row with a null in the tested column drops
// out under types 1 to 6.
QString StockDisplayCondition(int type, const QString &prefix)
{
    const QString kcsl = prefix + QStringLiteral("KCSL"), kcje = prefix + QStringLiteral("KCJE");
    switch (type) {
    case 1: return QStringLiteral(" and ") + prefix + QStringLiteral("KYSL<>0");
    case 2: return QStringLiteral(" and ") + kcsl + QStringLiteral("<>0");
    case 3: return QStringLiteral(" and ") + kcsl + QStringLiteral("=0");
    case 4: return QStringLiteral(" and ") + kcsl + QStringLiteral("<0");
    case 5: return QStringLiteral(" and ") + kcsl + QStringLiteral("=0  and ") + kcje + QStringLiteral("<>0");
    case 6: return QStringLiteral(" and ") + kcsl + QStringLiteral("<>0 and ") + kcje + QStringLiteral("=0");
    default: return {};
    }
}

// With department text A, base B and warehouse text C the title reads 【A】B(C). For all departments
// the base stands alone, even if a warehouse is set, since the statements ignore it then too.
QString StockReportTitle(const QString &base, const StockScope &scope, const QString &deptText, const QString &warehouseText)
{
    if (scope.dept == AllCode)
        return base;
    QString title = QStringLiteral("【") + deptText + QStringLiteral("】") + base;
    if (scope.warehouse != AllCode && !scope.warehouse.isEmpty())
        title += QLatin1Char('(') + warehouseText + QLatin1Char(')');
    return title;
}

// --- the detail ------------------------------------------------------------------------------

void DeclareStockDetailFields(db::Dataset &rows)
{
    declare(rows, DetailColumns);
}

ReportStatement StockDetailStatement(const StockScope &scope)
{
    ReportConditions conditions;
    // Assigned before the conditions are added, because an assignment after them would overwrite
    // their text.
    conditions.text = StockDisplayCondition(scope.displayType, QStringLiteral("K."));
    addPlace(conditions, scope, QStringLiteral("K."));
    conditions.addCategory(QStringLiteral("S.LB"), scope.category);
    if (!scope.supplier.isEmpty())
        conditions.add(QStringLiteral("S.GHSBM=:ghs"), {{QStringLiteral("ghs"), scope.supplier}});
    // The joins are inner joins: a stock row whose goods code or department code has no master
    // record does not appear in the report.
    return {QStringLiteral("select ") + selectList(DetailColumns)
                + QStringLiteral(" from KC_KCDTB K,BM_SP S,BM_BM B where K.SPBM=S.BM and K.BMBM=B.BM") + conditions.text
                + QStringLiteral(" order by K.BMBM,S.LB,S.BM"),
            conditions.params};
}

Outcome FillStockDetail(db::Connection &connection, db::Dataset &rows, const StockScope &scope)
{
    const int kysl = fieldOf(rows, "KYSL"), mjsl = fieldOf(rows, "MJSL"), zjsl = fieldOf(rows, "ZJSL"),
              szsl = fieldOf(rows, "SZSL");
    return appendRows(connection, rows, StockDetailStatement(scope), [&](QList<QVariant> &values) {
        const double available = number(values[kysl]), perPack = number(values[mjsl]);
        // Splits the available quantity, not the stock, into packs and loose pieces. With KYSL 25
        // and MJSL 12 there are 2 whole packs and 25 - 24 = 1 loose piece. With MJSL 0 the
        // division is skipped, ZJSL stays empty and all 25 are loose.
        const double whole = perPack == 0 ? 0 : WholePart(available / perPack);
        values[zjsl] = whenPresent(perPack != 0, whole);
        values[szsl] = WholePart(available - perPack * whole);
    });
}

// Counts goods with something available in at least one place; distinct is needed because a goods
// item has a stock row for each department and warehouse. Of the scope only department and
// category take part, and the join to BM_SP is there for the category.
ReportStatement StockGoodsCountStatement(const StockScope &scope)
{
    ReportConditions conditions;
    conditions.addDepartment(QStringLiteral("K.BMBM"), scope.dept);
    conditions.addCategory(QStringLiteral("S.LB"), scope.category);
    return {QStringLiteral("select count(distinct K.SPBM) from KC_KCDTB K,BM_SP S where K.SPBM=S.BM and K.KYSL>0") + conditions.text,
            conditions.params};
}

Result<int> StockGoodsCount(db::Connection &connection, const StockScope &scope)
{
    const ReportStatement statement = StockGoodsCountStatement(scope);
    const QVariant count = connection.scalar(statement.sql, statement.params);
    // A count returns a row even when nothing matches, namely 0, so an invalid value means that
    // the query failed.
    if (!count.isValid())
        return Outcome::failure(connection.lastError());
    return count.toInt();
}

StockTotals StockDetailTotals(db::Dataset &rows)
{
    StockTotals totals = sumQuantities(rows);
    const int kcsl = fieldOf(rows, "KCSL");
    // totals.values[p] belongs to StockPriceFields[p]. Each row's product is rounded before it is
    // added, so the total is the sum of rounded row values and can differ slightly from rounding
    // the whole sum once.
    for (size_t p = 0; p < StockPriceFields.size(); ++p) {
        const int price = fieldOf(rows, StockPriceFields[p]);
        for (int row = 0; row < totals.rows; ++row)
            totals.values[p] += RoundHalfUpTrunc(PriceDecimals, rows.numberAt(row, kcsl) * rows.numberAt(row, price));
    }
    return totals;
}

// --- the summary -----------------------------------------------------------------------------

void DeclareStockSummaryFields(db::Dataset &rows)
{
    declare(rows, SummaryColumns);
}

ReportStatement StockSummaryStatement(const StockScope &scope)
{
    ReportConditions stock;
    // The display condition acts on the single stock rows before they are grouped, not on the
    // sums. Under type 4, goods with -3 in one warehouse and 5 in another are listed with -3,
    // because the positive row is filtered out first. No column prefix is needed, as the
    // sub-select reads one table.
    stock.text = StockDisplayCondition(scope.displayType, {});
    addPlace(stock, scope, {});
    QString sums = QStringLiteral("select SPBM,sum(KCSL) as KCSL,sum(YDSL) as YDSL,sum(JCSL) as JCSL,sum(JRSL) as JRSL,"
                                  "sum(KYSL) as KYSL,sum(KCJE) as KCJE from KC_KCDTB");
    AppendWhere(stock.text, sums);
    ReportConditions goods;
    goods.addCategory(QStringLiteral("LB"), scope.category);
    // The supplier has to be filtered inside the goods sub-select, since GHSBM is not among the
    // columns it passes to the outer query.
    if (!scope.supplier.isEmpty())
        goods.add(QStringLiteral("GHSBM=:ghs"), {{QStringLiteral("ghs"), scope.supplier}});
    QString products = QStringLiteral("select BM,MC,SX01,SX02,SX03,SX04,JLDW,PFJ,LSJ,HYJ,HWBH,TM,JP,LB from BM_SP");
    AppendWhere(goods.text, products);
    // Both sub-selects share one parameter set, so a parameter name used in one must not carry a
    // different value in the other.
    db::Params params = stock.params;
    params.insert(goods.params);
    return {QStringLiteral("select ") + selectList(SummaryColumns) + QStringLiteral(" from (") + sums
                + QStringLiteral(" group by SPBM) C,(") + products + QStringLiteral(") S where C.SPBM=S.BM order by S.LB,S.BM"),
            params};
}

Outcome FillStockSummary(db::Connection &connection, db::Dataset &rows, const StockScope &scope)
{
    const int kcsl = fieldOf(rows, "KCSL"), kcje = fieldOf(rows, "KCJE"), cbjj = fieldOf(rows, "CBJJ"),
              mll = fieldOf(rows, "MLL");
    // Each pair is the value field to fill and the price field it is computed from.
    const std::array<std::pair<int, int>, 3> values{std::pair{fieldOf(rows, "PFJE"), fieldOf(rows, "PFJ")},
                                                    std::pair{fieldOf(rows, "LSJE"), fieldOf(rows, "LSJ")},
                                                    std::pair{fieldOf(rows, "HYJE"), fieldOf(rows, "HYJ")}};
    const int lsje = values[1].first;
    return appendRows(connection, rows, StockSummaryStatement(scope), [&](QList<QVariant> &row) {
        const double quantity = number(row[kcsl]), amount = number(row[kcje]);
        // These values come first because the margin below reads LSJE back from the row. With
        // quantity 10, amount 60 and retail price 8, LSJE becomes 80, CBJJ 60 / 10 = 6 and MLL (80
        // - 60) / 80 * 100 = 25.
        for (const auto &[value, price] : values)
            row[value] = RoundHalfUpTrunc(2, quantity * number(row[price]));
        const double retail = number(row[lsje]);
        // The condition is repeated inside the argument because arguments are evaluated before
        // whenPresent runs; without it a zero quantity would be divided by. For zero or negative
        // stock the average stays empty, and the margin is handled the same way for a retail value
        // not above 0.
        row[cbjj] = whenPresent(quantity > 0, quantity > 0 ? RoundHalfUpTrunc(PriceDecimals, amount / quantity) : 0);
        row[mll] = whenPresent(retail > 0, retail > 0 ? RoundHalfUpTrunc(2, (retail - amount) / retail * 100) : 0);
    });
}

StockTotals StockSummaryTotals(db::Dataset &rows)
{
    StockTotals totals = sumQuantities(rows);
    // The positions 0, 1 and 2 of totals.values are wholesale, retail and member value here. The
    // fill has already rounded them per row, so they are simply added.
    const std::array<int, 3> values{fieldOf(rows, "PFJE"), fieldOf(rows, "LSJE"), fieldOf(rows, "HYJE")};
    for (size_t v = 0; v < values.size(); ++v)
        for (int row = 0; row < totals.rows; ++row)
            totals.values[v] += rows.numberAt(row, values[v]);
    return totals;
}

// --- the stock alarm -------------------------------------------------------------------------

void DeclareStockAlarmFields(db::Dataset &rows)
{
    QList<ReportField> fields{{"SPBM", QStringLiteral("商品编码"), 15, 30, ReportText},
                              {"SPTM", QStringLiteral("商品条码"), 15, 30, ReportText},
                              {"SPMC", QStringLiteral("商品名称"), 30, 50, ReportText}};
    for (int i = 0; i < 4; ++i)
        fields.append({i == 0 ? "SX01" : i == 1 ? "SX02" : i == 2 ? "SX03" : "SX04", AttributeCaptions[size_t(i)], 15, 50, ReportText});
    fields.append({"JLDW", QStringLiteral("单位"), 0, 4, ReportText});
    fields.append(ReportAmount("MAXSL", "最高库存"));
    fields.append(ReportAmount("MINSL", "最低库存"));
    fields.append(ReportAmount("KCSL", "当前库存"));
    fields.append(ReportAmount("CYSL", "差异数量"));
    fields.append({"DWMC", QStringLiteral("供货商"), 20, 50, ReportText});
    fields.append({"DH", QStringLiteral("电话"), 10, 50, ReportText});
    fields.append({"SJ", QStringLiteral("手机"), 10, 50, ReportText});
    DeclareReportFields(rows, fields);
}

ReportStatement StockAlarmStatement(const StockScope &scope)
{
    QString stock;
    db::Params params;
    // For all departments DeptScopeFilter supplies the where clause; a chosen department is
    // matched by its exact code, and the warehouse is considered only in that branch.
    if (scope.dept == AllCode) {
        stock = DeptScopeFilter(QStringLiteral("K.BMBM"), QStringLiteral("where"));
    } else {
        stock = QStringLiteral(" where K.BMBM=:dept");
        params.insert(QStringLiteral("dept"), scope.dept);
        if (scope.warehouse != AllCode && !scope.warehouse.isEmpty()) {
            stock += QStringLiteral(" and K.CKBM=:ck");
            params.insert(QStringLiteral("ck"), scope.warehouse);
        }
    }
    ReportConditions goods;
    goods.add(QStringLiteral("S.QY_FLAG=:qy"), {{QStringLiteral("qy"), QStringLiteral("T")}});
    goods.addCategory(QStringLiteral("S.LB"), scope.category);
    params.insert(goods.params);
    // Starting from the goods and joining the stock sums to the left keeps goods without a stock
    // row, whose SL is then null and counts as 0 in the fill. Goods need a MAX_KC above 0 to be
    // examined at all. FillStockAlarm reads the columns by number, so their order here is binding.
    return {QStringLiteral("select L.BM,L.TM,L.MC,L.SX01,L.SX02,L.SX03,L.SX04,L.JLDW,L.MIN_KC,L.MAX_KC,L.SL,W.DWMC,W.DH,W.SJ from "
                           "(select S.LB,S.BM,S.TM,S.MC,S.SX01,S.SX02,S.SX03,S.SX04,S.JLDW,S.MIN_KC,S.MAX_KC,K.SL,S.GHSBM from BM_SP S "
                           "left join (select K.SPBM,sum(K.KCSL) as SL from KC_KCDTB K")
                + stock + QStringLiteral(" group by K.SPBM) K on S.BM=K.SPBM where S.MAX_KC>0") + goods.text
                + QStringLiteral(") L left join (select BM as DWBM,MC as DWMC,DH,SJ from BM_WLDW) W on L.GHSBM=W.DWBM "
                                 "order by L.LB,L.BM"),
            params};
}

Outcome FillStockAlarm(db::Connection &connection, db::Dataset &rows, const StockScope &scope, StockAlarm alarm)
{
    StartReportFill(rows);
    // A department can have limits of its own. They are loaded up front, and the codes are put in
    // upper case here and at the lookup so that a difference in letter case does not hide a match.
    QHash<QString, std::pair<double, double>> deptLimits; // by upper-case goods code: minimum, maximum
    if (scope.dept != AllCode
        && !connection.forEachRow(QStringLiteral("select SPBM,MIN_KC,MAX_KC from SP_KCYJ where BMBM=:dept order by SPBM"),
                                  {{QStringLiteral("dept"), scope.dept}}, [&](const db::Row &row) {
                                      deptLimits.insert(row.value(0).toString().toUpper(),
                                                        {row.value(1).toDouble(), row.value(2).toDouble()});
                                  }))
        return Outcome::failure(connection.lastError());
    std::vector<QList<QVariant>> listed;
    const Outcome read = ForEachReportRow(connection, StockAlarmStatement(scope), [&](const db::Row &row) {
        const double stock = row.value(10).toDouble();
        double minimum = row.value(8).toDouble(), maximum = row.value(9).toDouble();
        // The department's pair replaces both general limits together. A 0 in it does not fall
        // back to the general limit but switches that side of the alarm off, because the test
        // below requires a limit above 0.
        if (const auto own = deptLimits.constFind(row.value(0).toString().toUpper()); own != deptLimits.constEnd())
            std::tie(minimum, maximum) = *own;
        // With a minimum of 10 and a stock of 4 the lower alarm gives 6; with a maximum of 100 and
        // a stock of 130 the upper one gives 30. Stock exactly at the limit gives 0 and is not
        // listed.
        const double difference = alarm == StockAlarm::Lower ? (minimum > 0 && stock < minimum ? minimum - stock : 0)
                                                             : (maximum > 0 && stock > maximum ? stock - maximum : 0);
        if (difference <= 0)
            return;
        // The order is that of DeclareStockAlarmFields, with the maximum before the minimum,
        // whereas the query delivers MIN_KC before MAX_KC.
        listed.push_back({row.value(0), row.value(1), row.value(2), row.value(3), row.value(4), row.value(5), row.value(6),
                          row.value(7), maximum, minimum, stock, difference, row.value(11), row.value(12), row.value(13)});
    });
    rows.appendRows(std::move(listed));
    // Replaces the query's order by category and code with the order by goods code alone.
    rows.setSort(QStringLiteral("SPBM"));
    rows.first();
    return read;
}

// --- deleting empty rows ---------------------------------------------------------------------

Outcome DeleteEmptyStockRows(db::Connection &connection)
{
    QStringList zero;
    // coalesce is needed because a comparison with null is never true in SQL, so a row with an
    // unset figure would otherwise remain. All six figures must be zero: a row with quantity 0 but
    // an amount left in KCJE is kept.
    for (const char *column : {"KCSL", "YDSL", "JCSL", "JRSL", "KYSL", "KCJE"})
        zero << QStringLiteral("coalesce(") + QLatin1String(column) + QStringLiteral(",0)=0");
    if (!connection.exec(QStringLiteral("delete from KC_KCDTB where ") + zero.join(QStringLiteral(" and "))))
        return Outcome::failure(connection.lastError());
    return {};
}

// --- one stock row by hand -------------------------------------------------------------------

namespace {

const QString StockChanged = QStringLiteral("该库存记录已被其它操作改变，请重新打开！");
// These figures are both compared with the stored row before a save and written to the log, so a
// column added here takes part in both.
const char *const StockRowFigures[] = {"KCSL", "YDSL", "JCSL", "JRSL", "KYSL", "CBJJ", "KCJE"};

// Reserved and lent quantities reduce what is available, borrowed ones add to it: 100 in stock, 20
// reserved, 5 lent and 10 borrowed leave 85.
void followAvailable(db::Dataset &row)
{
    const auto v = [&](const char *field) { return row[QLatin1String(field)].asFloat(); };
    row[QStringLiteral("KYSL")].setValue(v("KCSL") - v("YDSL") - v("JCSL") + v("JRSL"));
}

// The amount follows the average cost and the quantity, not the other way round: an amount entered
// directly stays until KCSL or CBJJ changes again.
void followValue(db::Dataset &row)
{
    row[QStringLiteral("KCJE")].setValue(
        RoundMoney(QStringLiteral("库存金额"), row[QStringLiteral("CBJJ")].asFloat() * row[QStringLiteral("KCSL")].asFloat()));
}

// With stored set, the key is taken as it was read, so the database row is found even if a key
// field has been changed in the dataset.
db::Params rowKey(db::Dataset &row, bool stored)
{
    const auto key = [&](const char *field) {
        const db::Field f = row[QLatin1String(field)];
        return stored ? f.oldValue() : f.value();
    };
    return {{QStringLiteral("bm"), key("BMBM")}, {QStringLiteral("ck"), key("CKBM")}, {QStringLiteral("sp"), key("SPBM")}};
}

const QString RowCondition = QStringLiteral(" where BMBM=:bm and CKBM=:ck and SPBM=:sp");

// The figures the row was read with still stored, the row locked until the commit.
Outcome storedAsRead(db::Connection &connection, db::Dataset &row)
{
    QStringList columns;
    for (const char *field : StockRowFigures)
        columns << QLatin1String(field);
    // Starts as false because a row deleted in the meantime yields no callback; that case is then
    // reported like a changed one.
    bool same = false;
    if (!connection.forEachRow(QStringLiteral("select ") + columns.join(QLatin1Char(',')) + QStringLiteral(" from KC_KCDTB")
                                   + RowCondition + connection.forUpdateSql(),
                               rowKey(row, true), [&](const db::Row &stored) {
                                   same = true;
                                   for (int i = 0; i < columns.size(); ++i)
                                       same = same && std::abs(stored.value(i).toDouble() - row[columns[i]].oldValue().toDouble())
                                                          <= db::MoneyEpsilon;
                               }))
        return Outcome::failure(connection.lastError());
    return same ? Outcome() : Outcome::failure(StockChanged);
}

// Lists each figure as old->new, for example KCSL:5->8, including those that did not change.
QString changeText(db::Dataset &row)
{
    QStringList figures;
    for (const char *field : StockRowFigures) {
        const db::Field f = row[QLatin1String(field)];
        figures << QLatin1String(field) + QLatin1Char(':') + QString::number(f.oldValue().toDouble()) + QStringLiteral("->")
                       + QString::number(f.asFloat());
    }
    return QStringLiteral("库存调整[部门:%1][仓库:%2][商品:%3] ")
               .arg(row[QStringLiteral("BMBM")].asString(), row[QStringLiteral("CKBM")].asString(), row[QStringLiteral("SPBM")].asString())
           + figures.join(QLatin1Char(' '));
}

} // namespace

bool OpenStockRow(db::Connection &connection, db::Dataset &row, const QString &dept, const QString &warehouse,
                  const QString &goods)
{
    row.setConnection(&connection);
    if (!row.open(QStringLiteral("select * from KC_KCDTB") + RowCondition,
                  {{QStringLiteral("bm"), dept}, {QStringLiteral("ck"), warehouse}, {QStringLiteral("sp"), goods}}))
        return false;
    // updateBatch writes to this table and identifies the row by these three key columns.
    row.setUpdateTable(QStringLiteral("KC_KCDTB"), {QStringLiteral("BMBM"), QStringLiteral("CKBM"), QStringLiteral("SPBM")});
    const auto quantity = [&row](db::Field &) { followAvailable(row); };
    // The handlers are set after the open because the fields come from its select *. They capture
    // the dataset by reference, so it must stay where it is while they are in use. A quantity
    // other than KCSL affects only what is available; KCSL changes the amount too.
    row.fieldInfo(row.fieldIndex(QStringLiteral("KCSL"))).onChange = [&row](db::Field &) {
        followAvailable(row);
        followValue(row);
    };
    for (const char *field : {"YDSL", "JCSL", "JRSL"})
        row.fieldInfo(row.fieldIndex(QLatin1String(field))).onChange = quantity;
    row.fieldInfo(row.fieldIndex(QStringLiteral("CBJJ"))).onChange = [&row](db::Field &) { followValue(row); };
    return true;
}

Outcome SaveStockRow(db::Connection &connection, db::Dataset &row)
{
    // An edit still in progress is posted first, so that the check for unsaved changes and the
    // batch update include it.
    if (row.state() == db::DatasetState::Edit && !row.post())
        return Outcome::failure(row.lastError());
    if (!row.hasUnsavedChanges())
        return {};
    // Composed before the update, while the old values are still at hand beside the new ones, but
    // logged only after the commit, so a failed save leaves no log entry.
    const QString logged = changeText(row);
    {
        // Declared before the transaction, so on an early return the transaction is destroyed
        // first and the guard afterwards.
        db::BatchGuard guard({&row}); // a rollback leaves the row unsaved
        db::Transaction transaction(connection);
        if (!transaction.active())
            return Outcome::failure(connection.lastError());
        // The lock and the comparison must come before the update and inside this transaction;
        // otherwise another operation could change the row between the check and the write and its
        // figures would be overwritten.
        if (const Outcome same = storedAsRead(connection, row); !same)
            return same;
        if (!row.updateBatch())
            return Outcome::failure(row.lastError());
        if (!transaction.commit())
            return Outcome::failure(connection.lastError());
        guard.dismiss();
    }
    WriteLog(logged);
    return {};
}

// --- reservations ----------------------------------------------------------------------------

Outcome LoadReservations(db::Dataset &rows, const QString &goods, const QString &dept, const QDate &from, const QDate &to)
{
    ReportConditions conditions;
    conditions.addDepartment(QStringLiteral("Z.BMBM"), dept);
    const ReportPeriod period{from, to};
    db::Params params = conditions.params;
    // Supplies :rq1 and :rq2 of the date range.
    params.insert(period.params());
    params.insert(QStringLiteral("spbm"), goods);
    params.insert(QStringLiteral("sh"), QStringLiteral("T"));
    if (!rows.open(QStringLiteral("select Z.RQ,Z.ID,Z.DWMC,M.SL,M.YFSL,M.WFSL,Z.BMMC,Z.JBRMC,Z.BZ from XDD_ZB Z,XDD_MX M "
                                  "where Z.ID=M.ID")
                       + conditions.text
                       + QStringLiteral(" and Z.SH=:sh and M.SPBM=:spbm and Z.RQ between :rq1 and :rq2 and M.WFSL>0 order by Z.RQ,Z.ID"),
                   params))
        return Outcome::failure(rows.lastError());
    // Added up before the total row exists, since that row would otherwise be counted in its own
    // sum.
    double undelivered = 0;
    const int wfsl = rows.fieldIndex(QStringLiteral("WFSL"));
    for (int row = 0; row < rows.recordCount(); ++row)
        undelivered += rows.numberAt(row, wfsl);
    // One row of empty values, as wide as the dataset. It is appended even when no order line was
    // found, then with 0. Its ID holds the caption, so code that opens a document from a row has
    // to leave the last one out.
    std::vector<QList<QVariant>> total(1, QList<QVariant>(rows.fieldCount()));
    total[0][rows.fieldIndex(QStringLiteral("ID"))] = QStringLiteral("合  计");
    total[0][wfsl] = undelivered;
    rows.appendRows(std::move(total));
    rows.first();
    return {};
}
