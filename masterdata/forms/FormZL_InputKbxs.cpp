/*
 * Edits the goods that are sold along with one goods item. A companion code, typed or picked, goes
 * through FillBundleGoods, which fills the current row from that product. Saving writes the rows
 * and gets back the item's flag, which is then shown in the goods list the window was opened from.
 * The field hooks need an open dataset, so they are set only when loading succeeded.
 */
#include "masterdata/forms/FormZL_InputKbxs.h"

#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/Pickers.h"
#include "core/Rounding.h"
#include "core/WindowControls.h"
#include "masterdata/GoodsSubTableRules.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QLabel>
#include <QToolButton>

namespace {

const QString CompanionField = QStringLiteral("KBBM");

// Everything but the companion code and its quantity is copied from the companion goods.
QList<grid::GridColumn> bundleColumns()
{
    const auto copied = [](const char *field, const QString &title) {
        return SubTableColumn(QLatin1String(field), title, grid::CellKind::Text, true);
    };
    return {copied("XH", QStringLiteral("序号")),
            SubTableColumn(CompanionField, QStringLiteral("捆绑商品|编码"), grid::CellKind::Button),
            copied("KBMC", QStringLiteral("捆绑商品|名称")),
            copied("SX01", {}),
            copied("SX02", {}),
            copied("SX03", {}),
            copied("JLDW", QStringLiteral("单位")),
            SubTableColumn(QStringLiteral("KBSL"), QStringLiteral("捆绑数量"))};
}

} // namespace

TFormZL_InputKbxs *TFormZL_InputKbxs::CreateForGoods(QWidget *owner, db::Dataset &goods)
{
    return new TFormZL_InputKbxs(owner, goods);
}

TFormZL_InputKbxs::TFormZL_InputKbxs(QWidget *parent, db::Dataset &goods)
    : GoodsSubTableDialog(parent, goods, QStringLiteral("FormZL_InputKbxs"), QStringLiteral("捆绑销售设置"),
                          QStringLiteral(" - 品名："))
{
    auto *tbDelete = ui::ToolButton("tbDelete", QStringLiteral("删除[&D]"), this);
    addCommand(tbDelete);
    // Rows that failed to load leave the dataset closed, and then the question is not even asked.
    connect(tbDelete, &QToolButton::clicked, this, [this] {
        if (rows().isActive() && ui::AskYesNo(this, QStringLiteral("您确信要删除捆绑销售设置吗?")))
            RemoveAllRows(rows());
    });
    // Built once from the unit and name the goods item has when the window opens.
    m_note = new QLabel(QStringLiteral(" 提示：捆绑销售是指每销售[1]") + goods.field(QStringLiteral("JLDW")).asString() +
                            QLatin1Char('[') + goods.field(QStringLiteral("MC")).asString() +
                            QStringLiteral("]的同时附带销售上表所列商品。"),
                        this);
    m_note->setObjectName(QStringLiteral("Label_Note"));
    addBelowGrid(m_note);
    setUpGrid(bundleColumns());
    connect(grid(), &grid::DataGrid::cellButtonClicked, this, &TFormZL_InputKbxs::chooseCompanion);
    if (!OpenBundles(rows(), goodsCode()))
        ui::ShowError(this, QStringLiteral("读取数据失败！"), rows().lastError());
    else
        hookFields();
    ApplyGridLayout(*grid());
    InstallEnterToTab(this);
}

void TFormZL_InputKbxs::hookFields()
{
    ApplyFieldFormats(rows());
    // Blank input is ignored, so clearing the cell keeps the former companion. Other text is
    // trimmed before the lookup; the false marks a typed code, where chooseCompanion passes true
    // for a picked one.
    rows().field(CompanionField).info().onSetText = [this](db::Field &, const QString &text) {
        if (!text.trimmed().isEmpty())
            FillBundleGoods(rows(), text.trimmed(), false, this);
    };
    rows().field(QStringLiteral("KBSL")).info().onSetText = DecimalFieldTextHandler();
}

void TFormZL_InputKbxs::chooseCompanion()
{
    QStringList codes;
    // The tests run left to right: the picker opens only when the rows are open, and a cancelled
    // or empty choice changes nothing. If several products come back, only the first is used.
    if (!rows().isActive() || !ChooseProducts(ProductQuery{{}, true}, codes, this) || codes.isEmpty())
        return;
    // An empty list needs a row to hold the choice; otherwise the current row is overwritten.
    if (rows().isEmpty() && !rows().append())
        return;
    FillBundleGoods(rows(), codes.first(), true, this);
}

void TFormZL_InputKbxs::setNewRowDefaults()
{
    // Ties the new row to the goods item that the rows are opened and saved by.
    rows().field(QStringLiteral("SPBM")).setValue(goodsCode());
    rows().field(QStringLiteral("XH")).setValue(rows().recordCount());
}

// On failure the window reports the message and returns false, leaving the goods list as it was.
// On success the flag goes to the goods row at recNo() - 1, since records count from 1 and rows
// from 0: record 3 is row 2.
bool TFormZL_InputKbxs::saveRows()
{
    const Result<QString> flag = SaveBundles(FormDM->MainConnection, rows(), goodsCode());
    if (!flag) {
        ui::ShowError(this, QStringLiteral("保存失败！"), flag.message(), ui::IconWarning);
        return false;
    }
    // The goods master shows the flag as written, without an unsaved change of its own.
    goods().setCalculatedValue(goods().recNo() - 1, goods().fieldIndex(QStringLiteral("KB_FLAG")), flag.value());
    ui::ShowMsg(this, QStringLiteral("保存成功！"));
    return true;
}
