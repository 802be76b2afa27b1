/*
 * Shows the settlement methods in an editable grid and lets the user pick a default account for
 * each. The constructor opens the accounts first, builds the grid with them as a pick list, then
 * opens the methods and hooks their rules. MasterList calls the overrides for new rows, deletion
 * and saving, and these pass the shared list to the settlement method rules.
 */
#include "masterdata/forms/FormZL_JSFS.h"

#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/Pickers.h"
#include "masterdata/SettlementMethodRules.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QToolButton>

namespace {

QList<grid::GridColumn> methodColumns(const QStringList &accountItems)
{
    // The indexes used below follow this order: 2 and 3 are the default account's code and full
    // name, 4 and 5 the kind's code and name. A column added in front shifts them all.
    QList<grid::GridColumn> columns = {
        ListColumn("BM", QStringLiteral("编码")),
        ListColumn("MC", QStringLiteral("名称")),
        ListColumn("KMBM", QStringLiteral("默认结算帐户(会计科目)|科目编码"), grid::CellKind::DropDown),
        ListColumn("KMQC", QStringLiteral("默认结算帐户(会计科目)|科目全称")),
        ListColumn("LX", QStringLiteral("结算方式类型|编码"), grid::CellKind::DropDown),
        ListColumn(KindNameField.toLatin1().constData(), QStringLiteral("结算方式类型|名称")),
        ListColumn("QY_FLAG", QStringLiteral("启用"), grid::CellKind::CheckBox),
    };
    columns[2].pickList = accountItems;
    columns[2].visible = columns[3].visible = false;
    columns[3].readOnly = columns[5].readOnly = true;
    columns[4].pickList = KindDropDownItems();
    return columns;
}

} // namespace

TFormZL_JSFS::TFormZL_JSFS(QWidget *parent)
    : MasterList(parent, SettlementMethodLayout, QStringLiteral("结算方式"), {}, QStringLiteral("数据还没有保存，您确信要退出吗？")),
      m_accounts(&FormDM->MainConnection)
{
    auto *tbLayout = ui::ToolButton("tbBL", QStringLiteral("表栏[&B]"), this);
    addCommand(tbLayout);
    connect(tbLayout, &QToolButton::clicked, this, &TFormZL_JSFS::editLayout);

    // A failed account list is reported but does not stop the methods from being opened.
    if (!OpenAccountList(m_accounts))
        ui::ShowError(this, QStringLiteral("读取数据失败！"), m_accounts.lastError());
    setUpGrid(methodColumns(AccountDropDownItems(m_accounts)));
    ApplyGridLayout(*grid(), SettlementMethodLayout);
    if (const Outcome opened = OpenSettlementMethods(list(), SettlementMethodScope::All); !opened) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), opened.message());
        return;
    }
    ApplyFieldFormats(list());
    // Reached only when the methods could be opened; after a failure neither the field rules nor
    // the double click is connected.
    HookSettlementMethodRules(list(), m_accounts, this);
    connect(grid(), &QAbstractItemView::doubleClicked, this, &TFormZL_JSFS::chooseDefaultAccount);
}

void TFormZL_JSFS::chooseDefaultAccount()
{
    if (!list().isActive() || list().isEmpty())
        return;
    QStringList path;
    QString fullName;
    QString auxKind;
    // Cancelling the picker leaves the row as it was. auxKind is received only because the call
    // returns it.
    if (ChooseSubjectPath(QStringLiteral("1"), path, fullName, auxKind, this))
        SetDefaultAccount(list(), path, fullName);
}

void TFormZL_JSFS::setNewRowDefaults(const QString &proposal)
{
    SetNewMethodDefaults(list(), proposal);
}

bool TFormZL_JSFS::deleteRefused(const QString &code)
{
    return SettlementMethodInUse(this, code);
}

bool TFormZL_JSFS::saveRows()
{
    return SaveSettlementMethods(this, list());
}

void TFormZL_JSFS::editLayout()
{
    ShowDisplayStyle(*grid(), SettlementMethodLayout);
}
