#pragma once
// The reference-document chooser: the approved headers of one document kind over a period, for a
// department (with everything below it) and optionally one partner, or the headers whose number
// begins with a typed text; the caller reads the chosen document's lines itself.
#include "core/Pickers.h"
#include "platform/Outcome.h"
#include "platform/db/Dataset.h"

#include <QDate>
#include <QString>

// What the caller hands over: its own dataset over the header table (its fields decide the
// columns shown; the chooser replaces its SQL and closes it when it closes), the caption suffix
// (the kind's name), the mode (0 everything, 1 without the number row, 2 only the number box and
// the list), the partner (empty: none) and the department (empty: every one, "%").
struct ReferenceDocQuery {
    int mode = 0;
    db::Dataset *header = nullptr;
    QString kindName;
    QString headerTable;
    QString partner;
    QString department;
};
struct ReferenceDocChoice {
    QString docId; // empty when nothing was chosen
};
inline const PickerKey<ReferenceDocChoice, ReferenceDocQuery> ReferenceDocChooser{"TFormCX_CKDJ"};

// The chosen document's number; empty when nothing was chosen or the chooser is not provided.
QString ChooseReferenceDocument(const ReferenceDocQuery &query, QWidget *parent = nullptr);

// The header tables the chooser lists: a name outside them is refused.
bool ReferenceTableKnown(const QString &headerTable);
// The department column: the sending department DCBMBM of transfers, BMBM otherwise.
QString ReferenceDeptColumn(const QString &headerTable);
// The totals ZJE, ZSE and ZHJ of purchase and stock documents are shown only to operators who may
// see costs; other kinds always show them.
void ShowReferenceTotals(db::Dataset &header, const QString &headerTable);

struct ReferenceListFilter {
    QDate from;
    QDate to;
    QString department; // "%": the operator's departments
    QString partner;    // empty: every partner
};
// The department condition of a list on the column, its value into params: "%" or empty the
// operator's departments (DeptScopeFilter), else the department with everything below it.
QString DeptListCondition(const QString &column, const QString &department, db::Params &params);
// The approved headers of the period and department (and partner), by date and number.
Outcome OpenReferenceList(db::Dataset &header, const QString &headerTable, const ReferenceListFilter &filter);
// Headers whose number begins with the text, whatever their period, partner or approval, within
// the operator's departments.
Outcome FindReferenceByNumber(db::Dataset &header, const QString &headerTable, const QString &number);

// "Default.ini" Public LIMIT_WLDW: whether the list starts limited to the caller's partner.
bool LimitToPartnerSetting();
void StoreLimitToPartner(bool limit);
