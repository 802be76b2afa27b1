/*
 * Turns a preset picked in a combo box into a from/to pair and puts it into two date boxes;
 * separately, it declares typed fields on in-memory datasets. A preset is recognised by its
 * position in PeriodPresets, so that list and the switch in PeriodRange must keep the same order.
 * ApplyPeriod reads ServerToday at the moment of the pick.
 */
#include "core/Periods.h"
#include "core/DataModule.h"

#include <QComboBox>
#include <QDateEdit>

namespace {

constexpr int ListRows = 20;
constexpr int DecimalPlaces = 4;
constexpr int DateOnlySize = 10;

QDate firstOfMonth(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}

DateRange monthPart(const QDate &today, int fromDay, int toDay)
{
    return {QDate(today.year(), today.month(), fromDay), QDate(today.year(), today.month(), toDay)};
}

} // namespace

QStringList PeriodPresets()
{
    return {QStringLiteral("时段选择"), QStringLiteral("今天"), QStringLiteral("昨天"), QStringLiteral("前天"),
            QStringLiteral("本周"), QStringLiteral("上周"), QStringLiteral("本月"), QStringLiteral("上月"),
            QStringLiteral("上旬"), QStringLiteral("中旬"), QStringLiteral("下旬"), QStringLiteral("近七天"),
            QStringLiteral("近一个月"), QStringLiteral("今年"), QStringLiteral("去年")};
}

std::optional<DateRange> PeriodRange(const QString &preset, const QDate &today)
{
    const int weekday = today.dayOfWeek(); // Monday 1 ... Sunday 7
    // On Wednesday 15 May weekday is 3, so monday is 13 May, and case 5 gives 6 to 12 May. On a
    // Monday the shift is 0.
    const QDate monday = today.addDays(1 - weekday);
    // One day before the first of this month: 15 May gives 30 April, so case 7 gives 1 to 30
    // April. In January it falls on 31 December.
    const QDate lastMonthEnd = firstOfMonth(today).addDays(-1);
    const QDate newYear(today.year(), 1, 1);
    switch (PeriodPresets().indexOf(preset)) {
    case 1: return DateRange{today, today};
    case 2: return DateRange{today.addDays(-1), today.addDays(-1)};
    case 3: return DateRange{today.addDays(-2), today.addDays(-2)};
    case 4: return DateRange{monday, today};
    case 5: return DateRange{monday.addDays(-7), monday.addDays(-1)};
    case 6: return DateRange{firstOfMonth(today), today};
    case 7: return DateRange{firstOfMonth(lastMonthEnd), lastMonthEnd};
    // The three parts of the month are returned whole whatever the day is, so they can end after
    // today.
    case 8: return monthPart(today, 1, 10);
    case 9: return monthPart(today, 11, 20);
    case 10: return monthPart(today, 21, today.daysInMonth());
    // Both ends count: on 15 May this is 8 to 15 May, eight days.
    case 11: return DateRange{today.addDays(-7), today};
    case 12: return DateRange{today.addDays(-30), today};
    case 13: return DateRange{newYear, today};
    case 14: return DateRange{newYear.addYears(-1), newYear.addDays(-1)};
    default: return std::nullopt;
    }
}

void FillPeriodList(QComboBox *box)
{
    box->clear();
    box->addItems(PeriodPresets());
    box->setCurrentIndex(0);
    box->setMaxVisibleItems(ListRows);
}

void ApplyPeriod(const QString &preset, QDateEdit *from, QDateEdit *to)
{
    if (const std::optional<DateRange> range = PeriodRange(preset, ServerToday)) {
        from->setDate(range->from);
        to->setDate(range->to);
    }
}

void ConnectPeriodList(QComboBox *box, QDateEdit *from, QDateEdit *to)
{
    FillPeriodList(box);
    // textActivated fires on a user's pick, not on setCurrentIndex, so filling the list leaves the
    // dates alone. The connection ends with from, its context object; to must live as long.
    QObject::connect(box, &QComboBox::textActivated, from, [from, to](const QString &preset) { ApplyPeriod(preset, from, to); });
}

bool AddDataSetField(db::Dataset &dataset, const QString &name, const QString &label, bool visible, int displayWidth,
                     int size, int typeCode)
{
    switch (typeCode) {
    case ReportText: dataset.addField(name, db::FieldType::String, size); break;
    case ReportInteger: dataset.addField(name, db::FieldType::Integer); break;
    case ReportDecimal: dataset.addField(name, db::FieldType::Float, 0, DecimalPlaces); break;
    case ReportDate:
    case ReportDateTime: dataset.addField(name, db::FieldType::DateTime); break;
    default: return false;
    }
    // addField has just appended the field, so it is the last one. The default case has to return
    // before this, or the settings would land on an earlier field.
    db::FieldInfo &info = dataset.fieldInfo(dataset.fieldCount() - 1);
    if (typeCode == ReportDate || (typeCode == ReportDateTime && size == DateOnlySize)) {
        info.displayFormat = QStringLiteral("yyyy-mm-dd");
        if (typeCode == ReportDateTime)
            info.displayWidth = DateOnlySize;
    }
    info.visible = visible;
    if (!label.isEmpty())
        info.displayLabel = label;
    // Comes after the date width, so a caller's width above 0 replaces the 10.
    if (displayWidth > 0)
        info.displayWidth = displayWidth;
    return true;
}

QDateEdit *PeriodDateBox(const char *objectName, QWidget *parent)
{
    auto *box = new QDateEdit(ServerToday, parent);
    box->setObjectName(QLatin1String(objectName));
    // In Qt's date formats mm means minutes; the month needs MM.
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    box->setCalendarPopup(true);
    return box;
}
