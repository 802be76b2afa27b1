#pragma once
// The category trees on the left of goods and partner lists. A node's data (Qt::UserRole) is a
// category code, the root's marker ("%" or "*"), the value of an unclassified node, or a
// command word ("AddNewCode", "RefreshTreeView"); a list narrows to a node with LB like its data
// followed by "%". Only the top level is read at load: a node's children are read when the
// window calls the expand routine for it (on itemExpanded or when the node is chosen), and
// until then the node shows an expander.
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

inline const QString AddNewCodeNode = QStringLiteral("AddNewCode");
inline const QString RefreshTreeNode = QStringLiteral("RefreshTreeView");

QString CategoryNodeData(const QTreeWidgetItem *node);

// A code table shaped as a tree (BM, MC, FL the parent, QY_FLAG): the root with its data and
// caption, and the categories whose parent is parentCode (none when empty) under the base
// condition. With unclassified nodes (goods trees only) the goods whose category is missing
// come under "<value>.请归类", followed by the two command nodes. The tree's signals stay
// blocked while it is filled, the root's selection included. False with the error.
bool LoadCategoryTree(QTreeWidget &tree, const QString &rootData, const QString &rootCaption,
                      const QString &baseCondition, const QString &table, bool withUnclassified, bool enabledOnly,
                      const QString &parentCode = QStringLiteral("*"));
// Reads the children of the node once (again after reload) and expands it.
bool ExpandCategory(QTreeWidgetItem *node, bool reload, const QString &baseCondition,
                    const QString &table, bool enabledOnly);

// Partner categories of one partner type (BM_DWLB). Mode 0 every category under the root "*";
// mode 1 enabled ones under "%" with the unclassified partners and the command nodes; mode 2
// or more enabled ones only. A type without categories gets its first one, type + "01"
// "第一类". The root is selected with the signals on, so the window lists its partners.
bool LoadPartnerCategoryTree(QTreeWidget &tree, const QString &rootCaption, int partnerType, int mode);
bool ExpandPartnerCategory(QTreeWidgetItem *node, bool reload, int partnerType, int mode);
