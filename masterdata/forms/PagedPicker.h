#pragma once
// The frame the paged pickers share (goods, partners): a category tree on the left, the filter
// row, the grid of a batch-mode list with its navigator, the paging bar and the command row.
// The filter, the paging, the category choice, the function keys, the inline insert and delete,
// the save and the close check behave alike; each picker gives its list, its rules and its choice.
#include "core/Paging.h"
#include "masterdata/PickerRules.h"
#include "platform/db/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The controls every paged master list has, made with their object names: the grid, the
// category tree, the search-field choice (a change empties the search text) and the search
// text, the page-size box, the paging bar and the navigator running the window's insert and
// delete.
struct PagedListControls {
    grid::DataGrid *grid;
    QTreeWidget *tree;
    QComboBox *filterItems;
    QLineEdit *filterContent;
    QLineEdit *pageSize;
    PagingBar *pagingBar;
    QWidget *navigator;
};
PagedListControls CreatePagedListControls(QWidget *window, db::Dataset &list, const std::function<void()> &insert,
                                          const std::function<void()> &remove);

class PagedPicker : public QDialog {
    Q_OBJECT
public:
    // formName: layout name and "Default.ini" section; categoryWord: the F3 target in the hint.
    PagedPicker(QWidget *parent, const QString &formName, int optionPageSize, const QString &categoryWord);

    grid::DataGrid *grid() const { return m_grid; }
    db::Dataset &list() { return m_list; }
    QTreeWidget *tree() const { return tv_lb; }
    QComboBox *filterItems() const { return ComboBox_FilterItems; }
    QLineEdit *filterContent() const { return Edit_FilterContent; }
    QLineEdit *pageSizeEdit() const { return Edit_PageSize; }
    PagingBar *pagingBar() const { return Panel_Footer; }
    QToolButton *button(const QString &objectName) const;
    const PageState &paging() const { return m_paging; }
    QString currentCategory() const { return m_currentCategory; }

    // Loads the current page again; with unsaved rows the operator may save them first. False,
    // with the rows kept, when that save failed.
    bool reload();
    void choose();
    // The picker's save; the paging cursor starts afresh once rows were written.
    bool saveRows(bool silent);

protected:
    // The picker's own parts.
    virtual bool loadPage() = 0;           // opens the page for the category and the filter row
    virtual void chooseCurrent() = 0;      // the choose command
    virtual bool save(bool silent) = 0;
    virtual bool rowsEditable() const { return true; }
    virtual bool offerSaveBeforeReload() const { return true; }
    virtual void setNewRowDefaults(const QString &proposal) = 0;
    virtual bool deleteRefused(const QString &code) = 0;
    virtual bool expandCategory(QTreeWidgetItem *node) = 0;
    virtual QString hiddenLayoutColumns() const { return {}; }
    virtual void afterLayout() {}

    // Builds the window once the subclass has its list's fields: grid columns, layout, tree.
    void setUpGrid(const QList<grid::GridColumn> &columns);
    void setPageSize(int pageSize);
    void setPage(int page);
    bool pagingOn() const { return m_paging.pageSize > 0; }
    PageState &pagingState() { return m_paging; }
    QCheckBox *doubleClickChooses() const { return m_doubleClickChooses; }
    QWidget *commandRow() const { return m_commandRow; }
    void addCommand(QToolButton *button);

    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onCategoryChosen(QTreeWidgetItem *node, QTreeWidgetItem *previous);
    void onFilterTextChanged();
    void onFilterEnter();
    bool insertRefusedByCategory();
    void insertRow();
    void deleteRow();
    void rebuildInitials();
    void editLayout();
    void showHotKeys();

    QString m_formName;
    QString m_categoryWord;
    db::Dataset m_list;
    PageState m_paging;
    QString m_currentCategory = QStringLiteral("%");
    grid::DataGrid *m_grid;
    QTreeWidget *tv_lb;
    QComboBox *ComboBox_FilterItems;
    QLineEdit *Edit_FilterContent;
    QLineEdit *Edit_PageSize;
    QCheckBox *m_doubleClickChooses;
    PagingBar *Panel_Footer;
    QWidget *m_commandRow;
};
