/*
 * Edits the warehouses of the department chosen in the tree, which is only browsed here. Opening a
 * node stores its code in m_dept, opens the rows and then hooks their field rules; new rows later
 * take their department from m_dept. Loading and expanding the tree use the same department
 * condition, so a lower level follows the same filter as the first one.
 */
#include "masterdata/forms/FormZL_CK.h"

#include "core/CategoryTree.h"
#include "core/GridLayout.h"

#include <QTreeWidget>

namespace {

QList<grid::GridColumn> warehouseColumns()
{
    QList<grid::GridColumn> columns;
    for (const auto &[field, title] : {std::pair{"BM", "编码"}, {"MC", "名称"}, {"DZ", "地址"}, {"DH", "电话"},
                                       {"LXR", "联系人"}, {"CCTJ", "存储条件"}, {"BMBM", "所属部门"}, {"QY_FLAG", "启用"}}) {
        grid::GridColumn column;
        column.fieldName = QLatin1String(field);
        column.title = QString::fromUtf8(title);
        columns << column;
    }
    // Counted from zero, 5 is CCTJ, whose button opens the storage condition chooser, and 7 is
    // QY_FLAG.
    columns[5].kind = grid::CellKind::Button;
    columns[7].kind = grid::CellKind::CheckBox;
    return columns;
}

} // namespace

TFormZL_CK::TFormZL_CK(QWidget *parent)
    : MasterList(parent, QStringLiteral("FormZL_CK"), QStringLiteral("仓库资料"), QStringLiteral("tv_bm"),
                 QStringLiteral("数据还没有保存，您确信要退出吗？"))
{
    setUpGrid(warehouseColumns());
    ApplyGridLayout(*grid());
    connect(grid(), &grid::DataGrid::cellButtonClicked, this, [this](int column) {
        // The column is recognised by its field name, so the check still holds when columns are
        // shown in another order.
        if (grid()->fieldName(column) == QLatin1String("CCTJ"))
            chooseStorageCondition();
    });
    LoadCategoryTree(*tree(), QStringLiteral("%"), QStringLiteral("部门"), DepartmentTreeCondition(false), DepartmentTable,
                     false, true);
    chooseNode(tree()->currentItem());
}

bool TFormZL_CK::openNode(QTreeWidgetItem *node)
{
    m_dept = CategoryNodeData(node);
    if (!OpenDepartmentRows(list(), WarehouseTable, m_dept))
        return false;
    ApplyFieldFormats(list());
    HookWarehouseFieldRules(list(), this);
    return true;
}

bool TFormZL_CK::expandNode(QTreeWidgetItem *node)
{
    return ExpandCategory(node, false, DepartmentTreeCondition(false), DepartmentTable, true);
}

bool TFormZL_CK::insertRefused(QTreeWidgetItem *node)
{
    // The helper gets expandNode as a callback, so it can have the node's children loaded under
    // this window's own condition before it judges whether the node is a leaf.
    return InsertRefusedOutsideLeaf(this, node, [this](QTreeWidgetItem *n) { return expandNode(n); });
}

void TFormZL_CK::setNewRowDefaults(const QString &proposal)
{
    SetNewWarehouseDefaults(list(), proposal, m_dept);
}

bool TFormZL_CK::deleteRefused(const QString &code)
{
    return WarehouseDeleteRefused(this, code);
}

bool TFormZL_CK::saveRows()
{
    return SaveWarehouses(this, list());
}

void TFormZL_CK::chooseStorageCondition()
{
    // With no rows there is no record to take the value.
    if (list().isEmpty())
        return;
    // No result leaves the field untouched, while an empty string that is returned counts as a
    // choice and is written.
    if (const std::optional<QString> condition = ChooseStorageCondition(this))
        list().field(QStringLiteral("CCTJ")).setValue(*condition);
}
