/*
 * Builds the salary-item list and the dialog around it. The constructor lays out the grid and
 * opens the rows, deleteRefused asks the payroll code about the current item, and saveRows hands
 * the edited rows to the shared master save together with a row check and a companion write.
 */
#include "assets_hr/forms/FormGZ_XM.h"

#include "assets_hr/CloseQuestion.h"
#include "assets_hr/Payroll.h"
#include "core/DataModule.h"
#include "masterdata/MasterSave.h"
#include "platform/ui/Messages.h"

SalaryItemList::SalaryItemList(QWidget *parent)
    : MasterList(parent, QStringLiteral("SalaryItemList"), QStringLiteral("工资项目"), {}, StaffCloseQuestion)
{
    setUpGrid({ListColumn("XH", QStringLiteral("序号")), ListColumn("XM", QStringLiteral("项目名称")),
               ListColumn("KCXM", QStringLiteral("扣除项目"), grid::CellKind::CheckBox),
               ListColumn("SHOW", QStringLiteral("显示"), grid::CellKind::CheckBox)});
    setPrintLandscape(true);
    if (!OpenSalaryItems(list()))
        ui::ShowError(this, QStringLiteral("读取数据失败！"), list().lastError());
}

bool SalaryItemList::deleteRefused(const QString &)
{
    // Name and LH come from the row the dataset stands on, not from the argument, so the cursor
    // must be on the row about to be deleted.
    const Outcome deletable = SalaryItemDeletable(FormDM->MainConnection, list()[QStringLiteral("XM")].asString(),
                                                  list()[QStringLiteral("LH")].asString());
    if (!deletable)
        ui::ShowMsg(this, deletable.message(), ui::DefaultCaption, ui::IconWarning);
    return !deletable;
}

bool SalaryItemList::saveRows()
{
    SaveChecks checks;
    checks.rowCheck = SalaryItemCountFault;
    // Reads the same list that is being saved and works on the connection the save passes in, so
    // the columns are prepared from the edited rows.
    checks.companionWrite = [this](db::Connection &connection) { return PrepareSalaryItemColumns(connection, list()); };
    return SaveMasterRows(this, list(), QStringLiteral("GZ_XM"),
                          {{QStringLiteral("XH"), QStringLiteral("序号"), QStringLiteral("当前行[序号]还没有填呢！")},
                           {QStringLiteral("XM"), QStringLiteral("项目名称"), QStringLiteral("当前行[项目名称]还没有填呢！")}},
                          false, checks);
}

TFormGZ_XM::TFormGZ_XM(QWidget *parent) : MasterListDialog(parent, QStringLiteral("FormGZ_XM"), QStringLiteral("工资项目"))
{
    m_items = new SalaryItemList(this);
    setList(m_items, {460, 420});
}
