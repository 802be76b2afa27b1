#pragma once
// "会计科目": the chart of accounts under the five class tabs, the tree of accounts on the left and
// the selected node's sub-accounts in the grid; the picker "<<会计科目>>选择" offers the same
// maintenance and hands the chosen account back.
#include "core/Pickers.h"
#include "masterdata/AccountRules.h"
#include "masterdata/forms/MasterList.h"

#include <QDialog>
#include <optional>

class QMenu;
class QTabBar;

class AccountList : public MasterList {
    Q_OBJECT
public:
    // In the picker typed codes are not checked, the extraction offers warehouses instead of
    // departments and the commands are 保存, 选中 (tbChoice) and 退出. The class digit selects its tab; the first-level account named initialName
    // is selected instead of the class.
    AccountList(QWidget *parent, bool picker, const QString &classDigit = {}, const QString &initialName = {});

    const AccountNode &currentNode() const { return m_node; }
    QTabBar *classTabs() const { return m_tabs; }
    QMenu *gridMenu() const { return m_gridMenu; }
    QMenu *treeMenu() const { return m_treeMenu; }
    // The account of the selected tree node (nothing for a class) or of the grid's current row
    // (nothing for a row never saved).
    std::optional<SubjectChoice> treeChoice();
    std::optional<SubjectChoice> gridChoice();

protected:
    bool openNode(QTreeWidgetItem *node) override;
    bool expandNode(QTreeWidgetItem *node) override;
    bool insertRefused(QTreeWidgetItem *node) override;
    void setNewRowDefaults(const QString &proposal) override;
    bool deleteRefused(const QString &code) override;
    bool saveRows() override;

private:
    void showClass(int index);
    bool loadChildren(QTreeWidgetItem *node, bool reload);
    void buildMenus();

    bool m_picker;
    QString m_initialName;
    AccountNode m_node;
    QTabBar *m_tabs;
    int m_classIndex = 0;
    QMenu *m_gridMenu = nullptr;
    QMenu *m_treeMenu = nullptr;
};

class TFormZL_KM : public AccountList {
    Q_OBJECT
public:
    explicit TFormZL_KM(QWidget *parent = nullptr);
};

class TFormChoiceKM : public QDialog {
    Q_OBJECT
public:
    TFormChoiceKM(QWidget *parent, const SubjectQuery &query);
    AccountList *accounts() const { return m_accounts; }
    const SubjectChoice &choice() const { return m_choice; }
    // 选中: the tree's node when the tree has the focus, otherwise the grid's row.
    void choose();

    void done(int result) override;

private:
    void accept(const std::optional<SubjectChoice> &choice);

    AccountList *m_accounts;
    SubjectChoice m_choice;
};
