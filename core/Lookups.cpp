/*
 * Answers small questions against the main database, such as a name for a code, whether a record
 * exists, or which department's stock and which warehouse a document line uses. Most functions run
 * one query and turn "no row" into an empty result; LookupValue and FindRecord also let the caller
 * tell a database error from a missing row. AssignLineWarehouses builds on LookupValue and
 * DefaultWarehouse to fill a whole document. Table and column names are put into the SQL text, so
 * they must come from the program, while compared values are bound as parameters.
 */
#include "core/Lookups.h"
#include "core/DataModule.h"
#include "core/Settings.h"
#include "platform/db/BoundStatements.h"

#include <QComboBox>

namespace {

const QString Yes = QStringLiteral("T");

db::Connection &mainConnection()
{
    return FormDM->MainConnection;
}

} // namespace

void UpdateNavButtons(QWidget *priorButton, QWidget *nextButton, db::Dataset *dataset, const QString &move)
{
    if (!dataset) {
        priorButton->hide();
        nextButton->hide();
        return;
    }
    if (move == QLatin1String("P"))
        dataset->prior();
    else if (move == QLatin1String("N"))
        dataset->next();
    // Record numbers start at 1, so on record 1 of 3 only the next button is enabled. A move other
    // than "P" or "N" leaves the record alone and just refreshes the buttons.
    priorButton->setEnabled(dataset->recNo() > 1);
    nextButton->setEnabled(dataset->recNo() < dataset->recordCount());
}

// Adds its own "where" on each call that has a condition, so the statement must not contain one
// yet. " AND (a=1)" ends up as a where clause on (a=1).
void AppendWhere(const QString &condition, QString &sql)
{
    if (condition.trimmed().isEmpty())
        return;
    // Only the word: a condition such as "andrew='x'" keeps its column name.
    static const QRegularExpression leadingAnd(QStringLiteral("^and(?=[\\s(])"),
                                               QRegularExpression::CaseInsensitiveOption);
    sql += QStringLiteral(" where ") + condition.trimmed().remove(leadingAnd);
}

bool FillDistinctValues(const QString &expression, QComboBox *combo)
{
    QSqlQuery query;
    if (!mainConnection().run(query, QStringLiteral("select distinct ") + expression))
        return false;
    // Cleared only after the query has succeeded, so a failure leaves the old items in place.
    combo->clear();
    while (query.next())
        if (const QString value = query.value(0).toString(); !value.isEmpty())
            combo->addItem(value);
    return true;
}

QString LookupName(const QString &table, const QVariant &code)
{
    // A comparison with null matches no row in SQL, so the query is spared.
    if (code.isNull())
        return {};
    return LookupValue(table, QStringLiteral("MC"), QStringLiteral("BM"), code).toString();
}

QVariant LookupValue(const QString &table, const QString &column, const QString &keyColumn, const QVariant &key,
                     bool *ok)
{
    QSqlQuery query;
    const QString sql = QStringLiteral("select %1 from %2 where %3=:key").arg(column, table, keyColumn);
    const bool ran = mainConnection().run(query, sql, {{QStringLiteral("key"), key}});
    // Reports whether the query ran, not whether a row was found: a missing row gives a null value
    // with *ok true.
    if (ok)
        *ok = ran;
    return ran && query.next() ? query.value(0) : QVariant();
}

Result<bool> FindRecord(const QString &table, const QString &column, const QVariant &value)
{
    QSqlQuery query;
    if (!mainConnection().run(query, mainConnection().limitSql(QStringLiteral("select 1 from %1 where %2=:value").arg(table, column), 1),
                              {{QStringLiteral("value"), value}}))
        return Outcome::failure(mainConnection().lastError());
    return query.next();
}

// The wildcard stands in front only, so the name must be the end of KMMC. Among several matches
// the lowest ID wins, and an error gives empty text just like no match.
QString SubjectCodeByName(const QString &name)
{
    QSqlQuery query;
    if (!mainConnection().run(query, QStringLiteral("select KMBM from GG_KM where KMMC like :name order by ID"),
                              {{QStringLiteral("name"), QString(QStringLiteral("%") + name)}}))
        return {};
    return query.next() ? query.value(0).toString() : QString();
}

bool IsCostItem(const QString &goodsCode)
{
    // Every text starts with an empty prefix, so without the first test an unset CostItemPrefix
    // would turn all goods into cost items.
    return !CostItemPrefix.isEmpty() && goodsCode.startsWith(CostItemPrefix);
}

bool IsCostItem(db::Dataset &line)
{
    return IsCostItem(line[QStringLiteral("SPBM")].asString());
}

// --- stock departments and warehouses ------------------------------------------------------------

QString StockDeptOf(db::Dataset &deptRow)
{
    // For a section the result is its FL, for any other department its own BM. Only one step is
    // taken; the department named by FL is not examined in turn.
    return deptRow[QStringLiteral("LX")].asString() == SectionKind ? deptRow[QStringLiteral("FL")].asString()
                                                                   : deptRow[QStringLiteral("BM")].asString();
}

QString StockDeptOf(const QString &dept)
{
    db::Dataset row(&mainConnection());
    if (!row.open(QStringLiteral("select BM,FL,LX from BM_BM where BM=:code"), {{QStringLiteral("code"), dept}})
        || row.isEmpty())
        return dept;
    return StockDeptOf(row);
}

WarehouseChoice DefaultWarehouse(const QString &dept, const QString &storageCondition)
{
    db::Connection &connection = mainConnection();
    QString sql = QStringLiteral("select BM,MC from BM_CK where BMBM=:dept and QY_FLAG=:yes");
    db::Params params{{QStringLiteral("dept"), dept}, {QStringLiteral("yes"), Yes}};
    if (!storageCondition.isEmpty()) {
        sql += QStringLiteral(" and CCTJ=:condition");
        params.insert(QStringLiteral("condition"), storageCondition);
    }
    db::Dataset found(&connection);
    // Two rows are enough to tell a single match from several, so no more are read.
    if (!found.open(connection.limitSql(sql + QStringLiteral(" order by BM"), 2), params))
        return {};
    if (found.recordCount() == 1)
        return {found[QStringLiteral("BM")].asString(), found[QStringLiteral("MC")].asString()};
    // Applies only without a storage condition: department "03" with no enabled warehouse gets
    // "0301". With a condition the result stays empty.
    if (found.isEmpty() && storageCondition.isEmpty())
        return {dept + QStringLiteral("01"), DefaultWarehouseName};
    return {};
}

void AssignLineWarehouses(db::Dataset &lines, const QString &dept, const QString &fixedCode, const QString &fixedName)
{
    const int at = lines.recNo();
    // Lines whose goods share a storage condition reuse one DefaultWarehouse result. Goods without
    // a condition use the empty text as their key and so get the lookup without a condition.
    QHash<QString, WarehouseChoice> byCondition;
    for (int recNo = lines.recordCount(); recNo >= 1; --recNo) {
        lines.setRecNo(recNo);
        const QString goods = lines[QStringLiteral("SPBM")].asString();
        if (goods.isEmpty())
            continue;
        WarehouseChoice choice{fixedCode, fixedName};
        if (fixedCode.isEmpty()) {
            const QString condition =
                LookupValue(QStringLiteral("BM_SP"), QStringLiteral("CCTJ"), QStringLiteral("BM"), goods).toString();
            if (!byCondition.contains(condition))
                byCondition.insert(condition, DefaultWarehouse(dept, condition));
            choice = byCondition.value(condition);
        }
        // An empty choice is written as well, so where no single warehouse fits, an earlier
        // warehouse on the line is blanked.
        lines[QStringLiteral("CKBM")].setValue(choice.code);
        lines[QStringLiteral("CKMC")].setValue(choice.name);
        lines.post();
    }
    // Returns to the record that was current before the loop moved through the lines.
    lines.setRecNo(at);
}

QString FirstTextOf(db::Connection &connection, const QString &sql, const QVariantList &values)
{
    QString text;
    // A flag is needed because an empty text cannot show whether a row was seen: if the first
    // row's column is empty, a later row must not replace it.
    bool first = true;
    (void)connection.execPositional(sql, values, [&](const db::BoundRow &row) {
        if (first)
            text = row.text(0);
        first = false;
    });
    return text;
}
