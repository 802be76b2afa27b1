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
    for (const char *field : {"BM", "TM", "MC", "SX01"})
        AddGoodsColumn(columns, field);
    AddGoodsColumn(columns, "SX02", true, grid::CellKind::Button);
    AddGoodsColumn(columns, "SX03", true, grid::CellKind::Button);
    AddGoodsColumn(columns, "SX04", false);
    AddGoodsColumn(columns, "JLDW", true, grid::CellKind::Button);
    AddGoodsColumn(columns, "MJSL");
    for (const char *field : {"MIN_KC", "MAX_KC", "RT"})
        AddGoodsColumn(columns, field, false);
    for (const char *field : {"JJ", "PFJ", "LSJ", "HYJ"})
        AddGoodsColumn(columns, field);
    for (const char *field : {"P1", "P2", "P3", "P4", "P5"})
        AddGoodsColumn(columns, field, false);
    AddGoodsColumn(columns, "ZDJ");
    for (const char *flag : {"CZ_FLAG", "ZP_FLAG", "DZ_FLAG", "JF_FLAG", "QY_FLAG"})
        AddGoodsColumn(columns, flag, true, grid::CellKind::CheckBox);
    AddGoodsColumn(columns, "HWBH");
    AddGoodsColumn(columns, "JP");
    AddGoodsColumn(columns, "LB");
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
    paste->setEnabled(false);
    connect(copy, &QToolButton::clicked, this, [this, paste] {
        copyRow();
        paste->setEnabled(true);
    });
    connect(paste, &QToolButton::clicked, this, &TFormChoiceSP::pasteRow);

    pagingBar()->setVisible(!m_addNewMode);
    list().open(QStringLiteral("select 'F' as XZ, BM_SP.* from BM_SP where 1=0"));
    LabelProductFields(list());
    HookProductFieldRules(list(), this);
    setUpGrid(productColumns());
    connect(&list(), &db::Dataset::currentChanged, this, [this] {
        if (!list().isEmpty())
            m_lastUnit = list().field(QStringLiteral("JLDW")).asString();
    });
    connect(grid(), &grid::DataGrid::cellButtonClicked, this, [this](int column) {
        const QString field = grid()->fieldName(column);
        if (field == QLatin1String("JLDW"))
            chooseCodeFor(field, QStringLiteral("BM_JLDW"), QStringLiteral("计量单位"));
        else
            chooseCodeFor(field, QStringLiteral("BM_") + field, AttributeCaptions[size_t(field.right(1).toInt() - 1)]);
    });

    showFirstPage();
}

bool TFormChoiceSP::loadPage()
{
    const QString condition = ProductListCondition(currentCategory(), m_supplierFilter, filterItems()->currentText(),
                                                   filterContent()->text());
    if (!LoadProductPage(list(), pagingState(), condition, m_addNewMode))
        return false;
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
    return CodeInUse(QStringLiteral("SPBM"), code, QStringLiteral("商品"), this);
}

void TFormChoiceSP::copyRow()
{
    m_copiedRow.clear();
    for (int f = 0; f < list().fieldCount(); ++f)
        m_copiedRow << list().field(f).value();
}

void TFormChoiceSP::pasteRow()
{
    if (m_copiedRow.size() != list().fieldCount() || list().isEmpty() || !rowsEditable())
        return;
    for (int f = 0; f < list().fieldCount(); ++f) {
        const QString name = list().fieldInfo(f).name;
        if (name.compare(ChoiceMarkField, Qt::CaseInsensitive) != 0 && name.compare(QLatin1String("BM"), Qt::CaseInsensitive) != 0)
            list().field(f).setValue(m_copiedRow.at(f));
    }
}

void TFormChoiceSP::chooseCodeFor(const QString &field, const QString &table, const QString &title)
{
    QString code, name;
    if (!list().isEmpty() && ChooseCode(code, name, CodeTableQuery{title, {}, table}, this))
        list().field(field).setValue(name);
}
