#pragma once
// A store's download of the head office's master tables and its recent approved price-adjustment
// (promotion) documents, on the store's and the head office's open connections; it shows nothing,
// so the counter's and the back office's exchange windows run the same.
//
// Each table is replaced in one store transaction: the rows of the operator's departments (where
// the head office's dictionary lists a BMBM column for it) are deleted and refilled from the head
// office under the same condition, so a failure, a cut link or a killed program leaves that table
// as it was and the tables before it refilled; readers elsewhere see it old or new. On the server
// kind the table is locked against a second writer for the time, so two counters downloading at
// once leave the head office's rows once. The rows stream from the head office in batches.
#include "platform/db/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// One ticked row of GG_TB_ZB.
struct DownloadTable {
    QString table;       // TableName
    QString displayName; // DisplayName
};

struct DownloadRequest {
    QList<DownloadTable> tables; // in ID order
    bool promotions = true;      // the approved TJD_ZB of ServerToday - 7 to ServerToday, whole days
};

// Called after each row written to the store (its table and the rows written so far); false fails
// the table there, as a lost link would. For tests.
using DownloadProbe = std::function<bool(const QString &table, int rows)>;

struct DownloadRun {
    QStringList memo;          // the lines of the information box
    QString failure;           // "下载[…]失败！原因：…": the table that ended the run; empty when none did
    QString promotionFailure;  // "下载调价(促销)单失败！原因：…"; the run went on after it
    bool ok() const { return failure.isEmpty(); }
    // "下载成功！", or, after a failed promotion step, "下载完成，但调价(促销)单未能下载！".
    QString closingText() const;
};

DownloadRun DownloadFromHeadOffice(db::Connection &store, db::Connection &headOffice, const DownloadRequest &request,
                                   const DownloadProbe &probe = {});
