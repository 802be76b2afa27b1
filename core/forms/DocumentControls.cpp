/*
 * Builds the named controls of the document windows and keeps their code lists, grid columns and
 * hot keys working. Lists are filled and shown with signals blocked, so the program setting a
 * value is not taken for a choice by the user. HandlerList adds a memory of the department last
 * listed, which saves reloading the employees while the department stays the same. The Tag and the
 * title colour set here are what the approval lock later goes by.
 */
#include "core/forms/DocumentControls.h"

#include "core/DataModule.h"
#include "core/HotKeys.h"
#include "core/ListFillers.h"
#include "core/WindowControls.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

namespace document_form {

void setTag(QWidget *control, int tag)
{
    control->setProperty("Tag", tag);
}

QToolButton *toolButton(QWidget *parent, QHBoxLayout *bar, const QString &name, const QString &caption)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    bar->addWidget(button);
    return button;
}

QLineEdit *box(QWidget *parent, const QString &name, bool readOnly, int tag)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(readOnly);
    setTag(edit, tag);
    return edit;
}

// Both pointers are outputs, assigned here. The date box gets LockedTag while the number box keeps
// tag 0, so another document can still be called up when the shown one is approved.
void NumberAndDateBoxes(QWidget *parent, QHBoxLayout *bar, QLineEdit *&id, QDateEdit *&date, int idLength)
{
    bar->addWidget(new QLabel(QStringLiteral("单号："), parent));
    id = box(parent, QStringLiteral("Edit_ID"));
    id->setMaxLength(idLength);
    bar->addWidget(id);
    bar->addWidget(new QLabel(QStringLiteral("日期："), parent));
    date = new QDateEdit(parent);
    date->setObjectName(QStringLiteral("DateTimePicker_RQ"));
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setTag(date, LockedTag);
    bar->addWidget(date);
}

QComboBox *comboBox(QWidget *parent, const QString &name, int tag)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    setTag(combo, tag);
    return combo;
}

QPushButton *pushButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

QPlainTextEdit *remarkBox(QWidget *parent)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(QStringLiteral("DBMemo_BZ"));
    memo->setMaximumHeight(40);
    // Without this a Tab would be typed into the remark instead of leaving it.
    memo->setTabChangesFocus(true);
    return memo;
}

void fillCombo(QComboBox *combo, db::Dataset &list, bool chooseNone)
{
    // Clearing and refilling move the current index, which would otherwise signal a choice for a
    // list that is only being loaded.
    const QSignalBlocker blocker(combo);
    combo->clear();
    // A closed list leaves the combo empty, not with its former items.
    if (!list.isActive())
        return;
    // The walk moves the dataset's own cursor, so a caller must not count on its current row
    // afterwards.
    for (bool more = list.first(); more; more = list.next())
        combo->addItem(list[QStringLiteral("MC")].asString(), list[QStringLiteral("BM")].asString());
    // Qt selects the first item added to an empty combo, so having no choice must be set
    // explicitly.
    if (chooseNone)
        combo->setCurrentIndex(-1);
}

void showCode(QComboBox *combo, const QString &code)
{
    const QSignalBlocker blocker(combo);
    // An unknown or empty code that is not in the list gives index -1, which shows the combo
    // blank.
    combo->setCurrentIndex(combo->findData(code));
}

bool FocusForHotKey(int action, std::initializer_list<std::pair<int, QWidget *>> boxes)
{
    for (const auto &[key, box] : boxes) {
        if (key == action) {
            if (box)
                box->setFocus();
            // A listed key counts as handled even when its box is null, so it does not fall
            // through to another meaning.
            return true;
        }
    }
    return false;
}

void HandlerList::fill(QComboBox *combo, const QString &dept)
{
    // Noted before the query runs: after a failed fill, show does not repeat the query and its
    // message for the same department.
    listedDept = dept;
    if (!FillEmployeeList(employees, dept, false))
        ui::ShowMsg(window, FormDM->MainConnection.lastError());
    fillCombo(combo, employees, true);
}

void HandlerList::show(QComboBox *deptCombo, QComboBox *combo, bool open, const QString &dept, const QString &handler)
{
    showCode(deptCombo, dept);
    // With listedDept 01 and a document of department 02, the employees of 02 are loaded first.
    // The fill leaves no item chosen, so the handler's code has to be shown after it.
    if (open && dept != listedDept)
        fill(combo, dept);
    showCode(combo, handler);
}

std::pair<QString, QString> HandlerList::chosen(QComboBox *combo)
{
    const QString code = combo->currentData().toString();
    // The code comes from the combo but the name from the employee list, whose cursor moves to the
    // match. A code missing there is still returned, with an empty name.
    const bool listed = employees.locate(QStringLiteral("BM"), {code});
    return {code, listed ? employees[QStringLiteral("MC")].asString() : QString()};
}

void AddDesignedColumns(grid::DataGrid &grid, db::Dataset &dataset, std::span<const ColumnDesign> columns,
                        const QStringList &buttonFields)
{
    for (const ColumnDesign &design : columns) {
        const QString field = QLatin1String(design.field);
        // One design can serve datasets with different fields; a column without its field is left
        // out silently.
        if (!dataset.hasField(field))
            continue;
        grid::GridColumn column;
        column.fieldName = field;
        column.title = QString::fromUtf8(design.title);
        column.visible = design.visible;
        column.readOnly = !design.editable;
        column.tag = design.tag;
        // DocumentFrame::ShowEditState recognises the editable columns by this colour, so it is
        // more than decoration.
        if (design.editable)
            column.titleColor = grid::DataGrid::editableTitleColor();
        if (buttonFields.contains(field))
            column.kind = grid::CellKind::Button;
        grid.addColumn(column);
    }
    grid.setDataset(&dataset);
}

void StepBackOneField(QWidget *window)
{
    // The window is the timer's context, so the key presses are dropped if it is destroyed first.
    QTimer::singleShot(0, window, [] { SendKeys({Qt::Key_Shift, Qt::Key_Tab}); });
}

void InstallHotKeys(QWidget *window, db::Dataset &keys, const std::function<void(int)> &run)
{
    InstallEnterToTab(window);
    // The dataset is captured by reference and must outlive the filter. Its rows are looked up at
    // each key press, so reloaded definitions take effect without installing again. A closed
    // dataset means no hot keys.
    InstallWindowKeyFilter(window, [&keys, run](QWidget *, const QKeyEvent &key) { // the hot keys first
        LastHotKeyAction = keys.isActive() ? FindHotKey(key, keys) : 0;
        if (LastHotKeyAction != 0)
            run(LastHotKeyAction);
        // A key with an action is reported as handled even if run found nothing to do for it.
        return LastHotKeyAction != 0;
    });
}

} // namespace document_form
