/*
 * Paints and edits the grid's cells by the kind of their column. The delegate stores no per-cell
 * state: each call looks up the GridColumn behind the index and falls back to plain text handling
 * when there is none. Values reach the model only through setData, from a check-box toggle in
 * editorEvent or from an open editor in setModelData. The editor calls depend on each other:
 * createEditor picks the widget, and setEditorData and setModelData then rely on that choice.
 * Painting and mouse handling share buttonRect, so the button drawn is the area that reacts.
 */
#include "platform/grid/GridDelegate.h"
#include "platform/grid/DataGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace grid {

// The grid is also the QObject parent, so it deletes the delegate along with itself and m_grid
// stays valid for the delegate's life.
GridDelegate::GridDelegate(DataGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

namespace {
// Gives null for a model column past the grid's own columns, where gridColumn() would throw. The
// pointer refers into the grid's column list, so use it at once and don't keep it across column
// changes.
const GridColumn *columnOf(const DataGrid *grid, const QModelIndex &index)
{
    return index.column() < grid->gridColumnCount() ? &grid->gridColumn(index.column()) : nullptr;
}

CellKind kindOf(const DataGrid *grid, const QModelIndex &index)
{
    const GridColumn *column = columnOf(grid, index);
    return column ? column->kind : CellKind::Text;
}

// Qt's input mask of a classic edit mask: each character class takes Qt's letter (Qt's required
// and optional digits are the other way round), literals Qt would read as classes are escaped.
QString inputMaskOf(const QString &editMask)
{
    // Missing parts come back empty from value(), so a bare mask without semicolons works too.
    // "9999/99/99;1;_" becomes "0000/00/00;_": each optional digit turns into Qt's 0, the slashes
    // stay, and the blank character is appended.
    const QStringList parts = editMask.split(QLatin1Char(';'));
    static const QHash<QChar, QChar> classes = {{u'0', u'9'}, {u'9', u'0'}, {u'L', u'A'}, {u'l', u'a'},
                                                {u'A', u'N'}, {u'a', u'n'}, {u'C', u'X'}, {u'c', u'x'},
                                                {u'#', u'#'}, {u'>', u'>'}, {u'<', u'<'}};
    static const QString qtMeta = QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{}");
    QString mask;
    for (const QChar c : parts.value(0)) {
        // The class lookup must come before the escape test, because letters such as A and 9 are
        // in both sets. A literal D is only in qtMeta and becomes "\D"; otherwise Qt would read it
        // as a digit class.
        if (classes.contains(c))
            mask += classes.value(c);
        else
            mask += qtMeta.contains(c) ? QStringLiteral("\\") + c : QString(c);
    }
    const QString blank = parts.value(2);
    return blank.isEmpty() ? mask : mask + QLatin1Char(';') + blank.at(0);
}

} // namespace

QRect GridDelegate::buttonRect(const QRect &cell)
{
    // A square of at most 18 pixels at the right edge, centred vertically. QRect::right() is the
    // last pixel inside, hence the + 1: a cell at 0,0 of 100 by 24 gives x 82 to 99 and y 3 to 20.
    const int side = std::min(cell.height(), 18);
    return QRect(cell.right() - side + 1, cell.top() + (cell.height() - side) / 2, side, side);
}

QRect GridDelegate::checkRect(const QStyleOptionViewItem &option, const QWidget *widget)
{
    const QStyle *style = widget ? widget->style() : QApplication::style();
    QStyleOptionButton button;
    const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth, &button, widget),
                     style->pixelMetric(QStyle::PM_IndicatorHeight, &button, widget));
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, size, option.rect);
}

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    switch (kindOf(m_grid, index)) {
    case CellKind::CheckBox:
        paintCheckBox(painter, option, index);
        return;
    case CellKind::Button: {
        QStyleOptionViewItem text = option;
        // The text ends one pixel before the button, so long values are cut off there and don't
        // run beneath it.
        text.rect.setRight(buttonRect(option.rect).left() - 1);
        QStyledItemDelegate::paint(painter, text, index);
        QStyleOptionButton button;
        button.rect = buttonRect(option.rect);
        button.text = QStringLiteral("…");
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        m_grid->style()->drawControl(QStyle::CE_PushButton, &button, painter, m_grid);
        return;
    }
    default:
        QStyledItemDelegate::paint(painter, option, index);
    }
}

void GridDelegate::paintCheckBox(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // The style would draw its own indicator beside the text for a checkable item. Dropping that
    // feature and the text leaves only background, selection and focus, over which the centred box
    // is drawn.
    background.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    background.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
    QStyleOptionButton box;
    box.rect = checkRect(option, widget);
    box.state = QStyle::State_Enabled;
    box.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    if (!index.flags().testFlag(Qt::ItemIsUserCheckable))
        box.state |= QStyle::State_ReadOnly;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

bool GridDelegate::toggle(QAbstractItemModel *model, const QModelIndex &index) const
{
    // Refuses cells the model doesn't mark as checkable, so mouse and space key obey the same
    // rule. The result is the model's own answer from setData.
    if (!index.flags().testFlag(Qt::ItemIsUserCheckable))
        return false;
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

bool GridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    const CellKind kind = kindOf(m_grid, index);
    if (kind == CellKind::CheckBox) {
        // The whole cell reacts, not just the box. Acting on the release makes one click toggle
        // once.
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            return toggle(model, index);
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space)
            return toggle(model, index);
        // The press still moves the current cell; a double click opens no editor.
        return event->type() == QEvent::MouseButtonDblClick;
    }
    if (kind == CellKind::Button && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && buttonRect(option.rect).contains(mouse->position().toPoint())) {
            // Only the column is passed on. A release beside the button falls through to the
            // standard handling below.
            Q_EMIT buttonClicked(index.column());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const GridColumn *column = columnOf(m_grid, index);
    // The drop-down test comes first, so an edit mask on such a column has no effect.
    if (column && column->kind == CellKind::DropDown) {
        auto *combo = new QComboBox(parent);
        combo->addItems(column->pickList);
        if (column->dropDownRows > 0)
            combo->setMaxVisibleItems(column->dropDownRows);
        return combo;
    }
    if (column && !column->editMask.isEmpty()) {
        auto *line = new QLineEdit(parent);
        line->setFrame(false);
        line->setInputMask(inputMaskOf(column->editMask));
        return line;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // findText gives -1 for a value outside the pick list, and the combo then opens with
        // nothing selected.
        combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
        return;
    }
    // This condition must match the one in createEditor, since the cast's result is used without a
    // null check. The shown text is loaded because the mask describes that form, which the edit
    // value may not have.
    if (const GridColumn *column = columnOf(m_grid, index); column && !column->editMask.isEmpty()) {
        qobject_cast<QLineEdit *>(editor)->setText(index.data(Qt::DisplayRole).toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void GridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QRect rect = option.rect;
    // Stops the editor where the painted text stops, so the button stays visible and clickable
    // during editing.
    if (kindOf(m_grid, index) == CellKind::Button)
        rect.setRight(buttonRect(option.rect).left() - 1);
    editor->setGeometry(rect);
}

} // namespace grid
