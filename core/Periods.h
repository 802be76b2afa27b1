#pragma once
// Period presets of the query and report windows (时段选择: 今天, 上周, 上旬 ...), counted from the
// server's date, and the field definitions of the report windows' in-memory result datasets.
#include "platform/db/Dataset.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

class QComboBox;
class QDateEdit;
class QWidget;

struct DateRange {
    QDate from;
    QDate to;
    bool operator==(const DateRange &) const = default;
};

// The fifteen items in list order; the first, 时段选择, is no period.
QStringList PeriodPresets();
// The dates the preset sets on the day given; nothing for the first item and any other text.
// Weeks run Monday to Sunday; 近七天 starts seven days back, 近一个月 thirty.
std::optional<DateRange> PeriodRange(const QString &preset, const QDate &today);

// Fills the preset box with the items, selects the first and drops down up to 20 items.
void FillPeriodList(QComboBox *box);
// Sets both date boxes for the preset, counted from ServerToday; other texts leave them alone.
void ApplyPeriod(const QString &preset, QDateEdit *from, QDateEdit *to);
// FillPeriodList, and ApplyPeriod on the two boxes whenever the preset changes.
void ConnectPeriodList(QComboBox *box, QDateEdit *from, QDateEdit *to);
// A date box of a period: ServerToday shown "yyyy-MM-dd", with a calendar to pick from.
QDateEdit *PeriodDateBox(const char *objectName, QWidget *parent);

// Report field type codes.
enum ReportFieldType { ReportText = 1, ReportInteger = 3, ReportDecimal = 8, ReportDate = 9, ReportDateTime = 11 };

// Declares one field of an in-memory report dataset before createDataset(): text of the size,
// integer, decimal (4 places whatever the size), date, or date and time (shown "yyyy-mm-dd" and 10
// wide when the size is 10). A label with "|" is a two-level grid title; a width above 0 sets the
// display width. False, and nothing declared, for another type code.
bool AddDataSetField(db::Dataset &dataset, const QString &name, const QString &label, bool visible, int displayWidth,
                     int size, int typeCode);
