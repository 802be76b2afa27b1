/*
 * Edits the departments under one tree node at a time, on top of the shared master list window.
 * The node last opened is kept in m_node, and the defaults of new rows and the save both read it,
 * so a node has to be opened before either runs. The real rules sit in the department helpers; the
 * class supplies them with the list, the table and the node.
 */
#include "masterdata/forms/FormZL_BM.h"

#include "core/CategoryTree.h"
#include "core/GridLayout.h"
#include "core/Lookups.h"
#include "masterdata/PickerRules.h"

#include <QTreeWidget>

namespace {

QList<grid::GridColumn> departmentColumns()
{
    QList<grid::GridColumn> columns;
    for (const auto &[field, title] : {std::pair{"BM", "编码"}, {"MC", "名称"}, {"DZ", "地址"}, {"DH", "电话"},
                                       {"LXR", "联系人"}, {"LX", "部门类型"}, {"QY_FLAG", "启用"}}) {
        grid::GridColumn column;
        column.fieldName = QLatin1String(field);
        column.title = QString::fromUtf8(title);
        columns << column;
    }
    // Positions count from zero in the list above: 5 is LX and 6 is QY_FLAG. Inserting or moving a
    // pair there means changing these too.
    columns[5].kind = grid::CellKind::DropDown;
    columns[5].pickList = {HeadOfficeKind, OwnStoreKind, FranchiseKind, SectionKind};
    columns[6].kind = grid::CellKind::CheckBox;
    return columns;
}

} // namespace

TFormZL_BM::TFormZL_BM(QWidget *parent)
    : MasterList(parent, QStringLiteral("FormZL_BM"), QStringLiteral("部门资料"), QStringLiteral("tv_lb"),
                 QStringLiteral("数据没有保存，您确信要退出吗？"))
{
    setUpGrid(departmentColumns());
    ApplyGridLayout(*grid());
    loadTree();
}

void TFormZL_BM::loadTree()
{
    LoadCategoryTree(*tree(), QStringLiteral("*"), QStringLiteral("部门资料"), {}, DepartmentTable, false, false);
    chooseNode(tree()->currentItem());
}

bool TFormZL_BM::openNode(QTreeWidgetItem *node)
{
    m_node = DepartmentNodeOf(CategoryNodeData(node), TreeDepth(node));
    const bool opened = OpenDepartments(list(), m_node);
    // The open can succeed and still leave the list closed, in which case there are no fields to
    // format or hook.
    if (opened && list().isActive()) {
        ApplyFieldFormats(list());
        HookCodeRule(list(), DepartmentTable, this);
    }
    return opened;
}

bool TFormZL_BM::expandNode(QTreeWidgetItem *node)
{
    return ExpandCategory(node, false, {}, DepartmentTable, false);
}

void TFormZL_BM::setNewRowDefaults(const QString &proposal)
{
    SetNewDepartmentDefaults(list(), proposal, m_node);
}

bool TFormZL_BM::deleteRefused(const QString &code)
{
    return DepartmentDeleteRefused(this, code);
}

bool TFormZL_BM::saveRows()
{
    if (!SaveDepartments(this, list(), m_node))
        return false;
    // The saved rows are themselves tree nodes, so the current node is expanded again, with the
    // flag that expandNode leaves false.
    if (QTreeWidgetItem *node = tree()->currentItem())
        ExpandCategory(node, true, {}, DepartmentTable, false);
    return true;
}
