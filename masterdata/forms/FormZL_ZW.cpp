#include "masterdata/forms/FormZL_ZW.h"

#include "core/GridLayout.h"
#include "masterdata/OrganisationRules.h"
#include "masterdata/PickerRules.h"
#include "platform/ui/Messages.h"

#include <QVBoxLayout>

PositionList::PositionList(QWidget *parent)
    : MasterList(parent, QStringLiteral("PositionList"), QStringLiteral("职务资料"), {},
                 QStringLiteral("数据还没有保存，您确信要退出吗？"))
{
    QList<grid::GridColumn> columns(3);
    columns[0].fieldName = QStringLiteral("BM");
    columns[0].title = QStringLiteral("编码");
    columns[1].fieldName = QStringLiteral("MC");
    columns[1].title = QStringLiteral("名称");
    columns[2].fieldName = QStringLiteral("QY_FLAG");
    columns[2].title = QStringLiteral("启用");
    columns[2].kind = grid::CellKind::CheckBox;
    setUpGrid(columns);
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

TFormZL_ZW::TFormZL_ZW(QWidget *parent) : QDialog(parent), m_positions(new PositionList(this))
{
    setObjectName(QStringLiteral("FormZL_ZW"));
    setWindowTitle(QStringLiteral("职务资料"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_positions);
    resize(520, 420);
}

void TFormZL_ZW::done(int result)
{
    if (!m_positions->mayClose())
        return;
    m_positions->list().close();
    QDialog::done(result);
}
