/*
 * Edits how another grid shows its columns, on two datasets: m_columns with a row for each column
 * and m_frozen with the number of frozen columns. The constructor loads both for the layout name,
 * save() stores them, and done() applies the columns to the live grid even if nothing was saved.
 * mayChange() guards saving and clearing with one right and remembers when it was granted. The
 * edited grid is held by reference and must outlive the dialog.
 */
#include "masterdata/forms/FormSetDisplayStyle.h"

#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/Rights.h"
#include "masterdata/DisplayStyleRules.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFormLayout>
#include <QLineEdit>
#include <QToolButton>
#include <memory>

namespace {

const QString SetupRight = QStringLiteral("SetupBL");

// Editable columns get a title colour of their own, which sets them apart from the read-only ones.
grid::GridColumn column(const char *field, const QString &title, bool readOnly, int width = 0)
{
    grid::GridColumn c;
    c.fieldName = QLatin1String(field);
    c.title = title;
    c.readOnly = readOnly;
    c.width = width;
    if (!readOnly)
        c.titleColor = grid::DataGrid::editableTitleColor();
    return c;
}

} // namespace

// The caller owns the returned dialog.
TFormSetDisplayStyle *TFormSetDisplayStyle::CreateForGrid(QWidget *owner, const QString &extraCostFields,
                                                          const QString &layoutName, grid::DataGrid &grid)
{
    return new TFormSetDisplayStyle(owner, extraCostFields, layoutName, grid);
}

TFormSetDisplayStyle::TFormSetDisplayStyle(QWidget *owner, const QString &extraCostFields, const QString &layoutName,
                                           grid::DataGrid &grid)
    : QDialog(owner), m_grid(grid), m_layoutName(layoutName), m_extraCostFields(extraCostFields),
      m_columns(&FormDM->MainConnection), m_frozen(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormSetDisplayStyle"));
    setWindowTitle(QStringLiteral("表栏设置"));
    m_rowsGrid = new grid::DataGrid(this);
    m_rowsGrid->setObjectName(QStringLiteral("DBGridEh1"));
    m_rowsGrid->setDataset(&m_columns);
    m_rowsGrid->addColumn(column("XH", QStringLiteral("序号"), true, 35));
    m_rowsGrid->addColumn(column("DisplayName_Old", QStringLiteral("栏名|默认"), true));
    m_rowsGrid->addColumn(column("DisplayName_New", QStringLiteral("栏名|自定义"), false));
    m_rowsGrid->addColumn(column("DisplayWidth", QStringLiteral("栏宽"), false));
    grid::GridColumn shown = column("AllowDisplay", QStringLiteral("显示"), false);
    shown.kind = grid::CellKind::CheckBox;
    m_rowsGrid->addColumn(shown);
    m_frozenEdit = new QLineEdit(this);
    m_frozenEdit->setObjectName(QStringLiteral("edtLS"));
    auto *tbSave = ui::ToolButton("tbSave", QStringLiteral("保存[&S]"), this);
    auto *tbClear = ui::ToolButton("tbClear", QStringLiteral("清空[&D]"), this);
    auto *tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ui::ToolBarRow(this, {tbSave, tbClear, tbExit}));
    auto *frozenRow = new QFormLayout;
    frozenRow->addRow(QStringLiteral("锁定栏数："), m_frozenEdit);
    layout->addLayout(frozenRow);
    layout->addWidget(m_rowsGrid, 1);
    resize(460, 420);
    connect(tbSave, &QToolButton::clicked, this, &TFormSetDisplayStyle::save);
    connect(tbClear, &QToolButton::clicked, this, &TFormSetDisplayStyle::clear);
    connect(tbExit, &QToolButton::clicked, this, &QDialog::reject);

    if (!OpenDisplayStyle(m_columns, m_frozen, grid, layoutName))
        ui::ShowError(this, QStringLiteral("读取数据失败！"), m_columns.lastError());
    // With no stored row the box stays blank, and takeFrozenCount() ignores whatever is typed
    // there.
    if (!m_frozen.isEmpty())
        m_frozenEdit->setText(m_frozen.field(QStringLiteral("LS")).asString());
    // Rows come only from the grid's columns: a row added by hand is dropped.
    m_columns.onNewRecord = [this](db::Dataset &rows) {
        // The cancel is queued so that it runs after the insert that raised this hook has
        // finished, not in the middle of it. With the dialog as context, Qt drops the call if the
        // dialog is destroyed first.
        if (!m_loading)
            QMetaObject::invokeMethod(this, [&rows] { rows.cancel(); }, Qt::QueuedConnection);
    };
    // The XH number of the current row tells which grid column is meant. If DisplayEntryIgnored()
    // says so, the new value is dropped and the field keeps its old one.
    m_columns.field(QStringLiteral("AllowDisplay")).info().onSetText = [this](db::Field &field, const QString &text) {
        if (!DisplayEntryIgnored(m_grid, m_columns.field(QStringLiteral("XH")).asInteger(), m_extraCostFields))
            field.setValue(text);
    };
    m_loading = false;
}

// A granted right is remembered, so it is asked for once per dialog. A refusal is not remembered,
// and the next attempt asks again.
bool TFormSetDisplayStyle::mayChange()
{
    if (m_rightChecked)
        return true;
    if (OtherRightDenied(this, SetupRight))
        return false;
    m_rightChecked = true;
    return true;
}

void TFormSetDisplayStyle::takeFrozenCount()
{
    if (m_frozen.isEmpty())
        return;
    // toInt() gives 0 for blank or non-numeric text, so "3" freezes three columns while "" and
    // "abc" freeze none. The row is edited only when the number differs, so an unchanged one
    // leaves m_frozen as it is.
    const int count = m_frozenEdit->text().trimmed().toInt();
    if (m_frozen.field(QStringLiteral("LS")).asInteger() != count) {
        m_frozen.edit();
        m_frozen.field(QStringLiteral("LS")).setValue(count);
        m_frozen.post();
    }
}

bool TFormSetDisplayStyle::save()
{
    if (!mayChange())
        return false;
    // The frozen count and a row still being edited must reach the datasets before
    // SaveDisplayStyle reads them, or the last entry would be missing.
    takeFrozenCount();
    if (m_columns.state() != db::DatasetState::Browse)
        m_columns.post();
    if (const Outcome saved = SaveDisplayStyle(FormDM->MainConnection, m_columns, m_frozen); !saved) {
        ui::ShowError(this, QStringLiteral("保存失败！原因："), saved.message(), ui::IconWarning);
        return false;
    }
    ui::ShowMsg(this, QStringLiteral("保存成功！"), QStringLiteral("提示："));
    return true;
}

void TFormSetDisplayStyle::clear()
{
    if (!mayChange())
        return;
    // A pending edit is dropped before the rows are removed from the end, one by one, until last()
    // finds none. Nothing is stored by this method; that takes a separate save().
    if (m_columns.state() != db::DatasetState::Browse)
        m_columns.cancel();
    while (m_columns.last())
        m_columns.remove();
}

// Unsaved entries are posted here as well, since the check and the live grid below work from these
// datasets. A refusal text keeps the dialog open so that the entries can be corrected.
void TFormSetDisplayStyle::done(int result)
{
    takeFrozenCount();
    if (m_columns.state() != db::DatasetState::Browse)
        m_columns.post();
    if (const QString refusal = CloseDisplayStyle(m_columns, m_frozen, m_grid); !refusal.isEmpty()) {
        ui::ShowMsg(this, refusal, QStringLiteral("提示："), ui::IconWarning);
        return;
    }
    // A right granted earlier in this dialog is not asked for again. Without the right the dialog
    // still closes, but the grid keeps its present look.
    if (m_rightChecked || !OtherRightDenied(nullptr, SetupRight))
        ApplyDisplayStyle(m_columns, m_grid, m_extraCostFields);
    QDialog::done(result);
}

void RegisterDisplayStyleWindow()
{
    // The callback takes the layout name before the extra cost fields, CreateForGrid the other way
    // round. Both are QString, so the compiler would not notice a swap. The editor is a child of
    // the grid's window but is deleted as soon as exec() returns.
    RegisterDisplayStyleEditor([](grid::DataGrid &grid, const QString &layoutName, const QString &extraCostFields) {
        std::unique_ptr<TFormSetDisplayStyle> editor(
            TFormSetDisplayStyle::CreateForGrid(grid.window(), extraCostFields, layoutName, grid));
        editor->exec();
    });
}
