#include "masterdata/PriceManagerRules.h"

#include "core/Rounding.h"

#include <QSet>

const QStringList PriceManagerTypeNames = {QStringLiteral("进价"),   QStringLiteral("批发价"), QStringLiteral("零售价"),
                                    QStringLiteral("会员价"), QStringLiteral("售价一"), QStringLiteral("售价二"),
                                    QStringLiteral("售价三"), QStringLiteral("售价四"), QStringLiteral("售价五")};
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
            const double base = rows.field(baseColumn).asFloat();
            const QString &name = PriceManagerTypeNames[i + 1];
            rows.field(columns[i]).setValue(RoundValue(decimals, name, base * (*percents[i] / 100 + 1)));
        }
        rows.post();
    }
    return {};
}

namespace {

QVariantList salePrices(db::Dataset &rows)
{
    QVariantList values;
    for (const QString &column : SalePriceColumns())
        values << rows.field(column).value();
    return values;
}

} // namespace

Outcome SaveDepartmentPrices(db::Dataset &rows, const QString &department, const QString &departmentName)
{
    db::Connection &connection = *rows.connection();
    QSet<QString> priced;
    if (!connection.forEachRow(QStringLiteral("select SPBM from SP_PRICE where BMBM=:bm"),
                               {{QStringLiteral("bm"), department}},
                               [&](const db::Row &row) { priced.insert(row.value(0).toString()); }))
        return Outcome::failure(connection.lastError());
    const QString update = QStringLiteral("update SP_PRICE set PFJ=?,LSJ=?,HYJ=?,P1=?,P2=?,P3=?,P4=?,P5=? "
                                          "where BMBM=? and SPBM=?");
    const QString insert = QStringLiteral("insert into SP_PRICE (PFJ,LSJ,HYJ,P1,P2,P3,P4,P5,BMBM,SPBM,BMMC) "
                                          "values (?,?,?,?,?,?,?,?,?,?,?)");
    db::Transaction transaction(connection);
    for (int row = rows.recordCount(); row >= 1; --row) {
        rows.setRecNo(row);
        const QString code = rows.field(QStringLiteral("BM")).asString();
        QVariantList values = salePrices(rows);
        values << department << rows.field(QStringLiteral("BM")).value();
        const bool known = priced.contains(code);
        if (!known)
            values << departmentName;
        if (!connection.execPositional(known ? update : insert, values))
            return Outcome::failure(connection.lastError());
        priced.insert(code);
    }
    if (!transaction.commit())
        return Outcome::failure(connection.lastError());
    return {};
}

namespace {

void overlayDepartmentPrices(db::Dataset &rows, const QString &department)
{
    db::Dataset prices(rows.connection());
    if (!prices.open(QStringLiteral("select * from SP_PRICE where BMBM=:bm"), {{QStringLiteral("bm"), department}}))
        return;
    for (bool more = prices.first(); more; more = prices.next()) {
        if (!rows.locate(QStringLiteral("BM"), {prices.field(QStringLiteral("SPBM")).value()}))
            continue;
        for (const QString &column : SalePriceColumns())
            rows.setCalculatedValue(rows.recNo() - 1, rows.fieldIndex(column), prices.field(column).value());
    }
    rows.first();
}

} // namespace

bool OpenPriceList(db::Dataset &rows, const QString &category, const QList<PriceCondition> &conditions,
                   const QString &department)
{
    static const char *const operators[] = {"=", ">", "<"};
    QString sql = QStringLiteral("select * from BM_SP where LB like :lb");
    db::Params params{{QStringLiteral("lb"), QVariant(category + QStringLiteral("%"))}};
    for (int i = 0; i < conditions.size(); ++i) {
        const PriceCondition &condition = conditions[i];
        bool number = false;
        const double value = condition.value.trimmed().toDouble(&number);
        if (!number || !PriceTypeColumns.contains(condition.column) || condition.op < 0 || condition.op > 2)
            continue;
        const QString name = QStringLiteral("c%1").arg(i);
        sql += QStringLiteral(" and ") + condition.column + QLatin1String(operators[condition.op]) + QLatin1Char(':') + name;
        params.insert(name, value);
    }
    sql += QStringLiteral(" and QY_FLAG='T' order by LB,BM");
    if (!rows.open(sql, params))
        return false;
    rows.setUpdateTable(QStringLiteral("BM_SP"), {QStringLiteral("BM")});
    if (department != QLatin1String("%"))
        overlayDepartmentPrices(rows, department);
    return true;
}

Outcome SaveGoodsPrices(db::Dataset &rows)
{
    db::Connection &connection = *rows.connection();
    db::Transaction transaction(connection);
    if (!rows.updateBatch())
        return Outcome::failure(rows.lastError());
    if (!transaction.commit())
        return Outcome::failure(connection.lastError());
    return {};
}
