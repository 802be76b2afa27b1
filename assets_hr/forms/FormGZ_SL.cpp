/*
 * Shows the income tax brackets as an editable list of five columns and puts that list into a
 * dialog. OpenTaxBrackets fills the list and saveRows writes it to GZ_SL through the shared save
 * routine.
 */
#include "assets_hr/forms/FormGZ_SL.h"

#include "assets_hr/CloseQuestion.h"
#include "assets_hr/Payroll.h"
#include "masterdata/MasterSave.h"
#include "platform/ui/Messages.h"

TaxBracketList::TaxBracketList(QWidget *parent)
    : MasterList(parent, QStringLiteral("TaxBracketList"), QStringLiteral("个人所得税税率"), {}, StaffCloseQuestion)
{
    setUpGrid({ListColumn("JS", QStringLiteral("级数")), ListColumn("SX", QStringLiteral("下限")),
               ListColumn("XX", QStringLiteral("上限")), ListColumn("SL", QStringLiteral("税率")),
               ListColumn("SSKCS", QStringLiteral("速算扣除数"))});
    setPrintLandscape(true);
    if (!OpenTaxBrackets(list()))
        ui::ShowError(this, QStringLiteral("读取数据失败！"), list().lastError());
}

bool TaxBracketList::saveRows()
{
    // The list of required columns is empty, so no column is named here as one that must be
    // filled.
    return SaveMasterRows(this, list(), QStringLiteral("GZ_SL"), {});
}

TFormGZ_SL::TFormGZ_SL(QWidget *parent)
    : MasterListDialog(parent, QStringLiteral("FormGZ_SL"), QStringLiteral("个人所得税税率"))
{
    m_brackets = new TaxBracketList(this);
    setList(m_brackets, {520, 360});
}
