/*
 * Fills a stock alarm list on the stock-tree report base. The constructor passes a fixed design,
 * adds two radio buttons to the filter grid and declares the dataset's fields; each run then reads
 * the buttons to pick the limit it checks.
 */
#include "inventory/forms/FormKc003.h"

#include "core/DataModule.h"
#include "masterdata/ProductRules.h"

#include <QGridLayout>
#include <QRadioButton>

namespace {

ReportDesign alarmDesign()
{
    ReportDesign design;
    design.objectName = QStringLiteral("FormKc003");
    design.caption = QStringLiteral("商品库存报警表");
    design.keyField = QStringLiteral("SPBM");
    design.period = false;
    design.footerLabel = QStringLiteral("制表日期:");
    design.titleAlign = 0;
    design.landscape = true;
    // 表栏 stores the operator's columns under this name; the grid takes them on every run.
    design.layoutName = design.objectName;
    design.pictureWindow = &GoodsPictureWindow;
    return design;
}

} // namespace

TFormKc003::TFormKc003(QWidget *owner) : StockTreeReport(owner, alarmDesign())
{
    RB1 = new QRadioButton(QStringLiteral("下限报警"), Panel1);
    RB1->setObjectName(QStringLiteral("RB1"));
    RB2 = new QRadioButton(QStringLiteral("上限报警"), Panel1);
    RB2->setObjectName(QStringLiteral("RB2"));
    // One button is checked from the start, so the first run has a defined choice.
    RB1->setChecked(true);
    filterGrid()->addWidget(RB1, 2, 0);
    filterGrid()->addWidget(RB2, 2, 1);
    DeclareStockAlarmFields(ClientDataSet1);
    finishSetup();
}

Outcome TFormKc003::fillReport(const ReportRun &run)
{
    const bool lower = RB1->isChecked();
    const StockScope scope = scopeOf(run);
    // The title is stored by the run, so switching the button afterwards does not rename the list
    // already shown.
    m_title = titleOf(lower ? QStringLiteral("商品库存下限报警表") : QStringLiteral("商品库存上限报警表"), scope);
    return FillStockAlarm(FormDM->MainConnection, ClientDataSet1, scope, lower ? StockAlarm::Lower : StockAlarm::Upper);
}
