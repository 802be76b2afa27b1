#pragma once
// Any dataset printed as a table: the template is made from the dataset's visible fields.
#include "platform/db/Dataset.h"
#include "platform/report/ReportTemplate.h"

namespace report {

// The name under which the table's template knows its dataset.
inline const QString TableDataset = QStringLiteral("TABLE");

struct TableOptions {
    QString title;
    HAlign titleAlign = HAlign::Center;
    QString pageHeader;   // a line above the column titles on every page; none when empty
    HAlign pageHeaderAlign = HAlign::Left;
    QString pageFooter;   // may hold [PAGE#]; none when empty
    QSizeF paper = QSizeF(210, 297);
    bool landscape = false;
};

// Columns as wide as their widest text among the title and the first rows (at least the
// field's display width), then scaled together to the printable width; long texts wrap.
// A title "A|B" is a two-level title: columns whose titles begin with the same "A" share it.
ReportTemplate tableTemplate(db::Dataset &dataset, const TableOptions &options);

} // namespace report
