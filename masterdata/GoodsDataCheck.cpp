/*
 * Builds a text report by running one query per table and one over the goods table itself.
 * CheckGoodsData takes the table names from the column dictionary, passes the usable ones to
 * addOrphanedCodes and finishes with addDuplicateBarcodes. Both helpers append to the same list,
 * and only once they have found something, so clean data adds no heading. The first database error
 * ends the check and drops the lines gathered so far.
 */
#include "masterdata/GoodsDataCheck.h"

#include "core/Codes.h"

namespace {

bool hasColumn(db::Connection &connection, const QString &table, const QString &column)
{
    return connection.tableColumns(table).contains(column, Qt::CaseInsensitive);
}

// The table's goods codes missing from BM_SP, each once, with a name when the table has SPMC.
Outcome addOrphanedCodes(db::Connection &connection, const QString &table, QStringList &report)
{
    // The name column is optional, so the SQL and the line text both depend on this one flag.
    // Grouping by SPBM gives one row per code, and max(SPMC) picks a single name where rows of
    // that code differ.
    const bool named = hasColumn(connection, table, QStringLiteral("SPMC"));
    // A table name cannot be a bound parameter and is joined into the text, so the caller must
    // have checked it with IsPlainName first.
    const QString sql = QStringLiteral("select SPBM") + (named ? QStringLiteral(", max(SPMC)") : QString()) +
                        QStringLiteral(" from ") + table + QStringLiteral(" where SPBM is not null and not exists "
                                                                          "(select 1 from BM_SP where BM_SP.BM=") +
                        table + QStringLiteral(".SPBM) group by SPBM order by SPBM");
    QStringList lines;
    if (!connection.forEachRow(sql, {}, [&](const db::Row &row) {
            lines << QStringLiteral("商品编码：") + row.value(0).toString() +
                         (named ? QStringLiteral(" 商品名称：") + row.value(1).toString() : QString());
        }))
        return Outcome::failure(connection.lastError());
    if (lines.isEmpty())
        return {};
    QString displayName = connection.scalar(QStringLiteral("select DisplayName from GG_TB_ZB where TableName=:t"), {{"t", table}}).toString();
    // A table without a display name is reported under its own name.
    if (displayName.isEmpty())
        displayName = table;
    report << QStringLiteral(" ") << QStringLiteral("=>在[") + displayName + QStringLiteral("]有，在[商品编码表]不存在的商品：");
    report << lines;
    return {};
}

Outcome addDuplicateBarcodes(db::Connection &connection, QStringList &report)
{
    QStringList lines;
    // The inner select finds the barcodes held more than once, the join brings back the goods that
    // hold them. If A and B share a barcode and C has its own, A and B give two neighbouring lines
    // and C none.
    if (!connection.forEachRow(QStringLiteral("select BM_SP.BM, BM_SP.MC, BM_SP.TM from BM_SP inner join "
                                              "(select TM from BM_SP where TM is not null and TM<>'' group by TM having count(*)>1) D "
                                              "on BM_SP.TM=D.TM order by BM_SP.TM, BM_SP.BM"),
                               {}, [&](const db::Row &row) {
                                   lines << QStringLiteral("商品编码：") + row.value(0).toString() + QStringLiteral("  商品名称：") +
                                                row.value(1).toString() + QStringLiteral("  商品条码：") + row.value(2).toString();
                               }))
        return Outcome::failure(connection.lastError());
    if (!lines.isEmpty())
        report << QStringLiteral(" ") << QStringLiteral("=>在[商品编码表]中[条码]重复的商品：") << lines;
    return {};
}

} // namespace

Result<QStringList> CheckGoodsData(db::Connection &connection, const CheckProgress &progress)
{
    QStringList tables;
    if (!connection.forEachRow(QStringLiteral("select distinct TableName from GG_TB_MX where MC=:mc order by TableName"),
                               {{"mc", QStringLiteral("SPBM")}},
                               [&tables](const db::Row &row) { tables << row.value(0).toString(); }))
        return Outcome::failure(connection.lastError());
    QStringList report;
    for (int done = 0; done < tables.size(); ++done) {
        const QString &table = tables[done];
        // The order matters: the name is checked before it reaches any SQL, and the columns are
        // asked for only when the table exists. The column is checked in the database too, because
        // the dictionary may list one the table lacks.
        if (IsPlainName(table) && connection.tableExists(table) && hasColumn(connection, table, QStringLiteral("SPBM")))
            if (Outcome added = addOrphanedCodes(connection, table, report); !added)
                return added;
        // Tables that were passed over count as done as well, so three tables report 1/3, 2/3 and
        // 3/3 whatever was skipped.
        if (progress)
            progress(done + 1, int(tables.size()));
    }
    if (Outcome added = addDuplicateBarcodes(connection, report); !added)
        return added;
    return report;
}
