#pragma once
// What the report window tests read back: a print format of one title line, and an exported
// workbook's rows.
#include "platform/Outcome.h"
#include "platform/files/Workbook.h"
#include "platform/report/ReportTemplate.h"

#include <QStringList>

namespace testing {

// A format whose title band holds the text ("[起始日期]至[截止日期]" ...), filled as it prints.
inline report::ReportTemplate TitleLineTemplate(const QString &title, const QString &text)
{
    report::ReportTemplate format;
    format.title = title;
    report::Band band;
    band.kind = report::BandKind::ReportTitle;
    report::ReportObject line;
    line.rect = QRectF(0, 0, 180, 8);
    line.text = text;
    band.objects << line;
    format.bands << band;
    return format;
}

// Each row of the workbook's first sheet as its cells' texts joined by "|".
inline Result<QStringList> WorkbookRows(const QString &path)
{
    const Result<files::SheetCells> cells = files::readWorkbookCells(path, {});
    if (!cells)
        return cells.outcome();
    QStringList rows;
    for (const files::SheetRow &row : cells.value()) {
        QStringList values;
        for (const files::SheetCell &cell : row)
            values << files::cellText(cell.value);
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace testing
