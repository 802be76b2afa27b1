#pragma once
// The server's date and the document numbers.
//
// Every workstation dates its documents by the database server's clock (ServerToday). A document
// number is yymmdd of ServerToday, the operator part (CurrentOperatorId), DocNumberSite, in a store
// set the store's part (DocNumberStore), and a four-digit serial of the day, kept in GG_LSH per kind and whole prefix: operators whose
// operator parts coincide draw from one series.
#include "platform/db/Connection.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The database server's current date and time, asked of the database; sets ServerToday to its
// date. Invalid, with ServerToday unchanged, when the query fails (reason in MainConnection).
QDateTime ServerDate();
QString TodayYmd();                 // ServerToday as yyyymmdd
QString DateYmd(const QDate &date); // yyyymmdd
QString NowSql();                   // the server's current time inside SQL text

// What every own number of today begins with: yymmdd of ServerToday, the operator part,
// DocNumberSite and DocNumberStore. An empty CurrentOperatorId is first set to the last 4 characters of
// CurrentOperatorCode, and kept so for the run.
QString DocNumberPrefix();

// The next number of the operator's series for the kind (such as "XSD") on ServerToday. The serial
// is drawn and reserved in one transaction that other workstations and processes wait for, so no
// number is handed out twice; numbers already used in the header tables (by default kind + "_ZB";
// a kind shared by several documents names all their tables) are passed over. The first draw of a
// day removes the series' rows of earlier days. Empty when the day's serials are used up or the
// database fails (reason in the connection's lastError()).
QString NextDocNumber(const QString &kind, const QStringList &headerTables = {});
QString NextDocNumber(db::Connection &connection, const QString &kind, const QStringList &headerTables = {});

// The number NextDocNumber would draw, without reserving it: the series stays where it was until
// the document's save claims the number (ClaimDocNumber), so a document dropped unsaved leaves no
// gap. Two workstations may be proposed one number; the second save claims the next. Empty when
// the database fails or the day's serials are used up (reason in lastError()).
QString ProposeDocNumber(db::Connection &connection, const QString &kind, const QStringList &headerTables = {});

// The number a new document is saved under, called in the save's transaction before the header
// is written: `number` itself when no header table holds it, else the next number of the series,
// drawn in the same transaction. The series stays held until the save's transaction ends, so two
// saves never write the same number. A number of the operator's series of today raises its
// serial. Empty when the database fails or the day's serials are used up (reason in lastError()).
// The window shows DocNumberChangedText after the transaction when the number changed.
QString ClaimDocNumber(db::Connection &connection, const QString &kind, const QString &number,
                       const QStringList &headerTables = {});
QString DocNumberChangedText(const QString &proposed, const QString &saved);

// After a new document was saved: raises the series' serial to the number's own serial when the
// number is one of the operator's numbers of today and lies beyond the serial; an older number
// never lowers it. False only when the database fails.
bool SaveDocNumber(const QString &kind, const QString &number);
bool SaveDocNumber(db::Connection &connection, const QString &kind, const QString &number);

enum class DocStep { Prior, Next };

// The number to show when the operator steps from the current number in a document window: the
// nearest number of the kind's header table below (Prior) or above (Next) among the documents the
// operator may see (own documents only without the right "SEE_ALL_DJ"; the operator's
// departments, the issuing one too for transfers "DBD", none for vouchers "JZPZ"). Without one,
// an own number of today steps its serial (Next: 9999 -> 0001, Prior: 0001 -> 9999); any other
// number gives today's first own number (Next) or stays, after a message (Prior).
// Empty for an empty current number or when the database fails.
QString AdjacentDocId(const QString &kind, const QString &current, DocStep step);
