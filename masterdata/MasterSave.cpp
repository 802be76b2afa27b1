#include "masterdata/MasterSave.h"

#include "core/DataModule.h"
#include "platform/ui/Messages.h"

namespace {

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
    const TextColumns widths = TextColumnWidths(table);
    for (int row = 0; row < rows.recordCount(); ++row) {
        message = missingValue(rows, row, required);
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
    if (!companionWrite)
        return rows.updateBatch() ? Outcome() : Outcome::failure(rows.lastError());
    db::Connection &connection = *rows.connection();
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Outcome::failure(connection.lastError());
    if (Outcome written = companionWrite(connection); !written)
        return written;
    if (!rows.updateBatch())
        return Outcome::failure(rows.lastError());
    return transaction.commit() ? Outcome() : Outcome::failure(connection.lastError());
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
        rows.setRecNo(failing + 1);
        ui::ShowMsg(window, message, ui::DefaultCaption, ui::IconWarning);
        return false;
    }
    const int current = rows.recNo();
    if (checks.beforeWrite && !checks.beforeWrite(rows)) {
        rows.setRecNo(current);
        return false;
    }
    const Outcome written = writeBatch(rows, checks.companionWrite);
    rows.setRecNo(current);
    if (!written) {
        ui::ShowError(window, QStringLiteral("保存失败！"), written.message());
        return false;
    }
    if (!silent)
        ui::ShowMsg(window, QStringLiteral("保存成功！"));
    return true;
}
