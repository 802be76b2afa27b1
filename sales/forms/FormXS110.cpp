/*
 * Reports customer traffic by day, with the definitions of its figures shown in a read-only box
 * among the filters. The constructor moves the start date to the first of the month before
 * finishing the frame; a run just loads the declared fields.
 */
#include "sales/forms/FormXS110.h"

#include "core/DataModule.h"
#include "core/Settings.h"
#include "sales/TrafficReports.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QPlainTextEdit>

namespace {

ReportDesign windowDesign()
{
    ReportDesign design;
    design.objectName = QStringLiteral("FormXS110");
    design.caption = QStringLiteral("销售客流分析表");
    design.printCode = QStringLiteral("XS110");
    design.keyField = QStringLiteral("XSRQ");
    design.rangeLabel = QStringLiteral("开单日期:");
    design.headerStartOnly = true;
    return design;
}

} // namespace

TFormXS110::TFormXS110(QWidget *owner) : ReportFrame(owner, windowDesign())
{
    // Uses the server's date, not the workstation's: on the 17th the range starts on the 1st of
    // that month.
    DateTimePicker1->setDate(QDate(ServerToday.year(), ServerToday.month(), 1));
    Memo1 = new QPlainTextEdit(Panel1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setPlainText(TrafficDefinitions().join(QLatin1Char('\n')));
    Memo1->setMaximumHeight(90);
    filterGrid()->addWidget(Memo1, 0, 7, 2, 1);
    DeclareTrafficFields(ClientDataSet1);
    finishSetup();
}

Outcome TFormXS110::fillReport(const ReportRun &run)
{
    return FillTraffic(FormDM->MainConnection, ClientDataSet1, run);
}
