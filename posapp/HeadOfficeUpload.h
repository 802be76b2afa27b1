#pragma once
// A store's upload of its approved documents to the head office's account database, and the
// connection to it. The rule table by document kind states what an uploaded document does at the
// head office (the head office's function StoreUploadApply states it again on the server, kind by
// kind: a change of one is a change of both); the back office's exchange window runs the same
// engine over the further kinds.
//
// Each document is written in one head-office transaction of its own, together with its row in
// the upload ledger GG_SCJL (key TableName, ID; the uploading store's StoreID, the time and the
// login, and YDH the store's own number). The ledger makes a repeated run idempotent: a document
// whose own ledger row and lines are there is passed over; one whose number another store or the
// head office holds goes under a fresh number of the store's series, and the run tells so. A cut
// link rolls back the document in progress only; the next run over the range sends the rest.
// Under a store login the document's effects (partner, member, stock, settled sources, deferred
// expenses) are applied by that function, called in the document's transaction once its rows are
// written; under any other login, and on the embedded kind, by the rule table here. Nothing here is used while selling: the counter never waits on
// the head office.
#include "core/StockPosting.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QDate>
#include <algorithm>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// --- the connection ----------------------------------------------------------------------------
// [JK] of "Default.ini" (core/HeadOffice.h): Server ("host" or "host,port"), User (empty: the
// client library's own login of this computer), Password (protected), Dbname, SslMode (the server
// kind's TLS mode, default "require", "verify-full" with SslRootCert, the authority it checks the
// server against) and ConnectTimeout in seconds (default 10). A login whose
// name contains "MD5" sends MD5HexUpper of the password.
// The parameters of the head-office database, the server's address looked up; a failure is the
// text to show ("[服务器]还没有配置！", "[数据库]还没有配置！" or the look-up's failure).
Result<db::ConnectionParams> HeadOfficeParams();
// Opens the connection on the head-office database (closing it first). Failure: the text of
// HeadOfficeParams, or "数据库链接失败！原因：" + the reason; a dead server ends within the time-out
// and a link that dies later is noticed by keep-alives.
Outcome ConnectHeadOffice(db::Connection &headOffice);

// --- copy by column name ------------------------------------------------------------------------
// Rows of another database inserted into the target's table column by column as both have them:
// a column only the target has stays empty, one only the rows have is ignored; overrides (by
// upper-case name) replace the rows' values; conflict is appended as it stands ("" or " on
// conflict do nothing"). table is a name the caller checked. The rows go in statements of up to
// rowsPerStatement rows each, prepared once; flush() writes what is still held.
class ColumnCopy {
public:
    ColumnCopy(db::Connection &target, const QString &table, const QStringList &sourceColumns,
               const QHash<QString, QVariant> &overrides = {}, const QString &conflict = {}, int rowsPerStatement = 1);
    // One row, value(i) giving its value of sourceColumns[i]; false with the target's lastError().
    bool add(const std::function<QVariant(int column)> &value);
    bool flush();
    // Rows a statement of that many columns takes within both kinds' limits on bound values.
    static int batchRowsFor(qsizetype columns) { return int(std::max<qsizetype>(1, 1000 / std::max<qsizetype>(1, columns))); }
    // Rows the target took so far (fewer than added where the conflict clause passed some over).
    int rowsWritten() const { return m_written; }

private:
    QString statementFor(int rows) const;

    db::Connection &m_target;
    QString m_head;          // "insert into T (columns) values "
    QString m_rowMarkers;    // "(?,?,...)"
    QString m_conflict;
    QList<int> m_sources;    // per target column: the source column, -1 for an override
    QList<QVariant> m_fixed; // per target column: the override's stored value
    int m_rowsPerStatement;
    QVariantList m_pending;
    int m_pendingRows = 0;
    int m_written = 0;
    QString m_fullStatement;
};

// One row (the current record of a dataset of another database) by ColumnCopy.
bool InsertByColumnName(db::Connection &target, const QString &table, db::Dataset &row,
                        const QHash<QString, QVariant> &overrides = {}, const QString &conflict = {});

// --- shared by the upload and the download ------------------------------------------------------
// The parameters rq1 and rq2 of "between :rq1 and :rq2" over whole days: from at 00:00:00, to at
// 23:59:59, as date-time text.
db::Params WholeDays(const QDate &from, const QDate &to);
// The information box's line caption + ": " + count + " 条" and an empty line; nothing for 0.
void AddMemoCount(QStringList &memo, const QString &caption, int count);

// --- a store's login at the head office ---------------------------------------------------------
// Granted and revoked through core/StoreUploadLogins.h, whose list of uploaded document tables
// matches the rule table below.

// --- the head office's stock rule ----------------------------------------------------------------
// One row of a document applied to the head-office stock row of (dept, warehouse, SPBM): mode "JS"
// takes SL and the amount out, "TZD" takes only the amount out, any other mode ("ZJ") puts both
// in; CBJJ := KCJE / KCSL by RoundHalfUpTrunc at PriceDecimals while KCSL > 0; no negative check.
StockMove HeadOfficeStockMove(const QString &mode, db::Dataset &row, const QString &amountField,
                              const QString &warehouseName, const QString &warehouse, const QString &dept);
// Posts that move at once, the row read with a lock, inside the connection's transaction.
bool UpdateHeadOfficeStock(db::Connection &headOffice, const QString &mode, db::Dataset &row, const QString &amountField,
                           const QString &warehouseName, const QString &warehouse, const QString &dept);

// --- the rule table ------------------------------------------------------------------------------
struct UploadDocument; // one document being written (HeadOfficeUpload.cpp)

struct UploadKind {
    QString table;        // header table, "XSD_ZB"
    bool counter = false; // offered by the counter program's exchange window
    // Settlement columns of the copy, the partner's balances and member counters, the header's
    // stock, and what one line does (stock, its settled source, its deferred expense).
    std::function<void(UploadDocument &)> adjustHeader;
    std::function<bool(UploadDocument &)> partner;
    std::function<void(UploadDocument &)> headerStock;
    std::function<bool(UploadDocument &, db::Dataset &line)> line;
    QString prefix() const { return table.left(table.indexOf(QLatin1Char('_')) + 1); }
};
// The 23 kinds, counter kinds first.
const QList<UploadKind> &UploadKinds();
const UploadKind *UploadKindOf(const QString &table);
// The header tables the counter program lists, in the listing's order.
QStringList CounterUploadTables();

// --- the upload ----------------------------------------------------------------------------------
// One ticked row of GG_TB_ZB.
struct UploadTable {
    QString table;       // TableName
    QString displayName; // DisplayName
    QString flags;       // UpDownFlag: '1' first = lines travel, '1' second = settlement rows travel
};

struct UploadRequest {
    QList<UploadTable> tables; // in ID order
    QDate from, to;
    bool partnersAndCards = true; // partners registered and cards issued in the range, sent first
};

// Where a test may cut the link: after a document's header is written, after its commit. A probe
// that answers false at HeaderWritten fails the document there, as a lost link would.
enum class UploadPoint { HeaderWritten, DocumentCommitted };
using UploadProbe = std::function<bool(UploadPoint, const QString &table, const QString &id)>;

struct UploadRun {
    QStringList memo;          // the lines of the information box
    int renumbered = 0;        // documents written under a fresh number: theirs was taken
    QString failure;           // the box text of the step that ended the run; empty when none did
    bool ok() const { return failure.isEmpty(); }
    // "上传成功！", with the count of documents that went under a fresh number.
    QString closingText() const;
};

// Uploads the request from the store's database to the head office's open connection.
UploadRun UploadToHeadOffice(db::Connection &store, db::Connection &headOffice, const UploadRequest &request,
                             const UploadProbe &probe = {});
