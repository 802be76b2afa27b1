/*
 * Turns the users' list conditions into select statements on FA_Info and FA_Change, and narrows
 * rows already opened without another query. A condition left at its show-all value adds nothing
 * to the where clause; the others are bound as parameters. The category list is put together so
 * that its first entry is that show-all value.
 */
#include "assets_hr/AssetLists.h"

Result<QList<AssetCategory>> LoadCategoryChoices(db::Connection &connection)
{
    Result<QList<AssetCategory>> categories = LoadAssetCategories(connection);
    if (!categories)
        return categories;
    QList<AssetCategory> choices{{AnyCategory, AllItems}};
    choices << categories.value();
    return choices;
}

bool OpenAssetList(db::Dataset &rows, const AssetListConditions &conditions)
{
    QStringList where;
    db::Params params;
    // The column name doubles as the parameter name, so a column can be used in only one
    // condition.
    const auto equal = [&](const char *column, const QString &value) {
        where << QLatin1String(column) + QStringLiteral("=:") + QLatin1String(column);
        params.insert(QLatin1String(column), value);
    };
    if (conditions.category != AnyCategory)
        equal("TypeCode", conditions.category);
    if (conditions.useState != AllItems)
        equal("UseState", conditions.useState);
    if (conditions.department != AllItems)
        equal("UseDept", conditions.department);
    // Both flags set or both clear are equal and add no condition; with only retired set, InState
    // must be 退役.
    if (conditions.inRegister != conditions.retired)
        equal("InState", conditions.inRegister ? InRegister : Retired);
    QString sql = QStringLiteral("select * from FA_Info");
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    return rows.open(sql + QStringLiteral(" order by Code"), params);
}

bool OpenChangeList(db::Dataset &rows, const ChangeListConditions &conditions)
{
    // The upper bound is the day after and exclusive: with to = 31 March, a record of 31 March
    // 15:00 still passes ChangeDate < 1 April.
    db::Params params{{QStringLiteral("from"), db::Connection::toStored(conditions.from)},
                      {QStringLiteral("next"), db::Connection::toStored(conditions.to.addDays(1))}};
    QString sql = QStringLiteral("select * from FA_Change where ChangeDate>=:from and ChangeDate<:next");
    if (conditions.category != AnyCategory) {
        sql += QStringLiteral(" and TypeCode=:type");
        params.insert(QStringLiteral("type"), conditions.category);
    }
    if (conditions.unbooked)
        sql += QStringLiteral(" and coalesce(VoucherNumber,'')=''");
    return rows.open(sql + QStringLiteral(" order by ChangeDate,FaCode"), params);
}

void FilterRows(db::Dataset &rows, const QStringList &fields, const QString &text)
{
    if (text.isEmpty()) {
        rows.clearFilter();
        return;
    }
    // The filter holds its own copies of fields and text, so it does not depend on the caller's
    // arguments after this returns.
    rows.setFilter([fields, text](const db::RowView &row) {
        return std::any_of(fields.cbegin(), fields.cend(), [&](const QString &field) { return row.string(field).contains(text); });
    });
}
