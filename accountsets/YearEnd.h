#pragma once
// The year-end carry-over: the closing year's stock, open items, member counters and account
// balances become approved opening documents of 1 January of the next year, the account year
// moves on, and then the closing year's business data is deleted. The year carried last is kept
// in GG_XTBL.JZND, so a year is carried once and cleaned up only after it was carried.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The year the box opens with: the business date's year minus 1.
int DefaultCarryYear(const QDate &businessDay);

// The last year carried over, 0 when none.
Result<int> CarriedYear(db::Connection &connection);

// Documents of the year not yet approved, one text per kind ("销售出库单 3份"); empty when all are.
Result<QStringList> UnapprovedDocumentsOfYear(db::Connection &connection, int year);
// Approved documents of the year of the kinds with voucher rules that have no voucher yet.
Result<int> DocumentsWithoutVoucher(db::Connection &connection, int year);

// The carry-over of the year (all in one transaction; refused when the year was carried already).
Outcome CarryOverYear(db::Connection &connection, int year);
// Deletes the documents and vouchers of the year and before (the dictionary's tables marked IsEnd,
// rows dated before 1 January of year + 1, lines through their headers; deferred expenses with an
// amount left to amortise are kept) and the older opening documents, in one transaction. Refused
// until the year was carried over.
Outcome CleanUpYear(db::Connection &connection, int year);

// Balances of the carry-over (exposed for tests): a line's debit and credit sums become its
// balance on its side: a debit account ("借") gets NC_JF = YE_JF = debit − credit, any other
// NC_DF = YE_DF = credit − debit.
struct SidedBalance {
    double debit = 0;  // NC_JF, YE_JF
    double credit = 0; // NC_DF, YE_DF
};
SidedBalance BalanceOnSide(const QString &side, double debitSum, double creditSum);
