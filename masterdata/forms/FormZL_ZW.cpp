/*
 * Supplies the position-specific steps for the shared master list: the constructor opens the rows
 * into list(), and the overrides pass that same dataset to the position rules for defaults and
 * saving. The dialog merely hosts the list.
 */
#include "masterdata/forms/FormZL_ZW.h"

#include "core/GridLayout.h"
#include "masterdata/OrganisationRules.h"
#include "masterdata/PickerRules.h"
#include "platform/ui/Messages.h"

PositionList::PositionList(QWidget *parent)
    : MasterList(parent, QStringLiteral("PositionList"), QStringLiteral("职务资料"), {},
                 QStringLiteral("数据还没有保存，您确信要退出吗？"))
{
    setUpGrid(CodeNameEnabledColumns());
    // The code rule is hooked only onto rows that opened; after a failed read the list stays up
    // without it.
    if (!OpenPositions(list()))
        ui::ShowError(this, QStringLiteral("读取数据失败！"), list().lastError());
    else
        HookCodeRule(list(), PositionTable, this);
    ApplyGridLayout(*grid());
}

void PositionList::setNewRowDefaults(const QString &proposal)
{
    SetNewPositionDefaults(list(), proposal);
}

bool PositionList::deleteRefused(const QString &code)
{
    return PositionDeleteRefused(this, code);
}

bool PositionList::saveRows()
{
    return SavePositions(this, list());
}

TFormZL_ZW::TFormZL_ZW(QWidget *parent) : MasterListDialog(parent, QStringLiteral("FormZL_ZW"), QStringLiteral("职务资料"))
{
    m_positions = new PositionList(this);
    setList(m_positions, {520, 420});
}
