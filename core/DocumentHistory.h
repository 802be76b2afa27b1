#pragma once
// What a document window shows of a document after its entry: the bookkeeping vouchers the
// automatic vouchers made under its voucher number, and how its amount was settled (at once with
// the document, then by approved receipts, payments and write-offs).
#include "platform/Outcome.h"
#include "platform/db/Dataset.h"

#include <QDate>
#include <QStringList>

// The IDs of the vouchers made under the number, in ID order: one, or several when a document's
// vouchers were split. None for an empty number (manual vouchers carry no number).
Result<QStringList> VoucherIdsOf(db::Connection &connection, const QString &voucherNumber);
// The voucher number the open document bears now (headerTable: the kind's header table, never
// input): a voucher run may have stamped it after the window read the header, which then shows
// it too. The header's own number when the row cannot be read.
QString CurrentVoucherNumber(db::Dataset &header, const QString &headerTable);
// Opens the lines of one voucher in line order.
bool OpenVoucherLines(db::Dataset &lines, const QString &voucherId);

// The document whose settlement is listed.
struct SettledDocument {
    QString kind;              // document kind code, such as "XSD"
    QString id;
    QDate date;
    double settledAtOnce = 0;  // the header's XJS; not read for kinds without it
};

// Orders, receipts and payments settle nothing with the document itself.
bool SettlesAtOnce(const QString &kind);

// Row kinds of the history's SORT field.
enum SettlementSort { SettledAtOnce = 0, SettledByReceipt = 1, SettledByPayment = 2, SettledByWriteOff = 3 };
inline const QString SettlementTotalCaption = QStringLiteral("合  计");

// Declares the history's fields (SORT, RQ, LX, ID, JE, JBRMC, BZ) on the in-memory dataset and
// fills it: the amount settled at once, then every approved settling line of the document in the
// order date, kind, number, and last the total of all rows. On failure the dataset keeps the rows
// read so far and the message names the reason.
Outcome LoadSettlementHistory(db::Dataset &history, db::Connection &connection, const SettledDocument &document);
