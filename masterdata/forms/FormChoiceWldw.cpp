/*
 * Lets the user choose one business partner, with a row of type buttons above the category tree
 * and the paged list. The selected type in m_type governs the list condition, the tree, the
 * editing right, the saving and the visible columns. Switching it goes through setPartnerType(),
 * which updates these in order and reloads the tree, and the tree's selection in turn lists the
 * partners.
 */
#include "masterdata/forms/FormChoiceWldw.h"

#include "masterdata/forms/MasterList.h"

#include "core/CategoryTree.h"
#include "core/Paging.h"
#include "core/Rights.h"
#include "core/Settings.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

QList<grid::GridColumn> partnerColumns()
{
    QList<grid::GridColumn> columns;
    for (const char *field : {"BM", "MC", "XB", "SR", "DZ", "DH", "SJ", "CZ", "EMAIL", "XYTS", "XYJE", "DJRQ", "DWLX",
                              "JP", "LB", "QY_FLAG"}) {
        grid::GridColumn column;
        column.fieldName = QLatin1String(field);
        columns << column;
    }
    // The settings below go by position in the field list above: 2 is XB, 11 is DJRQ and 12 is
    // DWLX. A field inserted before them shifts these numbers, and QY_FLAG must stay last to keep
    // its check box.
    columns[2].kind = grid::CellKind::DropDown;
    columns[2].pickList = {QStringLiteral("男"), QStringLiteral("女")};
    columns[11].visible = columns[12].visible = false;
    columns.last().kind = grid::CellKind::CheckBox;
    return columns;
}

} // namespace

TFormChoiceWldw::TFormChoiceWldw(QWidget *parent, const QString &preselection)
    : PagedPicker(parent, PartnerPickerForm, PageSizes[PartnerPickerPageSizeOption], QStringLiteral("单位类别")),
      m_memberLevel(ReadMemberLevelDefaults())
{
    setWindowTitle(QStringLiteral("<<往来单位>>选择"));
    auto *types = new QWidget(this);
    auto *row = new QHBoxLayout(types);
    row->setContentsMargins(0, 0, 0, 0);
    QButtonGroup *group = PartnerTypeButtons(types, *row, m_typeButtons);
    static_cast<QBoxLayout *>(layout())->insertWidget(1, types);

    FillPartnerSearchFields(*filterItems(), 0);
    list().open(QStringLiteral("select * from BM_WLDW where 1=0"));
    LabelPartnerFields(list());
    HookCodeAndInitialsRules(list(), QStringLiteral("BM_WLDW"), this);
    setUpGrid(partnerColumns());
    // A switch fires this twice, once for the button released and once for the one pressed. Only
    // the pressed one counts, so the list is not loaded for the old type.
    connect(group, &QButtonGroup::idToggled, this, [this](int type, bool checked) {
        if (checked)
            setPartnerType(type);
    });
    // Checking the button runs setPartnerType() through the connection above and so brings up the
    // first list. It has to come last, when the fields, rules and grid columns exist.
    typeButton(PreselectedPartnerType(preselection))->setChecked(true);
}

void TFormChoiceWldw::setPartnerType(int type)
{
    // The type must be stored first, because rowsEditable(), afterLayout() and loadPage() all read
    // it. The page returns to 1, since a page number reached under the old type may not exist
    // under the new one.
    m_type = type;
    grid()->setReadOnly(!rowsEditable());
    afterLayout();
    pagingState().page = 1;
    // The root is selected with the signals on, which lists its partners.
    LoadPartnerCategoryTree(*tree(), PartnerTypeCaption(type) + QStringLiteral("类别"), type, 2);
}

bool TFormChoiceWldw::loadPage()
{
    return LoadPartnerPage(list(), pagingState(),
                           PartnerListCondition(m_type, currentCategory(), filterItems()->currentText(), filterContent()->text()));
}

void TFormChoiceWldw::chooseCurrent()
{
    if (list().isEmpty())
        return;
    // A row still being edited or inserted is saved before it is chosen, and a refused save keeps
    // the dialog open.
    const bool pending = list().state() == db::DatasetState::Edit || list().state() == db::DatasetState::Insert;
    if (pending && !saveRows(true))
        return;
    // Read after the save, so the choice holds the values the row has then; a row without a code
    // does not close the dialog.
    m_choice = CodeChoice{list().field(QStringLiteral("BM")).asString(), list().field(QStringLiteral("MC")).asString()};
    if (!m_choice.code.isEmpty())
        accept();
}

bool TFormChoiceWldw::save(bool silent)
{
    return SavePartners(this, list(), m_type, silent);
}

bool TFormChoiceWldw::rowsEditable() const
{
    return PartnerTypeEditable(m_type);
}

// Types that cannot be edited have nothing to save, so a reload asks no question for them.
bool TFormChoiceWldw::offerSaveBeforeReload() const
{
    return rowsEditable();
}

void TFormChoiceWldw::setNewRowDefaults(const QString &proposal)
{
    SetNewPartnerDefaults(list(), proposal, currentCategory(), m_type, m_memberLevel);
}

bool TFormChoiceWldw::deleteRefused(const QString &code)
{
    return PartnerDeleteRefused(this, m_type, code);
}

bool TFormChoiceWldw::expandCategory(QTreeWidgetItem *node)
{
    return ExpandPartnerCategory(node, false, m_type, 1);
}

// XB and SR are shown for members and customers only. setPartnerType() calls this too, because the
// visible columns change with the type and not just with the layout.
void TFormChoiceWldw::afterLayout()
{
    const bool personal = m_type == MemberType || m_type == CustomerType;
    for (const char *field : {"XB", "SR"})
        grid()->setColumnVisible(grid()->columnOf(QLatin1String(field)), personal);
}
