/*
 * Shows the rows of FA_Type in BM order for editing and puts that list into a dialog. New rows get
 * a proposed code and a preset flag, and saving goes through the shared SaveMasterRows.
 */
#include "assets_hr/forms/FormFA_Type.h"

#include "core/Codes.h"
#include "masterdata/MasterSave.h"
#include "masterdata/PickerRules.h"
#include "platform/ui/Messages.h"

namespace {

const QString CategoryTable = QStringLiteral("FA_Type");

} // namespace

AssetCategoryList::AssetCategoryList(QWidget *parent)
    : MasterList(parent, QStringLiteral("AssetCategoryList"), QStringLiteral("固定资产分类"), {},
                 QStringLiteral("数据没有保存，您确信要退出吗"))
{
    setUpGrid(CodeNameEnabledColumns());
    setPrintLandscape(true);
    // The code rule is hooked to the list after a successful open; a failed read ends with the
    // error message.
    if (!list().open(QStringLiteral("select * from FA_Type order by BM")))
        ui::ShowError(this, QStringLiteral("读取数据失败！"), list().lastError());
    else
        HookCodeRule(list(), CategoryTable, this);
}

void AssetCategoryList::setNewRowDefaults(const QString &proposal)
{
    list().field(QStringLiteral("BM")).setValue(NextCode(proposal, {}, QStringLiteral("01"), {}, CategoryTable));
    list().field(QStringLiteral("QY_FLAG")).setValue(QStringLiteral("T"));
}

bool AssetCategoryList::saveRows()
{
    // BM is the one column named as required, with the title and message for it.
    return SaveMasterRows(this, list(), CategoryTable,
                          {{QStringLiteral("BM"), QStringLiteral("编码"), QStringLiteral("当前行[编码]还没有填呢！")}});
}

TFormFA_Type::TFormFA_Type(QWidget *parent)
    : MasterListDialog(parent, QStringLiteral("FormFA_Type"), QStringLiteral("固定资产分类"))
{
    m_categories = new AssetCategoryList(this);
    setList(m_categories, {480, 400});
}
