/*
 * Lets tables of one common shape be listed, filtered and edited by the same code. OpenCodeTable
 * first has the column dictionary confirm the shape, and only then puts the table name into SQL
 * and sets widths, labels and visibility. The filters are predicates over rows already loaded, so
 * changing one runs no query.
 */
#include "masterdata/CodeTableRules.h"

#include "core/Codes.h"
#include "core/DataModule.h"
#include "core/Paging.h"
#include "masterdata/MasterSave.h"

namespace {

const QStringList CodeColumns = {QStringLiteral("BM"), QStringLiteral("MC"), QStringLiteral("JP"), QStringLiteral("QY_FLAG")};

// Shared by FirstFailingCodeRow and SaveCodeTable, so both demand the same columns in the same
// order.
QList<RequiredValue> requiredValues()
{
    return {{QStringLiteral("BM"), QStringLiteral("编码")}, {QStringLiteral("MC"), QStringLiteral("名称")}};
}

} // namespace

bool IsCodeTable(const QString &table)
{
    QStringList columns;
    // Names are upper-cased to match CodeColumns whatever their case in the dictionary. A table
    // the dictionary does not list leaves the list empty and fails the test below.
    FormDM->MainConnection.forEachRow(QStringLiteral("select MC from GG_TB_MX where TableName=:t"), {{"t", table}},
                                      [&](const db::Row &row) { columns << row.value(0).toString().toUpper(); });
    return std::all_of(CodeColumns.begin(), CodeColumns.end(), [&](const QString &c) { return columns.contains(c); });
}

Outcome OpenCodeTable(db::Dataset &list, const QString &table)
{
    // An identifier cannot be bound as a parameter, so this check must come before the name is
    // joined into the query.
    if (!IsCodeTable(table))
        return Outcome::failure(QStringLiteral("[") + table + QStringLiteral("]不是编码表！"));
    list.setConnection(&FormDM->MainConnection);
    if (!list.open(QStringLiteral("select * from ") + table + QStringLiteral(" order by BM")))
        return Outcome::failure(list.lastError());
    const TextColumns widths = TextColumnWidths(table);
    const QList<std::pair<QString, int>> defaults = {{"BM", 10}, {"MC", 50}, {"JP", 10}, {"QY_FLAG", 1}};
    // The fallback works field by field: if only JP lacks a dictionary width, JP gets 10 and the
    // others keep theirs.
    for (const auto &[field, width] : defaults)
        list.field(field).info().size = widths.value(field, {width, {}}).width;
    const QList<std::pair<QString, QString>> labels = {{"BM", "编码"}, {"MC", "名称"}, {"JP", "简拼"}, {"QY_FLAG", "启用"}};
    // Further columns of the table are hidden but stay loaded, since the query selects them all.
    for (int f = 0; f < list.fieldCount(); ++f)
        list.fieldInfo(f).visible = CodeColumns.contains(list.fieldInfo(f).name.toUpper());
    for (const auto &[field, label] : labels)
        list.field(field).info().displayLabel = label;
    return {};
}

QStringList CodeTableFilterChoices()
{
    return {QStringLiteral("全部"), QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("简拼")};
}

db::Dataset::RowFilter CodeTableFilter(const QString &choice, const QString &text)
{
    if (text.isEmpty())
        return {};
    if (choice == QStringLiteral("编码"))
        return LikePrefixRowFilter({QStringLiteral("BM")}, text);
    if (choice == QStringLiteral("名称"))
        return LikeRowFilter({QStringLiteral("MC")}, text);
    if (choice == QStringLiteral("简拼"))
        return LikeRowFilter({QStringLiteral("JP")}, text);
    // Reached for 全部 and for any unknown choice. The text "01" finds code 0102 but not 2012,
    // unless that row's name or initials contain it.
    const auto code = LikePrefixRowFilter({QStringLiteral("BM")}, text);
    const auto nameOrInitials = LikeRowFilter({QStringLiteral("MC"), QStringLiteral("JP")}, text);
    // Both filters are captured by value because the returned predicate outlives this function.
    return [code, nameOrInitials](const db::RowView &row) { return code(row) || nameOrInitials(row); };
}

void SetNewCodeDefaults(db::Dataset &list, const QString &proposal, const QString &table)
{
    list.field(QStringLiteral("BM")).setValue(NextCode(proposal, {}, QStringLiteral("01"), {}, table));
    list.field(QStringLiteral("QY_FLAG")).setValue(QStringLiteral("T"));
}

int FirstFailingCodeRow(db::Dataset &list, const QString &table, QString &message)
{
    return FirstFailingRow(list, table, requiredValues(), message);
}

bool SaveCodeTable(QWidget *window, db::Dataset &list, const QString &table)
{
    return SaveMasterRows(window, list, table, requiredValues());
}
