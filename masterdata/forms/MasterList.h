#pragma once
// The frame of the organisation's lists (departments, warehouses, positions, employees): an
// optional department tree on the left, the grid of a batch-mode list with its navigator and the
// command row 保存 导出 打印 … 退出. Choosing a node offers to save first and lists the node's
// rows; + proposes a code for a new row; − deletes unless refused; closing with unsaved rows asks.
#include "platform/db/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QDialog>
#include <QWidget>
#include <array>
#include <functional>

class QBoxLayout;
class QButtonGroup;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// A column of a list's grid over the field, with its title ("上级|下级" for two levels), cell kind
// and drop-down choices.
grid::GridColumn ListColumn(const char *field, const QString &title, grid::CellKind kind = grid::CellKind::Text,
                            const QStringList &pickList = {});

// True, after its message, when a new row cannot go under the node: the root, or a node that has
// children once expand has read them.
bool InsertRefusedOutsideLeaf(QWidget *window, QTreeWidgetItem *node,
                              const std::function<bool(QTreeWidgetItem *)> &expand);

// The columns 编码 BM, 名称 MC and the check box 启用 QY_FLAG of a small code list.
QList<grid::GridColumn> CodeNameEnabledColumns();

// The node's depth below its tree's root (0 for the root itself).
int TreeDepth(const QTreeWidgetItem *node);

// The radio buttons RB1 .. RB4 of the four partner types, added to the row, each enabled when
// the operator may see its type; the group's ids are the types.
QButtonGroup *PartnerTypeButtons(QWidget *parent, QBoxLayout &row, std::array<QRadioButton *, 4> &buttons);

// The category or department tree on the left of a list, the list's panel taking the rest.
QWidget *TreeBesideList(QWidget *parent, QTreeWidget *tree, QWidget *list);

// The navigator of a list: first, prior, next, last move the list; + and − run the commands.
QWidget *ListNavigator(QWidget *parent, db::Dataset &list, const std::function<void()> &insert,
                       const std::function<void()> &remove);
// + of a list's navigator: a new row after the last, its defaults made from the last row's code.
void AppendAfterLast(db::Dataset &list, const std::function<void(const QString &proposal)> &setDefaults);
// − of a list's navigator: a row being entered is dropped, one not yet saved removed, a saved one
// removed (pending until the save) unless refused.
void DeleteCurrentRow(db::Dataset &list, const std::function<bool(const QString &code)> &refused);

class MasterList : public QWidget {
    Q_OBJECT
public:
    // treeName: the tree's object name, empty for a list without a tree.
    MasterList(QWidget *parent, const QString &objectName, const QString &caption, const QString &treeName,
               const QString &closeQuestion);

    grid::DataGrid *grid() const { return m_grid; }
    db::Dataset &list() { return m_list; }
    QTreeWidget *tree() const { return m_tree; }
    QToolButton *button(const QString &objectName) const;

    // 保存: false when nothing was written.
    bool save();
    // True when the window may close (nothing unsaved, or the operator lets it go).
    bool mayClose();

protected:
    virtual bool openNode(QTreeWidgetItem *node) = 0; // the list of the chosen node
    virtual bool expandNode(QTreeWidgetItem *) { return true; }
    virtual bool insertRefused(QTreeWidgetItem *) { return false; }
    virtual void setNewRowDefaults(const QString &proposal) = 0;
    virtual bool deleteRefused(const QString &code) = 0;
    virtual bool saveRows() = 0;
    // The title of the export and the printout.
    virtual QString listTitle() const { return windowTitle(); }

    void setUpGrid(const QList<grid::GridColumn> &columns);
    void addCommand(QToolButton *command); // before 退出
    void addAboveGrid(QWidget *widget);
    void addBelowGrid(QWidget *widget);
    void addNotes(const char *notes); // a read-only memo of operating notes below the grid
    void chooseNode(QTreeWidgetItem *node, QTreeWidgetItem *previous = nullptr);
    void setPrintLandscape(bool landscape) { m_printLandscape = landscape; } // A4 either way

    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void insertRow();
    void deleteRow();
    void exportList();
    void printList();
    void closeOwnWindow(); // 退出 and Esc, as the frame's close button

    db::Dataset m_list;
    grid::DataGrid *m_grid = nullptr;
    QTreeWidget *m_tree = nullptr;
    QWidget *m_commandRow = nullptr;
    class QVBoxLayout *m_gridLayout = nullptr;
    QString m_closeQuestion;
    bool m_printLandscape = false;
};

// A small list shown as a modal dialog (the list fills it): closing asks as the list does and
// then closes its query.
class MasterListDialog : public QDialog {
    Q_OBJECT
public:
    void done(int result) override;

protected:
    MasterListDialog(QWidget *parent, const QString &objectName, const QString &caption);
    // The list, made with this dialog as parent, and the dialog's size.
    void setList(MasterList *list, const QSize &size);

private:
    MasterList *m_list = nullptr;
};
