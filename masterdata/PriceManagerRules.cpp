/*
 * Lists goods with their prices, recalculates sale prices by percentage and stores them either in
 * the goods table or as one department's own prices. Both listing functions build the same
 * condition, load BM_SP whole or by page, and lay the department's SP_PRICE values over the loaded
 * rows. AdjustPrices then works on the rows of that dataset, and one of the two save functions
 * writes them in a transaction of its own. Column order ties everything together: percentages,
 * type names, SQL placeholders and copied values are matched by position.
 */
#include "masterdata/PriceManagerRules.h"

#include "core/Rounding.h"

#include <QSet>

// Entry i names column i of PriceTypeColumns, so entries may only be moved in both lists together.
// AdjustPrices also passes these names to RoundValue.
const QStringList PriceManagerTypeNames = {QStringLiteral("进价"),   QStringLiteral("批发价"), QStringLiteral("零售价"),
                                    QStringLiteral("会员价"), QStringLiteral("售价一"), QStringLiteral("售价二"),
                                    QStringLiteral("售价三"), QStringLiteral("售价四"), QStringLiteral("售价五")};
// JJ must stay first, because SalePriceColumns drops the first entry. The list also decides which
// column names priceListCondition lets into its SQL text.
const QStringList PriceTypeColumns = {QStringLiteral("JJ"),  QStringLiteral("PFJ"), QStringLiteral("LSJ"),
                                      QStringLiteral("HYJ"), QStringLiteral("P1"),  QStringLiteral("P2"),
                                      QStringLiteral("P3"),  QStringLiteral("P4"),  QStringLiteral("P5")};

QStringList SalePriceColumns()
{
    return PriceTypeColumns.mid(1);
}

Outcome AdjustPrices(db::Dataset &rows, const QString &baseColumn, const QStringList &percentTexts, int decimals)
{
    const QStringList columns = SalePriceColumns();
    // No value means "leave this price alone", which is not the same as 0: a typed 0 sets the
    // price to the rounded base price.
    QList<std::optional<double>> percents;
    for (const QString &text : percentTexts) {
        if (text.trimmed().isEmpty()) {
            percents << std::nullopt;
            continue;
        }
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        if (!ok)
            return Outcome::failure(QStringLiteral("[调价幅度]在转换成数值时出错。"));
        percents << value;
    }
    for (int row = rows.recordCount(); row >= 1; --row) {
        rows.setRecNo(row);
        rows.edit();
        for (int i = 0; i < columns.size() && i < percents.size(); ++i) {
            if (!percents[i])
                continue;
            // Order matters when the base is itself a sale price. With base LSJ at 10, +10 for LSJ
            // and -10 for HYJ, LSJ becomes 11 first and HYJ then 11 × 0.9 = 9.9, while PFJ, which
            // comes before LSJ, was still computed from 10.
            const double base = rows.field(baseColumn).asFloat();
            // The names begin with the purchase price, which has no percentage, hence the offset:
            // i = 0 is PFJ and its name stands at index 1.
            const QString &name = PriceManagerTypeNames[i + 1];
            rows.field(columns[i]).setValue(RoundValue(decimals, name, base * (*percents[i] / 100 + 1)));
        }
        rows.post();
    }
    return {};
}

Outcome SaveDepartmentPrices(db::Dataset &rows, const QString &department, const QString &departmentName)
{
    db::Connection &connection = *rows.connection();
    // Goods codes that already have a price row in this department; they decide between update and
    // insert without a query for each row.
    QSet<QString> priced;
    if (!connection.forEachRow(QStringLiteral("select SPBM from SP_PRICE where BMBM=:bm"),
                               {{QStringLiteral("bm"), department}},
                               [&](const db::Row &row) { priced.insert(row.value(0).toString()); }))
        return Outcome::failure(connection.lastError());
    // Both statements start with the same ten values: eight prices in SalePriceColumns order,
    // department, goods code. The insert adds the department's name as the eleventh. A change to
    // the price columns has to be made in both texts.
    const QString update = QStringLiteral("update SP_PRICE set PFJ=?,LSJ=?,HYJ=?,P1=?,P2=?,P3=?,P4=?,P5=? "
                                          "where BMBM=? and SPBM=?");
    const QString insert = QStringLiteral("insert into SP_PRICE (PFJ,LSJ,HYJ,P1,P2,P3,P4,P5,BMBM,SPBM,BMMC) "
                                          "values (?,?,?,?,?,?,?,?,?,?,?)");
    // The loop runs once per listed goods item: the fields are found once and the rows read in
    // place, not through the cursor by field names.
    rows.first(); // posts a pending edit
    const int codeField = rows.fieldIndex(QStringLiteral("BM"));
    QList<int> priceFields;
    for (const QString &column : SalePriceColumns())
        priceFields << rows.fieldIndex(column);
    priced.reserve(priced.size() + rows.recordCount());
    db::Transaction transaction(connection);
    for (int row = rows.recordCount() - 1; row >= 0; --row) {
        const QVariant &code = rows.valueAt(row, codeField);
        const QString codeText = code.toString();
        const bool known = priced.contains(codeText);
        QVariantList values;
        values.reserve(priceFields.size() + 3);
        for (const int field : priceFields)
            values << rows.valueAt(row, field);
        values << department << code;
        if (!known)
            values << departmentName;
        // Returning here leaves the transaction uncommitted, so the rows written before this one
        // are undone too.
        if (!connection.execPositional(known ? update : insert, values))
            return Outcome::failure(connection.lastError());
        // If a code is listed twice, its second row must update the row just added instead of
        // inserting it again. As the loop runs upwards, the upper row's prices are the ones that
        // stay.
        if (!known)
            priced.insert(codeText);
    }
    if (!transaction.commit())
        return Outcome::failure(connection.lastError());
    return {};
}

namespace {

// The department's prices over the rows' sale prices; for a page (rows in BM order) only the
// prices of its code range are read.
void overlayDepartmentPrices(db::Dataset &rows, const QString &department, bool page)
{
    if (rows.recordCount() == 0)
        return;
    QString sql = QStringLiteral("select * from SP_PRICE where BMBM=:bm");
    db::Params params{{QStringLiteral("bm"), department}};
    // In BM order the first and last row carry the lowest and highest code, so they bound the
    // query. The whole listing is sorted by LB first, its ends bound nothing, and it is opened
    // with page false.
    if (page) {
        sql += QStringLiteral(" and SPBM>=:first and SPBM<=:last");
        rows.first();
        params.insert(QStringLiteral("first"), rows.field(QStringLiteral("BM")).value());
        rows.last();
        params.insert(QStringLiteral("last"), rows.field(QStringLiteral("BM")).value());
    }
    db::Dataset prices(rows.connection());
    if (!prices.open(sql, params))
        return;
    for (bool more = prices.first(); more; more = prices.next()) {
        // Price rows of goods outside the listing, such as those of another category, have no row
        // to go to.
        if (!rows.locate(QStringLiteral("BM"), {prices.field(QStringLiteral("SPBM")).value()}))
            continue;
        // recNo counts from 1, the row index here from 0.
        for (const QString &column : SalePriceColumns())
            rows.setCalculatedValue(rows.recNo() - 1, rows.fieldIndex(column), prices.field(column).value());
    }
    // locate has moved the cursor through the rows; the caller gets them back at the first one.
    rows.first();
}

// The listing's condition with its bound values.
QString priceListCondition(const QString &category, const QList<PriceCondition> &conditions, db::Params &params)
{
    static const char *const operators[] = {"=", ">", "<"};
    QString condition = QStringLiteral("LB like :lb");
    // Category "01" becomes "01%" and takes in "0102" as well.
    params.insert(QStringLiteral("lb"), QVariant(category + QStringLiteral("%")));
    for (int i = 0; i < conditions.size(); ++i) {
        const PriceCondition &price = conditions[i];
        bool number = false;
        const double value = price.value.trimmed().toDouble(&number);
        // The column name and the operator go into the SQL text itself, so the column must be a
        // known one and op a valid index into operators; the value is bound.
        if (!number || !PriceTypeColumns.contains(price.column) || price.op < 0 || price.op > 2)
            continue;
        // Numbering by position keeps two conditions on one column apart: LSJ above 5 and LSJ
        // below 10 become "LSJ>:c0 and LSJ<:c1". A skipped condition merely leaves a gap in the
        // numbers.
        const QString name = QStringLiteral("c%1").arg(i);
        condition += QStringLiteral(" and ") + price.column + QLatin1String(operators[price.op]) + QLatin1Char(':') + name;
        params.insert(name, value);
    }
    return condition + QStringLiteral(" and QY_FLAG='T'");
}

void finishPriceList(db::Dataset &rows, const QString &department, bool page)
{
    // The table and key by which updateBatch in SaveGoodsPrices writes the edited rows.
    rows.setUpdateTable(QStringLiteral("BM_SP"), {QStringLiteral("BM")});
    if (department != QLatin1String("%"))
        overlayDepartmentPrices(rows, department, page);
}

} // namespace

bool OpenPriceList(db::Dataset &rows, const QString &category, const QList<PriceCondition> &conditions,
                   const QString &department)
{
    db::Params params;
    const QString condition = priceListCondition(category, conditions, params);
    if (!rows.open(QStringLiteral("select * from BM_SP where ") + condition + QStringLiteral(" order by LB,BM"), params))
        return false;
    finishPriceList(rows, department, false);
    return true;
}

bool OpenPriceListPage(db::Dataset &rows, PageState &paging, const QString &category, const QList<PriceCondition> &conditions,
                       const QString &department)
{
    db::Params params;
    const QString condition = priceListCondition(category, conditions, params);
    if (!PagedSelect(rows, QStringLiteral("BM_SP"), QStringLiteral("BM"), paging.rowTotal, paging.pageCount, paging.page,
                     paging.pageSize, condition, QStringLiteral("*"), &paging.cursor, params))
        return false;
    finishPriceList(rows, department, paging.pageSize > 0);
    return true;
}

Outcome SaveGoodsPrices(db::Dataset &rows)
{
    db::Connection &connection = *rows.connection();
    db::Transaction transaction(connection);
    // A failed batch leaves its message in the dataset, a failed commit in the connection.
    if (!rows.updateBatch())
        return Outcome::failure(rows.lastError());
    if (!transaction.commit())
        return Outcome::failure(connection.lastError());
    return {};
}
