#pragma once
// The frame of the partner lists by category (the partners window, the member window, the
// counter's member window): the category tree of a partner type on the left; on the right the
// filter bar (过滤：field and text, the window's own controls, the navigator), the grid and what
// the window places below it. The frame keeps the chosen category and the paging. Choosing a node
// or a page, or typing a filter while unpaged, lists afresh through the window's loader; Enter in
// the filter text lists page 1 while paged and moves on otherwise; Esc closes the window.
#include "masterdata/PickerRules.h"
#include "platform/db/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

// What a window declares of its frame.
struct PartnerTreeDesign {
    QString gridName;           // the grid's object name
    int searchFields = 0;       // the field list of the filter (FillPartnerSearchFields)
    int treeMode = 1;           // how the tree reads the categories (LoadPartnerCategoryTree)
    bool nodeCommands = true;   // the nodes 新增类别 and 刷新 run their commands
    bool expandOnClick = false; // a click on a node reads its children as well
    std::function<void()> listPage;             // the current page of the category and filter
    std::function<void()> insertRow, deleteRow; // the navigator's + and -
};

class PartnerTreeList : public QWidget {
public:
    // The frame fills the window below its tool bar; the list is the window's dataset.
    PartnerTreeList(QWidget *window, db::Dataset &list, PartnerTreeDesign design);

    grid::DataGrid *grid() const { return m_grid; }
    QTreeWidget *tree() const { return m_tree; }
    QComboBox *filterItems() const { return m_filterItems; }
    QLineEdit *filterContent() const { return m_filterContent; }
    PageState &paging() { return m_paging; }
    const PageState &paging() const { return m_paging; }
    const QString &category() const { return m_category; }
    int partnerType() const { return m_partnerType; }

    // The window's own controls in the filter bar, before the navigator or after it.
    void addToFilterBar(QWidget *widget, bool afterNavigator = false);
    void addBelowGrid(QWidget *widget);

    // The tree of the type's categories afresh; its root is chosen, which lists every category.
    void loadTree(int partnerType, const QString &rootCaption);
    void setPage(int page);
    // False when the operator, asked to save the unsaved rows of an editable list first, let the
    // save run and it failed: the rows and the page then stay as they are.
    bool offerSave(bool editable, const std::function<bool()> &save);
    // The navigator's +: refused outside a leaf category; a new row after the last with the
    // window's defaults made from the last row's code.
    void appendRow(const std::function<void(const QString &proposal)> &setDefaults);
    // 导入: imported rows take the chosen category and the type.
    void importRows();
    // True when the window may close: nothing unsaved, or the operator lets the changes go.
    bool mayClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *createFilterBar();
    void chooseNode(QTreeWidgetItem *node, QTreeWidgetItem *previous);
    void runNodeCommand(const QString &command, QTreeWidgetItem *previous);
    bool expand(QTreeWidgetItem *node);

    QWidget *m_window;
    db::Dataset &m_list;
    PartnerTreeDesign m_design;
    PageState m_paging;
    QString m_category = QStringLiteral("%");
    int m_partnerType = 0;
    QString m_rootCaption;
    grid::DataGrid *m_grid = nullptr;
    QTreeWidget *m_tree = nullptr;
    QComboBox *m_filterItems = nullptr;
    QLineEdit *m_filterContent = nullptr;
    QHBoxLayout *m_filterRow = nullptr;
    QWidget *m_navigator = nullptr;
    QVBoxLayout *m_right = nullptr;
};
