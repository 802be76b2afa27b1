/*
 * Shows the sales lines of one goods item picked from a searchable list. The constructor builds
 * the list and gives the result dataset its connection; a run takes the item current in SQL_BM_SP
 * and opens the flow statement for it and the period. Captions and formats are set after each
 * opening because they belong to the fields the query brings.
 */
#include "sales/forms/FormXS106.h"

#include "core/DataModule.h"
#include "sales/SalesReports.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

ReportDesign windowDesign()
{
    // Starts from the shared design for goods line reports and changes nothing but the
    // orientation.
    ReportDesign design = GoodsLinesDesign(QStringLiteral("FormXS106"), QStringLiteral("商品销售流向表"));
    design.landscape = true;
    return design;
}

} // namespace

TFormXS106::TFormXS106(QWidget *owner) : ReportFrame(owner, windowDesign())
{
    createGoodsList();
    ClientDataSet1.setConnection(&FormDM->MainConnection);
    finishSetup();
}

void TFormXS106::createGoodsList()
{
    const SearchList list = addGoodsList(SQL_BM_SP);
    ComboBox_FilterItems = list.choices;
    Edit_FilterContent = list.text;
    GoodsList = list.grid;
}

Outcome TFormXS106::fillReport(const ReportRun &run)
{
    const Outcome opened = OpenReportQuery(ClientDataSet1, GoodsFlowStatement(run.period, currentGoods(SQL_BM_SP)));
    // Skipped when the query fails, since the fields to be captioned may then be absent.
    if (opened)
        showFormats();
    return opened;
}

void TFormXS106::showFormats()
{
    const std::pair<const char *, const char *> captions[] = {
        {"ID", "单据号码"}, {"RQ", "单据日期"}, {"DWBM", "客户编码"}, {"DWMC", "客户名称"}, {"DZ", "地址"},
        {"DH", "电话"},     {"SJ", "手机"},     {"SL", "数量"},     {"DJ", "单价"},     {"JE", "金额"},
        {"XSCB", "销售成本"}, {"XSML", "销售毛利"}, {"BMMC", "部门"}};
    for (const auto &[field, caption] : captions)
        ClientDataSet1.field(QLatin1String(field)).info().displayLabel = QString::fromUtf8(caption);
    for (const char *field : {"SL", "DJ", "JE", "XSCB", "XSML"})
        ClientDataSet1.field(QLatin1String(field)).info().displayFormat = QStringLiteral("0.00");
    ClientDataSet1.field(QStringLiteral("RQ")).info().displayFormat = QStringLiteral("yyyy/mm/dd");
}
