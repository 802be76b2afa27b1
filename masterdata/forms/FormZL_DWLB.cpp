/*
 * Edits partner categories one level at a time, with a tab bar choosing which partner type the
 * tree and list belong to. The tab sets m_type and the opened node sets m_node; opening,
 * expanding, defaults and saving work from these two. A tab change settles unsaved rows first,
 * while m_type still names the old type, and only then loads the new tree.
 */
#include "masterdata/forms/FormZL_DWLB.h"

#include "core/CategoryTree.h"
#include "core/GridLayout.h"
#include "core/Rights.h"
#include "masterdata/PickerRules.h"
#include "platform/ui/Messages.h"

#include <QSignalBlocker>
#include <QTabBar>
#include <QTreeWidget>

namespace {

const char *const UsageNotes =
    "1.先在上方选择往来单位的类型，再在左侧选择类别，右侧列出它的下一级类别，可增加、修改、删除。\n"
    "2.下级类别的编码必须以上级类别的编码开头；有下级类别的类别不能删除。\n"
    "3.删除或改编码后，原类别的往来单位在往来单位窗口中列在[编码.请归类]下。\n"
    "4.停用的类别仍在此处列出，但不出现在往来单位等窗口的类别树中。\n"
    "5.修改后请按[保存]。";

} // namespace

TFormZL_DWLB::TFormZL_DWLB(QWidget *parent)
    : MasterList(parent, QStringLiteral("FormZL_DWLB"), QStringLiteral("往来单位类别"), QStringLiteral("tv_lb"),
                 QStringLiteral("数据还没有保存，您确信要退出吗？"))
{
    TC = new QTabBar(this);
    TC->setObjectName(QStringLiteral("TC"));
    TC->setShape(QTabBar::RoundedNorth);
    TC->setDrawBase(false);
    for (const QString &caption : {QStringLiteral("供货商类别"), QStringLiteral("经销商类别"), QStringLiteral("VIP会员类别"),
                                   QStringLiteral("普通客户类别")})
        TC->addTab(caption);
    addAboveGrid(TC);
    addNotes(UsageNotes);
    setUpGrid(CodeNameEnabledColumns());
    ApplyGridLayout(*grid());
    // Connected only after the tabs exist, because a QTabBar reports a change when its first tab
    // is added, and the grid was not set up then. The first type is loaded by the direct call
    // below.
    connect(TC, &QTabBar::currentChanged, this, &TFormZL_DWLB::changeType);
    changeType(0);
}

void TFormZL_DWLB::changeType(int tab)
{
    // Unsaved rows belong to the type shown: saved first when asked, dropped otherwise; a failed
    // save keeps them and their tab.
    if (HasUnsavedChanges(list())) {
        if (ui::AskYesNo(this, QStringLiteral("数据没有保存，现在保存吗？"), QStringLiteral("提示"), true) && !saveRows()) {
            // The bar has already moved when this slot runs, so it is set back. Without the
            // blocker that would call changeType again and repeat the question.
            const QSignalBlocker quiet(TC);
            TC->setCurrentIndex(m_type - 1);
            return;
        }
        list().cancelBatch();
    }
    // Tabs count from 0 and types from 1: the third tab, index 2, gives type 3. The order of the
    // captions in the constructor therefore decides the type.
    m_type = tab + 1;
    LoadPartnerCategoryTree(*tree(), TC->tabText(tab), m_type, 0);
}

QString TFormZL_DWLB::listTitle() const
{
    return windowTitle() + QLatin1Char('-') + TC->tabText(TC->currentIndex());
}

bool TFormZL_DWLB::openNode(QTreeWidgetItem *node)
{
    m_node = CategoryLevel{CategoryNodeData(node), TreeDepth(node)};
    if (!OpenPartnerCategories(list(), m_type, m_node))
        return false;
    ApplyFieldFormats(list());
    HookCodeRule(list(), PartnerCategoryTable, this);
    return true;
}

bool TFormZL_DWLB::expandNode(QTreeWidgetItem *node)
{
    return ExpandPartnerCategory(node, false, m_type, 0);
}

void TFormZL_DWLB::setNewRowDefaults(const QString &proposal)
{
    SetNewPartnerCategoryDefaults(list(), proposal, m_type, m_node);
}

bool TFormZL_DWLB::deleteRefused(const QString &code)
{
    return ChildCategoriesRefuse(this, PartnerCategoryTable, code);
}

bool TFormZL_DWLB::saveRows()
{
    if (!SaveCategoryLevel(this, list(), PartnerCategoryTable, m_node))
        return false;
    // Expanded again after a successful save, since the rows just saved are the children of this
    // node.
    if (QTreeWidgetItem *node = tree()->currentItem())
        ExpandPartnerCategory(node, true, m_type, 0);
    return true;
}
