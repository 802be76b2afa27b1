#pragma once
// The open documents behind one of a partner's four balances: the approved documents and opening
// lines since the open-amount start that still have an open amount, with a totals row first. The
// advances received also list the partner's stored-value movements (recharges, card payments and
// card refunds), each row with its running figure CZE + WJS - XFE.
#include "core/ReportRules.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

enum class OpenBalance { Receivable, Payable, AdvanceReceived, Prepaid };

// One source: its rows' columns select into the fields named, in order.
struct OpenDocumentSource {
    int sort;
    QString kind;         // LX
    QString table;        // the table the set must have
    QString from;         // the table expression, the header as Z
    QString columns;
    QStringList fields;
    QString partnerColumn;
    QString condition;    // the source's own, after the partner, approval and date
};

// The analysis of one balance: the dialog's caption, the opening lines' KXLX, the sources in the
// order they are read (the opening lines first), and whether the stored-value columns show.
struct OpenDocumentsKind {
    QString caption;
    QString openingKind;
    QList<OpenDocumentSource> sources;
    bool storedValue = false;
};
const OpenDocumentsKind &OpenDocumentsKindOf(OpenBalance balance);

// SORT RQ LX ID YJS EJS WJS, with the stored value CZE XFE JYE, then JBRMC BZ.
void DeclareOpenDocumentFields(db::Dataset &rows, OpenBalance balance);

// The partner's rows from the open-amount start of the reference date's year (the business day),
// the totals row "合  计" first (its sums set even at 0), the rest by date, kind and number.
// A source whose table the set lacks is left out.
Outcome FillOpenDocuments(db::Connection &connection, db::Dataset &rows, OpenBalance balance, const QString &partner,
                          const QDate &reference);
