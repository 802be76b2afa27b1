/*
 * Lets the user choose goods from BM_SP page by page and edit them in the same grid. The
 * constructor opens an empty result to get the fields, attaches labels, rules and columns to it,
 * and only then shows the first page. GoodsPicker drives the dialog, and the overrides here supply
 * the goods rules for loading, saving, defaults and deleting. Row copies and the last unit seen
 * are kept as plain values beside the list, so they do not depend on the row they came from.
 */
#include "masterdata/forms/FormChoiceSP.h"

#include "core/CategoryTree.h"
#include "core/Codes.h"
#include "core/Rights.h"
#include "core/Paging.h"
#include "core/Settings.h"
#include "masterdata/ProductRules.h"
#include "platform/ui/ToolBar.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>

namespace {

QList<grid::GridColumn> productColumns()
{
    QList<grid::GridColumn> columns;
    AddChoiceMarkColumn(columns);
    AddGoodsLeadingColumns(columns);
    for (const char *flag : {"CZ_FLAG", "ZP_FLAG", "DZ_FLAG", "JF_FLAG", "QY_FLAG"})
        AddGoodsColumn(columns, flag, true, grid::CellKind::CheckBox);
    for (const char *field : {"HWBH", "JP", "LB"})
        AddGoodsColumn(columns, field);
    return columns;
}

} // namespace

TFormChoiceSP::TFormChoiceSP(QWidget *parent, const ProductQuery &query)
    : GoodsPicker(parent, ProductPickerForm, query.singleChoice), m_supplierFilter(query.supplierFilter),
      m_addNewMode(query.supplierFilter == AddNewProductsMarker)
{
    auto *copy = ui::ToolButton("tbCopyRow", QStringLiteral("整行复制(&F)"), this);
    auto *paste = ui::ToolButton("tbPasteRow", QStringLiteral("整行粘贴(&N)"), this);
    addCommand(copy);
    addCommand(paste);
    // There is nothing to paste until the first copy; from then on the button stays enabled.
    paste->setEnabled(false);
    connect(copy, &QToolButton::clicked, this, [this, paste] {
        copyRow();
        paste->setEnabled(true);
    });
    connect(paste, &QToolButton::clicked, this, &TFormChoiceSP::pasteRow);

    pagingBar()->setVisible(!m_addNewMode);
    // The condition 1=0 returns no rows but does deliver the fields, which the labels, rules and
    // columns below need. XZ is the choice mark; it is not read from BM_SP, so the query adds it
    // with 'F'.
    list().open(QStringLiteral("select 'F' as XZ, BM_SP.* from BM_SP where 1=0"));
    LabelProductFields(list());
    HookProductFieldRules(list(), this);
    setUpGrid(productColumns());
    // Remembers the unit of the row last visited as the default for the next new one: leaving a
    // row with 箱 and adding another passes 箱 to setNewRowDefaults(). A row in Insert state is
    // skipped, since its own unit would overwrite the remembered one.
    connect(&list(), &db::Dataset::currentChanged, this, [this] {
        if (!list().isEmpty() && list().state() != db::DatasetState::Insert) // not the new row itself
            m_lastUnit = list().field(QStringLiteral("JLDW")).asString();
    });
    connect(grid(), &grid::DataGrid::cellButtonClicked, this, [this](int column) {
        ChooseProductCodeName(list(), grid()->fieldName(column), this);
    });

    // Virtual calls made from here reach this class's overrides; from the base constructor they
    // would not.
    showFirstPage();
}

bool TFormChoiceSP::loadPage()
{
    const QString condition = ProductListCondition(currentCategory(), m_supplierFilter, filterItems()->currentText(),
                                                   filterContent()->text());
    if (!LoadProductPage(list(), pagingState(), condition, m_addNewMode))
        return false;
    // The marks belong to the rows just loaded, so they are set after the load and skipped when it
    // fails.
    markLoadedRows();
    return true;
}

void TFormChoiceSP::chooseCurrent()
{
    // A chosen row must exist in BM_SP before the document takes its code: pending rows are saved
    // first, and a refused save keeps the dialog open.
    if (HasUnsavedChanges(list()) && !saveRows(true))
        return;
    GoodsPicker::chooseCurrent();
}

bool TFormChoiceSP::save(bool silent)
{
    return SaveProducts(this, list(), silent);
}

void TFormChoiceSP::setNewRowDefaults(const QString &proposal)
{
    SetNewProductDefaults(list(), proposal, currentCategory(), m_lastUnit);
}

bool TFormChoiceSP::deleteRefused(const QString &code)
{
    return ProductDeleteRefused(code, this);
}

void TFormChoiceSP::copyRow()
{
    m_copiedRow = CopyProductRow(list());
}

void TFormChoiceSP::pasteRow()
{
    // Pasting changes the list, so it needs editable rows; copying only reads and has no such
    // test.
    if (rowsEditable())
        PasteProductRow(list(), m_copiedRow, this);
}
