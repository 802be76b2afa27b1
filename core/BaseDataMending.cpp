/*
 * Runs its updates in order, skips tables that do not exist and stops at the first failure.
 */
#include "core/BaseDataMending.h"

Outcome MendBaseData(db::Connection &connection)
{
    // Counts commas by the length lost when they are removed: "1,12,123" has 8 characters, 6
    // without commas, so level 2.
    static const QString level = QStringLiteral("length(ID)-length(replace(ID,',',''))");
    QList<std::pair<QString, QString>> statements{
        {QStringLiteral("BM_KM"), QStringLiteral(" set CC=") + level + QStringLiteral(" where FL<>'*' and (CC is null or CC<>") + level + u')'}};
    for (const char *tree : {"BM_SPLB", "BM_BM", "BM_DWLB"})
        statements.append({QLatin1String(tree), QStringLiteral(" set FL='*' where FL is null or FL=''")});
    for (const auto &[table, change] : statements)
        if (connection.tableExists(table) && !connection.exec(QStringLiteral("update ") + table + change)) // none yet while a set is made
            return Outcome::failure(connection.lastError());
    return {};
}
