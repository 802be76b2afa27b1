/*
 * Opens the caller's header dataset on one document table, either for a period, department and
 * partner or by the beginning of a number. The table name is pasted into the SQL text, so both
 * opening functions first test it with ReferenceTableKnown, while dates, partner, department and
 * number travel as parameters. The set of cost tables serves twice: it is part of that test, and
 * it decides whether the totals follow the operator's cost right.
 */
#include "masterdata/ReferenceDocRules.h"

#include "core/DataModule.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "platform/db/SqlText.h"

#include <QSet>

namespace {

// The kinds whose totals are costs.
const QSet<QString> &costTables()
{
    static const QSet<QString> tables = {"DHD_ZB", "SHD_ZB", "YSD_ZB", "RKD_ZB", "THD_ZB", "BSD_ZB",
                                         "BYD_ZB", "LLD_ZB", "DBD_ZB", "PDD_ZB", "BHD_ZB"};
    return tables;
}

QString selectFrom(const QString &headerTable)
{
    // Ends in "where ", so the caller must append at least one condition. The table name can't be
    // a parameter and must have passed ReferenceTableKnown.
    return QStringLiteral("select * from ") + headerTable + QStringLiteral(" where ");
}

Outcome refuseUnknown(db::Dataset &header, const QString &headerTable)
{
    // Closing first means a refused table doesn't leave the rows of an earlier list on show.
    header.close();
    return Outcome::failure(QStringLiteral("未知的单据表：") + headerTable);
}

Outcome opened(db::Dataset &header, const QString &sql, const db::Params &params)
{
    return header.open(sql, params) ? Outcome() : Outcome::failure(header.lastError());
}

} // namespace

QString ChooseReferenceDocument(const ReferenceDocQuery &query, QWidget *parent)
{
    const auto choice = RunPicker(ReferenceDocChooser, query, parent);
    return choice ? choice->docId : QString();
}

bool ReferenceTableKnown(const QString &headerTable)
{
    // The three names outside costTables are known kinds whose totals ShowReferenceTotals leaves
    // as they are.
    return costTables().contains(headerTable) || headerTable == QLatin1String("XDD_ZB") ||
           headerTable == QLatin1String("XSD_ZB") || headerTable == QLatin1String("XTD_ZB");
}

QString ReferenceDeptColumn(const QString &headerTable)
{
    return headerTable == QLatin1String("DBD_ZB") ? QStringLiteral("DCBMBM") : QStringLiteral("BMBM");
}

void ShowReferenceTotals(db::Dataset &header, const QString &headerTable)
{
    if (!costTables().contains(headerTable))
        return;
    // The caller's own query decides which fields exist, so a missing total is passed over.
    for (const char *total : {"ZJE", "ZSE", "ZHJ"})
        if (const int field = header.fieldIndex(QLatin1String(total)); field >= 0)
            header.fieldInfo(field).visible = !CostHidden;
}

QString DeptListCondition(const QString &column, const QString &department, db::Params &params)
{
    if (department == QLatin1String("%") || department.isEmpty())
        return DeptScopeFilter(column, QStringLiteral("and"));
    // The typed percent signs are escaped by likeText and the one added here is the wildcard: "01"
    // becomes "01%" and finds both "01" and "0102".
    params.insert(QStringLiteral("dept"), QString(db::likeText(department, false) + QLatin1Char('%')));
    return QStringLiteral(" and ") + column + QStringLiteral(" like :dept") + db::likeEscapeSql();
}

Outcome OpenReferenceList(db::Dataset &header, const QString &headerTable, const ReferenceListFilter &filter)
{
    if (!ReferenceTableKnown(headerTable))
        return refuseUnknown(header, headerTable);
    const QString deptColumn = ReferenceDeptColumn(headerTable);
    // BETWEEN includes both ends, so the upper bound is the last second of the last day; a bare
    // date would lose the documents made during that day.
    db::Params params{{"rq1", QDateTime(filter.from, QTime(0, 0, 0))}, {"rq2", QDateTime(filter.to, QTime(23, 59, 59))}};
    QString sql = selectFrom(headerTable) + QStringLiteral("RQ between :rq1 and :rq2 and SH='T'");
    // DeptListCondition adds :dept to params only when its text uses it, so the SQL and the
    // parameters stay in step.
    sql += DeptListCondition(deptColumn, filter.department, params);
    if (!filter.partner.isEmpty()) {
        sql += QStringLiteral(" and DWBM=:dwbm");
        params.insert(QStringLiteral("dwbm"), filter.partner);
    }
    return opened(header, sql + QStringLiteral(" order by RQ,ID"), params);
}

Outcome FindReferenceByNumber(db::Dataset &header, const QString &headerTable, const QString &number)
{
    if (!ReferenceTableKnown(headerTable))
        return refuseUnknown(header, headerTable);
    return opened(header, selectFrom(headerTable) + QStringLiteral("ID like :id") + db::likeEscapeSql() +
                           DeptScopeFilter(ReferenceDeptColumn(headerTable), QStringLiteral("and")) +
                           QStringLiteral(" order by RQ,ID"),
                       {{"id", QVariant(db::likeText(number, false) + QLatin1Char('%'))}});
}

bool LimitToPartnerSetting()
{
    return DefaultIni && DefaultIni->readBool(QStringLiteral("Public"), QStringLiteral("LIMIT_WLDW"), false);
}

void StoreLimitToPartner(bool limit)
{
    if (DefaultIni)
        DefaultIni->writeBool(QStringLiteral("Public"), QStringLiteral("LIMIT_WLDW"), limit);
}
