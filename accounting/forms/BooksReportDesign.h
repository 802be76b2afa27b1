#pragma once
// What the books' reports on the report frame share: days without times, no department box, the
// period starting on the first day of the month.
#include "core/forms/ReportFrame.h"

inline ReportDesign BooksReportDesign(const char *objectName, const QString &caption, const QString &printCode,
                                      const QString &keyField = {})
{
    ReportDesign design;
    design.keyField = keyField;
    design.objectName = QLatin1String(objectName);
    design.caption = caption;
    design.printCode = printCode;
    design.rangeWithTimes = false;
    design.departments = false;
    design.fromMonthStart = true;
    return design;
}
