/*
 * Edits one goods item's shelf numbers, with a department box above the grid deciding which rows
 * are open. Choosing a department closes the old rows, refills the warehouse list, opens the new
 * rows and hooks the warehouse field, in that order, because the drop-down and the hook both look
 * warehouses up in m_warehouses. New rows take their department from the box as well, so nothing
 * can be inserted until one is chosen.
 */
#include "masterdata/forms/FormZL_InputHWBH.h"

#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "masterdata/GoodsSubTableRules.h"
#include "platform/ui/Messages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace {

const QString WarehouseField = QStringLiteral("CKBM");
const QString WarehouseNameField = QStringLiteral("CKMC");

QList<grid::GridColumn> shelfColumns()
{
    return {SubTableColumn(WarehouseField, QStringLiteral("仓库|编码"), grid::CellKind::DropDown),
            SubTableColumn(WarehouseNameField, QStringLiteral("仓库|名称"), grid::CellKind::Text, true),
            SubTableColumn(QStringLiteral("HWBH"), QStringLiteral("货位编号"))};
}

} // namespace

TFormZL_InputHWBH *TFormZL_InputHWBH::CreateForGoods(QWidget *owner, db::Dataset &goods)
{
    return new TFormZL_InputHWBH(owner, goods);
}

TFormZL_InputHWBH::TFormZL_InputHWBH(QWidget *parent, db::Dataset &goods)
    : GoodsSubTableDialog(parent, goods, QStringLiteral("FormZL_InputHWBH"), QStringLiteral("分仓库货位编号设置")),
      m_departments(&FormDM->MainConnection), m_warehouses(&FormDM->MainConnection)
{
    setUpGrid(shelfColumns());
    ApplyGridLayout(*grid());
    auto *row = new QWidget(this);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    ComboBox_BM = new QComboBox(row);
    ComboBox_BM->setObjectName(QStringLiteral("ComboBox_BM"));
    rowLayout->addWidget(new QLabel(QStringLiteral("部门："), row));
    rowLayout->addWidget(ComboBox_BM, 1);
    addAboveGrid(row);
    addEntryButtons(QStringLiteral("仓库"), m_warehouses, WarehouseField, WarehouseNameField);

    FillDeptList(m_departments, true, true, false);
    ComboBox_BM->addItems(ListEntries(m_departments));
    // Each box entry carries its department code as item data, matched by position: entry 0
    // belongs to record 0. The list must not be sorted or filtered between the two steps.
    for (int entry = 0; entry < m_departments.recordCount(); ++entry)
        ComboBox_BM->setItemData(entry, m_departments.valueAt(entry, m_departments.fieldIndex(QStringLiteral("BM"))));
    // If the operator's department is not in the list, findData gives -1 and the box shows no
    // choice. department() is then empty and the grid stays closed.
    ComboBox_BM->setCurrentIndex(ComboBox_BM->findData(CurrentOperatorDept));
    // Connected after the box is filled and preset, so the rows are opened once, by the direct
    // call below.
    connect(ComboBox_BM, &QComboBox::currentIndexChanged, this, &TFormZL_InputHWBH::chooseDepartment);
    chooseDepartment();
}

QString TFormZL_InputHWBH::department() const
{
    return ComboBox_BM->currentData().toString();
}

// The department's warehouses and the item's rows there; the unsaved rows of the department
// shown before are dropped. A department with one warehouse and no rows gets its row at once.
void TFormZL_InputHWBH::chooseDepartment()
{
    const QString dept = department();
    // Closed before the check for an empty department, so rows of the former one never stay on
    // screen without a choice.
    rows().close();
    if (dept.isEmpty())
        return;
    FillWarehouseList(m_warehouses, dept, false);
    grid()->setColumnKind(grid()->columnOf(WarehouseField), grid::CellKind::DropDown, ListEntries(m_warehouses));
    if (!OpenShelfPositions(rows(), dept, goodsCode())) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), rows().lastError());
        return;
    }
    ApplyFieldFormats(rows());
    // Set again after each open. The text is a list entry; its code part is looked up in
    // m_warehouses, and the warehouse code and name are assigned together.
    rows().field(WarehouseField).info().onSetText = [this](db::Field &, const QString &text) {
        AssignListEntry(rows(), WarehouseField, WarehouseNameField, m_warehouses, ListEntryCode(text));
    };
    // The only possible warehouse is filled in for the user. With two or more, or with rows
    // already there, nothing is added.
    if (rows().isEmpty() && m_warehouses.recordCount() == 1 && rows().append()) {
        setNewRowDefaults();
        AssignListEntry(rows(), WarehouseField, WarehouseNameField, m_warehouses,
                        m_warehouses.field(QStringLiteral("BM")).asString());
        rows().post();
    }
}

void TFormZL_InputHWBH::insertRow()
{
    if (department().isEmpty()) {
        ui::ShowMsg(this, QStringLiteral("请先选择[部门]！"));
        return;
    }
    GoodsSubTableDialog::insertRow();
}

void TFormZL_InputHWBH::setNewRowDefaults()
{
    rows().field(QStringLiteral("SPBM")).setValue(goodsCode());
    rows().field(QStringLiteral("BMBM")).setValue(department());
    // The shelf number starts as the one held by the goods item itself and can then be changed for
    // this warehouse.
    rows().field(QStringLiteral("HWBH")).setValue(goods().field(QStringLiteral("HWBH")).value());
}

bool TFormZL_InputHWBH::saveRows()
{
    // The warehouse is the column checked before saving; the last text is the message for a row
    // where it is blank.
    return saveChecked(ShelfPositionTable, {WarehouseField, QStringLiteral("仓库"), QStringLiteral("当前行[仓库]还没有填呢！")});
}
