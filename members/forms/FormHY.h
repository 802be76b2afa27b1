#pragma once
// "VIP会员管理": the members (BM_WLDW rows of DWLX 3) listed by member category, searched, paged,
// added, edited, deleted, imported, exported and printed, with the birthday list and the start
// of the member operations (card issue, recharge, points redemption, card list, consumption
// history). The counters are shown; only the administrator corrects them, logged.
#include "masterdata/PickerRules.h"
#include "members/MemberRows.h"
#include "members/MemberWindows.h"
#include "members/forms/MemberListFooter.h"
#include "platform/db/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QWidget>

class PagingBar;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFormHY : public QWidget {
    Q_OBJECT
public:
    explicit TFormHY(QWidget *parent = nullptr);
    ~TFormHY() override;

    db::Dataset SQL_HY;

    grid::DataGrid *grid() const { return DBGridEh1; }
    QTreeWidget *tree() const { return tv_lb; }
    QComboBox *filterItems() const { return ComboBox_FilterItems; }
    QLineEdit *filterContent() const { return Edit_FilterContent; }
    QLineEdit *pageSizeEdit() const { return m_footer->pageSize; }
    QLineEdit *birthdayDaysEdit() const { return m_footer->birthdayDays; }
    QCheckBox *birthdayBox() const { return m_footer->birthdays; }
    QCheckBox *sumBox() const { return m_footer->sums; }
    PagingBar *pagingBar() const { return m_footer->pages; }
    QToolButton *button(const QString &objectName) const;
    const PageState &paging() const { return m_paging; }
    QString currentCategory() const { return m_category; }
    QString extraCondition() const { return m_extra.condition; }

    // 汇总: lists the page of the category, birthday, filter and condition.
    void tbHZClick();
    // The navigator's +: a new member of the chosen category.
    void insertMember();
    void deleteMember();
    bool saveMembers(bool silent);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *createToolBar();
    QWidget *createFilterBar();
    void setUpList();
    void setUpGrid();
    void onTreeNodeChosen(QTreeWidgetItem *node, QTreeWidgetItem *previous);
    void setPage(int page);
    void rememberShownRow();
    void chooseCondition();
    void importRows();
    void openForMember(const PickerKey<Confirmed, MemberWindowQuery> &window, const QString &right);
    QString currentCode() const;

    QString m_category = QStringLiteral("%");
    PageState m_paging;
    struct {
        QString condition;
        db::Params params;
    } m_extra;
    QString m_lastSex;
    QString m_lastLevel;
    QString m_defaultLevel;

    grid::DataGrid *DBGridEh1 = nullptr;
    QTreeWidget *tv_lb = nullptr;
    QComboBox *ComboBox_FilterItems = nullptr;
    QLineEdit *Edit_FilterContent = nullptr;
    MemberListFooter *m_footer = nullptr;
};
