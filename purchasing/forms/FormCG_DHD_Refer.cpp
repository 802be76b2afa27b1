/*
 * Suggests goods, quantities and prices for a purchase order and hands the accepted list back as
 * order lines. A common window holds the filters, the result grid and the buttons; three derived
 * windows add their own criteria and query, by stock limits, by recent sales or by a calculation
 * over a period. Generating collects rows in memory, copies them into ClientDataSet1 for the grid,
 * and suggestedLines reads them from there after OK. RunOrderSuggestions chooses the window by a
 * source code, runs it modally and returns nothing when it is cancelled.
 */
#include "purchasing/forms/FormCG_DHD_Refer.h"

#include "core/DataModule.h"
#include "core/EntryChecks.h"
#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "core/Periods.h"
#include "core/Settings.h"
#include "core/WindowControls.h"
#include "core/forms/DocumentControls.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

using namespace document_form;

// The order window uses the same settings group, so the keys here need names of their own, such as
// Days2 beside its Days1.
const QString Section = QStringLiteral("DHD");
// Position matters: entry i is paired with AttributeCaptions[i] for the heading and with
// attributes[i] of a suggested row for the value.
const char *const AttributeFields[] = {"SX01", "SX02", "SX03", "SX04"};

// Works without a settings file too: the caller's default is then returned, and storeSetting does
// nothing.
QString setting(const QString &key, const QString &defaultValue)
{
    return DefaultIni ? DefaultIni->readString(Section, key, defaultValue) : defaultValue;
}

void storeSetting(const QString &key, const QString &value)
{
    if (DefaultIni)
        (void)DefaultIni->writeString(Section, key, value);
}

QLineEdit *lineEdit(QWidget *parent, const char *name, const QString &text, int width)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaximumWidth(width);
    return edit;
}

QLabel *label(QWidget *parent, const QString &text) { return new QLabel(text, parent); }

} // namespace

// Builds all that the three windows share. What differs comes in through design: name, captions,
// extra columns, the price rule and the status text. generate belongs to the derived class, so it
// is called from the button and not from here.
OrderSuggestionWindow::OrderSuggestionWindow(QWidget *owner, const QString &supplier, const QString &stockDept, const Design &design)
    : QDialog(owner), ClientDataSet1(&FormDM->MainConnection), SQL_BM_BM(&FormDM->MainConnection),
      SQL_BM_LB(&FormDM->MainConnection), m_supplier(supplier), m_terms(design.terms), m_priceAlwaysShown(design.priceAlwaysShown)
{
    setObjectName(QLatin1String(design.objectName));
    setWindowTitle(design.caption);
    auto *layout = new QVBoxLayout(this);
    tbGenerate = ui::ToolButton("tbGenerate", QStringLiteral("生成[&G]"), this);
    tbOK = ui::ToolButton("tbOK", QStringLiteral("确定[&O]"), this);
    tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    layout->addWidget(ui::ToolBarRow(this, {tbGenerate, tbOK, tbExit}));

    (void)FillDeptList(SQL_BM_BM, true, true, true);
    DBLookupComboboxEh_BM = comboBox(this, QStringLiteral("DBLookupComboboxEh_BM"), 0);
    fillCombo(DBLookupComboboxEh_BM, SQL_BM_BM);
    // Starts on the order's stock department, but the user may choose another one before
    // generating.
    showCode(DBLookupComboboxEh_BM, stockDept);
    SQL_BM_LB.setSql(QStringLiteral("select BM, MC, CC from BM_SPLB where QY_FLAG='T' order by BM"));
    (void)IndentTreeList(SQL_BM_LB, true);
    DBLookupComboboxEh_LB = comboBox(this, QStringLiteral("DBLookupComboboxEh_LB"), 0);
    fillCombo(DBLookupComboboxEh_LB, SQL_BM_LB);
    showCode(DBLookupComboboxEh_LB, AllCode);
    // Left without a stretch at the end, because the derived constructors append their own boxes
    // through filterRow() and close the row themselves.
    m_filterRow = new QHBoxLayout;
    m_filterRow->addWidget(label(this, design.deptLabel));
    m_filterRow->addWidget(DBLookupComboboxEh_BM);
    m_filterRow->addWidget(label(this, QStringLiteral("商品类别：")));
    m_filterRow->addWidget(DBLookupComboboxEh_LB);
    layout->addLayout(m_filterRow);

    // The fields have to be defined before the grid is attached to the dataset and laid out.
    buildResultSet();
    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setDataset(&ClientDataSet1);
    (void)ApplyGridLayout(*DBGridEh1, QString());
    layout->addWidget(DBGridEh1, 1);
    // Only the model window passes a text, its formula; the other two get no status bar.
    if (!design.statusText.isEmpty()) {
        auto *status = new QStatusBar(this);
        status->setObjectName(QStringLiteral("StatusBar1"));
        status->showMessage(design.statusText);
        layout->addWidget(status);
    }
    connect(tbGenerate, &QToolButton::clicked, this, &OrderSuggestionWindow::tbGenerateClick);
    connect(tbOK, &QToolButton::clicked, this, &OrderSuggestionWindow::tbOKClick);
    connect(tbExit, &QToolButton::clicked, this, &OrderSuggestionWindow::tbExitClick);
    InstallEnterToTab(this);
    resize(1000, 600);
}

// Defines the columns in display order: goods data, the window's own terms, then the suggested
// quantity and price. fillResultSet writes by these same names, so a new field has to be added in
// both places.
void OrderSuggestionWindow::buildResultSet()
{
    const auto text = [&](const char *name, const QString &caption, int width, int size) {
        (void)AddDataSetField(ClientDataSet1, QLatin1String(name), caption, true, width, size, ReportText);
    };
    const auto decimal = [&](const char *name, const QString &caption, int width, bool visible = true) {
        (void)AddDataSetField(ClientDataSet1, QLatin1String(name), caption, visible, width, 0, ReportDecimal);
    };
    text("SPBM", QStringLiteral("商品编码"), 15, 30);
    text("SPTM", QStringLiteral("商品条码"), 15, 30);
    text("SPMC", QStringLiteral("商品名称"), 30, 50);
    for (int i = 0; i < 4; ++i)
        text(AttributeFields[i], AttributeCaptions[i], 15, 50);
    text("JLDW", QStringLiteral("单位"), 0, 4);
    // Hidden, like the four fields at the end: the value travels with the row without being shown.
    decimal("MJSL", {}, 0, false);
    for (const Term &term : std::as_const(m_terms))
        decimal(term.name, term.label, term.width);
    decimal("DHSL", QStringLiteral("建议订货|数量"), 10);
    // The sales window asks for the price to be always shown; in the other two it disappears when
    // CostHidden is set.
    decimal("DHDJ", QStringLiteral("建议订货|单价"), 10, m_priceAlwaysShown || !CostHidden);
    for (const char *hidden : {"PFJ", "LSJ", "HYJ", "RT"})
        decimal(hidden, {}, 0, false);
    // Comes after the last field definition, since it creates the dataset from them.
    ClientDataSet1.createDataset();
    ClientDataSet1.setSort(QStringLiteral("SPBM"));
}

// Department and category are read from the boxes at each call, while the supplier stays the one
// the window was opened with.
SuggestionFilter OrderSuggestionWindow::filter() const
{
    return {DBLookupComboboxEh_BM->currentData().toString(), DBLookupComboboxEh_LB->currentData().toString(), m_supplier};
}

void OrderSuggestionWindow::tbGenerateClick()
{
    const ui::WaitCursor wait;
    // Starts empty on each click, so generating again replaces the list instead of adding to it.
    SuggestedRows rows;
    const Outcome generated = generate(filter(), rows);
    fillResultSet(rows); // what was found before a failure stays listed
    if (!generated)
        ui::ShowError(this, QStringLiteral("读取数据失败！"), generated.message());
}

void OrderSuggestionWindow::fillResultSet(const SuggestedRows &rows)
{
    // Closing and creating the dataset again empties it; the field definitions from buildResultSet
    // stay in use.
    ClientDataSet1.close();
    ClientDataSet1.createDataset();
    const auto set = [&](const char *name, const QVariant &value) { ClientDataSet1[QLatin1String(name)].setValue(value); };
    for (const SuggestedGoods &row : rows) {
        ClientDataSet1.append();
        set("SPBM", row.code);
        set("SPTM", row.barcode);
        set("SPMC", row.name);
        for (int i = 0; i < 4; ++i)
            set(AttributeFields[i], row.attributes[i]);
        set("JLDW", row.unit);
        set("MJSL", row.perPack);
        // Each term names a column and points to a member of SuggestedGoods. In the stock limit
        // window MAXSL gets row.maximum, so a new term needs no change here.
        for (const Term &term : std::as_const(m_terms))
            set(term.name, row.*term.value);
        set("DHSL", row.quantity);
        set("DHDJ", row.price);
        set("PFJ", row.wholesale);
        set("LSJ", row.retail);
        set("HYJ", row.member);
        set("RT", row.taxRate);
        ClientDataSet1.post();
    }
    ClientDataSet1.first();
    (void)ApplyGridLayout(*DBGridEh1, QString());
}

// Takes each listed row, not just a selected one, and gives an empty list if nothing was
// generated. Values are read by row number, so the grid's current row does not move.
QList<SuggestedLine> OrderSuggestionWindow::suggestedLines()
{
    QList<SuggestedLine> lines;
    for (int row = 0; row < ClientDataSet1.recordCount(); ++row) {
        const auto number = [&](const char *name) { return ClientDataSet1.numberAt(row, ClientDataSet1.fieldIndex(QLatin1String(name))); };
        // The order of the values has to follow the members of SuggestedLine: goods code,
        // quantity, price, tax rate.
        lines.append({ClientDataSet1.valueAt(row, ClientDataSet1.fieldIndex(QStringLiteral("SPBM"))).toString(), number("DHSL"),
                      number("DHDJ"), number("RT")});
    }
    return lines;
}

// Accepting, rejecting and closing a dialog all end in done, so the criteria are stored once here,
// even after a cancel.
void OrderSuggestionWindow::done(int result)
{
    saveSettings(); // whatever the result
    QDialog::done(result);
}

void OrderSuggestionWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// --- by stock limits ---------------------------------------------------------------------------

TFormCG_DHD_ReferKC::TFormCG_DHD_ReferKC(QWidget *owner, const QString &supplier, const QString &stockDept)
    : OrderSuggestionWindow(owner, supplier, stockDept,
                            {"FormCG_DHD_ReferKC",
                             QStringLiteral("根据最高与最低库存设置生成订单"),
                             QStringLiteral("部门："),
                             {{"MAXSL", QStringLiteral("库存数量|最高"), 10, &SuggestedGoods::maximum},
                              {"MINSL", QStringLiteral("库存数量|最低"), 10, &SuggestedGoods::minimum},
                              {"KCSL", QStringLiteral("库存数量|当前"), 10, &SuggestedGoods::stock}},
                             false,
                             {}})
{
    // This window has no boxes of its own, so it only closes the filter row.
    filterRow()->addStretch();
}

// The caller takes ownership of the returned window; RunOrderSuggestions puts it straight into a
// unique_ptr. The other two CreateForOrder methods do the same.
TFormCG_DHD_ReferKC *TFormCG_DHD_ReferKC::CreateForOrder(QWidget *owner, const QString &supplier, const QString &stockDept)
{
    return new TFormCG_DHD_ReferKC(owner, supplier, stockDept);
}

Outcome TFormCG_DHD_ReferKC::generate(const SuggestionFilter &filter, SuggestedRows &rows)
{
    return StockLimitSuggestions(FormDM->MainConnection, filter, rows);
}

// --- by the last days' sales -------------------------------------------------------------------

TFormCG_DHD_ReferXS::TFormCG_DHD_ReferXS(QWidget *owner, const QString &supplier, const QString &stockDept)
    : OrderSuggestionWindow(owner, supplier, stockDept,
                            {"FormCG_DHD_ReferXS", QStringLiteral("根据期间销售数量生成订单"), QStringLiteral("部门："), {}, true, {}})
{
    // The days start at 30 when nothing is stored, the stock limit at empty, which means no limit.
    Edit_Days = lineEdit(this, "Edit_Days", setting(QStringLiteral("Days2"), QStringLiteral("30")), 60);
    Edit_KCSL = lineEdit(this, "Edit_KCSL", setting(QStringLiteral("KCSL2"), {}), 80);
    QHBoxLayout *row = filterRow();
    row->addWidget(label(this, QStringLiteral("根 据 近")));
    row->addWidget(Edit_Days);
    row->addWidget(label(this, QStringLiteral("天销售数量生成")));
    row->addWidget(label(this, QStringLiteral("库存数量<")));
    row->addWidget(Edit_KCSL);
    row->addWidget(label(this, QStringLiteral("值为空时不限制")));
    row->addStretch();
}

TFormCG_DHD_ReferXS *TFormCG_DHD_ReferXS::CreateForOrder(QWidget *owner, const QString &supplier, const QString &stockDept)
{
    return new TFormCG_DHD_ReferXS(owner, supplier, stockDept);
}

Outcome TFormCG_DHD_ReferXS::generate(const SuggestionFilter &filter, SuggestedRows &rows)
{
    // Bad input is corrected in the box itself, so the user sees the value that was used and
    // saveSettings stores it: "abc" becomes 30.
    if (!IsNumeric(Edit_Days->text()))
        Edit_Days->setText(QStringLiteral("30"));
    // A stock limit that is not a number is cleared and so counts as no limit.
    if (!IsNumeric(Edit_KCSL->text()))
        Edit_KCSL->clear();
    // Empty and zero differ: an empty box passes no limit, while "0" passes a limit of 0.
    const std::optional<double> below = Edit_KCSL->text().isEmpty() ? std::nullopt : std::optional(Edit_KCSL->text().toDouble());
    // The conversion to int drops any fraction, so 7.9 days count as 7.
    return PeriodSalesSuggestions(FormDM->MainConnection, filter, int(Edit_Days->text().toDouble()), below, ServerToday, rows);
}

void TFormCG_DHD_ReferXS::saveSettings()
{
    storeSetting(QStringLiteral("Days2"), Edit_Days->text());
    storeSetting(QStringLiteral("KCSL2"), Edit_KCSL->text());
}

// --- by the model ------------------------------------------------------------------------------

TFormCG_DHD_ReferMX::TFormCG_DHD_ReferMX(QWidget *owner, const QString &supplier, const QString &stockDept)
    : OrderSuggestionWindow(owner, supplier, stockDept,
                            {"FormCG_DHD_ReferMX",
                             QStringLiteral("根据数学模型生成订单"),
                             QStringLiteral("部    门："),
                             {{"XSDHSL", QStringLiteral("期间销售订货数量"), 8, &SuggestedGoods::salesOrdered},
                              {"XSCKSL", QStringLiteral("期间销售出库数量"), 8, &SuggestedGoods::salesDelivered},
                              {"SJKCSL", QStringLiteral("当前实际库存数量"), 8, &SuggestedGoods::onHand},
                              {"CGDHSL", QStringLiteral("在途采购订货数量"), 8, &SuggestedGoods::onOrder}},
                             false,
                             QStringLiteral("数学模型：建议订货数量=(期间销售订货数量+期间销售出库数量)×系数-当前实际库存数量-在途采购订货数量")})
{
    DateTimePicker1 = PeriodDateBox("DateTimePicker1", this);
    DateTimePicker2 = PeriodDateBox("DateTimePicker2", this);
    ComboBox_sd = new QComboBox(this);
    ComboBox_sd->setObjectName(QStringLiteral("ComboBox_sd"));
    ConnectPeriodList(ComboBox_sd, DateTimePicker1, DateTimePicker2);
    // Set after ConnectPeriodList, so the window opens on the current month to date: on 17 May the
    // range is 1 May to 17 May.
    DateTimePicker1->setDate(QDate(ServerToday.year(), ServerToday.month(), 1));
    DateTimePicker2->setDate(ServerToday);
    Edit1 = lineEdit(this, "Edit1", setting(QStringLiteral("XS"), QStringLiteral("0.75")), 80);
    QHBoxLayout *row = filterRow();
    row->addWidget(label(this, QStringLiteral("日期范围：")));
    row->addWidget(DateTimePicker1);
    row->addWidget(label(this, QStringLiteral("至")));
    row->addWidget(DateTimePicker2);
    row->addWidget(ComboBox_sd);
    row->addWidget(label(this, QStringLiteral("系数：")));
    row->addWidget(Edit1);
    row->addStretch();
}

TFormCG_DHD_ReferMX *TFormCG_DHD_ReferMX::CreateForOrder(QWidget *owner, const QString &supplier, const QString &stockDept)
{
    return new TFormCG_DHD_ReferMX(owner, supplier, stockDept);
}

Outcome TFormCG_DHD_ReferMX::generate(const SuggestionFilter &filter, SuggestedRows &rows)
{
    // Text that is not a number counts as 0 and stays in the box. By the status line's formula, 40
    // ordered and 60 delivered at 0.75 give 75; less 20 on hand and 15 on order, 40 are suggested.
    // A coefficient of 0 would leave -35.
    const double coefficient = IsNumeric(Edit1->text()) ? Edit1->text().toDouble() : 0;
    return ModelSuggestions(FormDM->MainConnection, filter, {DateTimePicker1->date(), DateTimePicker2->date()}, coefficient,
                            QtyDecimals, rows);
}

// Stores the text as typed, including one that generate would count as 0.
void TFormCG_DHD_ReferMX::saveSettings() { storeSetting(QStringLiteral("XS"), Edit1->text()); }

// The source code is one of the three that the order window's menu passes; the result is a list
// only after OK.
std::optional<QList<SuggestedLine>> RunOrderSuggestions(QWidget *owner, const OrderSuggestionQuery &query)
{
    std::unique_ptr<OrderSuggestionWindow> window;
    if (query.source == QLatin1String("KC"))
        window.reset(TFormCG_DHD_ReferKC::CreateForOrder(owner, query.supplier, query.stockDept));
    else if (query.source == QLatin1String("XS"))
        window.reset(TFormCG_DHD_ReferXS::CreateForOrder(owner, query.supplier, query.stockDept));
    else if (query.source == QLatin1String("MX"))
        window.reset(TFormCG_DHD_ReferMX::CreateForOrder(owner, query.supplier, query.stockDept));
    // An unknown source creates no window and is treated like a cancel. The caller can tell this
    // from an accepted but empty list.
    if (!window || window->exec() != QDialog::Accepted)
        return std::nullopt;
    // The lines are copied out while the window still exists, because the rows live in its dataset
    // and go with it on return.
    return window->suggestedLines();
}
