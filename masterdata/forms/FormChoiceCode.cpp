/*
 * Lets the user pick one entry of a code table while the same grid is used to edit that table. The
 * constructor opens the table into list() and hooks the field rules onto it, and filterFor() then
 * narrows the loaded rows locally. Edits stay pending in list() until save() writes them, and
 * done() asks before they are dropped. The table name in m_table goes to the opening, the
 * defaults, the checks and the saving alike, so these steps must keep sharing it.
 */
#include "masterdata/forms/FormChoiceCode.h"
#include "masterdata/forms/MasterList.h"

#include "core/Codes.h"
#include "core/Rights.h"
#include "masterdata/CodeTableRules.h"
#include "masterdata/PickerRules.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

TFormChoiceCode::TFormChoiceCode(QWidget *parent, const CodeTableQuery &query)
    : LocalFilterPicker(parent, query.title, CodeTableFilterChoices(),
                        QStringLiteral("双击或+ => 选中；Ctrl+C => 复制 ；Ctrl+V => 粘贴")),
      m_table(query.table)
{
    setObjectName(QStringLiteral("FormChoiceCode"));
    auto *tbChoice = ui::ToolButton("tbChoice", QStringLiteral("选中[&O]"), this);
    auto *tbSave = ui::ToolButton("tbSave", QStringLiteral("保存[&S]"), this);
    auto *tbInitials = ui::ToolButton("tbJP", QStringLiteral("简拼[&J]"), this);
    auto *tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    m_doubleClickChooses = new QCheckBox(QStringLiteral("双击选中"), this);
    m_doubleClickChooses->setChecked(true);
    mainLayout()->insertWidget(0, ui::ToolBarRow(this, {tbChoice, tbSave, tbInitials, tbExit}));
    QWidget *navigator = ListNavigator(this, list(), [this] { insertRow(); }, [this] {
        if (list().isActive())
            DeleteCurrentRow(list(), [](const QString &) { return false; }); // entries are deleted without a test
    });
    static_cast<QBoxLayout *>(navigator->layout())->addWidget(m_doubleClickChooses);

    // A failed open still leaves the dialog on screen, with an inactive list. That is why the grid
    // becomes read-only below and why inserting, deleting, saving and rebuilding the initials each
    // test isActive() first.
    if (const Outcome opened = OpenCodeTable(list(), m_table); !opened)
        ui::ShowMsg(this, opened.message(), ui::DefaultCaption, ui::IconWarning);
    else
        HookCodeAndInitialsRules(list(), m_table, this);
    placeGrid(navigator);
    grid()->setReadOnly(!list().isActive());

    connect(tbChoice, &QToolButton::clicked, this, &LocalFilterPicker::choose);
    connect(tbSave, &QToolButton::clicked, this, &TFormChoiceCode::save);
    connect(tbInitials, &QToolButton::clicked, this, &TFormChoiceCode::rebuildInitials);
    connect(tbExit, &QToolButton::clicked, this, &QDialog::reject);
    connect(grid(), &QAbstractItemView::doubleClicked, this, [this] {
        // The box is read at each double click, so switching it takes effect at once; with it off,
        // a double click leaves the dialog open for editing.
        if (m_doubleClickChooses->isChecked())
            choose();
    });
    filterContent()->setText(query.filter);
}

QToolButton *TFormChoiceCode::button(const QString &objectName) const
{
    return findChild<QToolButton *>(objectName);
}

db::Dataset::RowFilter TFormChoiceCode::filterFor(const QString &choice, const QString &text) const
{
    return CodeTableFilter(choice, text);
}

// Enter counts only in the filter box: with text in it the current row is chosen, with an empty
// box the focus moves on to the next widget. For other widgets the result is false.
bool TFormChoiceCode::enterPressed(QObject *watched)
{
    if (watched != filterContent())
        return false;
    if (filterContent()->text().isEmpty())
        focusNextChild();
    else
        choose();
    return true;
}

void TFormChoiceCode::insertRow()
{
    if (list().isActive())
        AppendAfterLast(list(), [this](const QString &proposal) { SetNewCodeDefaults(list(), proposal, m_table); });
}

// Every pending row is checked, hidden ones too: a failing row the filter hides clears the filter,
// so that the save shows it as the current row.
bool TFormChoiceCode::save()
{
    if (!list().isActive())
        return false;
    // The row being edited must be posted before the filter changes. If post() fails, this block
    // is skipped and SaveCodeTable() runs with the filter still on.
    if (!filterContent()->text().isEmpty() && list().post()) {
        list().clearFilter();
        QString message;
        // A result of 0 or more is a failing row, and emptying the box keeps it in step with the
        // list now shown in full. A negative result means no row failed, so the filter matching
        // the box's text is put back.
        if (FirstFailingCodeRow(list(), m_table, message) >= 0)
            filterContent()->clear();
        else
            applyFilter();
    }
    return SaveCodeTable(this, list(), m_table);
}

void TFormChoiceCode::rebuildInitials()
{
    if (list().isActive())
        MakeSearchInitials(this, QStringLiteral("MC"), QStringLiteral("JP"), list());
}

// Accepting and rejecting both end here, so the question about unsaved changes comes up when a row
// is chosen as well as on exit. Answering no returns before QDialog::done(), which keeps the
// dialog open. The list is closed last, so slots called directly by the dialog's closing signals
// still find its rows.
void TFormChoiceCode::done(int result)
{
    if (HasUnsavedChanges(list()) && !ui::AskYesNo(this, QStringLiteral("数据还没有保存，您确信要退出吗？")))
        return;
    QDialog::done(result);
    list().close();
}
