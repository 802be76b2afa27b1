#pragma once
// What the by-goods reports share on the report frame: rows keyed by goods code, the
// category box, the period's dates printed without times, the goods picture on a double click.
#include "core/forms/ReportFrame.h"
#include "masterdata/ProductRules.h"

inline ReportDesign GoodsReportDesign(const QString &objectName, const QString &caption)
{
    ReportDesign design;
    design.objectName = objectName;
    design.caption = caption;
    design.keyField = QStringLiteral("SPBM");
    design.category = true;
    design.rangeLabel = QStringLiteral("日期范围:");
    design.rangeWithTimes = false;
    design.pictureWindow = &GoodsPictureWindow;
    return design;
}
