/*
 * Puts two account balance reports on the shared report frame: each supplies a design, declares
 * its dataset fields, checks the period and fills the dataset. The balance table adds an account
 * tree and a level box, which narrow the filled rows through a dataset filter instead of a new
 * query. The trial balance has no such filter and shows what its fill returns.
 */
#include "accounting/forms/FormZW_BalanceTables.h"

#include "accounting/Ledgers.h"
#include "accounting/forms/BooksReportDesign.h"
#include "accounting/forms/AccountTree.h"
#include "core/DataModule.h"
#include "core/ListFillers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

namespace {

ReportDesign balanceTableDesign()
{
    ReportDesign design = BooksReportDesign("FormZW_KMYEB", QStringLiteral("科目余额表"), QStringLiteral("ZW201"), QStringLiteral("KMBM"));
    design.rangeLabel = QStringLiteral("日期:");
    design.footerLabel = QStringLiteral("打印日期：");
    return design;
}

ReportDesign trialBalanceDesign()
{
    ReportDesign design = BooksReportDesign("FormZW_KMSSPHB", QStringLiteral("科目试算平衡表"), QStringLiteral("ZW202"), QStringLiteral("KMBM"));
    design.rangeLabel = QStringLiteral("日期范围:");
    design.footerLabel.clear();
    design.titleAlign = 0;
    design.landscape = true;
    return design;
}

} // namespace

TFormZW_KMYEB::TFormZW_KMYEB(QWidget *owner) : ReportFrame(owner, balanceTableDesign())
{
    tbPrintFormat->setObjectName(QStringLiteral("ToolButton1"));
    for (const QString level : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")})
        ComboBox1->addItem(level, level);
    // Index 2 is the entry "3", so the report starts at level 3. It is set before the signal is
    // connected below, because applyFilter would otherwise run while tv_km is still null.
    ComboBox1->setCurrentIndex(2);
    ComboBox1->setVisible(true);
    filterGrid()->addWidget(new QLabel(QStringLiteral("科目级别"), Panel1), 1, 0);
    filterGrid()->addWidget(ComboBox1, 1, 1);
    tv_km = new AccountTree(FormDM->MainConnection, true, this);
    tv_km->setMaximumWidth(260);
    addLeftPane(tv_km);
    connect(tv_km, &AccountTree::nodeChosen, this, &TFormZW_KMYEB::applyFilter);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TFormZW_KMYEB::applyFilter);
    DeclareBalanceTableFields(ClientDataSet1);
    finishSetup();
}

void TFormZW_KMYEB::applyFilter()
{
    // Combines both choices, for example a class digit from the tree with level 3. It runs on a
    // change of either control and after a fill, and reads no data itself.
    ClientDataSet1.setFilter(BalanceTableFilter(tv_km->currentCode(), ComboBox1->currentText().toInt()));
}

Outcome TFormZW_KMYEB::runAccepted(const ReportRun &run)
{
    return PeriodWithinYear(run.period);
}

Outcome TFormZW_KMYEB::fillReport(const ReportRun &run)
{
    // The outcome is held back so that the filter is set again after the fill, whether it
    // succeeded or not, before the frame gets the result.
    const Outcome filled = FillBalanceTable(FormDM->MainConnection, ClientDataSet1, run.period);
    applyFilter();
    return filled;
}

TFormZW_KMSSPHB::TFormZW_KMSSPHB(QWidget *owner) : ReportFrame(owner, trialBalanceDesign())
{
    DeclareTrialBalanceFields(ClientDataSet1);
    finishSetup();
}

Outcome TFormZW_KMSSPHB::runAccepted(const ReportRun &run)
{
    return PeriodWithinYear(run.period);
}

Outcome TFormZW_KMSSPHB::fillReport(const ReportRun &run)
{
    return FillTrialBalance(FormDM->MainConnection, ClientDataSet1, run.period);
}
