#pragma once
// The rules of the category trees edited one level at a time: goods categories (BM_SPLB) and
// partner categories (BM_DWLB, per partner type). A list shows the children of one tree node;
// its rows take a proposed code, must begin with the node's code, get the node's level as CC at
// every save and cannot be deleted while they have children.
#include "platform/Outcome.h"
#include "platform/db/Dataset.h"

#include <QList>
#include <QString>

class QWidget;

inline const QString GoodsCategoryTable = QStringLiteral("BM_SPLB");
inline const QString PartnerCategoryTable = QStringLiteral("BM_DWLB");

// The node whose children a list edits: the root "*" or a category, and the level (CC) of its
// children, counted from 0 under the root.
struct CategoryLevel {
    QString parent = QStringLiteral("*");
    int level = 0;
    bool isRoot() const { return parent == QLatin1String("*"); }
};

// --- shared by every level-edited tree -----------------------------------------------------------
// The message of the last failing code check of a row under the parent, empty when it passes:
// not beginning with the parent's code, empty, or "*".
QString CategoryCodeProblem(const QString &parent, const QString &code);
// CC of every shown row becomes the level.
void SetCategoryLevel(db::Dataset &list, int level);
// Posts a pending edit, gives every row the node's level, checks the codes and writes the batch
// (the shared master-data save: "保存成功！" or "保存失败！原因：...").
bool SaveCategoryLevel(QWidget *window, db::Dataset &list, const QString &table, const CategoryLevel &node);
// True, after "请先删除该类别的下级类别！", while a category of the table has the code as parent.
bool ChildCategoriesRefuse(QWidget *window, const QString &table, const QString &code,
                           const QString &message = QStringLiteral("请先删除该类别的下级类别！"));

// --- goods categories ----------------------------------------------------------------------------
bool OpenGoodsCategories(db::Dataset &list, const CategoryLevel &node);
// The next code among the node's children, the parent and enabled.
void SetNewGoodsCategoryDefaults(db::Dataset &list, const QString &proposal, const CategoryLevel &node);
// Children first, then goods whose category begins with the code ("请先删除该商品类别所属的商品资料！").
bool GoodsCategoryDeleteRefused(QWidget *window, const QString &code);

// One statement that gives the goods of a category and of its sub-categories the category's
// non-empty defaults (margins, commission, points rule).
struct CategoryDefaultsUpdate {
    QString sql;
    db::Params params;
};
// The updates of the list's rows as shown (saved or not), from the last row to the first; a row
// whose default cells are all empty gives none.
QList<CategoryDefaultsUpdate> CategoryDefaultsUpdates(db::Dataset &list);
// Runs the updates in one transaction: all of them or, on a failure, none.
Outcome PushCategoryDefaults(db::Connection &connection, const QList<CategoryDefaultsUpdate> &updates);

// --- partner categories --------------------------------------------------------------------------
// The node's children among the categories of the partner type.
bool OpenPartnerCategories(db::Dataset &list, int partnerType, const CategoryLevel &node);
// Under the root the next code among the type's top-level categories (type + "01" for the
// first), under a category the next among its children; the parent, the type and enabled.
void SetNewPartnerCategoryDefaults(db::Dataset &list, const QString &proposal, int partnerType, const CategoryLevel &node);
