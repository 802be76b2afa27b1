/*
 * Sums money per settlement method and leads from a method to its documents. fillReport uses the
 * fixed method grouping with the employee filter added to the run's conditions; a double click
 * copies this window's filters to a TFormJS107 window and starts its run.
 */
#include "queries/forms/FormJS102.h"

#include "core/DataModule.h"
#include "core/WindowRegistry.h"
#include "platform/grid/DataGrid.h"
#include "queries/MoneyKinds.h"
#include "queries/forms/FormJS107.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>

namespace {

ReportDesign windowDesign()
{
    ReportDesign design;
    design.objectName = QStringLiteral("FormJS102");
    design.caption = QStringLiteral("收款付款情况明细表");
    design.printCode = QStringLiteral("JS102");
    design.keyField = QStringLiteral("BM");
    design.rangeLabel = QStringLiteral("日期范围:");
    design.titleAlign = 0;
    return design;
}

const int EmployeeRow = 2;

} // namespace

// employees is built after the ReportFrame base, whose grid and department box it takes; the base
// must have created both by then.
TFormJS102::TFormJS102(QWidget *owner)
    : ReportFrame(owner, windowDesign()), employees(filterGrid(), EmployeeRow, 0, DBLookupComboboxEh_BM)
{
    DeclareMethodSummaryFields(ClientDataSet1);
    DBGridEh1->setToolTip(QStringLiteral("双击 －收款付款情况分析"));
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, &TFormJS102::DBGridEh1DblClick);
    finishSetup();
}

Outcome TFormJS102::fillReport(const ReportRun &run)
{
    return FillMoneySummary(FormDM->MainConnection, ClientDataSet1, MethodGrouping(), employees.selectionOf(run));
}

void TFormJS102::DBGridEh1DblClick()
{
    if (!ClientDataSet1.isActive() || ClientDataSet1.isEmpty())
        return;
    const QString method = ClientDataSet1[QStringLiteral("BM")].asString();
    if (method.isEmpty()) // the totals row
        return;
    // The cast gives nullptr if no such window came up, and the double click then does nothing.
    auto *target = qobject_cast<TFormJS107 *>(ShowChildWindow(QStringLiteral("TFormJS107")));
    if (!target)
        return;
    // Lets events still pending for the target window run before its boxes are set, so that they
    // cannot interfere afterwards.
    QApplication::processEvents();
    // The department first: choosing it resets the target's employee boxes. Every box is copied,
    // 全部 too, so that the list shows this row's filters whatever the target showed before.
    ChooseListed(target->DBLookupComboboxEh_BM, DBLookupComboboxEh_BM->currentData().toString());
    employees.copyTo(target->employees);
    target->DateTimePicker1->setDate(DateTimePicker1->date());
    target->DateTimePicker2->setDate(DateTimePicker2->date());
    ChooseListed(target->DBLookupComboBox_JSFS, method);
    // Runs last, once period, department, employees and method are all in place.
    target->tbHZClick();
}
