#pragma once
// The storing steps a document of header and lines (and settlement lines) takes alike whatever
// its kind, inside the caller's transaction or in one of their own.
#include "core/DocSeries.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QString>
#include <QStringList>
#include <initializer_list>

// A new document's number claimed in its series; when another took it meanwhile the one claimed
// instead goes to every row of the datasets. Empty on failure (the reason in the connection's
// lastError()).
QString ClaimNumberForRows(db::Connection &connection, const DocSeries &series, const QString &id,
                           std::initializer_list<db::Dataset *> datasets);

// The end of a document's save inside the caller's transaction: a new document's number claimed
// (ClaimNumberForRows), every dataset written and the transaction committed. The number stored,
// or the reason.
Result<QString> ClaimWriteAndCommit(db::Connection &connection, db::Transaction &transaction, const DocSeries &series,
                                    QString id, bool isNew, std::initializer_list<db::Dataset *> datasets);
// The same for a kind drawing from its own series over headerTable.
Result<QString> ClaimWriteAndCommit(db::Connection &connection, db::Transaction &transaction, const QString &kind,
                                    const QString &headerTable, QString id, bool isNew,
                                    std::initializer_list<db::Dataset *> datasets);

// In one transaction the document's rows removed from the tables (the header table last), refused
// with "该单已审核通过，不能删除！" once it is approved.
Outcome DeleteUnapprovedDocument(db::Connection &connection, const QStringList &tables, const QString &id);
