#pragma once
// The sales reports by time and by money taken: one day's approved deliveries net of approved
// returns by hour, the money taken per settlement method (deliveries and recharges less returns)
// by handler, maker, approver or department, and the daily customer traffic with its averages.
// Hours and days come from the connection's dialect; every value is bound; nothing is written.
#include "core/ReportRules.h"
#include "platform/Outcome.h"

#include <QList>
#include <QString>

// The hourly report: SDBM (the hour) YYSD XSSL XSJE THSL THJE SXSL SXJE XSCB XSML XSMLL IsMC Sort.
void DeclareHourlySalesFields(db::Dataset &rows);
QList<RankingChoice> HourlySalesRankings();
QList<ReportStatement> HourlySalesStatements(const db::Connection &connection, const ReportRun &run);
// YYSD: the hour padded on the right with blanks to two characters, then "点".
QString HourText(int hour);
Outcome FillHourlySales(db::Connection &connection, db::Dataset &rows, const ReportRun &run);

// A settlement method with a column of its own: enabled and of a kind below 9.
struct ReceiptMethod {
    QString code;
    QString name;
};
Result<QList<ReceiptMethod>> ReceiptMethods(db::Connection &connection);
// The field of money taken by a method without a column of its own, shown only when it holds an
// amount.
extern const QString OtherReceiptsField;
// MC HJ, a column "J" + BM per method, then OtherReceiptsField.
void DeclareReceiptFields(db::Dataset &rows, const QList<ReceiptMethod> &methods);
// A grouping: the header's name column and the word that captions it.
struct ReceiptGrouping {
    QString column;
    QString word;
};
// 经办人 制单人 审核人 部门, in the order of the four buttons.
QList<ReceiptGrouping> ReceiptGroupings();
QList<ReportStatement> ReceiptStatements(const ReceiptGrouping &grouping, const ReportRun &run);
// One row per name, its method columns, HJ all money taken, the totals row "合计"; ordered by HJ.
Outcome FillReceipts(db::Connection &connection, db::Dataset &rows, const ReceiptGrouping &grouping, const ReportRun &run);

// The seven definitions the traffic window shows.
QStringList TrafficDefinitions();
// XSRQ ZJE ZCB KL KDJ HYJE HYKL HYKDJ HYXFZB MLL MLE.
void DeclareTrafficFields(db::Dataset &rows);
QList<ReportStatement> TrafficStatements(const db::Connection &connection, const ReportRun &run);
// One row per day, its averages and shares from its net amounts, the totals row "合计" last with
// the averages of the totals.
Outcome FillTraffic(db::Connection &connection, db::Dataset &rows, const ReportRun &run);
