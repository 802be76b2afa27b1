/*
 * Lists commissions per employee and opens the lines behind the current row in a dialog. The
 * commission scope is read once at creation and used for each fill. The button and a double click
 * on the grid lead to the same handler.
 */
#include "sales/forms/FormXS107.h"

#include "core/DataModule.h"
#include "platform/grid/DataGrid.h"
#include "sales/forms/FormCX_TCFX.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QPushButton>

namespace {

ReportDesign windowDesign()
{
    ReportDesign design;
    design.objectName = QStringLiteral("FormXS107");
    design.caption = QStringLiteral("员工提成明细表");
    design.keyField = QStringLiteral("BM");
    design.footerLabel = QStringLiteral("制表日期:");
    return design;
}

} // namespace

TFormXS107::TFormXS107(QWidget *owner) : ReportFrame(owner, windowDesign()), m_scope(OperatorCommissionScope())
{
    BitBtn_FX = new QPushButton(QStringLiteral("提成分析[&F]"), Panel1);
    BitBtn_FX->setObjectName(QStringLiteral("BitBtn_FX"));
    filterGrid()->addWidget(BitBtn_FX, 1, 2);
    connect(BitBtn_FX, &QPushButton::clicked, this, &TFormXS107::BitBtn_FXClick);
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, &TFormXS107::BitBtn_FXClick);
    DeclareCommissionFields(ClientDataSet1);
    finishSetup();
}

Outcome TFormXS107::fillReport(const ReportRun &run)
{
    // Kept for the dialog, which must break down the figures of the department that was run, not
    // of one selected later.
    m_lastDept = run.dept;
    return FillCommissions(FormDM->MainConnection, ClientDataSet1, m_scope, run);
}

void TFormXS107::BitBtn_FXClick()
{
    if (ClientDataSet1.isEmpty())
        return;
    const QString employee = ClientDataSet1[QStringLiteral("BM")].asString();
    // A row without an employee code has nobody to look up, so no dialog opens.
    if (employee.isEmpty())
        return;
    // The unique_ptr owns the dialog and destroys it when the handler returns, after the modal
    // exec() has ended.
    const std::unique_ptr<TFormCX_TCFX> dialog = TFormCX_TCFX::CreateForEmployee(
        this, employee, {DateTimePicker1->date(), DateTimePicker2->date()}, m_lastDept);
    dialog->exec();
}
