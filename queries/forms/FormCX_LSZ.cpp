/*
 * Lists purchase or sales lines for a period in one window, with RunningSide deciding the
 * differences. The side picks the design, the partner preselection and how the two settlement
 * boxes behave, and is kept in m_side for the later steps. fillReport gathers the conditions,
 * opens the statement built from them in ClientDataSet1 and sets up its fields; reportShown then
 * applies the column layout, dates and footer sums.
 */
#include "queries/forms/FormCX_LSZ.h"

#include "core/DataModule.h"
#include "core/DocumentOpener.h"
#include "core/GridLayout.h"
#include "queries/forms/DocumentQueryBoxes.h"
#include "platform/grid/DataGrid.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QToolButton>

namespace {

// The object name differs per side, and reportShown and tbBLClick pass it on with the grid, so
// each side has its own name for its column layout. Time boxes belong to the sales side alone.
ReportDesign runningDesign(RunningSide side)
{
    const bool sales = side == RunningSide::Sales;
    ReportDesign design;
    design.objectName = sales ? QStringLiteral("FormCX_LSZ_XS") : QStringLiteral("FormCX_LSZ_CG");
    design.caption = RunningAccountCaption(side);
    design.printCode = RunningAccountCode(side);
    design.conditionKey = RunningAccountCode(side);
    design.keyField = QStringLiteral("DJID");
    design.timeBoxes = sales;
    design.rangeWithTimes = sales;
    design.landscape = true;
    design.outputAfterRun = true;
    return design;
}

QCheckBox *checkBox(const char *name, const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

} // namespace

TFormCX_LSZ_CG::TFormCX_LSZ_CG(QWidget *owner, RunningSide side) : ReportFrame(owner, runningDesign(side)), m_side(side)
{
    QGridLayout *grid = filterGrid();
    Partner = new CodeNameBox(Panel1, CodeNameBox::Kind::Partner, PartnerTextMatch::CodeOrInitials,
                              side == RunningSide::Sales ? QStringLiteral("KH") : QStringLiteral("GHS"));
    Partner->place(grid, QStringLiteral("往来单位："), 1, 2);
    CheckBox1 = checkBox("CheckBox1", QStringLiteral("未结清(未结算>0)"), Panel1);
    CheckBox2 = checkBox("CheckBox2", QStringLiteral("已结清(未结算=0)"), Panel1);
    grid->addWidget(CheckBox1, 1, 6);
    grid->addWidget(CheckBox2, 1, 7);
    // For sales, ticking one box clears the other, and both may be off. With CheckBox2 on, ticking
    // CheckBox1 sets CheckBox2 to true && !true, which is off; that change calls back with on =
    // false and leaves CheckBox1 as it is, so the signals stop there. For purchases both may be
    // ticked, and both flags then go into the query.
    if (side == RunningSide::Sales) {
        connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) { CheckBox2->setChecked(CheckBox2->isChecked() && !on); });
        connect(CheckBox2, &QCheckBox::toggled, this, [this](bool on) { CheckBox1->setChecked(CheckBox1->isChecked() && !on); });
    }
    tbBL = addToolButton("tbBL", QStringLiteral("表栏[&B]"), tbExit);
    connect(tbBL, &QToolButton::clicked, this, &TFormCX_LSZ_CG::tbBLClick);
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, &TFormCX_LSZ_CG::DBGridEh1DblClick);
    // OpenReportQuery is handed just the dataset, so the connection has to be set before the first
    // run.
    ClientDataSet1.setConnection(&FormDM->MainConnection);
    finishSetup();
}

Outcome TFormCX_LSZ_CG::fillReport(const ReportRun &run)
{
    RunningAccountQuery query;
    query.side = m_side;
    const db::Params period = run.period.params();
    query.from = period.value(QStringLiteral("rq1")).toDateTime();
    query.to = period.value(QStringLiteral("rq2")).toDateTime();
    query.dept = run.dept;
    query.partner = Partner->code();
    query.openOnly = CheckBox1->isChecked();
    query.settledOnly = CheckBox2->isChecked();
    query.extra = run.extra;
    const Outcome opened = OpenReportQuery(ClientDataSet1, RunningAccountStatement(query));
    if (!opened) {
        // Closing the set keeps rows of an earlier run from standing under the new conditions, and
        // makes reportShown stop before the dates and footer.
        ClientDataSet1.close();
        return opened;
    }
    ShowRunningAccountFields(ClientDataSet1, m_side);
    return opened;
}

QString TFormCX_LSZ_CG::extraCostFields() const
{
    return RunningAccountCostFields(m_side);
}

// The layout is applied even without an open result; dates and footer need its fields and so wait
// for an active set.
void TFormCX_LSZ_CG::reportShown()
{
    (void)ApplyGridLayout(*DBGridEh1, objectName(), extraCostFields());
    if (!ClientDataSet1.isActive())
        return;
    ShowRunningAccountDates(ClientDataSet1, m_side);
    SetupGridFooter(*DBGridEh1, QStringLiteral("DJID"), RunningAccountSums(m_side));
}

void TFormCX_LSZ_CG::tbBLClick()
{
    ShowDisplayStyle(*DBGridEh1, objectName(), extraCostFields());
}

void TFormCX_LSZ_CG::DBGridEh1DblClick()
{
    if (!ClientDataSet1.isActive() || ClientDataSet1.isEmpty())
        return;
    // DJLX gives the document type per line, since one list mixes receipts or deliveries with
    // returns.
    OpenDocument(ClientDataSet1[QStringLiteral("DJLX")].asString(), ClientDataSet1[QStringLiteral("DJID")].asString());
}
