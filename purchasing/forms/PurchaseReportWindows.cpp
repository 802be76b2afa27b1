/*
 * Sets up five report windows on ReportFrame. Each constructor hands the frame a finished
 * ReportDesign, prepares ClientDataSet1 and calls finishSetup last; on a run, fillReport fills
 * that dataset over the main connection of FormDM. The two grouped summaries also check the chosen
 * grouping and department in runAccepted. The price analysis works from a goods list instead: it
 * opens a query for the current goods and keeps their name and attributes for the print.
 */
#include "purchasing/forms/PurchaseReportWindows.h"

#include "core/DataModule.h"
#include "core/Settings.h"
#include "masterdata/ProductRules.h"
#include "masterdata/forms/GoodsReportDesign.h"
#include "purchasing/PurchaseReports.h"

namespace {

// The condition dialog's report of a print code: "CG001" -> "CG_001".
QString conditionKeyOf(const QString &code)
{
    // The cut is fixed after the second character, so a print code passed here needs a two-letter
    // prefix.
    return code.left(2) + QLatin1Char('_') + code.mid(2);
}

// What the four summaries share; the period's dates print without times.
ReportDesign summaryDesign(const char *name, const QString &caption, const QString &code)
{
    ReportDesign design;
    design.objectName = QLatin1String(name);
    design.caption = caption;
    design.printCode = code;
    design.conditionKey = conditionKeyOf(code);
    design.keyField = QStringLiteral("BM");
    design.rangeLabel = QStringLiteral("日期范围:");
    design.rangeWithTimes = false;
    return design;
}

// Takes the summary design and adds what a grouped report needs: its grouping list and a chart
// labelled by MC. The callers differ in the list, the charted field and the chart title.
ReportDesign groupedDesign(const char *name, const QString &caption, const QString &code, const QStringList &groupings,
                           const QString &chartValue, const QString &chartTitle)
{
    ReportDesign design = summaryDesign(name, caption, code);
    design.groupings = groupings;
    // Both grouped reports start on this grouping, whichever list was passed.
    design.initialGrouping = QStringLiteral("日期");
    design.chart = true;
    design.chartValue = chartValue;
    design.chartLabel = QStringLiteral("MC");
    design.chartTitle = chartTitle;
    design.chartRows = OrderSummaryChartRow;
    return design;
}

// Starts from GoodsReportDesign, not summaryDesign, so the key field and the range label are
// whatever that design brings; just the two codes are set here.
ReportDesign goodsDesign(const char *name, const QString &caption, const QString &code)
{
    ReportDesign design = GoodsReportDesign(QLatin1String(name), caption);
    design.printCode = code;
    design.conditionKey = conditionKeyOf(code);
    return design;
}

} // namespace

TFormCG001::TFormCG001(QWidget *owner)
    : ReportFrame(owner, groupedDesign("FormCG001", QStringLiteral("采购订单汇总表"), QStringLiteral("CG001"),
                                       PurchaseOrderGroupings(), QStringLiteral("DHJE"), QStringLiteral("采购订货情况")))
{
    // The dataset is prepared before finishSetup, an order the other constructors keep as well.
    DeclarePurchaseOrderSummaryFields(ClientDataSet1);
    finishSetup();
}

Outcome TFormCG001::runAccepted(const ReportRun &run)
{
    // fillReport dereferences currentGrouping() without a check of its own, so it relies on a run
    // without a grouping being refused here.
    return SummaryChoiceAccepted(currentGrouping(), run.dept);
}

Outcome TFormCG001::fillReport(const ReportRun &run)
{
    return FillPurchaseOrderSummary(FormDM->MainConnection, ClientDataSet1, *currentGrouping(), run);
}

TFormCG002::TFormCG002(QWidget *owner)
    : ReportFrame(owner, goodsDesign("FormCG002", QStringLiteral("采购订单明细表"), QStringLiteral("CG002")))
{
    DeclarePurchaseOrderDetailFields(ClientDataSet1);
    finishSetup();
}

Outcome TFormCG002::fillReport(const ReportRun &run)
{
    return FillPurchaseOrderDetail(FormDM->MainConnection, ClientDataSet1, run);
}

QString TFormCG002::extraCostFields() const
{
    // Hands the frame this report's own cost fields; the grouped summaries have no such override.
    return PurchaseOrderCostFields;
}

TFormCG101::TFormCG101(QWidget *owner)
    : ReportFrame(owner, [] {
          // The design goes to the base constructor, so the changed label has to be set inside a
          // lambda before the frame is built.
          ReportDesign design = groupedDesign("FormCG101", QStringLiteral("采购开单汇总表"), QStringLiteral("CG101"),
                                              PurchaseBillingGroupings(), QStringLiteral("SRJE"), QStringLiteral("采购开单情况"));
          design.rangeLabel = QStringLiteral("开单日期:");
          return design;
      }())
{
    DeclarePurchaseBillingSummaryFields(ClientDataSet1);
    finishSetup();
}

Outcome TFormCG101::runAccepted(const ReportRun &run)
{
    return SummaryChoiceAccepted(currentGrouping(), run.dept);
}

Outcome TFormCG101::fillReport(const ReportRun &run)
{
    return FillPurchaseBillingSummary(FormDM->MainConnection, ClientDataSet1, *currentGrouping(), run);
}

TFormCG102::TFormCG102(QWidget *owner)
    : ReportFrame(owner, goodsDesign("FormCG102", QStringLiteral("采购开单明细表"), QStringLiteral("CG102")))
{
    DeclarePurchaseBillingDetailFields(ClientDataSet1);
    finishSetup();
}

Outcome TFormCG102::fillReport(const ReportRun &run)
{
    return FillPurchaseBillingDetail(FormDM->MainConnection, ClientDataSet1, run);
}

QString TFormCG102::extraCostFields() const
{
    return PurchaseBillingCostFields;
}

TFormCG103::TFormCG103(QWidget *owner) : ReportFrame(owner, GoodsLinesDesign(QStringLiteral("FormCG103"), QStringLiteral("商品进价分析表")))
{
    const SearchList list = addGoodsList(SQL_BM_SP, true);
    ComboBox_FilterItems = list.choices;
    Edit_FilterContent = list.text;
    GoodsList = list.grid;
    // No fields are declared here, unlike in the other constructors; the dataset gets its
    // connection, and showFormats sets captions and formats once a query has opened.
    ClientDataSet1.setConnection(&FormDM->MainConnection);
    finishSetup();
}

QString TFormCG103::goodsValue(const char *field)
{
    // Without current goods the result is an empty text and the list's fields are not read.
    return currentGoods(SQL_BM_SP).isEmpty() ? QString() : SQL_BM_SP[QLatin1String(field)].asString();
}

Outcome TFormCG103::fillReport(const ReportRun &run)
{
    // Both texts are taken when the report runs, so a print still describes the reported goods
    // after the operator moves to another row of the list.
    m_goodsName = goodsValue("MC");
    // With captions A and B and the values x, y and 07 this gives "A:x  B:y  货位编号:07"; an empty
    // value leaves its caption standing.
    m_goodsHeader = AttributeCaptions[0] + QLatin1Char(':') + goodsValue("SX01") + QStringLiteral("  ") + AttributeCaptions[1]
                    + QLatin1Char(':') + goodsValue("SX02") + QStringLiteral("  货位编号:") + goodsValue("HWBH");
    // showFormats addresses the result's fields by name, so it runs only after the query has
    // opened; a failure goes back to the caller unchanged.
    const Outcome opened = OpenReportQuery(ClientDataSet1, PurchasePriceStatement(run.period, currentGoods(SQL_BM_SP)));
    if (opened)
        showFormats();
    return opened;
}

void TFormCG103::showFormats()
{
    const std::pair<const char *, const char *> captions[] = {{"ID", "单据号码"}, {"RQ", "单据日期"}, {"BMMC", "部门"},
                                                              {"DWMC", "供货商"},  {"SL", "数量"},     {"DJ", "单价"},
                                                              {"JE", "金额"}};
    // The captions are Chinese text in narrow strings and need fromUtf8; the field names are plain
    // ASCII, for which QLatin1String is enough.
    for (const auto &[field, caption] : captions)
        ClientDataSet1.field(QLatin1String(field)).info().displayLabel = QString::fromUtf8(caption);
    for (const char *field : {"SL", "DJ", "JE"})
        ClientDataSet1.field(QLatin1String(field)).info().displayFormat = QStringLiteral("0.00");
    ClientDataSet1.field(QStringLiteral("RQ")).info().displayFormat = QStringLiteral("yyyy/mm/dd");
}

QString TFormCG103::printTitle() const
{
    // For goods named 可乐 the title reads "商品进价分析表-可乐".
    return design().caption + QLatin1Char('-') + m_goodsName;
}

QString TFormCG103::printHeader() const
{
    return m_goodsHeader;
}
