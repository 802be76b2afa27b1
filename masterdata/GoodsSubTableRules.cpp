/*
 * Opens, edits and saves the rows that belong to one goods item. The open functions load a batch,
 * the list and barcode functions change it in memory, and SaveBundles writes the bundle batch in a
 * transaction of its own. MoveBarcodes, by contrast, runs inside a transaction its caller has
 * opened. Loops over a batch mostly read by row index through valueAt, which leaves the current
 * row alone; functions that fill "the current row" rely on the caller having placed it.
 */
#include "masterdata/GoodsSubTableRules.h"

#include "core/DataModule.h"
#include "core/Rights.h"
#include "masterdata/GoodsLookup.h"

#include <QSqlQuery>

namespace {

const QString GoodsField = QStringLiteral("SPBM");
const QString BarcodeField = QStringLiteral("SPTM");
const QString MainField = QStringLiteral("MAIN");
const QString Yes = QStringLiteral("T");

// Reads by zero-based row index without moving the current row.
QString valueAt(const db::Dataset &rows, int row, const QString &field)
{
    return rows.valueAt(row, rows.fieldIndex(field)).toString();
}

} // namespace

bool OpenDeptRows(db::Dataset &rows, const QString &table, const QString &goods)
{
    // The table name is joined into the SQL, so it must come from the constants in the header and
    // not from input. The table needs both SPBM and BMBM.
    return rows.open(QStringLiteral("select * from ") + table + QStringLiteral(" where SPBM=:spbm") +
                         DeptScopeFilter(QStringLiteral("BMBM"), QStringLiteral("and")) + QStringLiteral(" order by BMBM"),
                     {{"spbm", goods}});
}

bool OpenShelfPositions(db::Dataset &rows, const QString &dept, const QString &goods)
{
    return rows.open(QStringLiteral("select * from SP_HWBH where BMBM=:bmbm and SPBM=:spbm order by CKBM"),
                     {{"bmbm", dept}, {"spbm", goods}});
}

bool OpenExtraBarcodes(db::Dataset &rows, const QString &goods)
{
    return rows.open(QStringLiteral("select * from SP_YPDM where SPBM=:spbm order by SPTM"), {{"spbm", goods}});
}

bool OpenBundles(db::Dataset &rows, const QString &goods)
{
    return rows.open(QStringLiteral("select * from SP_KB where SPBM=:spbm order by XH"), {{"spbm", goods}});
}

void CopyGoodsValues(db::Dataset &rows, db::Dataset &goods, const QString &fields)
{
    // The list is split at bare commas and not trimmed, so "MC, JLDW" would look for a field "
    // JLDW". Every name must exist under the same spelling in both datasets.
    for (const QString &field : fields.split(QLatin1Char(',')))
        rows.field(field).setValue(goods.field(field).value());
}

// --- lists of departments and warehouses ---------------------------------------------------------

QString ListEntryText(const QString &code, const QString &name)
{
    // ListEntryCode undoes this by cutting at the first blank, so the code itself must not contain
    // one; the name may. "01 Main Store" gives back "01".
    return code + QLatin1Char(' ') + name;
}

QStringList ListEntries(db::Dataset &entries)
{
    QStringList texts;
    for (int row = 0; row < entries.recordCount(); ++row)
        texts << ListEntryText(valueAt(entries, row, QStringLiteral("BM")), valueAt(entries, row, QStringLiteral("MC")));
    return texts;
}

QString ListEntryCode(const QString &text)
{
    // A text without a blank is returned whole, so a bare typed code works as well.
    return text.section(QLatin1Char(' '), 0, 0);
}

namespace {

int entryRow(const db::Dataset &entries, const QString &code)
{
    for (int row = 0; row < entries.recordCount(); ++row)
        if (valueAt(entries, row, QStringLiteral("BM")).compare(code, Qt::CaseInsensitive) == 0)
            return row;
    return -1;
}

} // namespace

bool AssignListEntry(db::Dataset &rows, const QString &codeField, const QString &nameField, db::Dataset &entries,
                     const QString &code)
{
    // The lookup ignores letter case, but the code is stored as listed: a typed "a1" becomes "A1"
    // when the list has it that way.
    const int entry = entryRow(entries, code);
    if (entry < 0)
        return false;
    rows.field(codeField).setValue(valueAt(entries, entry, QStringLiteral("BM")));
    rows.field(nameField).setValue(valueAt(entries, entry, QStringLiteral("MC")));
    return true;
}

void AppendMissingEntries(db::Dataset &rows, const QString &codeField, const QString &nameField, db::Dataset &entries,
                          const std::function<void()> &setDefaults)
{
    // A row still being edited is posted first so that its code counts as present. If it cannot be
    // posted, nothing is appended and the user's input stays.
    if (rows.state() != db::DatasetState::Browse && !rows.post())
        return;
    QSet<QString> present;
    // Codes are compared in upper case on both sides, in line with the lookup in AssignListEntry.
    for (int row = 0; row < rows.recordCount(); ++row)
        present.insert(valueAt(rows, row, codeField).toUpper());
    for (int entry = 0; entry < entries.recordCount(); ++entry) {
        const QString code = valueAt(entries, entry, QStringLiteral("BM"));
        if (present.contains(code.toUpper()) || !rows.append())
            continue;
        // The defaults come before the code and name, so a default for either of these fields
        // cannot overwrite the entry.
        setDefaults();
        AssignListEntry(rows, codeField, nameField, entries, code);
        rows.post();
    }
    rows.first();
}

void RemoveAllRows(db::Dataset &rows)
{
    // A row that was only begun is cancelled, as it has not become part of the batch yet. The loop
    // then ends when last() finds no row.
    if (rows.state() == db::DatasetState::Insert)
        rows.cancel();
    while (rows.last())
        rows.remove();
}

// --- extra barcodes --------------------------------------------------------------------------------

QString ExtraBarcodeHolder(const QString &barcode, const QString &goods)
{
    QString holder;
    // The left join keeps a holder whose code is missing from BM_SP; the text is then "(code)"
    // with no name. The item being edited is excluded, so its own barcode does not count as taken.
    FormDM->MainConnection.forEachRow(
        QStringLiteral("select Y.SPBM, S.MC from SP_YPDM Y left join BM_SP S on S.BM=Y.SPBM where Y.SPTM=:tm and Y.SPBM<>:spbm"),
        {{"tm", barcode}, {"spbm", goods}},
        [&](const db::Row &row) { holder = row.value(1).toString() + QLatin1Char('(') + row.value(0).toString() + QLatin1Char(')'); });
    return holder;
}

QString BarcodeMoveQuestion(const QString &holder)
{
    return QStringLiteral("该条码已被[") + holder + QStringLiteral("]使用，您确信要移到当前商品吗?");
}

// The caller checks that mainRow is marked; this only clears the others. With A and B both "T" and
// mainRow on B, A becomes "F". Rows with the same barcode as the main row keep their mark, and
// rows already "F" are not written, which avoids needless changes in the batch.
void KeepOneMainBarcode(db::Dataset &rows, int mainRow)
{
    const int main = rows.fieldIndex(MainField);
    const QString barcode = valueAt(rows, mainRow, BarcodeField);
    for (int row = 0; row < rows.recordCount(); ++row)
        if (row != mainRow && valueAt(rows, row, BarcodeField) != barcode && valueAt(rows, row, MainField) != QLatin1String("F"))
            rows.setValueAt(row, main, QStringLiteral("F"));
}

QString MainBarcodeOf(db::Dataset &rows)
{
    QString barcode;
    // The loop runs on after a hit, so a later marked row replaces an earlier one.
    for (int row = 0; row < rows.recordCount(); ++row)
        if (valueAt(rows, row, MainField) == Yes)
            barcode = valueAt(rows, row, BarcodeField);
    return barcode;
}

// Goes by the rows and not by the moved set alone: a barcode the user took over and then deleted
// again stays with its other item. The delete must precede the insert because a barcode has one
// row in SP_YPDM. After a failure the caller has to roll back, as earlier deletes have already
// run.
Outcome MoveBarcodes(db::Connection &connection, const QSet<QString> &moved, db::Dataset &rows, const QString &goods)
{
    for (int row = 0; row < rows.recordCount(); ++row) {
        const QString barcode = valueAt(rows, row, BarcodeField);
        if (moved.contains(barcode) &&
            !connection.exec(QStringLiteral("delete from SP_YPDM where SPTM=:tm and SPBM<>:spbm"), {{"tm", barcode}, {"spbm", goods}}))
            return Outcome::failure(connection.lastError());
    }
    return {};
}

// --- bundles ---------------------------------------------------------------------------------------

bool FillGoodsPart(db::Dataset &rows, db::Dataset &goods, bool opened, const GoodsPartFields &fields, QWidget *window)
{
    // The choice comes before any write, so an error, an empty result or a cancelled list leaves
    // the row as it was.
    if (!ChooseFoundGoods(goods, opened, window))
        return false;
    rows.field(fields.code).setValue(goods.field(QStringLiteral("BM")).value());
    rows.field(fields.name).setValue(goods.field(QStringLiteral("MC")).value());
    // These columns have the same names in both datasets; code, name and quantity differ by
    // sub-table and come from the fields argument.
    for (const char *field : {"SX01", "SX02", "SX03", "SX04", "JLDW"})
        rows.field(QLatin1String(field)).setValue(goods.field(QLatin1String(field)).value());
    rows.field(fields.qty).setValue(1);
    return true;
}

bool FillBundleGoods(db::Dataset &rows, const QString &text, bool byCodeOnly, QWidget *window)
{
    db::Dataset goods(&FormDM->MainConnection);
    // The last argument is false, so disabled goods are found too. The dataset is local, which is
    // enough because the values are copied into the row before it goes.
    const bool opened = OpenGoodsMatches(goods, text, byCodeOnly ? GoodsLookupMatch::Code : GoodsLookupMatch::CodeOrInitials, false);
    return FillGoodsPart(rows, goods, opened, {QStringLiteral("KBBM"), QStringLiteral("KBMC"), QStringLiteral("KBSL")}, window);
}

namespace {

// The columns written besides SPBM and XH. Each must exist in the batch and in SP_KB under this
// name.
const char *const BundleColumns[] = {"KBBM", "KBMC", "SX01", "SX02", "SX03", "SX04", "JLDW", "KBSL"};

// Replaces the item's stored bundles and sets its flag in one transaction, so the flag cannot
// disagree with the rows. An early return leaves without a commit.
Outcome writeBundles(db::Connection &connection, db::Dataset &rows, const QString &goods, const QString &flag)
{
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Outcome::failure(connection.lastError());
    if (!connection.exec(QStringLiteral("delete from SP_KB where SPBM=:spbm"), {{"spbm", goods}}))
        return Outcome::failure(connection.lastError());
    QStringList columns{GoodsField, QStringLiteral("XH")};
    for (const char *column : BundleColumns)
        columns << QLatin1String(column);
    // The column names serve as placeholders too, giving "(SPBM,XH,...) values (:SPBM,:XH,...)",
    // so the values can be bound by column name.
    const QString insert = QStringLiteral("insert into SP_KB (") + columns.join(QLatin1Char(',')) + QStringLiteral(") values (:") +
                           columns.join(QStringLiteral(",:")) + QLatin1Char(')');
    for (int row = 0; row < rows.recordCount(); ++row) {
        db::Params values;
        for (const QString &column : columns)
            values.insert(column, rows.valueAt(row, rows.fieldIndex(column)));
        if (!connection.exec(insert, values))
            return Outcome::failure(connection.lastError());
    }
    if (!connection.exec(QStringLiteral("update BM_SP set KB_FLAG=:flag where BM=:bm"), {{"flag", flag}, {"bm", goods}}))
        return Outcome::failure(connection.lastError());
    return transaction.commit() ? Outcome() : Outcome::failure(connection.lastError());
}

} // namespace

Result<QString> SaveBundles(db::Connection &connection, db::Dataset &rows, const QString &goods)
{
    if (rows.state() != db::DatasetState::Browse && !rows.post())
        return Outcome::failure(rows.lastError());
    // Going backwards keeps the indexes of the rows still to be checked valid after a removal.
    // setRecNo counts from 1, the index from 0.
    for (int row = rows.recordCount() - 1; row >= 0; --row)
        if (valueAt(rows, row, QStringLiteral("KBBM")).isEmpty() && rows.setRecNo(row + 1))
            rows.remove();
    // Numbering follows the removal so that no gaps arise: of three rows with the second one
    // blank, the others get 1 and 2.
    for (int row = 0; row < rows.recordCount(); ++row) {
        rows.setValueAt(row, rows.fieldIndex(GoodsField), goods);
        rows.setValueAt(row, rows.fieldIndex(QStringLiteral("XH")), row + 1);
    }
    const QString flag = rows.isEmpty() ? QStringLiteral("") : Yes; // "" itself: a null text would be stored as null
    // On failure the batch is not cancelled, so the edited rows remain for another attempt.
    if (Outcome written = writeBundles(connection, rows, goods, flag); !written)
        return written;
    // The rows were written by direct SQL, so the batch's own pending changes are dropped before
    // the reload. If the reload fails, the bundles are already committed although a failure is
    // returned.
    rows.cancelBatch();
    if (!OpenBundles(rows, goods))
        return Outcome::failure(rows.lastError());
    return flag;
}
