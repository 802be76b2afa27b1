/*
 * Shows what was sold in the current shift, as a list of documents and as a list of goods. The
 * document window has one dataset for each kind of document, and m_shown points to the one on
 * screen, or is null when there is none; export, print and double click all go through it.
 * Choosing another kind empties the grid until run() is called again. The goods window has no
 * query behind its grid: run() loads computed rows and copies them, plus a totals row, into an
 * in-memory dataset.
 */
#include "checkout/forms/FormXS202.h"

#include "core/CounterWindows.h"
#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "core/ReportRules.h"
#include "core/Rights.h"
#include "core/WindowControls.h"
#include "core/WindowRegistry.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QString captionFor(const char *caption)
{
    return QString::fromUtf8(caption) + QStringLiteral("-") + CurrentOperatorName;
}

using Columns = QList<std::pair<const char *, const char *>>;

// The columns of a sales delivery or return header, the due date column last but one.
Columns owingDocumentColumns(const char *dueField, const char *dueTitle)
{
    return {{"RQ", "单据日期"},   {"ID", "单据编号"},   {"ZY", "摘要"},       {"DWMC", "客户"},     {"ZSL", "总数量"},
            {"ZJE", "总金额"},    {"ZSE", "总税额"},    {"ZHJ", "总合计"},    {"TJE", "调减额"},    {"YJS", "应结算"},
            {"XJS", "本次现付"},  {"EJS", "已结算"},    {"WJS", "未结算"},    {"ZZK", "总折扣"},    {"JSFSMC", "结算方式"},
            {"BMMC", "部门"},     {"JBRMC", "经办人"},  {"ZDR", "制单人"},    {"SHR", "审核人"},    {"ZDZK", "整单折扣"},
            {dueField, dueTitle}, {"BZ", "备注"}};
}

// Sales and returns share one column list and differ only in the due date field, SKQZ or FKQZ.
// Recharges, and a value outside the enum, fall through to the shorter list, which has no settled
// or unsettled amounts.
Columns columnsOf(ShiftDocKind kind)
{
    switch (kind) {
    case ShiftDocKind::Sales: return owingDocumentColumns("SKQZ", "收款期至");
    case ShiftDocKind::Returns: return owingDocumentColumns("FKQZ", "付款期至");
    case ShiftDocKind::Recharges: break;
    }
    return {{"RQ", "单据日期"}, {"ID", "单据编号"},   {"ZY", "摘要"},   {"DWMC", "客户"}, {"JE", "充值金额"},
            {"ZS", "赠送金额"}, {"HJ", "合计"},       {"JSFSMC", "结算方式"}, {"BMMC", "部门"}, {"JBRMC", "经办人"},
            {"ZDR", "制单人"},  {"SHR", "审核人"},    {"BZ", "备注"}};
}

// Clears before adding, so going from the 22 sales columns to the 13 recharge columns leaves 13
// and not 35.
void showColumns(grid::DataGrid &grid, const Columns &columns)
{
    grid.clearColumns();
    for (const auto &[field, title] : columns)
        grid.addColumn(QLatin1String(field), QString::fromUtf8(title));
}

// A zero stays empty in the goods list.
QVariant unlessZero(double value)
{
    // The epsilon also catches rounding residue: 0.3 - 0.1 - 0.2 is not exactly 0 in doubles, yet
    // gives an empty cell. Negative amounts beyond the epsilon are kept.
    return qAbs(value) < db::MoneyEpsilon ? QVariant() : QVariant(value);
}

} // namespace

TFormXS202::TFormXS202(QWidget *owner)
    : ShiftListWindow(owner, QStringLiteral("FormXS202"), captionFor("单据明细表"), QStringLiteral("双击 － 打开单据"), false),
      SQL_XSD(&FormDM->MainConnection), SQL_XTD(&FormDM->MainConnection), SQL_CZD(&FormDM->MainConnection)
{
    RadioGroup2 = radioGroup("RadioGroup2", QStringLiteral("单据类型"),
                             {QStringLiteral("销售出库单"), QStringLiteral("销售退货单"), QStringLiteral("会员充值单")}, m_kinds);
    RadioGroup1 = scopeGroup(m_scopes);
    CheckBox1 = new QCheckBox(QStringLiteral("未结算大于零(即欠帐)"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    QHBoxLayout *row = filterRow();
    row->addWidget(RadioGroup2);
    row->addWidget(RadioGroup1);
    row->addWidget(CheckBox1);
    row->addStretch(1);
    DBGridEh1->setFooterVisible(true);
    connect(m_kinds, &QButtonGroup::idClicked, this, &TFormXS202::kindChanged);
    connect(tbDC, &QPushButton::clicked, this, [this] {
        // m_shown is null before the first successful run and after a change of kind, and then the
        // button does nothing.
        if (m_shown)
            exportRows(*m_shown);
    });
    connect(tbPrint, &QPushButton::clicked, this, [this] {
        if (m_shown)
            printRows(*m_shown, {}, false);
    });
}

// The button ids in m_kinds must equal the numeric values of ShiftDocKind, since the checked id is
// cast directly. With no button checked the id is -1, which rowsOf() and columnsOf() both treat as
// recharges.
ShiftDocKind TFormXS202::kind() const
{
    return ShiftDocKind(m_kinds->checkedId());
}

db::Dataset &TFormXS202::rowsOf(ShiftDocKind kind)
{
    return kind == ShiftDocKind::Sales ? SQL_XSD : kind == ShiftDocKind::Returns ? SQL_XTD : SQL_CZD;
}

// Drops the current result without querying again. Clearing m_shown keeps export, print and double
// click away from the closed dataset, and the unsettled filter is shown only for kinds that can
// owe.
void TFormXS202::kindChanged()
{
    if (m_shown)
        m_shown->close();
    m_shown = nullptr;
    DBGridEh1->setDataset(nullptr);
    CheckBox1->setVisible(ShiftDocKindOwes(kind()));
}

void TFormXS202::run()
{
    // Called first for two reasons: a failed query then leaves an empty list instead of old rows,
    // and the visibility of the checkbox is right before it is read below.
    kindChanged();
    db::Dataset &rows = rowsOf(kind());
    // A tick left over from sales is ignored while the box is hidden, so it can't filter
    // recharges.
    const bool owing = CheckBox1->isVisible() && CheckBox1->isChecked();
    if (!showQuery(rows, ShiftDocumentQuery(*rows.connection(), kind(), scopeOf(m_scopes), owing, CurrentOperatorName)))
        return;
    ApplyFieldFormats(rows);
    // Set after the general formats so that it has the last word for RQ, which shows the time as
    // well as the day. Here nn stands for minutes, as mm is the month.
    rows.fieldInfo(rows.fieldIndex(QStringLiteral("RQ"))).displayFormat = QStringLiteral("yyyy-mm-dd hh:nn:ss");
    m_shown = &rows;
    DBGridEh1->clearColumns();
    DBGridEh1->setDataset(&rows);
    // Comes after the binding, so the grid ends up with exactly this kind's columns.
    showColumns(*DBGridEh1, columnsOf(kind()));
    // One list serves all three kinds: ZS is a recharge column, and the other nine belong to sales
    // and returns.
    SetupGridFooter(*DBGridEh1, QStringLiteral("ID"), QStringLiteral("ZSL,ZJE,ZSE,ZHJ,TJE,YJS,EJS,WJS,ZZK,ZS"));
}

void TFormXS202::openCurrent()
{
    // Clicking another kind clears m_shown, so the kind() used below still matches the rows on
    // screen and an ID is not sent to the wrong sort of window.
    if (!m_shown || m_shown->isEmpty())
        return;
    const QString id = (*m_shown)[QStringLiteral("ID")].asString();
    if (id.isEmpty())
        return;
    switch (kind()) {
    case ShiftDocKind::Sales: OpenCounterWindow(CounterSaleDocument, this, {{QStringLiteral("id"), id}}); return;
    case ShiftDocKind::Returns: OpenCounterWindow(CounterReturnDocument, this, {{QStringLiteral("id"), id}}); return;
    case ShiftDocKind::Recharges: break;
    }
    // Recharges have no counter window here, so an opener is looked up by their table name. If
    // none is found the user gets a message.
    if (const DocumentOpener open = FindDocumentOpener(ShiftDocTable(ShiftDocKind::Recharges)))
        open(id);
    else
        ui::ShowMsg(this, QStringLiteral("该功能尚未提供。"));
}

TFormXS203::TFormXS203(QWidget *owner)
    : ShiftListWindow(owner, QStringLiteral("FormXS203"), captionFor("商品明细表"), {}, false),
      ClientDataSet1(nullptr), SQL_BM_LB(&FormDM->MainConnection)
{
    DBLookupComboboxEh_LB = new QComboBox(this);
    DBLookupComboboxEh_LB->setObjectName(QStringLiteral("DBLookupComboboxEh_LB"));
    SQL_BM_LB.setSql(QStringLiteral("select * from BM_SPLB where QY_FLAG='T' order by BM"));
    if (IndentTreeList(SQL_BM_LB, true))
        fillCodeBox(DBLookupComboboxEh_LB, SQL_BM_LB);
    RadioGroup1 = scopeGroup(m_scopes);
    QHBoxLayout *row = filterRow();
    row->addWidget(new QLabel(QStringLiteral("商品类别："), this));
    row->addWidget(DBLookupComboboxEh_LB);
    row->addWidget(RadioGroup1);
    row->addStretch(1);

    QList<ReportField> fields = GoodsReportFields();
    for (auto [name, label] : {std::pair{"XSSL", "销售|数量"}, {"XSJE", "销售|金额"}, {"THSL", "退货|数量"}, {"THJE", "退货|金额"},
                               {"SXSL", "实际销售|数量"}, {"SXJE", "实际销售|金额"}, {"XSCB", "实际销售|成本"},
                               {"XSML", "实际销售|毛利"}, {"XSMLL", "实际销售|毛利率(%)"}, {"KCSL", "库存数量"}})
        fields << ReportAmount(name, label);
    // Relies on KCSL being the last entry above. A field added after it would be hidden by the
    // stock right in its place.
    fields.last().visible = !OtherRightDenied(nullptr, QStringLiteral("POS_SEE_KCSL"));
    // The fields must be declared before run() calls createDataset(), which builds the in-memory
    // rows from them.
    DeclareReportFields(ClientDataSet1, fields);
    DBGridEh1->setDataset(&ClientDataSet1);
    ApplyGridLayout(*DBGridEh1);
    InstallEnterToTab(this);
    connect(tbDC, &QPushButton::clicked, this, [this] { exportRows(ClientDataSet1); });
    connect(tbPrint, &QPushButton::clicked, this, [this] { printRows(ClientDataSet1, {}, true); });
}

// Writes one posted record, for a goods line and for the totals line alike. Amounts close to zero
// become null and show as empty cells.
void TFormXS203::appendRow(const ShiftGoodsRow &row)
{
    ClientDataSet1.append();
    ClientDataSet1[QStringLiteral("SPBM")].setValue(row.code);
    ClientDataSet1[QStringLiteral("SPMC")].setValue(row.name);
    ClientDataSet1[QStringLiteral("SX01")].setValue(row.sx01);
    ClientDataSet1[QStringLiteral("SX02")].setValue(row.sx02);
    ClientDataSet1[QStringLiteral("JLDW")].setValue(row.unit);
    for (auto [field, value] : {std::pair{"XSSL", row.soldQty}, {"XSJE", row.soldAmount}, {"THSL", row.returnedQty},
                                {"THJE", row.returnedAmount}, {"SXSL", row.netQty()}, {"SXJE", row.netAmount()},
                                {"XSCB", row.cost}, {"XSML", row.margin}})
        ClientDataSet1[QLatin1String(field)].setValue(unlessZero(value));
    // The margin rate and the stock are optional and bypass unlessZero(), so a stock of 0 is
    // stored as 0, while an unknown stock stays null.
    if (const std::optional<double> rate = row.marginRate())
        ClientDataSet1[QStringLiteral("XSMLL")].setValue(*rate);
    if (row.stock)
        ClientDataSet1[QStringLiteral("KCSL")].setValue(*row.stock);
    ClientDataSet1.post();
}

void TFormXS203::run()
{
    // Emptied before loading, so a failed load leaves no rows from the previous search.
    ClientDataSet1.createDataset(); // emptied
    setEnabled(false);
    const Result<QList<ShiftGoodsRow>> goods = LoadShiftGoods(FormDM->MainConnection, scopeOf(m_scopes), CurrentOperatorName,
                                                              DBLookupComboboxEh_LB->currentData().toString(), ShiftStockDept());
    // Enabled again before the result is tested, so the early return can't leave the window
    // disabled.
    setEnabled(true);
    if (!goods) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), goods.message());
        return;
    }
    for (const ShiftGoodsRow &row : goods.value())
        appendRow(row);
    // The totals are an ordinary last record, so export and print, which use the same dataset,
    // include them. The row is added even when no goods were found.
    appendRow(ShiftGoodsTotals(goods.value()));
    // Appending leaves the cursor on the totals row, so it is moved back to the top.
    ClientDataSet1.first();
    ApplyGridLayout(*DBGridEh1);
}
