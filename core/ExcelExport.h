#pragma once
// The export button of every list, report and document grid: the grid's dataset written as an
// Excel workbook (.xlsx).
#include <QFont>
#include <QString>

class QWidget;
namespace db { class Dataset; }

// Writes the workbook FileName: the title merged and centred over the visible fields in row 1
// (in TitleFont), their display labels in row 2, then one row per shown record of DataSet,
// each column with the number format of its field's type (dates "yyyy-mm-dd", or with
// "hh:mm:ss" when the field's display format shows the time; numbers "0.00", integers "0_ ",
// anything else text), every cell from row 2 on framed and the columns as wide as their
// contents. Rows stream to the file, so lists of any length export in little memory.
class TCovExcel {
public:
    QString FileName;
    db::Dataset *DataSet = nullptr;
    QString Title;
    QFont TitleFont;

    // False with the message for the operator.
    bool Execute(QString *message) const;
};

// Asks for the file ("另存为", the title proposed as its name, ".xlsx" added when no suffix is
// typed), opens a closed dataset and exports it; a failure is shown. False when cancelled or failed.
bool ExportToExcel(db::Dataset &dataset, const QString &title, const QString &titleFontName = QStringLiteral("黑体"),
                   int titleFontSize = 18, QWidget *parent = nullptr);
