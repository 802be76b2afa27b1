/*
 * Lets the user edit one of two member term tables in a grid inside a modal dialog. The table name
 * given to the constructors decides the columns, captions, unsaved-data question, delete check and
 * whether the update button exists. The list opens its dataset while it is being built and hands
 * defaults, saving and the push to members to shared functions. The dialog around it closes that
 * dataset once the list agrees to close.
 */
#include "members/forms/FormZL_HYJB.h"

#include "core/Codes.h"
#include "core/GridLayout.h"
#include "core/LineArithmetic.h"
#include "members/MemberTerms.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace {

grid::GridColumn column(const char *field, const char *title, grid::CellKind kind = grid::CellKind::Text)
{
    grid::GridColumn result;
    result.fieldName = QLatin1String(field);
    result.title = QString::fromUtf8(title);
    result.kind = kind;
    return result;
}

QList<grid::GridColumn> termColumns(const QString &table)
{
    using grid::CellKind;
    // A table other than the member levels falls through to the recharge columns, so a third table
    // would need its own branch here.
    if (table != MemberLevelTable)
        return {column("BM", "编码"), column("MC", "名称"), column("CZJE", "充值金额"), column("ZSJE", "赠送金额"),
                column("QY_FLAG", "启用", CellKind::CheckBox)};
    grid::GridColumn price = column("JG", "适用价格", CellKind::DropDown);
    // The names arrive as one comma-separated text, and the drop-down needs them as separate
    // entries.
    price.pickList = PriceTypeNames(false).split(u',');
    return {column("BM", "编码"), column("MC", "名称"), column("SX", "会员标准|最低积分"),
            column("XX", "会员标准|最高积分"), price, column("ZK", "适用折扣(%)"),
            column("SB_FLAG", "双倍积分", CellKind::CheckBox), column("SJ_FLAG", "自动升级", CellKind::CheckBox),
            column("QY_FLAG", "启用", CellKind::CheckBox)};
}

} // namespace

MemberTermsList::MemberTermsList(QWidget *parent, const QString &table)
    : MasterList(parent, table == MemberLevelTable ? QStringLiteral("MemberLevelList") : QStringLiteral("RechargeTypeList"),
                 table == MemberLevelTable ? QStringLiteral("会员级别") : QStringLiteral("充值类型"), {},
                 table == MemberLevelTable ? QStringLiteral("数据还没有保存，您确信要退出吗？")
                                           : QStringLiteral("数据没有保存，您确信要退出吗")),
      m_table(table)
{
    setUpGrid(termColumns(table));
    // A failed open is reported but the window is still built, which is why updateMembers checks
    // isActive() first.
    if (!OpenMemberTerms(list(), table, this))
        ui::ShowError(this, QStringLiteral("读取数据失败！"), list().lastError());
    if (table == MemberLevelTable) {
        auto *tbUpdate = ui::ToolButton("tbUpdate", QStringLiteral("更新[&U]"), this);
        connect(tbUpdate, &QToolButton::clicked, this, &MemberTermsList::updateMembers);
        addCommand(tbUpdate);
    }
}

void MemberTermsList::setNewRowDefaults(const QString &proposal)
{
    SetNewTermDefaults(list(), m_table, proposal);
}

// The table test comes first, so for recharge types CodeInUse is not called and deletion is not
// refused here.
bool MemberTermsList::deleteRefused(const QString &code)
{
    // A level that members still carry stays.
    return m_table == MemberLevelTable && CodeInUse(QStringLiteral("HYJB"), code, QStringLiteral("会员级别"), this);
}

bool MemberTermsList::saveRows()
{
    return SaveMemberTerms(this, list(), m_table);
}

void MemberTermsList::updateMembers()
{
    if (!list().isActive() ||
        !ui::AskYesNo(this, QStringLiteral("您确信要更新会员资料中的[适用价格]、[适用折扣]及[双倍积分]等信息吗?")))
        return;
    // Created after the question, so the wait cursor covers the update and not the time the user
    // takes to answer.
    const ui::WaitCursor wait;
    UpdateMembersFromLevels(this, list());
}

MemberTermsDialog::MemberTermsDialog(QWidget *parent, const QString &objectName, const QString &table)
    : QDialog(parent), m_list(new MemberTermsList(this, table))
{
    setObjectName(objectName);
    setWindowTitle(m_list->windowTitle());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    resize(table == MemberLevelTable ? 820 : 560, 420);
}

void MemberTermsDialog::done(int result)
{
    // QDialog sends accept, reject and the close button through done(), so this one check can keep
    // the dialog open. The dataset closes only after the list has agreed, because a refused close
    // must leave the rows in place.
    if (!m_list->mayClose())
        return;
    m_list->list().close();
    QDialog::done(result);
}

TFormZL_HYJB::TFormZL_HYJB(QWidget *parent) : MemberTermsDialog(parent, QStringLiteral("FormZL_HYJB"), MemberLevelTable) {}

TFormZL_CZLX::TFormZL_CZLX(QWidget *parent) : MemberTermsDialog(parent, QStringLiteral("FormZL_CZLX"), RechargeTypeTable) {}
