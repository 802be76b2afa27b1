#pragma once
// "VIP会员管理": the members (BM_WLDW rows of DWLX 3) listed by member category, searched, paged,
// added, edited, deleted, imported, exported and printed, with the birthday list and the start
// of the member operations (card issue, recharge, points redemption, card list, consumption
// history). The counters are shown; only the administrator corrects them, logged.
#include "members/MemberRows.h"
#include "members/forms/MemberTreeList.h"

class PagingBar;
class QCheckBox;

class TFormHY : public QWidget {
    Q_OBJECT
public:
    explicit TFormHY(QWidget *parent = nullptr);
    ~TFormHY() override;

    db::Dataset SQL_HY;

    grid::DataGrid *grid() const;
    QTreeWidget *tree() const;
    QComboBox *filterItems() const;
    QLineEdit *filterContent() const;
    QLineEdit *pageSizeEdit() const;
    QLineEdit *birthdayDaysEdit() const;
    QCheckBox *birthdayBox() const;
    QCheckBox *sumBox() const;
    PagingBar *pagingBar() const;
    QToolButton *button(const QString &objectName) const;
    const PageState &paging() const;
    QString currentCategory() const;
    QString extraCondition() const;

    // 汇总: lists the page of the category, birthday, filter and condition.
    void tbHZClick();
    // The navigator's +: a new member of the chosen category.
    void insertMember();
    void deleteMember();
    bool saveMembers(bool silent);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *createToolBar();
    void setUpGrid();

    MemberTreeList *m_list = nullptr;
};
