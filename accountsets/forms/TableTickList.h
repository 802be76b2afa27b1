#pragma once
// The list of dictionary tables with a tick per row and a box per category that ticks or clears
// all rows of its category, as the clearing and the import and export windows show it. The
// ticks live in the window only; they start cleared.
#include "accountsets/TableLists.h"

#include <QHash>
#include <QWidget>

class QBoxLayout;
class QCheckBox;
class QPushButton;
class QTableWidget;

// The categories of the dictionary's tables (IsType, caption) as the windows offer them:
// 基础数据 1 to 期初数据 8 (5 never), with 系统数据 9 when asked.
QList<std::pair<QString, QString>> TableCategories(bool withSystemData);
// The windows' tool row: "开始[&K]" and "退出[&E]" (tbStart, tbExit) added to the layout.
void AddStartExitButtons(QWidget *window, QBoxLayout *layout, QPushButton **start, QPushButton **exit);

class TableTickList : public QWidget {
    Q_OBJECT
public:
    // categories: (IsType, caption) of the boxes, in order; title: the boxes' group caption.
    TableTickList(const QList<std::pair<QString, QString>> &categories, const QString &title, QWidget *parent = nullptr);

    void setTables(const QList<DictionaryTable> &tables);
    void tickCategory(const QString &category, bool ticked);
    QStringList tickedTables() const;
    int tableCount() const { return int(m_tables.size()); }

    QTableWidget *Grid = nullptr;
    QHash<QString, QCheckBox *> CategoryBoxes; // by IsType

signals:
    // The operator ticked or cleared a category's box (its rows already follow it).
    void categoryClicked(const QString &category, bool ticked);

private:
    QList<DictionaryTable> m_tables;
};
