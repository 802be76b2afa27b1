#pragma once
// The open items of one balance kind still to settle up to a closing date: the approved opening
// partner lines and the approved documents whose open amount WJS is not zero, from the open-amount
// start of the closing date's year. The sources of each kind are one table, run in its order.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

enum class OpenItemKind { Receivable, Payable, AdvanceReceived, AdvancePaid };

// The kind's text as the choice shows it ("应付帐款") and its KXLX value on opening lines ("应付账款").
QString OpenItemKindText(OpenItemKind kind);
QString OpeningBalanceKind(OpenItemKind kind);
// Receivables and payables have due dates, so only they can be cut to overdue items.
bool OpenItemKindHasDueDates(OpenItemKind kind);

// One source of a kind: a header table (or QCWLD_MX, the opening lines), the kind name it lists
// under, its due-date column (empty: none, so the overdue cut leaves it out), an extra condition
// and whether its amount to settle is ZJE.
struct UnsettledSource {
    OpenItemKind kind;
    int sort;
    QString table;
    QString name;
    QString dueColumn;
    QString extra;
    bool amountIsTotal = false;
    bool opening() const { return table == QStringLiteral("QCWLD_MX"); }
};
const QList<UnsettledSource> &UnsettledSources();

struct UnsettledQuery {
    OpenItemKind kind = OpenItemKind::Receivable;
    QDate closing;
    QString partner;     // empty: every partner
    QString dept;        // a department code or AllCode
    bool overdueOnly = false;
    QDate businessDate;  // the overdue cut: due before this day
};

// SORT RQ LX ID ZY YJS EJS WJS DWMC JBRMC BZ, open and empty.
void DeclareUnsettledFields(db::Dataset &rows);
// The kind's items into the rows in the order date, source, number, then the row "合  计" with the
// sum of WJS. A failing source ends the fill; the rows collected before stay.
Outcome CollectUnsettledDocuments(db::Connection &connection, db::Dataset &rows, const UnsettledQuery &query);
