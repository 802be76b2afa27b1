#pragma once
// "操作权限设置": the four rights strings of one employee or one rights group as four pages of
// ticks, written back at 保存; an employee can be put into a group, and a group's saved strings
// pushed into all its employees.
#include "core/RightsEditing.h"

#include <QTreeWidget>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTabWidget;
class QToolButton;

// A tree of tick boxes. A tick the user changes ticks its parent (unticks it once no sibling is
// ticked; grandparents keep theirs) and passes down to every descendant.
class TMyTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TMyTreeView(QWidget *parent = nullptr);

    static bool IsChecked(const QTreeWidgetItem *node) { return node->checkState(0) == Qt::Checked; }
    // Sets the tick without the parent and cascade rules.
    void SetChecked(QTreeWidgetItem *node, bool checked);
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &text, const QString &data, bool checked);
    // The data of every ticked node, in tree order.
    QStringList checkedData() const;
    void setAll(bool checked);

signals:
    void OnCheckCilck(QTreeWidgetItem *node, bool checked);

private:
    void onItemChanged(QTreeWidgetItem *node, int column);
    void UpdateParentCheck(QTreeWidgetItem *node);
    void CascadeCheck(QTreeWidgetItem *node);
    bool m_quiet = false;
};

class TFormSetupQX : public QWidget {
    Q_OBJECT
public:
    explicit TFormSetupQX(QWidget *parent = nullptr);

    QRadioButton *rbEmployees = nullptr; // "操作类型" 0
    QRadioButton *rbGroups = nullptr;    // 1
    QTreeWidget *tv = nullptr;
    QLabel *lbGroup = nullptr;
    QComboBox *DBLookupComboboxEh_QXZ = nullptr;
    QPushButton *btUpdate = nullptr;
    QTabWidget *PageControl1 = nullptr;
    TMyTreeView *MyTreeView1 = nullptr; // menus
    QTableWidget *GridDJ = nullptr;     // document kinds
    TMyTreeView *MyTreeView2 = nullptr; // departments
    QTableWidget *GridQT = nullptr;     // other rights
    QToolButton *btSelectAll = nullptr;
    QToolButton *btClearAll = nullptr;
    QToolButton *tbSave = nullptr;
    QToolButton *tbQXZ = nullptr;
    QToolButton *tbExit = nullptr;

    RightsSubject mode() const;
    QString EditedCode; // the employee or group shown, empty when none
    // The strings the pages show now.
    RightsStrings pageRights() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void RadioGroup1Click();
    void FillSubjectTree();
    void ClearRightPages();
    void tvChange(QTreeWidgetItem *node);
    void ExpandDepartmentNode(QTreeWidgetItem *node);
    void LoadRights(const RightsStrings &rights);
    void AddDepartmentNodes(QTreeWidgetItem *parent, const QString &parentCode, const QString &deptRights);
    void fillGroupBox();
    void groupChosen();
    void SyncDocumentRights(int row, int column);
    void selectAll(bool checked);
    void tbSaveClick();
    void btUpdateClick();
    void tbQXZClick();

    QList<DocumentRightRow> m_documentRows;
    QList<std::pair<QString, QString>> m_otherRights; // ZJF, MC in BM order
    bool m_settingGroup = false;
    bool m_syncing = false;
};
