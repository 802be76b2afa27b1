/*
 * Holds the page size rules, the code lookups and the edit rules shared by lists with BM, MC and
 * JP columns. Page sizes come from and go to DefaultIni under the form's name, with fallbacks when
 * it is absent. The lookups query FormDM's main connection directly, while the hooks stay on a
 * dataset's fields and act later, as the user edits.
 */
#include "masterdata/PickerRules.h"

#include "core/Codes.h"
#include "core/DataModule.h"
#include "core/Paging.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "masterdata/MasterSave.h"

namespace {
const QString PageSizeKey = QStringLiteral("PageSize");
}

int PickerPageSize(const QString &formName, int optionPageSize)
{
    const int unset = optionPageSize > 0 ? optionPageSize : DefaultPageSize;
    const int stored = DefaultIni ? DefaultIni->readInteger(formName, PageSizeKey, unset) : unset;
    // With an option of 100, a stored 0 or 250 becomes 100, while a stored 50 is kept.
    if (ForcePaging && (stored <= 0 || stored > optionPageSize))
        return optionPageSize;
    // A negative stored size counts as 0, meaning all rows.
    return std::max(stored, 0);
}

void StorePickerPageSize(const QString &formName, int pageSize)
{
    if (DefaultIni)
        DefaultIni->writeInteger(formName, PageSizeKey, pageSize);
}

QStringList CodeNameMatches(const QString &table, const QString &text, const QString &column)
{
    db::Connection &connection = FormDM->MainConnection;
    const QString like = LikeOperator(connection);
    QStringList names;
    connection.forEachRow(QStringLiteral("select ") + column + QStringLiteral(" from ") + table + QStringLiteral(" where BM=:t or MC") + like +
                              QStringLiteral(":c or JP") + like + QStringLiteral(":c order by BM"),
                          {{"t", text}, {"c", QString(QLatin1Char('%') + text + QLatin1Char('%'))}},
                          [&](const db::Row &row) { names << row.value(0).toString(); });
    return names;
}

void HookCodeRule(db::Dataset &list, const QString &table, QWidget *window)
{
    // When the handler does not call setValue, the field keeps its old code. It captures the
    // window pointer, so the window must live as long as the hook can run.
    list.field(QStringLiteral("BM")).info().onSetText = [window, table](db::Field &field, const QString &text) {
        if (!text.isEmpty() && !CodeExists(window, table, text))
            field.setValue(text);
    };
}

void HookCodeAndInitialsRules(db::Dataset &list, const QString &table, QWidget *window)
{
    HookCodeRule(list, table, window);
    // The column width is read once here, not at each change of the name; a width of 0 means the
    // initials are not cut.
    const int initialsWidth = TextColumnWidths(table).value(QStringLiteral("JP")).width;
    list.field(QStringLiteral("MC")).info().onChange = [initialsWidth](db::Field &field) {
        const QString initials = PinyinInitials(field.asString());
        field.dataset()->field(QStringLiteral("JP")).setValue(initialsWidth > 0 ? initials.left(initialsWidth) : initials);
    };
}

AuxItemKind AuxItemKindOf(const QString &kind)
{
    if (kind == QLatin1String("BM"))
        return {QStringLiteral("部门"), QStringLiteral("BM_BM")};
    if (kind == QLatin1String("YG"))
        return {QStringLiteral("员工"), QStringLiteral("BM_YG")};
    return {QStringLiteral("往来单位"), QStringLiteral("BM_WLDW")};
}

CodeChoice FindAuxItem(const AuxItemKind &kind, const QString &code)
{
    CodeChoice found;
    FormDM->MainConnection.forEachRow(QStringLiteral("select BM,MC from ") + kind.table + QStringLiteral(" where BM=:bm"),
                                      {{"bm", code}}, [&](const db::Row &row) {
                                          found = {row.value(0).toString(), row.value(1).toString()};
                                      });
    // A failed query also ends here with both texts empty, just like an unknown code.
    return found;
}
