/*
 * Frames the choice of one row from a list that is filtered as the operator types. A subclass
 * opens the list and calls placeGrid(); typed text then reaches the list through applyFilter() and
 * filterFor(), and choose() stores the current row's code and name before accepting the dialog.
 * Keys are caught by an event filter on the whole application.
 */
#include "masterdata/forms/LocalFilterPicker.h"

#include "core/DataModule.h"
#include "core/WindowControls.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

LocalFilterPicker::LocalFilterPicker(QWidget *parent, const QString &title, const QStringList &filterChoices,
                                     const QString &hint)
    : QDialog(parent), m_list(&FormDM->MainConnection)
{
    setWindowTitle(QStringLiteral("<<") + title + QStringLiteral(">>选择"));
    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    ComboBox_FilterItems = new QComboBox(this);
    ComboBox_FilterItems->setObjectName(QStringLiteral("ComboBox_FilterItems"));
    ComboBox_FilterItems->addItems(filterChoices);
    Edit_FilterContent = new QLineEdit(this);
    Edit_FilterContent->setObjectName(QStringLiteral("Edit_FilterContent"));
    Edit_FilterContent->setProperty("Tag", KeepEnterTag);
    m_status = new QLabel(hint, this);
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("过滤："), this));
    filterRow->addWidget(ComboBox_FilterItems);
    filterRow->addWidget(Edit_FilterContent, 1);
    m_layout = new QVBoxLayout(this);
    m_layout->addLayout(filterRow);
    resize(640, 480);
    connect(ComboBox_FilterItems, &QComboBox::currentIndexChanged, Edit_FilterContent, &QLineEdit::clear);
    connect(Edit_FilterContent, &QLineEdit::textChanged, this, &LocalFilterPicker::applyFilter);
    InstallEnterToTab(this);
    // Filters on the application see a key before the focused widget does, so eventFilter() has to
    // pass on whatever it does not handle.
    qApp->installEventFilter(this);
}

void LocalFilterPicker::placeGrid(QWidget *above)
{
    m_grid->setDataset(&m_list);
    if (above)
        m_layout->addWidget(above);
    m_layout->addWidget(m_grid, 1);
    m_layout->addWidget(m_status);
}

void LocalFilterPicker::applyFilter()
{
    if (m_list.isActive())
        m_list.setFilter(filterFor(ComboBox_FilterItems->currentText(), Edit_FilterContent->text()));
}

void LocalFilterPicker::choose()
{
    // Runs before the row is read, so a subclass can still change the list or its current row.
    beforeChoosing();
    if (m_list.isEmpty())
        return;
    m_choice = {m_list.field(QStringLiteral("BM")).asString(), m_list.field(QStringLiteral("MC")).asString()};
    // A row without a code leaves the dialog open although m_choice is already overwritten; the
    // choice counts only after OK.
    if (!m_choice.code.isEmpty())
        accept();
}

bool LocalFilterPicker::eventFilter(QObject *watched, QEvent *event)
{
    // The isWidgetType() test has to come before the cast. Keys for widgets outside this dialog go
    // on untouched.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !isAncestorOf(static_cast<QWidget *>(watched)))
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (watched == Edit_FilterContent && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
        // The grid gets its own copy of the key while the focus stays in the text, so typing can
        // go on.
        QKeyEvent moved(QEvent::KeyPress, key->key(), key->modifiers());
        QApplication::sendEvent(m_grid, &moved);
        return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (watched == Edit_FilterContent || watched == m_grid))
        return enterPressed(watched);
    // In a cell editor "+" is ordinary input; in the filter text it chooses and cannot be typed.
    const bool cellEditor = watched != m_grid && m_grid->isAncestorOf(static_cast<QWidget *>(watched));
    if (key->text() == QLatin1String("+") && !cellEditor) {
        choose();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
