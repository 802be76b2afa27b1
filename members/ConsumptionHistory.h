#pragma once
// A customer's consumption history (客户消费记录): the approved recharges, sales, returns and points
// redemptions since the start of the business year (OpeningStartDate of the partners), with the
// totals row and the summary of consumption, points and stored value that adds the amounts carried
// over from the previous year (the approved opening partner balances).
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QDate>
#include <QString>

// The caption of the totals row in LX.
inline const QString HistoryTotalCaption = QStringLiteral("合  计");

struct ConsumptionSummary {
    QString consumption; // lbLJXF
    QString points;      // Memo1, three lines
    QString storedValue; // Memo2, three lines
};

// Fills rows (SORT, RQ, LX, ID, ZSL, YJS, EJS, WJS, BCJF, DXJF, CZJE, CZXF, BMMC, JBRMC, BZ) by
// date, kind and number, returns counted negative, then the totals row (SORT empty); the summary
// texts, every amount "%10.2f". A failure's reason is the database's.
Result<ConsumptionSummary> LoadConsumptionHistory(db::Connection &connection, const QString &customerCode,
                                                  const QDate &today, db::Dataset &rows);

// The line table of a history row: XSD_MX for a sale (SORT 2), XTD_MX for a return (3), else empty.
QString HistoryLineTable(int sort);
