/*
 * Edits the GG_HZ table of characters and their initials: PinyinList opens, shows and saves the
 * rows, and TFormZL_PY puts that list into a dialog.
 */
#include "masterdata/forms/FormZL_PY.h"

#include "core/GridLayout.h"
#include "masterdata/MasterSave.h"
#include "platform/ui/Messages.h"

namespace {

const QString PinyinTable = QStringLiteral("GG_HZ");

} // namespace

PinyinList::PinyinList(QWidget *parent)
    : MasterList(parent, QStringLiteral("PinyinList"), QStringLiteral("拼音首字"), {},
                 QStringLiteral("数据还没有保存，您确信要退出吗？"))
{
    // Both entries start with default settings, so only field name and title are filled in.
    QList<grid::GridColumn> columns(2);
    columns[0].fieldName = QStringLiteral("HZ");
    columns[0].title = QStringLiteral("汉字");
    columns[1].fieldName = QStringLiteral("SZM");
    columns[1].title = QStringLiteral("首字母");
    setUpGrid(columns);
    // A failed read is reported, and the construction goes on.
    if (!list().open(QStringLiteral("select * from GG_HZ order by HZ")))
        ui::ShowError(this, QStringLiteral("读取数据失败！"), list().lastError());
    ApplyGridLayout(*grid());
}

bool PinyinList::saveRows()
{
    return SaveMasterRows(this, list(), PinyinTable, {});
}

TFormZL_PY::TFormZL_PY(QWidget *parent) : MasterListDialog(parent, QStringLiteral("FormZL_PY"), QStringLiteral("拼音首字"))
{
    m_initials = new PinyinList(this);
    setList(m_initials, {420, 460});
}
