/*
 * Runs the income statement and the balance sheet as windows on ReportFrame. Each constructor
 * passes a report design to the frame, declares the fields of ClientDataSet1 and shows the defined
 * lines without amounts. The overrides then supply the check of a run, the filling of the same
 * dataset and the company name for the printed template. 定义 opens the matching definition dialog.
 */
#include "accounting/forms/FormZW_Statements.h"

#include "accounting/Ledgers.h"
#include "accounting/Statements.h"
#include "accounting/forms/BooksReportDesign.h"
#include "accounting/forms/FormZW_StatementDefinitions.h"
#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "platform/report/ReportEngine.h"
#include "platform/ui/Messages.h"

#include <QToolButton>

namespace {

ReportDesign incomeStatementDesign()
{
    ReportDesign design = BooksReportDesign("FormZW_LRB", QStringLiteral("利润表"), QStringLiteral("ZW301"), QStringLiteral("ID"));
    design.rangeLabel = QStringLiteral("日期范围:");
    design.footerLabel = QStringLiteral("打印日期：");
    design.titleAlign = 0;
    return design;
}

// The sheet states balances at one day, so the design asks for a single date instead of a range
// and does not start from the beginning of the month. fillReport accordingly reads only the end of
// the period.
ReportDesign balanceSheetDesign()
{
    ReportDesign design = BooksReportDesign("FormZW_ZCFZB", QStringLiteral("资产负债表"), QStringLiteral("ZW302"), QStringLiteral("ID"));
    design.singleDay = true;
    design.fromMonthStart = false;
    design.rangeCaption = QStringLiteral("截止日期：");
    design.rangeLabel = QStringLiteral("截止日期：");
    design.headerStartOnly = true;
    // BooksReportDesign may have set a footer label; this statement prints none, unlike the income
    // statement with its print date.
    design.footerLabel.clear();
    design.landscape = true;
    return design;
}

// The statement's lines shown without amounts; a failure read leaves them empty.
void showLines(QWidget *window, db::Dataset &rows, StatementKind kind)
{
    if (const Outcome loaded = LoadStatementLines(FormDM->MainConnection, rows, kind); !loaded)
        ui::ShowError(window, QStringLiteral("读取报表定义失败！"), loaded.message());
}

// "编制单位" in the statements' templates.
QString companyVariable(const QString &name)
{
    // Names other than this one get report::NoValue, so a new template variable for either
    // statement has to be added here.
    return name == QStringLiteral("编制单位") ? CompanyName : report::NoValue;
}

} // namespace

TFormZW_LRB::TFormZW_LRB(QWidget *owner) : ReportFrame(owner, incomeStatementDesign())
{
    tbDefine = addToolButton("tbDefine", QStringLiteral("定义[&D]"), tbExit);
    connect(tbDefine, &QToolButton::clicked, this, &TFormZW_LRB::tbDefineClick);
    // The fields must exist before showLines loads rows into the dataset, and finishSetup comes
    // last, once the button and the rows are in place.
    DeclareIncomeStatementFields(ClientDataSet1);
    showLines(this, ClientDataSet1, StatementKind::Income);
    finishSetup();
}

void TFormZW_LRB::tbDefineClick()
{
    (void)ExecAndFree(new TFormZW_LRB_DY(this));
}

Outcome TFormZW_LRB::runAccepted(const ReportRun &run)
{
    // A period that crosses a year end is refused here through the returned Outcome, for example
    // December to January.
    return PeriodWithinYear(run.period);
}

Outcome TFormZW_LRB::fillReport(const ReportRun &run)
{
    return FillIncomeStatement(FormDM->MainConnection, ClientDataSet1, run.period);
}

QString TFormZW_LRB::memberVariable(const QString &name) const
{
    return companyVariable(name);
}

TFormZW_ZCFZB::TFormZW_ZCFZB(QWidget *owner) : ReportFrame(owner, balanceSheetDesign())
{
    tbDefine = addToolButton("tbDefine", QStringLiteral("定义[&D]"), tbExit);
    tbSZBL = addToolButton("tbSZBL", QStringLiteral("表栏[&B]"), tbExit);
    connect(tbDefine, &QToolButton::clicked, this, &TFormZW_ZCFZB::tbDefineClick);
    connect(tbSZBL, &QToolButton::clicked, this, &TFormZW_ZCFZB::tbSZBLClick);
    DeclareBalanceSheetFields(ClientDataSet1);
    showLines(this, ClientDataSet1, StatementKind::BalanceSheet);
    finishSetup();
}

void TFormZW_ZCFZB::tbDefineClick()
{
    (void)ExecAndFree(new TFormZW_ZCFZB_DY(this));
}

void TFormZW_ZCFZB::tbSZBLClick()
{
    // Passes this window's grid to the column display dialog, with an empty second argument.
    ShowDisplayStyle(*DBGridEh1, {});
}

Outcome TFormZW_ZCFZB::runAccepted(const ReportRun &)
{
    // The check reads the stored formulas and does not depend on the chosen day, so the run
    // parameter is unnamed. Only a failure calls StartReportFill on the dataset before the Outcome
    // goes back to the frame.
    const Outcome readable = CheckBalanceSheetFormulas(FormDM->MainConnection);
    if (!readable)
        StartReportFill(ClientDataSet1);
    return readable;
}

Outcome TFormZW_ZCFZB::fillReport(const ReportRun &run)
{
    // Only the end of the period counts, as the balance is taken at that day.
    return FillBalanceSheet(FormDM->MainConnection, ClientDataSet1, run.period.to);
}

QString TFormZW_ZCFZB::memberVariable(const QString &name) const
{
    return companyVariable(name);
}
