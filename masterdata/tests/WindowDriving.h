#pragma once
// Driving master-data windows offscreen: showing one active and choosing a tree node by its data.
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

} // namespace windowtests
