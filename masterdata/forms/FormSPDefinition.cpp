/*
 * Edits the part rows kept for one goods item in two modal dialogs that share one base class. A
 * PackDefinitionKind tells the base which fields hold the part, the quantity and, where there is
 * one, the cost share. The constructor builds the window first, then opens the rows, and only then
 * hooks text handlers to their fields. A typed part code and a picked one both end in
 * FillDefinitionPart, which works on m_rows. Saving goes through CheckDefinitionRows before
 * SaveDefinitionRows, and every way of closing passes through done().
 */
#include "masterdata/forms/FormSPDefinition.h"

#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/Pickers.h"
#include "core/Rounding.h"
#include "core/WindowControls.h"
#include "masterdata/forms/GoodsSubTableDialog.h"
#include "core/WindowRegistry.h"
#include "masterdata/ProductRules.h"
#include "masterdata/forms/MasterList.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>
#include <memory>

namespace {

// The word goes in front of both part titles, so "组装" gives "组装商品|编码" and "组装商品|名称". The part and
// quantity field names come from the kind, the rest are fixed.
QList<grid::GridColumn> definitionColumns(const PackDefinitionKind &kind, const QString &word)
{
    const auto copied = [](const char *field, const QString &title) {
        return SubTableColumn(QLatin1String(field), title, grid::CellKind::Text, true);
    };
    QList<grid::GridColumn> columns{SubTableColumn(kind.partField, word + QStringLiteral("商品|编码"), grid::CellKind::Button),
                                    copied("SPMC", word + QStringLiteral("商品|名称")),
                                    copied("SX01", {}), copied("SX02", {}), copied("SX03", {}), copied("SX04", {}),
                                    copied("JLDW", QStringLiteral("单位")),
                                    SubTableColumn(kind.qtyField, QStringLiteral("数量"))};
    // An empty share field name means the kind has no cost shares: the grid then has eight columns
    // instead of nine.
    if (!kind.shareField.isEmpty())
        columns << SubTableColumn(kind.shareField, QStringLiteral("分摊成本比例(%)"));
    return columns;
}

} // namespace

PackDefinitionDialog::PackDefinitionDialog(QWidget *parent, const PackDefinitionKind &kind, const QString &goods,
                                           const QString &caption)
    : QDialog(parent), m_kind(kind), m_goods(goods), m_rows(&FormDM->MainConnection)
{
    // The kind is recognised by its address, not its content. Pass the AssemblyDefinition object
    // itself: a copy would be taken for the split kind and get no fee box. m_kind is a reference
    // too, so the object must outlive the dialog.
    setObjectName(&kind == &AssemblyDefinition ? QStringLiteral("FormSPAssemble") : QStringLiteral("FormSPSplit"));
    db::Dataset item(&FormDM->MainConnection);
    item.open(QStringLiteral("select BM,MC,JLDW,FY from BM_SP where BM=:bm"), {{"bm", goods}});
    setWindowTitle(caption + QStringLiteral(" － 品名：") + item.field(QStringLiteral("MC")).asString() +
                   QStringLiteral(" 单位：") + item.field(QStringLiteral("JLDW")).asString());
    // m_fee stays null for the split kind. The layout code below and save() use that null as their
    // test for "no fee here".
    if (&kind == &AssemblyDefinition) {
        m_fee = new QLineEdit(item.field(QStringLiteral("FY")).asString(), this);
        m_fee->setObjectName(QStringLiteral("edtFY"));
    }
    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setDataset(&m_rows);
    for (const grid::GridColumn &column : definitionColumns(kind, &kind == &AssemblyDefinition ? QStringLiteral("组装")
                                                                                                 : QStringLiteral("拆零")))
        m_grid->addColumn(column);
    auto *tbSave = ui::ToolButton("tbSave", QStringLiteral("保存[&S]"), this);
    auto *tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ui::ToolBarRow(this, {tbSave, tbExit}));
    if (m_fee) {
        auto *feeRow = new QFormLayout;
        feeRow->addRow(QStringLiteral("组装费用："), m_fee);
        layout->addLayout(feeRow);
    }
    layout->addWidget(m_grid, 1);
    layout->addWidget(ListNavigator(this, m_rows, [this] { m_rows.append(); },
                                    [this] { DeleteCurrentRow(m_rows, [](const QString &) { return false; }); }));
    resize(680, 420);
    connect(tbSave, &QToolButton::clicked, this, &PackDefinitionDialog::save);
    connect(tbExit, &QToolButton::clicked, this, &QDialog::reject);
    connect(m_grid, &grid::DataGrid::cellButtonClicked, this, &PackDefinitionDialog::choosePart);
    // Qt reports the main Return key and the keypad Enter as different keys, so each needs its own
    // shortcut.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(Qt::CTRL | key), this), &QShortcut::activated, this, &PackDefinitionDialog::choosePart);
    // After a failed read the window still exists, but without field handlers or grid layout.
    // choosePart() and save() therefore test isActive() themselves.
    if (!OpenDefinitionRows(m_rows, kind, goods)) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), m_rows.lastError());
        return;
    }
    ApplyFieldFormats(m_rows);
    // A typed code is trimmed and handed to FillDefinitionPart; blank text does nothing here. If
    // the fill fails, the cursor steps one column to the left, and qMax keeps it inside the grid:
    // from column 3 it goes to 2, from column 0 it stays at 0.
    m_rows.field(kind.partField).info().onSetText = [this](db::Field &, const QString &text) {
        if (!text.trimmed().isEmpty() && !FillDefinitionPart(m_rows, m_kind, text.trimmed(), this))
            m_grid->setCurrentIndex(m_grid->currentIndex().siblingAtColumn(qMax(0, m_grid->currentIndex().column() - 1)));
    };
    m_rows.field(kind.qtyField).info().onSetText = DecimalFieldTextHandler();
    if (!kind.shareField.isEmpty())
        m_rows.field(kind.shareField).info().onSetText = DecimalFieldTextHandler();
    // Needs the columns and the object name in place. The name differs between the two dialogs, so
    // each has a layout of its own.
    ApplyGridLayout(*m_grid, objectName());
    InstallEnterToTab(this);
}

void PackDefinitionDialog::addAboveGrid(QWidget *widget)
{
    // The cast holds because the constructor installs a QVBoxLayout. Inserting at the grid's index
    // pushes the grid down: with toolbar 0, grid 1 and navigator 2, the widget takes 1 and the
    // grid moves to 2.
    auto *box = static_cast<QBoxLayout *>(layout());
    box->insertWidget(box->indexOf(m_grid), widget);
}

void PackDefinitionDialog::choosePart()
{
    // Cancelling or picking nothing leaves the rows untouched. If several codes come back, only
    // the first is used.
    QStringList codes;
    if (!m_rows.isActive() || !ChooseProducts(ProductQuery{{}, true}, codes, this) || codes.isEmpty())
        return;
    // With no rows there is no current row to fill, so one is appended first.
    if (m_rows.isEmpty() && !m_rows.append())
        return;
    FillDefinitionPart(m_rows, m_kind, codes.first(), this);
}

bool PackDefinitionDialog::save()
{
    if (!m_rows.isActive())
        return false;
    // Stays without a value in the split dialog, which lets SaveDefinitionRows tell "no fee" from
    // a fee of zero. In the assembly dialog a blank box counts as 0, "12.5" as 12.5, and "12a"
    // stops the save and puts the focus back in the box.
    std::optional<double> fee;
    if (m_fee) {
        bool number = true;
        fee = m_fee->text().trimmed().isEmpty() ? 0.0 : m_fee->text().trimmed().toDouble(&number);
        if (!number) {
            ui::ShowMsg(this, QStringLiteral("组装费用必须是数字！"), ui::DefaultCaption, ui::IconWarning);
            m_fee->setFocus();
            return false;
        }
    }
    // The check comes before any write, so a refusal leaves the stored definition as it was. The
    // dialog stays open after a refusal, a failure and a success alike.
    if (const Outcome checked = CheckDefinitionRows(m_rows, m_kind, m_goods); !checked) {
        ui::ShowMsg(this, checked.message(), ui::DefaultCaption, ui::IconWarning);
        return false;
    }
    if (const Outcome saved = SaveDefinitionRows(FormDM->MainConnection, m_rows, m_goods, fee); !saved) {
        ui::ShowError(this, QStringLiteral("保存失败！原因："), saved.message(), ui::IconWarning);
        return false;
    }
    ui::ShowMsg(this, QStringLiteral("保存成功！"), QStringLiteral("提示："));
    return true;
}

// QDialog sends the exit button, Esc and the window's close button through here. Returning without
// calling the base keeps the dialog open.
void PackDefinitionDialog::done(int result)
{
    const bool editing = m_rows.state() == db::DatasetState::Edit || m_rows.state() == db::DatasetState::Insert;
    if (editing && !ui::AskYesNo(this, QStringLiteral("数据还没有保存，您确信要退出吗？"), QStringLiteral("提示")))
        return;
    m_rows.close();
    QDialog::done(result);
}

// The hint can be added only after the base constructor has run, because addAboveGrid() needs the
// finished layout.
TFormSPSplit::TFormSPSplit(QWidget *parent, const QString &goods)
    : PackDefinitionDialog(parent, SplitDefinition, goods, QStringLiteral("商品拆零定义"))
{
    auto *hint = new QLabel(QStringLiteral("提示：当[分摊成本比例]为空或0时,系统自动取平均数补填"), this);
    hint->setObjectName(QStringLiteral("Label_Hint"));
    addAboveGrid(hint);
}

// Needs no code of its own: the base adds the fee box when it is given AssemblyDefinition.
TFormSPAssemble::TFormSPAssemble(QWidget *parent, const QString &goods)
    : PackDefinitionDialog(parent, AssemblyDefinition, goods, QStringLiteral("商品组装定义"))
{
}

void RegisterPackDefinitionWindows()
{
    // Owns the dialog, so it is destroyed as soon as exec() returns. The result is Confirmed
    // however the window was closed. The generic parameter lets both dialog types share it.
    const auto run = [](auto *dialog) {
        std::unique_ptr<std::remove_pointer_t<decltype(dialog)>> owned(dialog);
        owned->exec();
        return std::optional<Confirmed>(Confirmed{});
    };
    // An empty goods code returns an empty optional and creates no window; the assembly entry
    // below keeps the same rule.
    RegisterPicker(GoodsSplitWindow, PickerKey<Confirmed, GoodsWindowQuery>::Function([run](QWidget *parent, const GoodsWindowQuery &query) {
        return query.code.isEmpty() ? std::optional<Confirmed>() : run(new TFormSPSplit(parent, query.code));
    }));
    RegisterPicker(GoodsAssemblyWindow, PickerKey<Confirmed, GoodsWindowQuery>::Function([run](QWidget *parent, const GoodsWindowQuery &query) {
        return query.code.isEmpty() ? std::optional<Confirmed>() : run(new TFormSPAssemble(parent, query.code));
    }));
}
