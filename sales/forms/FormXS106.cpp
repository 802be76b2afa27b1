#include "sales/forms/FormXS106.h"

#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/Paging.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "sales/SalesReports.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// SearchProductsTop50's mode that opens the first 50 matching goods.
const int OpenTop50 = 0;

ReportDesign windowDesign()
{
    ReportDesign design;
    design.objectName = QStringLiteral("FormXS106");
    design.caption = QStringLiteral("商品销售流向表");
    design.keyField = QStringLiteral("ID");
    design.landscape = true;
    design.fromNewYear = true;
    design.departments = false;
    design.outputAfterRun = true;
    design.titleSort = true;
    design.gridName = QStringLiteral("DBGridEh2");
    return design;
}

} // namespace

TFormXS106::TFormXS106(QWidget *owner) : ReportFrame(owner, windowDesign())
{
    createGoodsList();
    ClientDataSet1.setConnection(&FormDM->MainConnection);
    finishSetup();
    searchGoods();
}

void TFormXS106::createGoodsList()
{
    const SearchList list = addSearchList(QStringLiteral("过滤："), QStringLiteral("DBGridEh1"), QStringLiteral("双击查询"),
                                          SQL_BM_SP, [this] { searchGoods(); });
    ComboBox_FilterItems = list.choices;
    Edit_FilterContent = list.text;
    GoodsList = list.grid;
    FillProductSearchFields(*ComboBox_FilterItems);
    const std::pair<const char *, QString> columns[] = {{"BM", QStringLiteral("商品编码")}, {"MC", QStringLiteral("商品名称")},
                                                        {"SX01", {}}, {"SX02", {}}, {"SX03", {}},
                                                        {"JLDW", QStringLiteral("单位")}, {"HWBH", QStringLiteral("货位编号")}};
    for (const auto &[field, title] : columns)
        GoodsList->addColumn(QLatin1String(field), title, 90);
}

void TFormXS106::searchGoods()
{
    if (!SearchProductsTop50(ComboBox_FilterItems->currentText(), Edit_FilterContent->text(), SQL_BM_SP, OpenTop50)) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), SQL_BM_SP.lastError());
        return;
    }
    (void)ApplyFieldFormats(SQL_BM_SP);
    (void)ApplyGridLayout(*GoodsList);
}

Outcome TFormXS106::fillReport(const ReportRun &run)
{
    const QString goods = SQL_BM_SP.isActive() && !SQL_BM_SP.isEmpty() ? SQL_BM_SP[QStringLiteral("BM")].asString() : QString();
    const Outcome opened = OpenReportQuery(ClientDataSet1, GoodsFlowStatement(run.period, goods));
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
