/*
 * Turns the settlement lines of thirteen document kinds into money received and paid, either as a
 * summary grouped by a chosen key or as a list with one row per document. The table in MoneyKinds
 * drives both: it decides which tables are queried, which summary column an amount lands in and
 * which side it counts on. A selection becomes one set of bound conditions, shared by one
 * statement per kind, and the fill functions merge the results into a dataset. The matching
 * Declare function must have set up that dataset's fields before the fill runs.
 */
#include "queries/MoneyKinds.h"

#include "core/Periods.h"

#include <QDateTime>
#include <algorithm>
#include <vector>

namespace {

// These three columns come from no statement: SetMoneyRowTotals computes them row by row from the
// columns of the single kinds.
const QString InTotal = QStringLiteral("SK_HJ");
const QString OutTotal = QStringLiteral("FK_HJ");
const QString Balance = QStringLiteral("SFKJE");
const int AmountWidth = 10;

QString amountLabel(MoneyDirection direction, const QString &lower)
{
    return (direction == MoneyDirection::In ? QStringLiteral("收款|") : QStringLiteral("付款|")) + lower;
}

// The amounts of the summaries in their order, with their titles and widths.
struct AmountField {
    QString name;
    QString label;
    int width;
};

// The kinds' columns come in table order, each direction closed by its total, with the balance
// last: 13 kinds, 2 totals and 1 balance make 16 fields. Both the dataset declaration and
// MoneyAmountFields take their names from here, so the two can't drift apart.
QList<AmountField> amountFields()
{
    QList<AmountField> fields;
    const QList<MoneyKind> &kinds = MoneyKinds();
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        const MoneyKind &kind = kinds[i];
        // The deferred expense's long name wants the wider column.
        fields.append({QLatin1String(kind.summaryColumn), amountLabel(kind.direction, kind.name), kind.code == QStringLiteral("FSD") ? 14 : AmountWidth});
        // A total is due where the direction changes or the table ends; the size test comes first
        // so that kinds[i + 1] is never read past the end. WXD is followed by DHD, which is Out,
        // so SK_HJ lands right after SK_WXD. This relies on the kinds of one direction standing
        // together: a stray one would add the same total column twice.
        const bool lastOfDirection = i + 1 == kinds.size() || kinds[i + 1].direction != kind.direction;
        if (lastOfDirection)
            fields.append({kind.in() ? InTotal : OutTotal, amountLabel(kind.direction, QStringLiteral("合计")), AmountWidth});
    }
    fields.append({Balance, QStringLiteral("余额"), AmountWidth});
    return fields;
}

// Key columns come first, then the amount columns common to both summaries; the dataset is created
// once all of them are declared.
void declareSummary(db::Dataset &rows, const QList<ReportField> &keys)
{
    for (const ReportField &key : keys)
        (void)AddDataSetField(rows, QLatin1String(key.name), key.label, key.visible, key.width, key.size, key.type);
    for (const AmountField &amount : amountFields())
        (void)AddDataSetField(rows, amount.name, amount.label, true, amount.width, 0, ReportDecimal);
    rows.createDataset();
}

// Every kind whose header and settlement lines the set has, with its statement.
template <typename Build>
QList<MoneyStatement> statementsOfKinds(db::Connection &connection, const QString &kindName, Build build)
{
    // A kind whose header or lines table is absent is skipped without an error, and a kindName
    // that matches no kind gives an empty list. The stored kind pointers stay valid because they
    // point into the static list of MoneyKinds.
    QList<MoneyStatement> statements;
    for (const MoneyKind &kind : MoneyKinds())
        if ((kindName == AllName || kindName == kind.name) && connection.tableExists(kind.headerTable())
            && connection.tableExists(kind.linesTable()))
            statements.append({&kind, build(kind)});
    return statements;
}

// The condition text is appended straight after the join, so it has to bring its own leading
// "and"; likewise a having clause must bring its leading space and keyword. Values travel only as
// bound parameters.
ReportStatement groupedStatement(const MoneyKind &kind, const QString &columns, const QString &groupBy,
                                 const ReportConditions &conditions, const QString &having = {})
{
    return {QStringLiteral("select ") + columns + QStringLiteral(" from ") + kind.headerTable() + QStringLiteral(" Z, ")
                + kind.linesTable() + QStringLiteral(" J where Z.ID = J.ID") + conditions.text + QStringLiteral(" group by ")
                + groupBy + having,
            conditions.params};
}

// One document of the per-document list as its statement gives it.
struct DocumentRow {
    // Points into the static table of MoneyKinds, so it outlives the row.
    const MoneyKind *kind;
    QDateTime date;
    QString number;
    QVariant summary, remark, handler, partner;
    double amount;
};

// The order must match DeclareMoneyDocumentFields field by field, since the values are appended by
// position. The amount goes to ZJ for an incoming kind and to JS for an outgoing one; the other of
// the two stays null rather than zero.
QList<QVariant> fieldValues(const DocumentRow &row)
{
    const QVariant amount(row.amount);
    return {row.kind->sort, row.date, row.kind->name, row.number, row.summary, row.kind->in() ? amount : QVariant(),
            row.kind->in() ? QVariant() : amount, row.partner, row.handler, row.remark};
}

// The rows in the order of date, kind and number, then the totals row after all of them.
void storeDocuments(db::Dataset &rows, const std::vector<DocumentRow> &documents, bool withTotals)
{
    // Sorted by reference: the rows themselves are too heavy to move about.
    std::vector<const DocumentRow *> order;
    // The pointers refer to the elements of documents, which therefore must not change until the
    // values have been built.
    order.reserve(documents.size());
    for (const DocumentRow &document : documents)
        order.push_back(&document);
    std::stable_sort(order.begin(), order.end(), [](const DocumentRow *a, const DocumentRow *b) {
        if (a->date != b->date)
            return a->date < b->date;
        if (a->kind->sort != b->kind->sort)
            return a->kind->sort < b->kind->sort;
        // Numbers compare as text, so "10" comes before "9". Rows equal in all three keys keep the
        // order in which they were read.
        return a->number < b->number;
    });
    double in = 0, out = 0;
    std::vector<QList<QVariant>> values;
    // One extra place for the totals row, which is appended after the sort and so ends up last
    // whatever its date and sort value are. With no documents at all it is still written when
    // totals are wanted.
    values.reserve(documents.size() + 1);
    for (const DocumentRow *document : order) {
        (document->kind->in() ? in : out) += document->amount;
        values.push_back(fieldValues(*document));
    }
    if (withTotals)
        values.push_back({MoneyTotalsSort, QDate::currentDate().startOfDay(), QStringLiteral("合 计"), {}, {},
                          ReportAmountValue(in), ReportAmountValue(out), {}, {}, {}});
    (void)rows.appendRows(std::move(values));
}

} // namespace

const QList<MoneyKind> &MoneyKinds()
{
    using enum MoneyDirection;
    // The order of the entries sets the order of the summary columns and of the statements, while
    // the number after the column name orders documents of the same date in the list. Keep each
    // direction in one block, and each column name unique, as it becomes a dataset field.
    static const QList<MoneyKind> kinds = {
        {"XDD", "销售订货单", In, "SK_XDD", 0},
        {"XSD", "销售出库单", In, "SK_XSD", 1, true, true},
        {"THD", "采购退货单", In, "SK_THD", 2},
        {"SKD", "收款单", In, "SK_SKD", 3},
        {"SRD", "收入单", In, "SK_SRD", 4},
        {"CZD", "充值单", In, "SK_CZD", 5},
        {"WXD", "维修单", In, "SK_WXD", 6},
        {"DHD", "采购订货单", Out, "FK_DHD", 7},
        {"RKD", "采购入库单", Out, "FK_RKD", 9},
        {"XTD", "销售退货单", Out, "FK_XTD", 10, true, true},
        {"FKD", "付款单", Out, "FK_FKD", 11},
        {"ZCD", "支出单", Out, "FK_ZCD", 12},
        {"FSD", "待摊费用发生单", Out, "FK_FSD", 15, false},
    };
    return kinds;
}

const QStringList &MoneyAmountFields()
{
    static const QStringList names = [] {
        QStringList list;
        for (const AmountField &field : amountFields())
            list << field.name;
        return list;
    }();
    return names;
}

// Only the period and the department are taken from the run; the other filters keep the defaults
// of MoneySelection.
MoneySelection MoneySelectionOf(const ReportRun &run)
{
    MoneySelection selection;
    selection.period = run.period;
    selection.dept = run.dept;
    return selection;
}

ReportConditions MoneyConditions(const MoneySelection &selection)
{
    ReportConditions conditions;
    // Assigned before any condition is added, because a later assignment would discard the values
    // bound by then. The period has to supply rq1 and rq2 for the date condition.
    conditions.params = selection.period.params();
    conditions.add(QStringLiteral("Z.RQ between :rq1 and :rq2"));
    conditions.add(QStringLiteral("Z.SH = 'T'"));
    conditions.addDepartment(QStringLiteral("Z.BMBM"), selection.dept);
    const std::pair<QString, const QString *> filters[] = {{QStringLiteral("J.BM = :jsfs"), &selection.method},
                                                           {QStringLiteral("Z.JBRBM = :jbr"), &selection.handler},
                                                           {QStringLiteral("Z.ZDR = :zdr"), &selection.maker},
                                                           {QStringLiteral("Z.SHR = :shr"), &selection.approver}};
    // The parameter name is cut from the condition itself, as the text after its first colon:
    // "J.BM = :jsfs" binds jsfs. A filter left at AllCode adds nothing.
    for (const auto &[sql, value] : filters)
        if (*value != AllCode)
            conditions.add(sql, {{sql.section(QLatin1Char(':'), 1), QVariant(*value)}});
    return conditions;
}

QList<ReportStatement> StatementsOf(const QList<MoneyStatement> &statements)
{
    QList<ReportStatement> list;
    for (const MoneyStatement &statement : statements)
        list << statement.statement;
    return list;
}

QStringList MoneyGroupings()
{
    return {"部门", "日期", "年月", "经办人", "制单人", "审核人"};
}

void DeclareMoneySummaryFields(db::Dataset &rows)
{
    // Wide enough that two codes or names sharing their beginning stay two groups.
    declareSummary(rows, {{"BM", QString(), 0, 30, ReportText, false}, {"MC", QString(), 20, 60, ReportText}});
}

void DeclareMethodSummaryFields(db::Dataset &rows)
{
    declareSummary(rows, {{"BM", QStringLiteral("结算方式|编码"), 6, 6, ReportText},
                          {"MC", QStringLiteral("结算方式|名称"), 10, 20, ReportText}});
}

// Groups by the settlement line J, not the header Z, so a document settled by two methods
// contributes to two rows, each with its own part of the amount.
ReportGrouping MethodGrouping()
{
    return {QStringLiteral("结算方式"), QStringLiteral("J.BM"), QStringLiteral("J.MC"), {}, {}};
}

// Runs over all kinds: the kindName of the selection has no effect on a summary.
QList<MoneyStatement> MoneySummaryStatements(db::Connection &connection, const ReportGrouping &grouping,
                                             const MoneySelection &selection)
{
    const ReportConditions conditions = MoneyConditions(selection);
    const ReportSumQuery query = GroupedSumQuery(grouping, QStringLiteral(", sum(J.JSJE)"));
    return statementsOfKinds(connection, AllName, [&](const MoneyKind &kind) {
        return groupedStatement(kind, query.columns, query.groupBy, conditions);
    });
}

// Sums only the kinds' own columns, never the totals, so running it again gives the same result. A
// row with 300 and 200 received and 120 paid gets 500, 120 and a balance of 380.
void SetMoneyRowTotals(db::Dataset &rows)
{
    QList<int> in, out;
    for (const MoneyKind &kind : MoneyKinds())
        (kind.in() ? in : out) << rows.fieldIndex(QLatin1String(kind.summaryColumn));
    const int inTotal = rows.fieldIndex(InTotal), outTotal = rows.fieldIndex(OutTotal), balance = rows.fieldIndex(Balance);
    const auto sum = [&rows](int row, const QList<int> &fields) {
        double total = 0;
        for (const int field : fields)
            total += rows.numberAt(row, field);
        return total;
    };
    // Report rows are never written back: values without edit and post.
    const db::Dataset::BulkChange bulk(rows);
    for (int row = 0; row < rows.recordCount(); ++row) {
        const double received = sum(row, in), paid = sum(row, out);
        rows.setCalculatedValue(row, inTotal, received);
        rows.setCalculatedValue(row, outTotal, paid);
        rows.setCalculatedValue(row, balance, received - paid);
    }
}

Outcome FillMoneySummary(db::Connection &connection, db::Dataset &rows, const ReportGrouping &grouping,
                         const MoneySelection &selection)
{
    const QList<MoneyStatement> statements = MoneySummaryStatements(connection, grouping, selection);
    // Runs parallel to the statements: the sum of the statement at position i goes into the column
    // of that statement's kind, so both lists must keep the same order and length.
    QList<QList<ReportTarget>> targets;
    for (const MoneyStatement &statement : statements)
        targets.append({{statement.kind->summaryColumn}});
    StartReportFill(rows);
    ReportRowIndex index(rows, QStringLiteral("BM"));
    if (const Outcome merged = AccumulateReportRows(connection, rows, index, StatementsOf(statements),
                                                    {QStringLiteral("BM"), QStringLiteral("MC")}, targets);
        !merged)
        return merged;
    // Must come before the closing totals, whose columns include the two direction totals and the
    // balance computed here.
    SetMoneyRowTotals(rows);
    ReportTotals totals;
    totals.columns = MoneyAmountFields();
    totals.captionField = QStringLiteral("MC");
    totals.caption = QStringLiteral("合  计");
    // The summary datasets declare no SORT field.
    totals.hasSort = false;
    FinishKeyOrderedRows(rows, index, totals);
    return {};
}

// Every entry after the first repeats a name from MoneyKinds exactly. Kinds are selected by
// comparing names, so a spelling that differs would select nothing.
QStringList MoneyTypeChoices()
{
    return {"全部", "采购订货单", "采购入库单", "采购退货单", "销售订货单", "销售出库单", "销售退货单", "充值单", "维修单",
            "收款单", "付款单", "收入单", "支出单", "待摊费用发生单"};
}

void DeclareMoneyDocumentFields(db::Dataset &rows)
{
    DeclareReportFields(rows, {{"SORT", QString(), 0, 0, ReportInteger, false},
                               {"RQ", QStringLiteral("单据日期"), 10, 10, ReportDateTime},
                               {"LX", QStringLiteral("单据类型"), 0, 16, ReportText},
                               {"ID", QStringLiteral("单据编号"), 0, 16, ReportText},
                               {"ZY", QStringLiteral("摘要"), 16, 50, ReportText},
                               {"ZJ", QStringLiteral("金额|增加"), AmountWidth, 0, ReportDecimal},
                               {"JS", QStringLiteral("金额|减少"), AmountWidth, 0, ReportDecimal},
                               {"DWMC", QStringLiteral("往来单位"), 30, 50, ReportText},
                               {"JBRMC", QStringLiteral("经办人"), 0, 10, ReportText},
                               {"BZ", QStringLiteral("备注"), 50, 200, ReportText}});
}

// Grouping by the header columns folds the settlement lines of a document into one row. The same
// column list serves select and group by, as every column outside the sum must be grouped. A
// document whose lines cancel out, such as 100 and -100, is dropped by the having clause.
QList<MoneyStatement> MoneyDocumentStatements(db::Connection &connection, const MoneySelection &selection)
{
    const ReportConditions conditions = MoneyConditions(selection);
    return statementsOfKinds(connection, selection.kindName, [&](const MoneyKind &kind) {
        const QString columns = QStringLiteral("Z.RQ, Z.ID, Z.ZY, Z.BZ, Z.JBRMC") + (kind.partners ? QStringLiteral(", Z.DWMC") : QString());
        return groupedStatement(kind, QStringLiteral("sum(J.JSJE) as JSJE, ") + columns, columns, conditions,
                                QStringLiteral(" having sum(J.JSJE) <> 0"));
    });
}

Outcome FillMoneyDocuments(db::Connection &connection, db::Dataset &rows, const MoneySelection &selection)
{
    StartReportFill(rows);
    std::vector<DocumentRow> documents;
    for (const MoneyStatement &statement : MoneyDocumentStatements(connection, selection)) {
        // Values are read by position: 0 is the sum, 1 to 5 are RQ, ID, ZY, BZ and JBRMC, and 6 is
        // DWMC, which is selected only for kinds with partners. A change to the column list above
        // must be repeated here.
        const MoneyKind *kind = statement.kind;
        const Outcome read = ForEachReportRow(connection, statement.statement, [&](const db::Row &row) {
            QDateTime date = row.value(1).toDateTime();
            // Without its time, a document from 14:30 sorts as midnight, so it stands ahead of
            // that day's timed documents, and ties within the day fall to kind and number.
            if (kind->dayOnly)
                date = date.date().startOfDay();
            documents.push_back({kind, date, row.value(2).toString(), row.value(3), row.value(4), row.value(5),
                                 kind->partners ? row.value(6) : QVariant(), row.value(0).toDouble()});
        });
        // On a failed read the documents gathered so far are still stored in order, but without a
        // totals row, since the sums would be incomplete; the caller gets the failure.
        if (!read) {
            storeDocuments(rows, documents, false);
            return read;
        }
    }
    storeDocuments(rows, documents, true);
    return {};
}
