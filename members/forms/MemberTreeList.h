#pragma once
// The list frame of the two member windows (the back office's and the counter's): the partner
// tree frame over the members (BM_WLDW rows of DWLX 3) with the member footer, the listing of the
// category, filter, birthdays and condition (汇总), a new member's defaults from the row shown,
// the member operations and the consumption history on a double click. The window keeps its
// grid's columns, the order of its tool buttons and how it closes.
#include "core/QueryConditions.h"
#include "masterdata/forms/PartnerTreeList.h"
#include "members/MemberWindows.h"

#include <QList>

class MemberListFooter;
class QToolButton;

// What a member window declares of its frame.
struct MemberTreeDesign {
    QString form;                        // its section of "Default.ini" and its grid layout name
    int treeMode = 1;                    // how the tree reads the categories
    bool nodeCommands = true;            // the nodes 新增类别 and 刷新 run their commands
    bool expandOnClick = false;          // a click on a node reads its children as well
    bool defaultsFromStoredRows = false; // a row still being entered gives no defaults
};

class MemberTreeList : public PartnerTreeList {
public:
    // Opens the empty list with the member rules (the administrator corrects the counters).
    MemberTreeList(QWidget *window, db::Dataset &members, const MemberTreeDesign &design);

    MemberListFooter *footer() const { return m_footer; }
    const ConditionSql &condition() const { return m_condition; }
    // The code of the member shown, empty without one.
    QString currentCode() const;

    // 汇总: the page of the category, birthday, filter and condition, offering to save first.
    void listMembers();
    bool saveMembers(bool silent);
    // The navigator's +: a new member of the chosen category with the sex and level last shown.
    void insertMember();
    void deleteMember();
    // 发卡 充值 兑分 清单, each behind its right.
    QList<QToolButton *> memberButtons(QWidget *parent);
    // 保存 导入 导出 打印 表栏 条件 汇总; the window adds 退出.
    QList<QToolButton *> listButtons(QWidget *parent);
    // On closing: the footer's choices written back and the list closed.
    void storeAndClose();

private:
    void rememberRowDefaults();
    void chooseCondition();
    void openForMember(const PickerKey<Confirmed, MemberWindowQuery> &window, const QString &right);

    QWidget *m_window;
    db::Dataset &m_members;
    MemberTreeDesign m_memberDesign;
    MemberListFooter *m_footer = nullptr;
    ConditionSql m_condition;
    QString m_sex;
    QString m_level;
    QString m_defaultLevel;
};
