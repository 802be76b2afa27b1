/*
 * Writes a dataset's visible fields to an .xlsx workbook. ExportToExcel settles the path, makes
 * sure the dataset is open and shows any failure; TCovExcel::Execute does the writing and only
 * reports its message. The field's type drives both the column's number format and the form of the
 * cell value, so columnFormat and cellValue have to be changed together.
 */
#include "core/ExcelExport.h"

#include "core/DataModule.h"
#include "platform/db/Dataset.h"
#include "platform/db/DatasetModel.h"
#include "platform/files/XlsxWriter.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WaitCursor.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The number format of a field's column, by the field's type.
QString columnFormat(const db::FieldInfo &field)
{
    switch (field.type) {
    case db::FieldType::DateTime: {
        // Only h, y and d are looked for, because m can stand for months or minutes. "hh:mm" gives
        // a time column, "yyyy-mm-dd hh:mm" both parts, and an empty display format a plain date.
        const bool time = field.displayFormat.contains(u'h', Qt::CaseInsensitive);
        const bool date = field.displayFormat.contains(u'y', Qt::CaseInsensitive)
            || field.displayFormat.contains(u'd', Qt::CaseInsensitive);
        if (time && !date)
            return QStringLiteral("hh:mm:ss");
        return time ? QStringLiteral("yyyy-mm-dd hh:mm:ss") : QStringLiteral("yyyy-mm-dd");
    }
    case db::FieldType::Float:
        return QStringLiteral("0.00");
    case db::FieldType::Integer:
        return QStringLiteral("0_ ");
    default:
        return QStringLiteral("@");
    }
}

// A cell as its column shows it: numbers and dates as such (dates of the embedded kind come
// as text, which the writer takes as the date in a date column), anything else as its display text.
QVariant cellValue(const db::FieldInfo &field, const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (field.type) {
    case db::FieldType::DateTime:
        return value;
    case db::FieldType::Float:
    case db::FieldType::Integer: {
        bool ok = false;
        const double number = value.toDouble(&ok);
        // A value that does not convert is written as it is rather than as 0.
        return ok ? QVariant(number) : value;
    }
    default:
        return db::DatasetModel::displayText(field, value);
    }
}

QString proposedFileName(const QString &title)
{
    // Replaces the characters that Windows forbids in file names, so the title "A/B" is proposed
    // as "A_B.xlsx".
    static const QRegularExpression notInNames(QStringLiteral("[\\\\/:*?\"<>|]"));
    return QString(title).replace(notInNames, QStringLiteral("_")) + QStringLiteral(".xlsx");
}

} // namespace

// Needs DataSet set and open, and a message pointer that is not null, since a failure writes
// through it.
bool TCovExcel::Execute(QString *message) const
{
    // Holds the dataset index of each visible field in step with columns. With fields 0 and 2
    // visible, sheet column 1 takes its values from field 2.
    QList<int> fields;
    QList<files::SheetColumn> columns;
    for (int i = 0; i < DataSet->fieldCount(); ++i) {
        const db::FieldInfo &field = DataSet->fieldInfo(i);
        if (!field.visible)
            continue;
        fields.append(i);
        columns.append({field.label(), columnFormat(field)});
    }
    files::XlsxWriter writer(FileName);
    QString error;
    if (!writer.isOpen()) {
        // finish is called even though nothing was opened, because it delivers the reason for the
        // message.
        writer.finish(&error);
        *message = QStringLiteral("打开Excel失败！原因：") + error;
        return false;
    }
    writer.setColumns(columns, true);
    writer.writeTitle(Title, TitleFont.family(), TitleFont.pointSizeF());
    writer.writeHeader();
    QVariantList values;
    for (int row = 0; row < DataSet->recordCount(); ++row) {
        values.clear();
        for (int field : fields)
            values.append(cellValue(DataSet->fieldInfo(field), DataSet->valueAt(row, field)));
        writer.writeRow(values);
    }
    // The result of the whole export is known only here; the row loop itself checks no error.
    if (writer.finish(&error))
        return true;
    *message = QStringLiteral("导出失败！原因：") + error;
    return false;
}

bool ExportToExcel(db::Dataset &dataset, const QString &title, const QString &titleFontName, int titleFontSize,
                   QWidget *parent)
{
    QString path = FormDM->SaveDialog1(parent, QStringLiteral("另存为"), QStringLiteral("Excel files (*.xlsx)"),
                                       proposedFileName(title));
    if (path.isEmpty())
        return false;
    // "list" becomes "list.xlsx", while a suffix the operator typed is kept.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xlsx");
    ui::WaitCursor wait;
    // Opened only after a file is chosen, so cancelling runs no query. The dataset stays open
    // afterwards.
    if (!dataset.isActive() && !dataset.open()) {
        ui::ShowError(parent, QStringLiteral("导出失败！"), dataset.lastError(), ui::IconWarning);
        return false;
    }
    // Filled by position, so the order of TCovExcel's members must stay as it is.
    const TCovExcel exporter{path, &dataset, title, QFont(titleFontName, titleFontSize)};
    QString message;
    if (exporter.Execute(&message))
        return true;
    ui::ShowMsg(parent, message, ui::DefaultCaption, ui::IconWarning);
    return false;
}
