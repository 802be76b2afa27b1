/*
 * Shows the suppliers of one goods item in a read-only grid. ShowForGoods is the way in: it checks
 * the operator's right first, which the constructor does not do itself, and then runs the window
 * modally.
 */
#include "masterdata/forms/FormCX_GHS.h"

#include "core/DataModule.h"
#include "core/Rights.h"
#include "masterdata/GoodsHistoryRules.h"
#include "platform/ui/Messages.h"

#include <QVBoxLayout>

TFormCX_GHS::TFormCX_GHS(QWidget *parent, const QString &goods, const QString &goodsName)
    : QDialog(parent), m_suppliers(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormCX_GHS"));
    setWindowTitle(QStringLiteral("供货商 - ") + goodsName);
    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setReadOnly(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    resize(420, 360);
    // After a failed read the constructor returns with the grid left without dataset and columns;
    // the window still opens, but empty.
    if (!LoadGoodsSuppliers(m_suppliers, goods)) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), m_suppliers.lastError());
        return;
    }
    m_grid->setDataset(&m_suppliers);
    m_grid->addColumn(QStringLiteral("DWBM"), QStringLiteral("供货商编码"));
    m_grid->addColumn(QStringLiteral("DWMC"), QStringLiteral("供货商名称"), 240);
}

void TFormCX_GHS::ShowForGoods(QWidget *parent, const QString &goods, const QString &goodsName)
{
    if (OtherRightDenied(parent, QStringLiteral("SEE_GHS")))
        return;
    // The temporary window lives until exec returns, so nothing has to delete it.
    TFormCX_GHS(parent, goods, goodsName).exec();
}

void TFormCX_GHS::done(int result)
{
    m_suppliers.close();
    QDialog::done(result);
}
