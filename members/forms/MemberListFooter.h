#pragma once
// The footer both member windows show under their list: "每页显示行数：" with the page size, the
// paging bar, "显示合计" and "过生日的会员(提前" n "天)". It owns the two choices the window keeps
// between openings: the page size of the window's section and [Public] Birthdy_Alert_Days.
#include "masterdata/PickerRules.h"

#include <QDate>
#include <QWidget>
#include <functional>
#include <optional>

class PagingBar;
class QCheckBox;
class QLineEdit;

// "每页显示行数：" with the page size of the window's section (MemberListPageSize, read into
// paging) and the paging bar: a page size typed goes to page 1, a page asked for goes there.
class ListPagingRow : public QWidget {
public:
    ListPagingRow(QWidget *parent, const QString &form, PageState &paging, std::function<void(int)> setPage);
    void showPageInfo() const;   // the bar for the page just read
    void storePageSize() const;  // on closing the window

    QLineEdit *pageSize = nullptr; // Edit_PageSize
    PagingBar *pages = nullptr;    // Panel_Page with spFirst, spPrior, spNext, spLast, lbPageTotal

private:
    QString m_form;
    PageState &m_paging;
};

class MemberListFooter : public QWidget {
public:
    // Reads the window's page size (MemberListPageSize) into paging and the birthday days. A page
    // size typed goes to page 1, a page asked for goes there, and either box refreshes the list.
    MemberListFooter(QWidget *parent, const QString &form, PageState &paging, std::function<void(int)> setPage,
                     std::function<void()> refresh);

    // The day whose birthdays the list shows while the box is ticked.
    std::optional<QDate> birthdayDay(const QDate &today) const;
    // Writes the page size and the birthday days back, on closing the window.
    void storeChoices() const;

    ListPagingRow *pagingRow = nullptr;
    QLineEdit *pageSize = nullptr;     // the paging row's
    PagingBar *pages = nullptr;        // the paging row's
    QCheckBox *sums = nullptr;         // CheckBox2
    QCheckBox *birthdays = nullptr;    // CheckBox1
    QLineEdit *birthdayDays = nullptr; // Edit_Birthdy_Alert_Dates
};
