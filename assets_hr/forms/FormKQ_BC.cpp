/*
 * Implements the shift list and its dialog: the constructor loads the rows, and saveRows passes
 * them to the shared master save with a check of the shift times and a required code.
 */
#include "assets_hr/forms/FormKQ_BC.h"

#include "assets_hr/Attendance.h"
#include "assets_hr/CloseQuestion.h"
#include "masterdata/MasterSave.h"
#include "masterdata/PickerRules.h"
#include "platform/ui/Messages.h"

namespace {

const QString ShiftTable = QStringLiteral("KQ_BC");

} // namespace

ShiftList::ShiftList(QWidget *parent)
    : MasterList(parent, QStringLiteral("ShiftList"), QStringLiteral("基础资料－考勤班次"), {}, StaffCloseQuestion)
{
    setUpGrid({ListColumn("BM", QStringLiteral("编码")), ListColumn("MC", QStringLiteral("名称")),
               ListColumn("SBSJ", QStringLiteral("上班时间")), ListColumn("XBSJ", QStringLiteral("下班时间"))});
    setPrintLandscape(true);
    // The code rule is hooked only once the shifts are open; after a failed read the list still
    // appears, without the rule, and the error is shown.
    if (!OpenShifts(list()))
        ui::ShowError(this, QStringLiteral("读取数据失败！"), list().lastError());
    else
        HookCodeRule(list(), ShiftTable, this);
}

bool ShiftList::saveRows()
{
    SaveChecks checks;
    checks.rowCheck = ShiftTimeFault;
    return SaveMasterRows(this, list(), ShiftTable,
                          {{QStringLiteral("BM"), QStringLiteral("编码"), QStringLiteral("当前行[编码]还没有填呢！")}}, false, checks);
}

TFormKQ_BC::TFormKQ_BC(QWidget *parent)
    : MasterListDialog(parent, QStringLiteral("FormKQ_BC"), QStringLiteral("基础资料－考勤班次"))
{
    m_shifts = new ShiftList(this);
    setList(m_shifts, {460, 360});
}
