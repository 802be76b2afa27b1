/*
 * Shows repair orders on three pages (in repair, awaiting collection, query) and moves them from
 * state to state. Each page has its own dataset and grid, and the tab index selects both, so the
 * arrays and enum values behind them must keep the order of the tabs. reload reads the visible
 * page's list with its conditions, and showButtons then enables the actions that the current row's
 * states allow. An action usually asks through confirmed, applies itself through move or a call to
 * the order rules, and ends by reading the row or the list again, which also refreshes the
 * buttons.
 */
#include "sales/forms/FormSH_Main.h"

#include "core/DataModule.h"
#include "core/ExcelExport.h"
#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "core/Periods.h"
#include "core/Pickers.h"
#include "core/PrintFormats.h"
#include "core/PrintVariables.h"
#include "core/Rights.h"
#include "core/forms/DocumentControls.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "sales/Payment.h"
#include "sales/RepairOrders.h"
#include "sales/forms/FormSH_InputDate.h"
#include "sales/forms/FormSH_InputWXD.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

using namespace document_form;

// caption is the tab's text, layout the key under which the grid's column layout is loaded and
// edited, and title the heading used for printing and the Excel export.
struct PageDesign {
    const char *caption;
    const char *layout;
    const char *title;
};
// Indexed by the current tab, so the rows must stay in the order of the addTab calls.
const PageDesign Pages[] = {{"  &1.维修中心  ", "SH_WX", "在修商品记录"},
                            {"  &2.取件中心  ", "SH_QJ", "待取商品记录"},
                            {"  &3.查询中心  ", "SH_CX", "维修商品记录"}};
// Follows the entries that connectFilter puts after "全部" in the field combo; both lists have to be
// changed together.
const QStringList FilterFields{QStringLiteral("ID"), QStringLiteral("SPBM"), QStringLiteral("SPMC"), QStringLiteral("DWMC"),
                               QStringLiteral("LXDH")};
const QColor CollectedOpen(Qt::red);

// The columns of the three lists, before the page's stored layout.
const ColumnDesign Columns[] = {
    {"ID", "单据编号", true, false},   {"RQ", "登记日期", true, false},   {"BMMC", "部门", true, false},
    {"DWMC", "客户名称", true, false}, {"LXDH", "联系电话", true, false}, {"SPBM", "商品编码", true, false},
    {"SPMC", "商品名称", true, false}, {"SX01", "", true, false},         {"SX02", "", true, false},
    {"SPSL", "数量", true, false},     {"GZMS", "故障描述", true, false}, {"WXCS", "维修措施", true, false},
    {"WXZT", "维修状态", true, false}, {"FCZT", "返厂状态", true, false}, {"QJZT", "取件状态", true, false},
    {"JBRMC", "维修人", true, false},  {"ZJE", "总金额", true, false},    {"YJS", "应结算", true, false},
    {"XJS", "本次现结", true, false},  {"EJS", "已结算", true, false},    {"WJS", "未结算", true, false},
    {"ZDR", "登记人", true, false},    {"SHR", "取件人", true, false},    {"BZ", "备注", true, false},
};

void warn(QWidget *parent, const QString &text)
{
    ui::ShowMsg(parent, text, ui::DefaultCaption, ui::IconWarning);
}

QComboBox *choiceBox(QWidget *parent, const QString &name, const QStringList &items)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(items);
    return box;
}

// Read-only because orders change here through the buttons and the measures box, not by typing
// into cells.
grid::DataGrid *listGrid(QWidget *parent, const QString &name, db::Dataset &list)
{
    auto *grid = new grid::DataGrid(parent);
    grid->setObjectName(name);
    grid->setDataset(&list);
    grid->setReadOnly(true);
    return grid;
}

// A row of buttons under a page's list.
QHBoxLayout *buttonRow(std::initializer_list<QPushButton *> buttons)
{
    auto *row = new QHBoxLayout;
    for (QPushButton *button : buttons)
        row->addWidget(button);
    row->addStretch();
    return row;
}

} // namespace

TFormSH_Main::TFormSH_Main(QWidget *owner)
    : QWidget(owner), SQL_WX(&FormDM->MainConnection), SQL_QJ(&FormDM->MainConnection), SQL_CX(&FormDM->MainConnection),
      SQL_BM(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormSH_Main"));
    setWindowTitle(QStringLiteral("售后维修"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    btAdd = pushButton(this, QStringLiteral("btAdd"), QStringLiteral("维修登记(&A)"));
    btRefresh = pushButton(this, QStringLiteral("btRefresh"), QStringLiteral("刷新"));
    btPrint = pushButton(this, QStringLiteral("btPrint"), QStringLiteral("打印(&P)"));
    btExport = pushButton(this, QStringLiteral("btExport"), QStringLiteral("导出(&D)"));
    btFormat = pushButton(this, QStringLiteral("btFormat"), QStringLiteral("格式(&G)"));
    btStyle = pushButton(this, QStringLiteral("btStyle"), QStringLiteral("表栏(&B)"));
    btExit = pushButton(this, QStringLiteral("btExit"), QStringLiteral("退出[&E]"));
    for (QPushButton *button : {btAdd, btRefresh, btPrint, btExport, btFormat, btStyle, btExit})
        bar->addWidget(button);
    bar->addStretch();
    layout->addLayout(bar);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(buildRepairPage(), QString::fromUtf8(Pages[0].caption));
    PageControl1->addTab(buildPickupPage(), QString::fromUtf8(Pages[1].caption));
    PageControl1->addTab(buildQueryPage(), QString::fromUtf8(Pages[2].caption));
    layout->addWidget(PageControl1, 1);
    // Connected after the pages are built. Adding the first tab already changes the current index,
    // and a reload at that moment would reach for grids and boxes that do not exist yet.
    connectControls();
    bool preview = false;
    // An unsuitable format is passed over quietly at this point; PrintRepairOrder reports it when
    // an order is printed.
    if (const QString format = GetDocPrintFormat(RepairKind, preview); IsReportTemplate(format))
        (void)frReport1.loadFromFile(format);
    // Fills the first page. The other two are read when their tab is opened.
    reload();
}

// --- pages ---------------------------------------------------------------------------------------

QWidget *TFormSH_Main::buildRepairPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *conditions = new QHBoxLayout;
    RadioButton1 = new QRadioButton(QStringLiteral("全部"), page);
    RadioButton2 = new QRadioButton(RepairWaiting, page);
    RadioButton3 = new QRadioButton(RepairUnderway, page);
    RadioButton1->setChecked(true);
    int at = 1;
    for (QRadioButton *radio : {RadioButton1, RadioButton2, RadioButton3}) {
        radio->setObjectName(QStringLiteral("RadioButton%1").arg(at++));
        conditions->addWidget(radio);
    }
    conditions->addWidget(new QLabel(QStringLiteral("返厂状态："), page));
    // The position is the value: reload passes the current index as factoryState, with 0 for "全部".
    // Inserting or reordering entries would change what is queried.
    ComboBox_FCZT = choiceBox(page, QStringLiteral("ComboBox_FCZT"), {QStringLiteral("全部"), FactoryNotSent, FactorySent, FactoryBack});
    conditions->addWidget(ComboBox_FCZT);
    // Left empty here; connectFilter adds the entries along with the handlers that interpret them.
    ComboBox_Field1 = choiceBox(page, QStringLiteral("ComboBox_Field1"), {});
    Edit_Filter1 = box(page, QStringLiteral("Edit_Filter1"));
    conditions->addWidget(ComboBox_Field1);
    conditions->addWidget(Edit_Filter1);
    conditions->addStretch();
    layout->addLayout(conditions);
    DBGridEh1 = listGrid(page, QStringLiteral("DBGridEh1"), SQL_WX);
    layout->addWidget(DBGridEh1, 1);
    auto *measures = new QHBoxLayout;
    measures->addWidget(new QLabel(QStringLiteral("维修措施："), page));
    Edit_WXCS = box(page, QStringLiteral("Edit_WXCS"));
    btWXCS = pushButton(page, QStringLiteral("btWXCS"), QStringLiteral("…"));
    btWXCS->setFixedWidth(28);
    measures->addWidget(Edit_WXCS, 1);
    measures->addWidget(btWXCS);
    layout->addLayout(measures);
    btStart = pushButton(page, QStringLiteral("btStart"), QStringLiteral("派工(开始维修)"));
    btToFactory = pushButton(page, QStringLiteral("btToFactory"), QStringLiteral("返厂维修"));
    btBack = pushButton(page, QStringLiteral("btBack"), QStringLiteral("返厂返回"));
    btParts = pushButton(page, QStringLiteral("btParts"), QStringLiteral("维修领料"));
    btFinish = pushButton(page, QStringLiteral("btFinish"), QStringLiteral("维修完成"));
    btCancelRepair = pushButton(page, QStringLiteral("btCancelRepair"), QStringLiteral("取消维修"));
    btDelete = pushButton(page, QStringLiteral("btDelete"), QStringLiteral("删除单据"));
    btPrintOrder = pushButton(page, QStringLiteral("btPrintOrder"), QStringLiteral("打印单据"));
    layout->addLayout(buttonRow({btStart, btToFactory, btBack, btParts, btFinish, btCancelRepair, btDelete, btPrintOrder}));
    return page;
}

// This page has no state conditions, just the text filter, so reload sends the page alone as its
// query.
QWidget *TFormSH_Main::buildPickupPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *conditions = new QHBoxLayout;
    ComboBox_Field2 = choiceBox(page, QStringLiteral("ComboBox_Field2"), {});
    Edit_Filter2 = box(page, QStringLiteral("Edit_Filter2"));
    conditions->addWidget(ComboBox_Field2);
    conditions->addWidget(Edit_Filter2);
    conditions->addStretch();
    layout->addLayout(conditions);
    DBGridEh2 = listGrid(page, QStringLiteral("DBGridEh2"), SQL_QJ);
    layout->addWidget(DBGridEh2, 1);
    btCollect = pushButton(page, QStringLiteral("btCollect"), QStringLiteral("收款取件"));
    btCredit = pushButton(page, QStringLiteral("btCredit"), QStringLiteral("欠款取件"));
    btPrintOrder2 = pushButton(page, QStringLiteral("btPrintOrder2"), QStringLiteral("打印维修单"));
    btRedo = pushButton(page, QStringLiteral("btRedo"), QStringLiteral("重新修理"));
    btCost2 = pushButton(page, QStringLiteral("btCost2"), QStringLiteral("费用明细"));
    layout->addLayout(buttonRow({btCollect, btCredit, btPrintOrder2, btRedo, btCost2}));
    return page;
}

QWidget *TFormSH_Main::buildQueryPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *conditions = new QGridLayout;
    DateTimePicker1 = PeriodDateBox("DateTimePicker1", page);
    DateTimePicker2 = PeriodDateBox("DateTimePicker2", page);
    // Starts the period on the first of the business month: on the 17th the range begins at the
    // 1st.
    DateTimePicker1->setDate(QDate(ServerToday.year(), ServerToday.month(), 1));
    ComboBox_Period = choiceBox(page, QStringLiteral("ComboBox_Period"),
                                {QStringLiteral("时段选择"), QStringLiteral("今天"), QStringLiteral("昨天"), QStringLiteral("上旬"),
                                 QStringLiteral("中旬"), QStringLiteral("下旬"), QStringLiteral("本月"), QStringLiteral("上月"),
                                 QStringLiteral("本年")});
    ComboBox_BM = choiceBox(page, QStringLiteral("ComboBox_BM"), {});
    (void)FillDeptList(SQL_BM, true, true, true);
    fillCombo(ComboBox_BM, SQL_BM);
    // The index goes into repairState with the same numbers the radio buttons of the first page
    // use: 1 for waiting, 2 for underway. Index 3, done, can be chosen only here.
    ComboBox_WXZT = choiceBox(page, QStringLiteral("ComboBox_WXZT"), {QStringLiteral("全部"), RepairWaiting, RepairUnderway, RepairDone});
    ComboBox_FCZT3 = choiceBox(page, QStringLiteral("ComboBox_FCZT3"), {QStringLiteral("全部"), FactoryNotSent, FactorySent, FactoryBack});
    ComboBox_QJZT = choiceBox(page, QStringLiteral("ComboBox_QJZT"), {QStringLiteral("全部"), PickupWaiting, PickedUp});
    btQuery = pushButton(page, QStringLiteral("btQuery"), QStringLiteral("开始汇总"));
    const std::pair<const char *, QWidget *> cells[] = {{"日期：", DateTimePicker1}, {"至", DateTimePicker2},   {"", ComboBox_Period},
                                                        {"部门：", ComboBox_BM},     {"维修状态", ComboBox_WXZT}, {"返厂状态", ComboBox_FCZT3},
                                                        {"取件状态", ComboBox_QJZT}, {"", btQuery}};
    // Counts grid columns, two for each pair and six to a row. The fourth pair starts at 6, which
    // gives row 1, column 0, and the eighth starts at 14, which gives row 2, column 2.
    int column = 0;
    for (const auto &[label, control] : cells) {
        conditions->addWidget(new QLabel(QString::fromUtf8(label), page), column / 6, column % 6);
        conditions->addWidget(control, column / 6, column % 6 + 1);
        column += 2;
    }
    layout->addLayout(conditions);
    DBGridEh3 = listGrid(page, QStringLiteral("DBGridEh3"), SQL_CX);
    layout->addWidget(DBGridEh3, 1);
    btCost3 = pushButton(page, QStringLiteral("btCost3"), QStringLiteral("费用明细"));
    btCancelCollect = pushButton(page, QStringLiteral("btCancelCollect"), QStringLiteral("取消取件"));
    layout->addLayout(buttonRow({btCost3, btCancelCollect}));
    return page;
}

void TFormSH_Main::connectControls()
{
    // Changing the tab reads the list again, so an order moved on one page shows up on the page it
    // now belongs to.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { reload(); });
    connect(btRefresh, &QPushButton::clicked, this, &TFormSH_Main::reload);
    for (QRadioButton *radio : {RadioButton1, RadioButton2, RadioButton3})
        connect(radio, &QRadioButton::clicked, this, &TFormSH_Main::reload);
    connect(ComboBox_FCZT, &QComboBox::activated, this, &TFormSH_Main::reload);
    connect(btQuery, &QPushButton::clicked, this, &TFormSH_Main::reload);
    connect(ComboBox_Period, &QComboBox::activated, this, [this] {
        // "本年" is this year, as the period "今年" sets it.
        const QString preset = ComboBox_Period->currentText();
        ApplyPeriod(preset == QStringLiteral("本年") ? QStringLiteral("今年") : preset, DateTimePicker1, DateTimePicker2);
    });
    connectFilter(ComboBox_Field1, Edit_Filter1, SQL_WX);
    connectFilter(ComboBox_Field2, Edit_Filter2, SQL_QJ);
    // Any of the three lists may signal a new current row, but showButtons works from list(), the
    // one on the visible page.
    for (db::Dataset *rows : {&SQL_WX, &SQL_QJ, &SQL_CX})
        connect(rows, &db::Dataset::currentChanged, this, &TFormSH_Main::showButtons);
    // Marks orders that were collected while an amount is still open. The values are read by row
    // index so that painting does not move the current record. The absolute value marks a negative
    // remainder too, and the epsilon ignores rounding rests.
    DBGridEh3->setRowForeground([this](int row) {
        const bool open = SQL_CX.valueAt(row, SQL_CX.fieldIndex(QStringLiteral("QJZT"))).toString() == PickedUp &&
                          qAbs(SQL_CX.numberAt(row, SQL_CX.fieldIndex(QStringLiteral("WJS")))) > db::MoneyEpsilon;
        return open ? CollectedOpen : QColor();
    });

    connect(btAdd, &QPushButton::clicked, this, [this] {
        (void)RunPicker(RepairOrderWindow, RepairOrderQuery{}, this);
        // The window's result is not consulted, because it can store orders and still be closed as
        // cancelled, for example with "继续登记" checked. The list is therefore read again in any
        // case.
        reload();
    });
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] {
        if (SQL_WX.isEmpty())
            return;
        (void)RunPicker(RepairOrderWindow, RepairOrderQuery{SQL_WX[QStringLiteral("ID")].asString()}, this);
        reload();
    });
    // On the second and third pages the parts are shown for reading. Only btParts on the first
    // page opens them as editable.
    connect(DBGridEh2, &QAbstractItemView::doubleClicked, this, [this] { showParts(SQL_QJ, false); });
    connect(DBGridEh3, &QAbstractItemView::doubleClicked, this, [this] { showParts(SQL_CX, false); });
    connect(btPrint, &QPushButton::clicked, this, [this] {
        PrintGrid(QString::fromUtf8(Pages[PageControl1->currentIndex()].title),
                  QStringLiteral("制表日期:") + ServerToday.toString(QStringLiteral("yyyy-MM-dd")), {}, 0, 1, 0, 9, list(), this);
    });
    connect(btExport, &QPushButton::clicked, this, [this] {
        (void)ExportToExcel(list(), QString::fromUtf8(Pages[PageControl1->currentIndex()].title), QStringLiteral("黑体"), 18, this);
    });
    connect(btFormat, &QPushButton::clicked, this, [this] {
        SetupPrintFormat(QStringLiteral("DJ"), RepairKind, this);
        bool preview = false;
        // The setup may have chosen another format, so the report engine is given the present one.
        if (const QString format = GetDocPrintFormat(RepairKind, preview); IsReportTemplate(format))
            (void)frReport1.loadFromFile(format);
    });
    connect(btStyle, &QPushButton::clicked, this,
            [this] { ShowDisplayStyle(grid(), QString::fromUtf8(Pages[PageControl1->currentIndex()].layout)); });
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);

    connect(btStart, &QPushButton::clicked, this, &TFormSH_Main::startRepair);
    // Sending out and coming back share one handler and differ in the action, the word in the date
    // prompt and the column that receives the date: FCRQ or FHRQ.
    connect(btToFactory, &QPushButton::clicked, this, [this] { toFactory(RepairAction::ToFactory, QStringLiteral("返厂日期"), "FCRQ"); });
    connect(btBack, &QPushButton::clicked, this, [this] { toFactory(RepairAction::BackFromFactory, QStringLiteral("返回日期"), "FHRQ"); });
    connect(btParts, &QPushButton::clicked, this, [this] { showParts(SQL_WX, true); });
    connect(btFinish, &QPushButton::clicked, this, &TFormSH_Main::finish);
    connect(btCancelRepair, &QPushButton::clicked, this, &TFormSH_Main::cancelRepair);
    connect(btDelete, &QPushButton::clicked, this, &TFormSH_Main::deleteOrder);
    connect(btPrintOrder, &QPushButton::clicked, this, [this] { printOrder(SQL_WX); });
    connect(Edit_WXCS, &QLineEdit::textEdited, this, [this] { Edit_WXCS->setProperty("edited", true); });
    connect(Edit_WXCS, &QLineEdit::editingFinished, this, [this] {
        // The box is also left without having been typed in, and then the stored measures must not
        // be written again.
        if (!Edit_WXCS->property("edited").toBool())
            return;
        // Cleared before the lookup, because the picker or a message takes the focus and may raise
        // editingFinished once more.
        Edit_WXCS->setProperty("edited", false);
        const Result<std::optional<QString>> match = MatchPhrase(FormDM->MainConnection, MeasurePhrase, Edit_WXCS->text().trimmed());
        if (!match) {
            ui::ShowError(this, QStringLiteral("读取失败！"), match.message());
            return;
        }
        QString code, name = match->value_or(QString());
        // After a match, name already holds the phrase and || skips the picker. Otherwise the
        // picker opens with the typed text and fills name. Cancelling it leads to showButtons,
        // which puts the stored measures back into the box.
        if (match->has_value() || ChooseCode(code, name, CodeTableQuery{MeasurePhrase.title, Edit_WXCS->text().trimmed(), MeasurePhrase.table}, this))
            takeMeasures(name);
        else
            showButtons();
    });
    connect(btWXCS, &QPushButton::clicked, this, [this] {
        QString code, name;
        if (ChooseCode(code, name, CodeTableQuery{MeasurePhrase.title, QString(), MeasurePhrase.table}, this))
            takeMeasures(name);
    });
    connect(btCollect, &QPushButton::clicked, this, &TFormSH_Main::collectPaid);
    connect(btCredit, &QPushButton::clicked, this, &TFormSH_Main::collectOnCredit);
    connect(btPrintOrder2, &QPushButton::clicked, this, [this] { printOrder(SQL_QJ); });
    connect(btRedo, &QPushButton::clicked, this, [this] {
        // When the move is refused, it has already shown the reason and refreshed the row, so the
        // whole list is read again only after success.
        if (confirmed(RepairAction::Redo) && move(SQL_QJ, RepairAction::Redo))
            reload();
    });
    connect(btCost2, &QPushButton::clicked, this, [this] { showParts(SQL_QJ, false); });
    connect(btCost3, &QPushButton::clicked, this, [this] { showParts(SQL_CX, false); });
    connect(btCancelCollect, &QPushButton::clicked, this, &TFormSH_Main::cancelCollection);
}

// Filters the loaded rows in place while the user types, without another query. The handlers keep
// a reference to rows, so it must be a dataset that lives as long as the form, as SQL_WX and
// SQL_QJ do.
void TFormSH_Main::connectFilter(QComboBox *field, QLineEdit *text, db::Dataset &rows)
{
    field->addItems({QStringLiteral("全部"), QStringLiteral("单据编号"), QStringLiteral("商品编码"), QStringLiteral("商品名称"),
                     QStringLiteral("客户名称"), QStringLiteral("联系电话")});
    const auto apply = [field, text, &rows] {
        const QString typed = text->text();
        // An emptied box removes the filter altogether instead of leaving one that matches
        // everything.
        if (typed.isEmpty()) {
            rows.setFilter({});
            return;
        }
        // Index 0, "全部", searches all the fields. Any other index is shifted by one for that
        // entry: index 3 gives FilterFields[2], which is SPMC.
        const QStringList fields = field->currentIndex() <= 0 ? FilterFields : QStringList{FilterFields.value(field->currentIndex() - 1)};
        // The dataset keeps this test after the handler has returned, so the field list and the
        // text are captured as copies. A row stays if at least one of the fields contains the
        // text, in upper or lower case.
        rows.setFilter([fields, typed](const db::RowView &row) {
            return std::any_of(fields.begin(), fields.end(),
                               [&](const QString &name) { return row.string(name).contains(typed, Qt::CaseInsensitive); });
        });
    };
    connect(text, &QLineEdit::textChanged, this, apply);
    connect(field, &QComboBox::activated, this, apply);
}

// --- lists and buttons ---------------------------------------------------------------------------

RepairPage TFormSH_Main::page() const
{
    // The plain cast relies on the values of RepairPage running in tab order.
    return RepairPage(PageControl1->currentIndex());
}

// The dataset of the visible page. Handlers tied to one page name their dataset directly; shared
// ones such as printing and export come through here.
db::Dataset &TFormSH_Main::list()
{
    db::Dataset *lists[] = {&SQL_WX, &SQL_QJ, &SQL_CX};
    return *lists[PageControl1->currentIndex()];
}

grid::DataGrid &TFormSH_Main::grid()
{
    grid::DataGrid *grids[] = {DBGridEh1, DBGridEh2, DBGridEh3};
    return *grids[PageControl1->currentIndex()];
}

// Reads the visible page's list under its present conditions, returns to the former row number,
// designs the grid's columns the first time and brings the buttons up to date. It runs at the
// start, on a tab change, after a changed condition and after most actions.
void TFormSH_Main::reload()
{
    RepairListQuery query;
    query.page = page();
    if (query.page == RepairPage::Repair) {
        // 0 stands for all orders, 1 for waiting and 2 for underway.
        query.repairState = RadioButton2->isChecked() ? 1 : RadioButton3->isChecked() ? 2 : 0;
        query.factoryState = ComboBox_FCZT->currentIndex();
        // Without the blocker, clear() would raise textChanged and run the filter handler. The
        // filter is instead removed explicitly, so the new list appears whole.
        const QSignalBlocker blocker(Edit_Filter1);
        Edit_Filter1->clear();
        SQL_WX.setFilter({});
    } else if (query.page == RepairPage::Query) {
        query.from = DateTimePicker1->date();
        query.to = DateTimePicker2->date();
        const QString dept = ComboBox_BM->currentData().toString();
        // The combo's entry for all departments carries AllCode, which the query receives as an
        // empty department.
        query.dept = dept == AllCode ? QString() : dept;
        query.repairState = ComboBox_WXZT->currentIndex();
        query.factoryState = ComboBox_FCZT3->currentIndex();
        query.pickupState = ComboBox_QJZT->currentIndex();
    }
    db::Dataset &rows = list();
    // Remembers the row's position, not its order number. If rows were added or dropped above it,
    // the same position may hold another order afterwards.
    const int at = rows.isActive() ? rows.recNo() : 1;
    // A failed read is reported, but the method goes on: the layout below waits for an active
    // dataset, and the buttons are still set to match what is there.
    if (const Outcome opened = OpenRepairList(rows, query); !opened)
        ui::ShowError(this, QStringLiteral("读取维修单失败！"), opened.message());
    (void)ApplyFieldFormats(rows);
    grid::DataGrid &shown = grid();
    // Done once for each grid, at its first successful read, because the designed columns are
    // built against an open dataset. Later reads skip it and leave the grid's columns as they are.
    if (!shown.property("laidOut").toBool() && rows.isActive()) {
        shown.clearColumns(); // the fields it took on its own at the first read
        AddDesignedColumns(shown, rows, Columns, {});
        (void)ApplyGridLayout(shown, QString::fromUtf8(Pages[PageControl1->currentIndex()].layout));
        shown.setProperty("laidOut", true);
        // Only the query page gets a footer, over the five amount columns.
        if (query.page == RepairPage::Query)
            SetupGridFooter(shown, QStringLiteral("ID"), QStringLiteral("ZJE,YJS,XJS,EJS,WJS"));
    }
    // Caps the remembered position at the length of the new list: row 8 of a list that now has 5
    // rows becomes row 5.
    rows.setRecNo(qMin(at, rows.recordCount()));
    // Called directly so that the buttons are right even if the read did not signal a change of
    // the current row.
    showButtons();
}

// Sets the visible page's controls from the current row and changes no data, so it may be called
// at any time. It is the common end of reload, move and the row change signal.
void TFormSH_Main::showButtons()
{
    const RepairStates current = StatesOf(list());
    // An empty list disables the button whatever the states say. StatesOf has already run by then,
    // so it has to accept a list without rows.
    const auto enable = [&](QPushButton *button, RepairAction action) {
        button->setEnabled(!list().isEmpty() && RepairActionAllowed(action, current));
    };
    switch (page()) {
    case RepairPage::Repair:
        enable(btStart, RepairAction::StartRepair);
        enable(btDelete, RepairAction::Delete);
        enable(btToFactory, RepairAction::ToFactory);
        enable(btBack, RepairAction::BackFromFactory);
        enable(btParts, RepairAction::Parts);
        enable(btFinish, RepairAction::Finish);
        enable(btCancelRepair, RepairAction::CancelRepair);
        enable(btPrintOrder, RepairAction::PrintOrder);
        enable(btWXCS, RepairAction::Measures);
        Edit_WXCS->setEnabled(btWXCS->isEnabled());
        // Replaces whatever is in the box with the current row's measures, so text belonging to
        // one order does not linger beside another. This setText does not count as typing and
        // starts no lookup.
        Edit_WXCS->setText(SQL_WX.isEmpty() ? QString() : SQL_WX[QStringLiteral("WXCS")].asString());
        break;
    case RepairPage::Pickup:
        // These need no more than a current row. The states are handed over when redoing or
        // collecting, and the outcome is checked there.
        for (QPushButton *button : {btCollect, btCredit, btPrintOrder2, btRedo, btCost2})
            button->setEnabled(!SQL_QJ.isEmpty());
        break;
    case RepairPage::Query:
        btCost3->setEnabled(!SQL_CX.isEmpty());
        enable(btCancelCollect, RepairAction::CancelCollection);
        break;
    }
}

// A transition without a question counts as confirmed. For the others, defaultYes settles which
// answer is preselected.
bool TFormSH_Main::confirmed(RepairAction action)
{
    const RepairTransition &transition = TransitionOf(action);
    return transition.question.isEmpty() || ui::AskYesNo(this, transition.question, ui::DefaultCaption, transition.defaultYes);
}

// Applies one transition to the current row and reports whether it went through; an empty list
// gives false without a message. extra holds further values for the transition, keyed by column
// name, such as the repairer or a date.
bool TFormSH_Main::move(db::Dataset &rows, RepairAction action, const QVariantMap &extra)
{
    if (rows.isEmpty())
        return false;
    // The states are passed as the list shows them, so the rule works from what the operator saw
    // when pressing the button.
    const Outcome moved = ApplyRepairTransition(FormDM->MainConnection, rows[QStringLiteral("ID")].asString(), action, StatesOf(rows), extra);
    if (!moved)
        warn(this, moved.message());
    (void)rows.requery(); // the row as stored, in place
    // Reached after a refusal too. The row has just been read again, so the buttons follow its
    // stored state and not the one that was shown before.
    showButtons();
    return bool(moved);
}

// --- page 1 ----------------------------------------------------------------------------------------

void TFormSH_Main::startRepair()
{
    QString code, name;
    // Choosing the repairer takes the place of a question: cancelling the picker leaves the order
    // unchanged. The query carries the order's department, and the choice is stored as both code
    // and name.
    if (SQL_WX.isEmpty() ||
        !ChooseEmployee(code, name, EmployeeQuery{QStringLiteral("维修人员"), QString(), SQL_WX[QStringLiteral("BMBM")].asString()}, this))
        return;
    (void)move(SQL_WX, RepairAction::StartRepair, {{QStringLiteral("JBRBM"), code}, {QStringLiteral("JBRMC"), name}});
}

// Asks the question first and the date second, and declining either leaves the order as it is.
// dateField names the column to fill.
void TFormSH_Main::toFactory(RepairAction action, const QString &dateWord, const char *dateField)
{
    if (SQL_WX.isEmpty() || !confirmed(action))
        return;
    // The prompt yields a bare date, while the stored value is a date with a time, so the start of
    // that day is used.
    if (const std::optional<QDate> day = TFormSH_InputDate::Ask(this, dateWord))
        (void)move(SQL_WX, action, {{QString::fromLatin1(dateField), day->startOfDay()}});
}

void TFormSH_Main::finish()
{
    if (SQL_WX.isEmpty())
        return;
    // Checked ahead of the question, so the user is not asked to confirm something that would then
    // be refused.
    if (const QString refusal = FinishRefusal(SQL_WX[QStringLiteral("WXCS")].asString(), StatesOf(SQL_WX)); !refusal.isEmpty()) {
        warn(this, refusal);
        // Missing measures can be supplied on this page, so the focus goes to their box. Other
        // refusals get the message alone.
        if (SQL_WX[QStringLiteral("WXCS")].asString().trimmed().isEmpty())
            Edit_WXCS->setFocus();
        return;
    }
    if (confirmed(RepairAction::Finish) && move(SQL_WX, RepairAction::Finish))
        reload();
}

void TFormSH_Main::cancelRepair()
{
    // Uses CancelRepair and not the general move, but keeps to the same pattern: the states on
    // screen are handed over, a refusal is shown, and the row is read again either way.
    if (SQL_WX.isEmpty() || !confirmed(RepairAction::CancelRepair))
        return;
    if (const Outcome cancelled = CancelRepair(FormDM->MainConnection, SQL_WX[QStringLiteral("ID")].asString(), StatesOf(SQL_WX));
        !cancelled)
        warn(this, cancelled.message());
    (void)SQL_WX.requery();
    showButtons();
}

void TFormSH_Main::deleteOrder()
{
    // The tests run from left to right, so an operator without the delete right is turned away
    // before any question appears.
    if (SQL_WX.isEmpty() || DocRightDenied(RepairKind, QStringLiteral("Delete")) || !confirmed(RepairAction::Delete))
        return;
    if (const Outcome deleted = DeleteRepairOrder(FormDM->MainConnection, SQL_WX[QStringLiteral("ID")].asString()); !deleted)
        ui::ShowError(this, QStringLiteral("删除失败！"), deleted.message());
    else
        ui::ShowMsg(this, QStringLiteral("删除成功！"));
    // Reads the whole list, since a deleted order has no row left to refresh. After a failure this
    // shows what is really stored.
    reload();
}

void TFormSH_Main::takeMeasures(const QString &text)
{
    // Shown first and stored second. If the move is refused, the showButtons call at its end puts
    // the stored measures back into the box.
    Edit_WXCS->setText(text);
    (void)move(SQL_WX, RepairAction::Measures, {{QStringLiteral("WXCS"), text}});
}

void TFormSH_Main::printOrder(db::Dataset &rows)
{
    if (rows.isEmpty())
        return;
    // The header and lines are opened anew by order number instead of being taken from the list
    // row. Both live until PrintRepairOrder has returned.
    db::Dataset header(&FormDM->MainConnection), lines(&FormDM->MainConnection);
    if (const Outcome opened = OpenRepairOrder(FormDM->MainConnection, rows[QStringLiteral("ID")].asString(), header, lines); !opened) {
        ui::ShowError(this, QStringLiteral("打开单据失败！"), opened.message());
        return;
    }
    PrintRepairOrder(this, frReport1, header, lines);
}

// The parts window receives a pointer to the list itself and reads the order from its current row,
// so the list must stay on that row while the window is open. Only an editable window can have
// changed the order, so only then is the row read again.
void TFormSH_Main::showParts(db::Dataset &rows, bool editable)
{
    if (rows.isEmpty())
        return;
    (void)RunPicker(RepairPartsWindow, RepairPartsQuery{&rows, editable}, this);
    if (editable) {
        (void)rows.requery();
        showButtons();
    }
}

// --- collections -----------------------------------------------------------------------------------

void TFormSH_Main::collectPaid()
{
    if (SQL_QJ.isEmpty())
        return;
    // Number and states are taken before the payment dialog opens. CollectRepair is later given
    // the state in which the operator began, not one read afterwards.
    const QString id = SQL_QJ[QStringLiteral("ID")].asString();
    const RepairStates seen = StatesOf(SQL_QJ);
    db::Dataset header(&FormDM->MainConnection), payment(&FormDM->MainConnection), methods(&FormDM->MainConnection);
    Outcome opened = OpenPickupMethods(methods);
    // The payment rows are opened only if the header could be. The message comes from the header's
    // error when it has one, and otherwise from the payment's.
    if (opened && (!header.open(QStringLiteral("select * from WXD_ZB where ID=:ID"), {{QStringLiteral("ID"), id}}) ||
                   !payment.open(QStringLiteral("select * from WXD_JS where ID=:ID"), {{QStringLiteral("ID"), id}})))
        opened = Outcome::failure(header.lastError().isEmpty() ? payment.lastError() : header.lastError());
    if (!opened) {
        ui::ShowError(this, QStringLiteral("打开单据失败！"), opened.message());
        return;
    }
    // Gives the amounts two decimals for display in the dialog, so 12.5 appears as 12.50. The
    // stored values are not touched.
    for (int field = 0; field < header.fieldCount(); ++field) {
        if (header.fieldInfo(field).type == db::FieldType::Float)
            header.fieldInfo(field).displayFormat = QStringLiteral("0.00");
    }
    PaymentQuery query; // back-office mode: no options
    query.header = &header;
    query.lines = &payment;
    query.methods = &methods;
    if (RunPicker(PaymentDialog, query, this)) {
        // Looked at after the dialog, when the header reflects the payment entered. With 20 still
        // open, the operator needs the arrears right and must then confirm; with 0 open, the
        // collection goes ahead without a question.
        const bool arrears = header[QStringLiteral("WJS")].asFloat() > db::MoneyEpsilon;
        if (arrears && OtherRightDenied(nullptr, ArrearsRight)) {
            warn(this, ArrearsRefusedText);
        } else if (!arrears || ui::AskYesNo(this, QStringLiteral("有欠款，您确信要取件吗？"), QStringLiteral("提示"))) {
            // The header and payment rows from the dialog are handed over only at this point. When
            // the dialog is cancelled, the right is missing or the answer is no, CollectRepair is
            // not called.
            if (const Outcome collected = CollectRepair(FormDM->MainConnection, id, seen, {ServerToday, &header, &payment}); !collected)
                ui::ShowError(this, QStringLiteral("保存失败！"), collected.message());
        }
    }
    // Runs on each path past the opening of the order, so the list shows the stored state even
    // after a cancelled or failed collection.
    reload();
}

void TFormSH_Main::collectOnCredit()
{
    // The counterpart of collectPaid without a payment dialog: CollectRepair gets the business
    // date but no header or payment rows.
    if (SQL_QJ.isEmpty())
        return;
    // On credit the whole amount stays open: the same right as a paid collection with a remainder.
    if (SQL_QJ[QStringLiteral("WJS")].asFloat() > db::MoneyEpsilon && OtherRightDenied(nullptr, ArrearsRight)) {
        warn(this, ArrearsRefusedText);
        return;
    }
    // Comes after the check of the arrears right, so an operator who may not leave an amount open
    // is refused without being asked.
    if (!confirmed(RepairAction::Collect))
        return;
    if (const Outcome collected =
            CollectRepair(FormDM->MainConnection, SQL_QJ[QStringLiteral("ID")].asString(), StatesOf(SQL_QJ), {ServerToday});
        !collected)
        ui::ShowError(this, QStringLiteral("保存失败！"), collected.message());
    reload();
}

void TFormSH_Main::cancelCollection()
{
    if (SQL_CX.isEmpty() || !confirmed(RepairAction::CancelCollection))
        return;
    // The leading :: names the free function of the order rules; the member it is called from
    // differs from it only in the first letter.
    if (const Outcome cancelled = ::CancelCollection(FormDM->MainConnection, SQL_CX[QStringLiteral("ID")].asString()); !cancelled)
        warn(this, cancelled.message());
    // Read again after a refusal as well, so the query page shows the order's present state and
    // amounts.
    reload();
}
