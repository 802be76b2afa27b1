/*
 * Saves a list in a fixed order: the pending edit is posted, the shown rows are scanned until one
 * fails, the optional step before the write runs, and only then is the database touched.
 * FirstFailingRow reports through its return value and the message parameter together, and
 * SaveMasterRows turns them into a current row and a message box. Write errors travel back as an
 * Outcome. A key violation is explained afterwards by searching the table and the list for the
 * value that collided.
 */
#include "masterdata/MasterSave.h"

#include "core/DataModule.h"
#include "platform/ui/Messages.h"

namespace {

// Values are trimmed first, so a field holding only spaces counts as missing. The entry's own
// message wins over the sentence built from its label.
QString missingValue(const db::Dataset &rows, int row, const QList<RequiredValue> &required)
{
    for (const RequiredValue &value : required)
        if (rows.valueAt(row, rows.fieldIndex(value.field)).toString().trimmed().isEmpty())
            return !value.message.isEmpty() ? value.message
                                            : QStringLiteral("当前行的[") + value.label + QStringLiteral("]还没有填呢！");
    return {};
}

} // namespace

int FirstFailingRow(db::Dataset &rows, const QString &table, const QList<RequiredValue> &required, QString &message,
                    const RowCheck &rowCheck)
{
    // The widths are read once for the table, then reused for each row.
    const TextColumns widths = TextColumnWidths(table);
    for (int row = 0; row < rows.recordCount(); ++row) {
        message = missingValue(rows, row, required);
        // Each later check runs only while the message is still empty, so a missing value hides a
        // row check's complaint, and that one hides a text that is too wide.
        if (message.isEmpty() && rowCheck)
            message = rowCheck(rows, row);
        if (message.isEmpty())
            message = TooWideText(rows, row, widths);
        if (!message.isEmpty())
            return row;
    }
    return -1;
}

namespace {

// The batch and its companion write in one transaction.
Outcome writeBatch(db::Dataset &rows, const CompanionWrite &companionWrite)
{
    // Without a companion the batch is the only write, so no transaction is opened here.
    if (!companionWrite)
        return rows.updateBatch() ? Outcome() : Outcome::failure(rows.lastError());
    db::Connection &connection = *rows.connection();
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Outcome::failure(connection.lastError());
    // Returning before commit abandons the transaction, so the rows are not written without their
    // companion.
    if (Outcome written = companionWrite(connection); !written)
        return written;
    if (!rows.updateBatch())
        return Outcome::failure(rows.lastError());
    return transaction.commit() ? Outcome() : Outcome::failure(connection.lastError());
}

// The field's label, else its caption in the column dictionary, else its name.
QString columnCaption(db::Dataset &rows, int field, const QString &table)
{
    const db::FieldInfo &info = rows.fieldInfo(field);
    if (!info.displayLabel.isEmpty())
        return info.displayLabel;
    const QString caption = rows.connection()
                                ->scalar(QStringLiteral("select BZ from GG_TB_MX where TableName=:t and upper(MC)=:c"),
                                         {{"t", table}, {"c", info.name.toUpper()}})
                                .toString();
    return caption.isEmpty() ? info.name : caption;
}

// Names the key of the first new row that a stored row or another shown row already holds: the
// code BM where the list has one ("编码[01]已存在！"), else the table's first key column by its label.
QString takenKeyMessage(db::Dataset &rows, const QString &table)
{
    const bool coded = rows.fieldIndex(QStringLiteral("BM")) >= 0;
    const QString column = coded ? QStringLiteral("BM") : rows.connection()->primaryKey(table).value(0);
    const int key = column.isEmpty() ? -1 : rows.fieldIndex(column);
    const QString label = coded || key < 0 ? QStringLiteral("编码") : columnCaption(rows, key, table);
    // With no usable key column the loop is skipped and the general message below it is returned.
    for (int row = 0; key >= 0 && row < rows.recordCount(); ++row) {
        if (rows.rowStateAt(row) != db::RowState::Inserted)
            continue;
        const QString value = rows.valueAt(row, key).toString();
        bool taken = !rows.connection()
                          ->scalar(QStringLiteral("select 1 from ") + table + QStringLiteral(" where ") + column + QStringLiteral("=:v"),
                                   {{"v", value}})
                          .isNull();
        // This catches two new rows that collide only with each other: if both hold 05 and the
        // table has no 05, the first one finds the second and 05 is named.
        for (int other = 0; !taken && other < rows.recordCount(); ++other)
            taken = other != row && rows.valueAt(other, key).toString() == value;
        if (taken)
            return label + u'[' + value + QStringLiteral("]已存在！");
    }
    return label + QStringLiteral("已存在！");
}

} // namespace

bool SaveMasterRows(QWidget *window, db::Dataset &rows, const QString &table, const QList<RequiredValue> &required,
                    bool silent, const SaveChecks &checks)
{
    if (rows.state() == db::DatasetState::Edit || rows.state() == db::DatasetState::Insert) {
        if (!rows.post()) {
            if (!rows.lastError().isEmpty())
                ui::ShowError(window, QStringLiteral("保存失败！"), rows.lastError());
            return false;
        }
    }
    QString message;
    const int failing = FirstFailingRow(rows, table, required, message, checks.rowCheck);
    if (failing >= 0) {
        // Rows count from 0 but record numbers from 1, so failing row 2 becomes record 3.
        rows.setRecNo(failing + 1);
        ui::ShowMsg(window, message, ui::DefaultCaption, ui::IconWarning);
        return false;
    }
    // Remembered before beforeWrite, because that step may move the cursor, as the password
    // prompts for new employees do.
    const int current = rows.recNo();
    if (checks.beforeWrite && !checks.beforeWrite(rows)) {
        rows.setRecNo(current);
        return false;
    }
    const Outcome written = writeBatch(rows, checks.companionWrite);
    rows.setRecNo(current);
    if (!written) {
        // The search for the taken key runs after writeBatch has returned, so its transaction
        // object is already gone.
        if (rows.connection()->lastFailureKeyViolation())
            ui::ShowMsg(window, takenKeyMessage(rows, table), ui::DefaultCaption, ui::IconWarning);
        else
            ui::ShowError(window, QStringLiteral("保存失败！"), written.message());
        return false;
    }
    if (!silent)
        ui::ShowMsg(window, QStringLiteral("保存成功！"));
    return true;
}
