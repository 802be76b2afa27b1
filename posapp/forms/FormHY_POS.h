#pragma once
// "VIP会员管理" of the counter: the members of a category, paged and filtered, edited in place and
// saved in one batch, with the card issue, top-up, points redemption, card list and consumption
// history of the members subsystem.
#include "members/forms/MemberTreeList.h"

#include <QDialog>

class PagingBar;
class QCheckBox;

// The window's own section of "Default.ini" (PageSize) and name of its grid layout.
inline const QString CounterMemberForm = QStringLiteral("FormHY_POS");

class TFormHY_POS : public QDialog {
    Q_OBJECT
public:
    explicit TFormHY_POS(QWidget *parent = nullptr);
    ~TFormHY_POS() override;

    db::Dataset SQL_BM_WLDW;

    // The list of the category, filter and page afresh ("汇总"), offering to save first.
    void tbHZClick();
    void insertMember();
    void deleteMember();

    const PageState &paging() const;
    QString currentCategory() const;
    const ConditionSql &queryCondition() const;
    QToolButton *button(const QString &objectName) const;

    grid::DataGrid *DBGridEh1 = nullptr;
    QTreeWidget *tv_lb = nullptr;
    QComboBox *ComboBox_FilterItems = nullptr;
    QLineEdit *Edit_FilterContent = nullptr;
    QLineEdit *Edit_PageSize = nullptr;
    PagingBar *Panel_Page = nullptr;
    QCheckBox *CheckBox1 = nullptr; // 过生日的会员
    QCheckBox *CheckBox2 = nullptr; // 显示合计
    QLineEdit *Edit_Birthdy_Alert_Dates = nullptr;

    void done(int result) override; // asks before unsaved edits are dropped, keeps the choices

private:
    QWidget *createToolBar();
    void setUpGrid();

    MemberTreeList *m_list = nullptr;
    bool m_closed = false;
};
