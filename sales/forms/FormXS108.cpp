/*
 * Reports sales by time of day for a single day, with a chart over the same rows. fillReport notes
 * the start date of the run before loading the data, and memberVariable later gives that text to
 * the print.
 */
#include "sales/forms/FormXS108.h"

#include "core/DataModule.h"
#include "sales/TrafficReports.h"

namespace {

ReportDesign windowDesign()
{
    ReportDesign design;
    design.objectName = QStringLiteral("FormXS108");
    design.caption = QStringLiteral("销售开单日报表");
    design.printCode = QStringLiteral("XS108");
    design.keyField = QStringLiteral("SDBM");
    design.rankings = HourlySalesRankings();
    design.category = true;
    design.chart = true;
    design.chartValue = QStringLiteral("SXJE");
    design.chartLabel = QStringLiteral("YYSD");
    design.chartTitle = QStringLiteral("销售开单情况");
    design.rangeLabel = QStringLiteral("开单日期:");
    design.singleDay = true;
    design.headerStartOnly = true;
    return design;
}

} // namespace

TFormXS108::TFormXS108(QWidget *owner) : ReportFrame(owner, windowDesign())
{
    DeclareHourlySalesFields(ClientDataSet1);
    finishSetup();
}

Outcome TFormXS108::fillReport(const ReportRun &run)
{
    // Taken from the run and not from the date box, so a date changed afterwards does not alter
    // the heading of the rows shown.
    m_startText = run.period.startText();
    return FillHourlySales(FormDM->MainConnection, ClientDataSet1, run);
}

QString TFormXS108::memberVariable(const QString &name) const
{
    return name == QStringLiteral("开单日期") ? m_startText : ReportFrame::memberVariable(name);
}
