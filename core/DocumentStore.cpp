/*
 * Saves and deletes documents so that their header and lines change together or not at all. A save
 * claims the number first, carries it into the rows, then writes and commits; a delete locks the
 * unapproved header before it touches a row. On an error both return before the commit.
 */
#include "core/DocumentStore.h"

#include "core/Numbering.h"
#include "core/StockPosting.h"

QString ClaimNumberForRows(db::Connection &connection, const DocSeries &series, const QString &id,
                           std::initializer_list<db::Dataset *> datasets)
{
    const QString claimed = ClaimDocNumber(connection, series.kind, id, series.headerTables);
    // An empty claim means failure and leaves the rows as they were; an unchanged number needs no
    // rewriting.
    if (!claimed.isEmpty() && claimed != id) {
        for (db::Dataset *dataset : datasets)
            SetDocumentId(*dataset, claimed);
    }
    return claimed;
}

Result<QString> ClaimWriteAndCommit(db::Connection &connection, db::Transaction &transaction, const QString &kind,
                                    const QString &headerTable, QString id, bool isNew,
                                    std::initializer_list<db::Dataset *> datasets)
{
    return ClaimWriteAndCommit(connection, transaction, DocSeries{kind, {headerTable}}, id, isNew, datasets);
}

Result<QString> ClaimWriteAndCommit(db::Connection &connection, db::Transaction &transaction, const DocSeries &series,
                                    QString id, bool isNew, std::initializer_list<db::Dataset *> datasets)
{
    // The number must be final before any dataset is written, or header and lines would be stored
    // under an ID that another document has taken. An existing document keeps its ID.
    if (isNew) {
        id = ClaimNumberForRows(connection, series, id, datasets);
        if (id.isEmpty())
            return Outcome::failure(connection.lastError());
    }
    for (db::Dataset *dataset : datasets) {
        if (!PostAndWriteBatch(*dataset))
            return Outcome::failure(connection.lastError());
    }
    if (!transaction.commit())
        return Outcome::failure(connection.lastError());
    return id;
}

Outcome DeleteUnapprovedDocument(db::Connection &connection, const QStringList &tables, const QString &id)
{
    db::Transaction transaction(connection);
    // The check reads the last table as the header, so the list must not be empty and must end
    // with it, as in SKD_MX, SKD_ZB.
    if (const Outcome unapproved = LockUnapproved(connection, transaction, tables.last(), id, QStringLiteral("该单已审核通过，不能删除！"));
        !unapproved)
        return unapproved;
    const db::Params params{{QStringLiteral("ID"), id}};
    for (const QString &table : tables) {
        if (!connection.exec(QStringLiteral("delete from ") + table + QStringLiteral(" where ID=:ID"), params))
            return Outcome::failure(connection.lastError());
    }
    if (!transaction.commit())
        return Outcome::failure(connection.lastError());
    return {};
}
