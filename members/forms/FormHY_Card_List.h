#pragma once
// "会员卡清单": every card joined with its member, paged by card number, filtered by the search
// row and the caller's condition; card and member columns are edited and saved together, cards
// deleted (the member stays), written through the card reader, exported and printed.
#include "masterdata/PickerRules.h"
#include "members/CardIssue.h"
#include "members/MemberWindows.h"
#include "platform/db/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QDialog>

class PagingBar;
class QComboBox;
class QLineEdit;
class QToolButton;

class TFormHY_Card_List : public QDialog {
    Q_OBJECT
public:
    // condition: over the C. and B. columns, with its values; empty for every card.
    static TFormHY_Card_List *CreateWithFilter(QWidget *owner, const CardListQuery &condition);
    TFormHY_Card_List(QWidget *owner, const CardListQuery &condition);

    db::Dataset SQL_CARD;

    grid::DataGrid *grid() const { return DBGridEh1; }
    QComboBox *filterItems() const { return ComboBox_FilterItems; }
    QLineEdit *filterContent() const { return Edit_FilterContent; }
    QLineEdit *pageSizeEdit() const { return Edit_PageSize; }
    PagingBar *pagingBar() const { return m_pages; }
    const PageState &paging() const { return m_paging; }
    QToolButton *button(const QString &objectName) const;

    void listPage(int page);
    bool save();
    void deleteCard();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void done(int result) override;

private:
    QWidget *createToolBar();
    QWidget *createFilterBar();
    QWidget *createPagingRow();
    void setUpGrid();

    CardListQuery m_condition;
    PageState m_paging;

    grid::DataGrid *DBGridEh1 = nullptr;
    QComboBox *ComboBox_FilterItems = nullptr;
    QLineEdit *Edit_FilterContent = nullptr;
    QLineEdit *Edit_PageSize = nullptr;
    PagingBar *m_pages = nullptr;
};
