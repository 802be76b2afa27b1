/*
 * Empties chosen tables of an account set and deletes disabled goods that no other table refers
 * to. Both deletions settle what they may touch from the dictionary before opening a transaction,
 * and a failing statement returns before the commit with the connection's error. Neither takes a
 * backup: the caller makes it first, under the name built here.
 */
#include "accountsets/Clearing.h"

#include <QDateTime>
#include <QSqlQuery>

namespace {

// Left out of the search for users, since an item's own rows would otherwise count as use and keep
// it forever. The deletion walks the same list, so a table added here is both ignored as a user
// and emptied of the item's rows.
const QStringList GoodsOwnTables = {QStringLiteral("BM_SP"), QStringLiteral("SP_PRICE"), QStringLiteral("SP_TMDY"),
                                    QStringLiteral("SP_JQDY"), QStringLiteral("SP_HWBH"), QStringLiteral("SP_PIC")};

// Tables whose rows name a goods item: every dictionary table with the column SPBM that exists.
Result<QStringList> goodsUsingTables(db::Connection &connection)
{
    QStringList tables;
    if (!connection.forEachRow(QStringLiteral("select distinct TableName from GG_TB_MX where upper(MC) = 'SPBM'"), {},
                               [&](const db::Row &row) { tables << row.value(0).toString(); }))
        return Outcome::failure(connection.lastError());
    QStringList using_;
    // The dictionary may list a table or column that the database lacks, and one such name would
    // make the whole query for unused goods fail.
    for (const QString &table : tables)
        if (!GoodsOwnTables.contains(table, Qt::CaseInsensitive) && connection.tableExists(table)
            && connection.tableColumns(table).contains(QStringLiteral("SPBM"), Qt::CaseInsensitive))
            using_ << table;
    using_.sort();
    return using_;
}

} // namespace

// "总店" at 2024-03-05 14:07:09 gives "总店(20240305140709)清理前.bak".
QString ClearingBackupFileName(const QString &accountSet, const QDateTime &time)
{
    return accountSet + QLatin1Char('(') + time.toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral(")清理前.bak");
}

Outcome ClearTables(db::Connection &connection, const QStringList &tables)
{
    const Result<QList<DictionaryTable>> listed = LoadDictionaryTables(connection, true);
    if (!listed)
        return listed.outcome();
    QStringList known;
    for (const DictionaryTable &table : listed.value())
        known << table.name;
    // Names go into the delete as plain text, so each must match a listed name exactly, letter
    // case included.
    for (const QString &table : tables)
        if (!known.contains(table) || !connection.tableExists(table))
            return Outcome::failure(QStringLiteral("数据表[%1]不在可清理的数据表中").arg(table));
    db::Transaction transaction(connection);
    for (const QString &table : tables)
        if (!connection.exec(QStringLiteral("delete from ") + table))
            return Outcome::failure(connection.lastError());
    if (!transaction.commit())
        return Outcome::failure(connection.lastError());
    return {};
}

Result<int> DeleteUnusedDisabledGoods(db::Connection &connection)
{
    const Result<QStringList> using_ = goodsUsingTables(connection);
    if (!using_)
        return using_.outcome();
    // Each using table adds one condition; with none, every disabled item qualifies.
    QString unused = QStringLiteral("select BM from BM_SP where QY_FLAG = 'F'");
    for (const QString &table : using_.value())
        unused += QStringLiteral(" and not exists (select 1 from %1 U where U.SPBM = BM_SP.BM)").arg(table);
    db::Transaction transaction(connection);
    QStringList codes;
    // The codes are gathered first, so the deletes start only after the read has ended.
    if (!connection.forEachRow(unused, {}, [&](const db::Row &row) { codes << row.value(0).toString(); }))
        return Outcome::failure(connection.lastError());
    for (const QString &code : codes)
        for (const QString &table : GoodsOwnTables) {
            if (!connection.tableExists(table))
                continue;
            const QString key = table == QLatin1String("BM_SP") ? QStringLiteral("BM") : QStringLiteral("SPBM");
            if (!connection.exec(QStringLiteral("delete from %1 where %2 = :code").arg(table, key), {{QStringLiteral("code"), code}}))
                return Outcome::failure(connection.lastError());
        }
    if (!transaction.commit())
        return Outcome::failure(connection.lastError());
    return int(codes.size());
}
