/*
 * Loads voucher templates and their lines into editable datasets, checks and numbers them, writes
 * both back as one unit, and copies a template into a voucher. Editing opens the header rows, then
 * the lines of one code, and ends in SaveTemplates, which also clears the lines of deleted
 * headers. Voucher entry takes another path: EnabledTemplates reads the names straight from the
 * database, and ApplyTemplate fills the voucher's dataset from an opened line dataset without
 * writing it to the database.
 */
#include "accounting/VoucherTemplates.h"
#include "accounting/VoucherEntry.h"

#include "core/Codes.h"
#include "core/StockPosting.h"
#include "platform/db/BatchGuard.h"

#include <QSqlQuery>

namespace {

// Read and written under the same name, so a column added here must exist in both line datasets.
// ZY is absent because ApplyTemplate sets it from its argument.
const QStringList CopiedColumns = {QStringLiteral("KM1BM"), QStringLiteral("KM2BM"), QStringLiteral("KM3BM"),
                                   QStringLiteral("KMBM"),  QStringLiteral("KMQC"),  QStringLiteral("JFJE"),
                                   QStringLiteral("DFJE")};

} // namespace

Outcome OpenTemplates(db::Dataset &templates)
{
    if (!templates.open(QStringLiteral("select * from BM_PZMB order by BM")))
        return Outcome::failure(templates.lastError());
    templates.setUpdateTable(QStringLiteral("BM_PZMB"), {QStringLiteral("BM")});
    return {};
}

Outcome OpenTemplateLines(db::Dataset &lines, const QString &code)
{
    if (!lines.open(QStringLiteral("select * from JZPZ_MB where BM=:BM order by XH"), {{QStringLiteral("BM"), code}}))
        return Outcome::failure(lines.lastError());
    lines.setUpdateTable(QStringLiteral("JZPZ_MB"), {QStringLiteral("BM"), QStringLiteral("XH")});
    return {};
}

QString NextTemplateCode(db::Dataset &templates)
{
    QString greatest;
    const int code = templates.fieldIndex(QStringLiteral("BM"));
    for (int row = 0; row < templates.recordCount(); ++row) {
        const QString shown = templates.valueAt(row, code).toString();
        // A longer code outranks a shorter one and equal lengths compare as text: "10" beats "9",
        // which plain text order would keep, and "12" beats "10".
        if (shown.size() > greatest.size() || (shown.size() == greatest.size() && shown > greatest))
            greatest = shown;
    }
    return NextCode(greatest, {}, QStringLiteral("01"), {}, QStringLiteral("BM_PZMB"));
}

Outcome CheckTemplateRows(db::Dataset &templates)
{
    if (templates.state() != db::DatasetState::Browse)
        templates.post();
    for (bool more = templates.first(); more; more = templates.next()) {
        if (templates[QStringLiteral("BM")].asString().trimmed().isEmpty())
            return Outcome::failure(QStringLiteral("当前行[编码]还没有填呢！"));
    }
    return {};
}

void NumberTemplateLines(db::Dataset &lines, const QString &code)
{
    (void)NumberAccountLines(lines, QStringLiteral("BM"), code); // no line is refused
}

Outcome SaveTemplates(db::Connection &connection, db::Dataset &templates, db::Dataset &lines)
{
    // Declared before the transaction, so on an early return the transaction is destroyed first
    // and the guard after it.
    db::BatchGuard guard({&templates, &lines}); // a rollback leaves them unsaved
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Outcome::failure(connection.lastError());
    // The lines dataset is opened for one template code, so the lines of deleted templates have to
    // be removed by statement, inside the same transaction as their headers.
    for (const QVariant &code : templates.deletedValues(QStringLiteral("BM"))) {
        if (!connection.exec(QStringLiteral("delete from JZPZ_MB where BM=:BM"), {{QStringLiteral("BM"), code}}))
            return Outcome::failure(connection.lastError());
    }
    if (!PostAndWriteBatch(templates) || (lines.isActive() && !PostAndWriteBatch(lines)) || !transaction.commit())
        return Outcome::failure(connection.lastError());
    guard.dismiss();
    return {};
}

Result<QList<TemplateName>> EnabledTemplates(db::Connection &connection)
{
    QList<TemplateName> names;
    if (!connection.forEachRow(QStringLiteral("select BM,MC,ZY from BM_PZMB where QY_FLAG=:on order by BM"), {{QStringLiteral("on"), QStringLiteral("T")}},
                               [&](const db::Row &row) { names.append({row.value(0).toString(), row.value(1).toString(), row.value(2).toString()}); }))
        return Outcome::failure(connection.lastError());
    return names;
}

void ApplyTemplate(db::Dataset &voucherLines, db::Dataset &templateLines, const QString &summary)
{
    // Removes from the end until last() finds no row; a template without lines therefore leaves
    // the voucher empty.
    while (voucherLines.last())
        voucherLines.remove();
    for (bool more = templateLines.first(); more; more = templateLines.next()) {
        voucherLines.append();
        // An empty summary is stored as null, not as an empty text.
        voucherLines[QStringLiteral("ZY")].setValue(summary.isEmpty() ? QVariant() : QVariant(summary));
        for (const QString &column : CopiedColumns)
            voucherLines[column].setValue(templateLines[column].value());
        voucherLines.post();
    }
    voucherLines.first();
}
