#pragma once
// Driving master-data windows offscreen: showing one active and choosing a tree node by its data.
#include "core/CategoryTree.h"
#include "platform/grid/DataGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

namespace windowtests {

inline void showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// The node of the tree whose data is the code (under any top-level node), found by expanding, selected.
inline void chooseNode(QTreeWidget *tree, const QString &code)
{
    std::function<QTreeWidgetItem *(QTreeWidgetItem *)> find = [&](QTreeWidgetItem *node) -> QTreeWidgetItem * {
        if (node->data(0, Qt::UserRole).toString() == code)
            return node;
        tree->expandItem(node);
        for (int i = 0; i < node->childCount(); ++i)
            if (QTreeWidgetItem *found = find(node->child(i)))
                return found;
        return nullptr;
    };
    QTreeWidgetItem *node = nullptr;
    for (int i = 0; i < tree->topLevelItemCount() && !node; ++i)
        node = find(tree->topLevelItem(i));
    QVERIFY2(node, qPrintable(code));
    tree->setCurrentItem(node);
}

// The codes of the node's children, in tree order.
inline QStringList childCodes(QTreeWidgetItem *node)
{
    QStringList codes;
    for (int i = 0; i < node->childCount(); ++i)
        codes << CategoryNodeData(node->child(i));
    return codes;
}

// Clicks the window's button with that object name.
inline void click(QWidget &window, const char *button)
{
    auto *target = window.findChild<QToolButton *>(QLatin1String(button));
    QVERIFY2(target, button);
    QTest::mouseClick(target, Qt::LeftButton);
}

inline QModelIndex cell(grid::DataGrid *grid, const QString &field, int column = -1)
{
    return grid->model()->index(grid->dataset()->recNo() - 1, column >= 0 ? column : grid->columnOf(field));
}

// Enters text into the current row's cell through the grid's editor and commits with Enter; a
// drop-down cell takes the entry with that text.
inline void typeIntoCell(grid::DataGrid *grid, const QString &field, const QString &text)
{
    const QModelIndex index = cell(grid, field);
    grid->setCurrentIndex(index);
    grid->edit(index);
    QWidget *editor = QApplication::focusWidget();
    QVERIFY2(editor && editor != grid, qPrintable(field));
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        combo->setCurrentIndex(combo->findText(text));
    } else {
        auto *line = qobject_cast<QLineEdit *>(editor);
        QVERIFY2(line, qPrintable(field));
        line->selectAll();
        line->insert(text); // as an input method hands over Chinese text
    }
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits queued
}

// Types into a box as an input method hands the text over, and leaves it with Enter.
inline void typeIntoBox(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    edit->insert(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// The combo's item of the code (its item data), chosen by the keyboard as the user does.
inline void chooseByKeys(QComboBox *combo, const QString &code)
{
    const int target = combo->findData(code);
    QVERIFY2(target >= 0, qPrintable(code));
    combo->setFocus();
    if (combo->currentIndex() < 0)
        QTest::keyClick(combo, Qt::Key_Home);
    while (combo->currentIndex() < target)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > target)
        QTest::keyClick(combo, Qt::Key_Up);
}

inline void clickCell(grid::DataGrid *grid, int column)
{
    const QModelIndex index = cell(grid, {}, column);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

} // namespace windowtests
