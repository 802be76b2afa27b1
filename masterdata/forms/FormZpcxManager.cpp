/*
 * Assigns goods to a promotion plan and takes them out again. The plan box, the tab, the category
 * tree and the three price conditions together decide what btHZClick() loads into m_goods, and the
 * search text then filters that dataset through applyFilter(). Moving goods goes through
 * movePlanOf(), which writes the plan for a list of codes and reloads on success. The tab decides
 * both what is listed and the direction of a move, so currentTab() is asked again at each step.
 * Plans are read into the combo box once and m_plans is closed again, leaving the box as the
 * holder of the chosen code.
 */
#include "masterdata/forms/FormZpcxManager.h"

#include "core/CategoryTree.h"
#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/Settings.h"
#include "core/Paging.h"
#include "core/WindowControls.h"
#include "masterdata/forms/FormZL_ZPCX.h"
#include "masterdata/forms/MasterList.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString CategoryTable = QStringLiteral("BM_SPLB");

QList<grid::GridColumn> goodsColumns()
{
    QList<grid::GridColumn> columns;
    // The SX01 to SX03 titles stay empty here because the constructor fills them from
    // AttributeCaptions once the columns are in the grid.
    const QList<std::pair<const char *, const char *>> fields{
        {"BM", "编码"},   {"TM", "条码"},     {"MC", "名称"},     {"SX01", ""},       {"SX02", ""},
        {"SX03", ""},     {"JLDW", "单位"},   {"JJ", "进价"},     {"PFJ", "批发价"},  {"LSJ", "零售价"},
        {"HYJ", "会员价"}, {"ZP_FLAG", "赠品"}, {"DZ_FLAG", "打折"}, {"JF_FLAG", "积分"}};
    for (const auto &[field, title] : fields) {
        grid::GridColumn column;
        column.fieldName = QLatin1String(field);
        column.title = QString::fromUtf8(title);
        column.readOnly = true;
        // The suffix alone selects the check box, so ZP_FLAG, DZ_FLAG and JF_FLAG get one and a
        // new column ending in _FLAG would too.
        if (QByteArray(field).endsWith("_FLAG"))
            column.kind = grid::CellKind::CheckBox;
        columns << column;
    }
    return columns;
}

} // namespace

TFormZpcxManager::TFormZpcxManager(QWidget *parent) : QWidget(parent), m_plans(&FormDM->MainConnection), m_goods(&FormDM->MainConnection)
{
    // ApplyGridLayout() receives this object name on the first successful load, which showTab()
    // below can already trigger, so it has to be set before that.
    setObjectName(QStringLiteral("FormZpcxManager"));
    setWindowTitle(QStringLiteral("赠品促销管理"));

    DBLookupComboboxEh_FA = new QComboBox(this);
    DBLookupComboboxEh_FA->setObjectName(QStringLiteral("DBLookupComboboxEh_FA"));
    DBLookupComboboxEh_FA->setMinimumWidth(220);
    QPushButton *btModify = ui::PushButton("btModify", QStringLiteral("编辑赠品促销方案[&B]"), this);
    btAddOrMoveAll = ui::PushButton("btAddOrMoveAll", QStringLiteral("全部移出[&Y]"), this);
    QPushButton *btExit = ui::PushButton("btExit", QStringLiteral("退出[&E]"), this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("当前赠品促销方案："), this));
    top->addWidget(DBLookupComboboxEh_FA);
    top->addWidget(btModify);
    top->addStretch(1);
    top->addWidget(btAddOrMoveAll);
    top->addWidget(btExit);

    TC = new QTabBar(this);
    TC->setObjectName(QStringLiteral("TC"));
    TC->addTab(QStringLiteral("&1.当前方案适用商品"));
    TC->addTab(QStringLiteral("&2.待添加商品"));

    auto *conditions = new QGridLayout;
    conditions->addWidget(new QLabel(QStringLiteral("汇总条件："), this), 0, 0);
    const QStringList operators{QStringLiteral("等于"), QStringLiteral("大于"), QStringLiteral("小于")};
    for (int i = 0; i < 3; ++i) {
        m_priceTypes[size_t(i)] = new QComboBox(this);
        m_priceTypes[size_t(i)]->setObjectName(QStringLiteral("ComboBox_JG%1").arg(i + 1));
        m_priceTypes[size_t(i)]->addItems(PriceManagerTypeNames);
        // The index found in PriceTypeColumns is used on a box filled from PriceManagerTypeNames,
        // and btHZClick() maps it back the same way. Both lists must therefore keep the same
        // order.
        m_priceTypes[size_t(i)]->setCurrentIndex(PriceTypeColumns.indexOf(QStringLiteral("LSJ")));
        m_prices[size_t(i)] = new QLineEdit(this);
        m_prices[size_t(i)]->setObjectName(QStringLiteral("Edit_JG%1").arg(i + 1));
        // Each condition takes three cells after the label in column 0: i = 0 uses columns 1 to 3,
        // i = 1 uses 4 to 6 and i = 2 uses 7 to 9, which leaves column 10 for the button.
        conditions->addWidget(m_priceTypes[size_t(i)], 0, 1 + 3 * i);
        conditions->addWidget(new QLabel(operators[i], this), 0, 2 + 3 * i);
        conditions->addWidget(m_prices[size_t(i)], 0, 3 + 3 * i);
    }
    QPushButton *btHZ = ui::PushButton("btHZ", QStringLiteral("汇总[&H]"), this);
    conditions->addWidget(btHZ, 0, 10);
    ComboBox_FilterItems = new QComboBox(this);
    ComboBox_FilterItems->setObjectName(QStringLiteral("ComboBox_FilterItems"));
    FillProductSearchFields(*ComboBox_FilterItems);
    Edit_Filter = new QLineEdit(this);
    Edit_Filter->setObjectName(QStringLiteral("Edit_Filter"));
    auto *filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("过滤(F1)："), this));
    filter->addWidget(ComboBox_FilterItems);
    filter->addWidget(Edit_Filter, 1);

    tv_lb = new QTreeWidget(this);
    tv_lb->setObjectName(QStringLiteral("tv_lb"));
    tv_lb->setHeaderHidden(true);
    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setReadOnly(true);
    m_grid->setDataset(&m_goods);
    for (const grid::GridColumn &column : goodsColumns())
        m_grid->addColumn(column);
    for (int i = 0; i < 3; ++i)
        m_grid->setColumnTitle(m_grid->columnOf(QStringLiteral("SX0%1").arg(i + 1)), AttributeCaptions[size_t(i)]);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(TC);
    rightLayout->addLayout(conditions);
    rightLayout->addLayout(filter);
    rightLayout->addWidget(m_grid, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(TreeBesideList(this, tv_lb, right), 1);
    resize(1000, 600);

    // The first fill runs before the signals are connected, so building the plan list and the tree
    // starts no queries of its own; showTab() then does the one initial load.
    loadPlans();
    LoadCategoryTree(*tv_lb, QStringLiteral("%"), QStringLiteral("商品类别"), {}, CategoryTable, false, true);
    showTab();

    connect(DBLookupComboboxEh_FA, &QComboBox::currentIndexChanged, this, &TFormZpcxManager::btHZClick);
    connect(TC, &QTabBar::currentChanged, this, &TFormZpcxManager::showTab);
    // The current item can be null, for example when the tree is emptied, and the root has no
    // parent; neither is expanded here, but the goods are listed again in both cases.
    connect(tv_lb, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) {
        if (node && node->parent())
            ExpandCategory(node, false, {}, CategoryTable, true);
        btHZClick();
    });
    connect(tv_lb, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem *node) { ExpandCategory(node, false, {}, CategoryTable, true); });
    connect(btHZ, &QPushButton::clicked, this, &TFormZpcxManager::btHZClick);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &TFormZpcxManager::moveCurrentGoods);
    connect(btAddOrMoveAll, &QPushButton::clicked, this, &TFormZpcxManager::moveAllGoods);
    connect(btModify, &QPushButton::clicked, this, &TFormZpcxManager::editPlans);
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);
    connect(Edit_Filter, &QLineEdit::textChanged, this, &TFormZpcxManager::applyFilter);
    // Clearing a non-empty search text emits textChanged, so the filter is renewed for the newly
    // chosen field without a separate call.
    connect(ComboBox_FilterItems, &QComboBox::currentIndexChanged, Edit_Filter, &QLineEdit::clear);
    auto *focusFilter = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // F1 reacts only while the focus is on this form or one of its children.
    focusFilter->setContext(Qt::WidgetWithChildrenShortcut);
    connect(focusFilter, &QShortcut::activated, Edit_Filter, [this] { Edit_Filter->setFocus(); });
    InstallEnterToTab(this);
}

QPushButton *TFormZpcxManager::button(const QString &objectName) const
{
    // Searches the children recursively by object name and returns null when no push button
    // carries it.
    return findChild<QPushButton *>(objectName);
}

void TFormZpcxManager::loadPlans()
{
    const QString chosen = currentPlan();
    // Clearing and refilling would otherwise emit currentIndexChanged and reload the goods in
    // between. The block lasts until the method returns, so callers must list the goods themselves
    // afterwards, as the constructor and editPlans() do.
    const QSignalBlocker block(DBLookupComboboxEh_FA);
    DBLookupComboboxEh_FA->clear();
    if (!OpenPlanList(m_plans)) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), m_plans.lastError());
        return;
    }
    for (bool more = m_plans.first(); more && !m_plans.eof(); more = m_plans.next()) {
        const QString code = m_plans.field(QStringLiteral("BM")).asString();
        DBLookupComboboxEh_FA->addItem(code + QLatin1Char(' ') + m_plans.field(QStringLiteral("MC")).asString(), code);
    }
    // Restores the earlier choice by its code. If that plan is gone, findData() gives -1, which
    // also undoes the automatic selection of the first added item, and currentPlan() becomes
    // empty.
    DBLookupComboboxEh_FA->setCurrentIndex(DBLookupComboboxEh_FA->findData(chosen));
    m_plans.close();
}

QString TFormZpcxManager::currentPlan() const
{
    // With nothing selected the item data is invalid and converts to an empty string.
    return DBLookupComboboxEh_FA->currentData().toString();
}

PlanGoodsTab TFormZpcxManager::currentTab() const
{
    return TC->currentIndex() == 0 ? PlanGoodsTab::InPlan : PlanGoodsTab::Addable;
}

void TFormZpcxManager::showTab()
{
    const bool inPlan = currentTab() == PlanGoodsTab::InPlan;
    btAddOrMoveAll->setText(inPlan ? QStringLiteral("全部移出[&Y]") : QStringLiteral("全部添加[&T]"));
    m_grid->setToolTip(inPlan ? QStringLiteral("双击=>将本品移出当前方案") : QStringLiteral("双击=>将本品添加到当前方案"));
    btHZClick();
}

void TFormZpcxManager::btHZClick()
{
    QList<PriceCondition> conditions;
    // The loop index doubles as the operator: 0 is 等于, 1 is 大于 and 2 is 小于, matching the labels in
    // the constructor. With LSJ chosen and "10" typed in the second box, the condition is {LSJ, 1,
    // "10"}. The text is passed on as typed, including an empty one.
    for (size_t i = 0; i < m_prices.size(); ++i)
        conditions << PriceCondition{PriceTypeColumns.value(m_priceTypes[i]->currentIndex()), int(i), m_prices[i]->text()};
    const QTreeWidgetItem *node = tv_lb->currentItem();
    const ui::WaitCursor wait;
    if (!LoadPlanGoods(m_goods, currentPlan(), node ? CategoryNodeData(node) : QString(), conditions, currentTab())) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), m_goods.lastError());
        return;
    }
    if (m_goods.isActive()) {
        ApplyFieldFormats(m_goods);
        // The layout is tried at each load until ApplyGridLayout() returns true, and is left alone
        // from then on.
        if (!m_layoutApplied)
            m_layoutApplied = ApplyGridLayout(*m_grid, objectName());
    }
    // A reload is always followed by the filter, so a search text typed earlier also applies to
    // the new rows.
    applyFilter();
}

void TFormZpcxManager::applyFilter()
{
    FilterPlanGoods(m_goods, currentPlan(), currentTab(), ProductSearchColumns(ComboBox_FilterItems->currentText()),
                    Edit_Filter->text().trimmed());
}

bool TFormZpcxManager::movePlanOf(const QStringList &codes)
{
    // An empty plan code takes the goods out of their plan; on the other tab they receive the
    // chosen one.
    const QString plan = currentTab() == PlanGoodsTab::InPlan ? QString() : currentPlan();
    if (const Outcome moved = SetGoodsPlan(FormDM->MainConnection, codes, plan); !moved) {
        ui::ShowError(this, QStringLiteral("保存失败！原因："), moved.message());
        return false;
    }
    // Reloading happens only after a successful write; after an error the list stays as it was.
    btHZClick();
    return true;
}

void TFormZpcxManager::moveCurrentGoods()
{
    if (!m_goods.isActive() || m_goods.isEmpty())
        return;
    const bool inPlan = currentTab() == PlanGoodsTab::InPlan;
    if (ui::AskYesNo(this, inPlan ? QStringLiteral("您确信要将本品移出当前方案吗?") : QStringLiteral("您确信要将本品添加到当前方案吗?")))
        movePlanOf({m_goods.field(QStringLiteral("BM")).asString()});
}

void TFormZpcxManager::moveAllGoods()
{
    if (!m_goods.isActive() || m_goods.isEmpty())
        return;
    const bool inPlan = currentTab() == PlanGoodsTab::InPlan;
    if (!ui::AskYesNo(this, inPlan ? QStringLiteral("您确信要将全部商品移出当前方案吗?")
                                   : QStringLiteral("您确信要将全部商品添加到当前方案吗?")))
        return;
    // The codes are copied out before the move because movePlanOf() reloads m_goods, the dataset
    // being read here.
    QStringList codes;
    const int code = m_goods.fieldIndex(QStringLiteral("BM"));
    for (int row = 0; row < m_goods.recordCount(); ++row)
        codes << m_goods.valueAt(row, code).toString();
    movePlanOf(codes);
}

void TFormZpcxManager::editPlans()
{
    TFormZL_ZPCX editor(this);
    // exec() blocks until the editor closes. Its result is ignored, so the plans are read again
    // however it ended, and the goods are listed explicitly since loadPlans() suppresses the
    // signal.
    editor.exec();
    loadPlans();
    btHZClick();
}

void TFormZpcxManager::keyPressEvent(QKeyEvent *event)
{
    // A plain QWidget, unlike a QDialog, does not close on Escape by itself.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
