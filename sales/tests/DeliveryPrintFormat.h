#pragma once
// The delivery's print format in a test's account set, and a template of a sale's lines that
// shows each line's page subtotal (the counter's tests use it too).
#include "platform/report/ReportTemplate.h"
#include "testing/AccountSet.h"

#include <QtTest>

// The "XSD" format of that file (a receipt format, or a template for ".frf"), its copies and
// preview flag, no rows per page; it replaces a shipped one.
inline void AddDeliveryFormat(testing::AccountSet &set, const QString &fileName, const QByteArray &content, int copies,
                              const QString &preview = "F")
{
    QVERIFY(set.connection().exec("delete from GG_PZ where ShortName='XSD'"));
    set.insert("GG_PZ", {{"ID", 1}, {"ShortName", "XSD"}, {"FullName", "销售出库单"}, {"Attribute", ""}, {"FileName", fileName},
                         {"FileData", content}, {"AllCopies", copies}, {"AllRows", 0}, {"Preview", preview},
                         {"AddDate", QDateTime::currentDateTime()}});
}

// One text per line: the goods name and "CurrentXJ".
inline report::ReportTemplate PageSubtotalLines()
{
    report::ReportTemplate sale;
    report::Band lines;
    lines.dataset = "SQL_MX";
    report::ReportObject line;
    line.rect = QRectF(0, 0, 120, 8);
    line.text = "[SQL_MX.\"SPMC\"] [CurrentXJ]";
    lines.objects << line;
    sale.bands << lines;
    return sale;
}

inline QByteArray PageSubtotalTemplate()
{
    return report::toJson(PageSubtotalLines());
}
