/*
 * Shows the dictionary's tables in a grid with a check box per row, under a group of category
 * boxes that set the ticks of a whole category at once. The constructor builds the boxes and an
 * empty grid, and setTables then fills it from m_tables. Ticking and reading the ticks both go
 * through the row index, which is the same in the grid and in m_tables, so the grid must keep the
 * list's order and length. A click on a category box changes the rows first and emits
 * categoryClicked after that.
 */
#include "accountsets/forms/TableTickList.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int TickColumn = 2;
constexpr int BoxesPerRow = 4;

} // namespace

QList<std::pair<QString, QString>> TableCategories(bool withSystemData)
{
    QList<std::pair<QString, QString>> categories{{QStringLiteral("1"), QStringLiteral("基础数据")}, {QStringLiteral("2"), QStringLiteral("业务数据")},
                                                  {QStringLiteral("3"), QStringLiteral("库存数据")}, {QStringLiteral("4"), QStringLiteral("帐务数据")},
                                                  {QStringLiteral("6"), QStringLiteral("资产数据")}, {QStringLiteral("7"), QStringLiteral("工资数据")},
                                                  {QStringLiteral("8"), QStringLiteral("期初数据")}};
    if (withSystemData)
        categories.append({QStringLiteral("9"), QStringLiteral("系统数据")});
    return categories;
}

// Both out pointers are written unconditionally, so neither may be null. The window is the
// buttons' parent and deletes them.
void AddStartExitButtons(QWidget *window, QBoxLayout *layout, QPushButton **start, QPushButton **exit)
{
    auto *tools = new QHBoxLayout;
    *start = new QPushButton(QStringLiteral("开始[&K]"), window);
    (*start)->setObjectName(QStringLiteral("tbStart"));
    *exit = new QPushButton(QStringLiteral("退出[&E]"), window);
    (*exit)->setObjectName(QStringLiteral("tbExit"));
    tools->addWidget(*start);
    tools->addWidget(*exit);
    tools->addStretch();
    layout->addLayout(tools);
}

TableTickList::TableTickList(const QList<std::pair<QString, QString>> &categories, const QString &title, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *kinds = new QGroupBox(title, this);
    auto *grid = new QGridLayout(kinds);
    int position = 0;
    for (const auto &[category, caption] : categories) {
        auto *box = new QCheckBox(caption, kinds);
        box->setObjectName(QStringLiteral("Category") + category);
        CategoryBoxes.insert(category, box);
        // Fills the grid row by row: with four boxes per row, position 5 lands in row 1, column 1.
        grid->addWidget(box, position / BoxesPerRow, position % BoxesPerRow);
        ++position;
        // clicked, unlike toggled, stays silent when code calls setChecked, so only the operator's
        // clicks reach the rows. The code is copied into the lambda because the loop's reference
        // is gone by the time of a click.
        connect(box, &QCheckBox::clicked, this, [this, code = category](bool ticked) {
            tickCategory(code, ticked);
            emit categoryClicked(code, ticked);
        });
    }
    layout->addWidget(kinds);
    Grid = new QTableWidget(0, 4, this);
    Grid->setObjectName(QStringLiteral("DBGridEh1"));
    Grid->setHorizontalHeaderLabels({QStringLiteral("表名"), QStringLiteral("表说明"), QStringLiteral("选中"), QStringLiteral("类别")});
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    layout->addWidget(Grid, 1);
}

void TableTickList::setTables(const QList<DictionaryTable> &tables)
{
    m_tables = tables;
    // The rows must exist before setItem can place anything in them. A second call replaces the
    // old items, so earlier ticks are lost.
    Grid->setRowCount(int(m_tables.size()));
    for (int r = 0; r < m_tables.size(); ++r) {
        Grid->setItem(r, 0, new QTableWidgetItem(m_tables[r].name));
        Grid->setItem(r, 1, new QTableWidgetItem(m_tables[r].description));
        auto *tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        tick->setCheckState(Qt::Unchecked);
        Grid->setItem(r, TickColumn, tick);
        Grid->setItem(r, 3, new QTableWidgetItem(m_tables[r].category));
    }
}

void TableTickList::tickCategory(const QString &category, bool ticked)
{
    // Overwrites ticks set by hand on single rows of the category; rows of other categories keep
    // theirs.
    for (int r = 0; r < m_tables.size(); ++r)
        if (m_tables[r].category == category)
            Grid->item(r, TickColumn)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

QStringList TableTickList::tickedTables() const
{
    QStringList tables;
    for (int r = 0; r < m_tables.size(); ++r)
        if (Grid->item(r, TickColumn)->checkState() == Qt::Checked)
            tables << m_tables[r].name;
    return tables;
}
