/*
 * Fills in the category-specific steps of a MasterList window for goods categories. Choosing a
 * tree node leads to openNode, which records the node's code and depth in m_node and opens its
 * children in the list. New-row defaults and saving read the same m_node, so they work on the
 * level opened last. The update command works apart from saving: it sends the values held in the
 * list on to the goods.
 */
#include "masterdata/forms/FormZL_SPLB.h"

#include "core/CategoryTree.h"
#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/Rounding.h"
#include "masterdata/PickerRules.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QToolButton>
#include <QTreeWidget>

namespace {

QList<grid::GridColumn> categoryColumns()
{
    // The part before the bar is shared by several columns, so FD_PFJ gets the title
    // "所属商品价格生成幅度(%)|批发价".
    const QString margins = QStringLiteral("所属商品价格生成幅度(%)|");
    const QString commission = QStringLiteral("所属商品提成率(额)|");
    QList<grid::GridColumn> columns;
    for (const auto &[field, title] :
         {std::pair{"BM", QStringLiteral("编码")}, {"MC", QStringLiteral("名称")}, {"FD_PFJ", margins + QStringLiteral("批发价")},
          {"FD_LSJ", margins + QStringLiteral("零售价")}, {"FD_HYJ", margins + QStringLiteral("会员价")},
          {"FD1", margins + QStringLiteral("售价一")}, {"FD2", margins + QStringLiteral("售价二")},
          {"FD3", margins + QStringLiteral("售价三")}, {"FD4", margins + QStringLiteral("售价四")},
          {"FD5", margins + QStringLiteral("售价五")}, {"TCL_LR", commission + QStringLiteral("毛利(%)")},
          {"TCL_JE", commission + QStringLiteral("销售额(%)")}, {"TCL_SL", commission + QStringLiteral("数量")},
          {"JFGZ", QStringLiteral("所属商品积分规则")}, {"QY_FLAG", QStringLiteral("启用")}}) {
        grid::GridColumn column;
        column.fieldName = QLatin1String(field);
        column.title = title;
        columns << column;
    }
    // This relies on QY_FLAG closing the list above; a column added after it would take the check
    // box instead.
    columns.last().kind = grid::CellKind::CheckBox;
    return columns;
}

const char *const OperatingNotes =
    "1.在左侧选择商品类别后，右侧列出它的下一级类别，可增加、修改、删除；新类别自动取得下一个编码。\n"
    "2.下级类别的编码必须以上级类别的编码开头；有下级类别或商品资料的类别不能删除。\n"
    "3.价格生成幅度、提成率(额)及积分规则是该类别商品的默认值，按[更新]写入该类别及其所有下级类别的商品资料，空白的栏目不更新。\n"
    "4.停用的类别仍在此处列出，但不出现在商品资料等窗口的类别树中。\n"
    "5.修改后请按[保存]。";

} // namespace

TFormZL_SPLB::TFormZL_SPLB(QWidget *parent)
    : MasterList(parent, QStringLiteral("FormZL_SPLB"), QStringLiteral("商品类别"), QStringLiteral("tv_lb"),
                 QStringLiteral("数据还没有保存，您确信要退出吗？"))
{
    auto *tbUpdate = ui::ToolButton("tbUpdate", QStringLiteral("更新[&U]"), this);
    addCommand(tbUpdate);
    connect(tbUpdate, &QToolButton::clicked, this, &TFormZL_SPLB::pushDefaults);
    addNotes(OperatingNotes);
    setPrintLandscape(true);
    setUpGrid(categoryColumns());
    ApplyGridLayout(*grid());
    LoadCategoryTree(*tree(), QStringLiteral("*"), QStringLiteral("商品类别"), {}, GoodsCategoryTable, false, false);
    chooseNode(tree()->currentItem());
}

bool TFormZL_SPLB::openNode(QTreeWidgetItem *node)
{
    // m_node is set before the query runs, because OpenGoodsCategories takes its level from it.
    m_node = CategoryLevel{CategoryNodeData(node), TreeDepth(node)};
    if (!OpenGoodsCategories(list(), m_node))
        return false;
    ApplyFieldFormats(list());
    HookBcdSetText(list(), DecimalFieldTextHandler());
    HookCodeRule(list(), GoodsCategoryTable, this);
    return true;
}

bool TFormZL_SPLB::expandNode(QTreeWidgetItem *node)
{
    return ExpandCategory(node, false, {}, GoodsCategoryTable, false);
}

void TFormZL_SPLB::setNewRowDefaults(const QString &proposal)
{
    SetNewGoodsCategoryDefaults(list(), proposal, m_node);
}

bool TFormZL_SPLB::deleteRefused(const QString &code)
{
    return GoodsCategoryDeleteRefused(this, code);
}

bool TFormZL_SPLB::saveRows()
{
    if (!SaveCategoryLevel(this, list(), GoodsCategoryTable, m_node))
        return false;
    // The saved level holds the children of the current node, so that branch is expanded again
    // with true, where expandNode passes false.
    if (QTreeWidgetItem *node = tree()->currentItem())
        ExpandCategory(node, true, {}, GoodsCategoryTable, false);
    return true;
}

void TFormZL_SPLB::pushDefaults()
{
    if (!list().isActive() ||
        !ui::AskYesNo(this, QStringLiteral("您确信要更新商品资料中的[价格生成幅度]、[提成率]及[积分规则]吗?")))
        return;
    // A row still being edited is posted first, so that CategoryDefaultsUpdates reads the values
    // just typed. If the post fails, nothing is pushed.
    if (list().state() != db::DatasetState::Browse && !list().post())
        return;
    Outcome pushed;
    {
        // The inner block ends the wait cursor before either message box opens.
        const ui::WaitCursor wait;
        pushed = PushCategoryDefaults(FormDM->MainConnection, CategoryDefaultsUpdates(list()));
    }
    if (!pushed) {
        ui::ShowError(this, QStringLiteral("更新失败！"), pushed.message(), ui::IconWarning);
        return;
    }
    ui::ShowMsg(this, QStringLiteral("更新成功！"));
}
