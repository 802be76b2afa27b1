/*
 * Builds the row under the member list and keeps the user's paging and birthday choices. The page
 * size lives in the PageState that the window passes by reference, so a change made here is what
 * the window pages with next. Input leads to the window's callbacks, which do the actual reading;
 * this code loads no members itself. Values are read when the row is built and written back when
 * the window calls storeChoices or storePageSize.
 */
#include "members/forms/MemberListFooter.h"

#include "core/DataModule.h"
#include "core/Paging.h"
#include "core/Rounding.h"
#include "masterdata/forms/ListBars.h"
#include "members/MemberRows.h"
#include "platform/settings/IniFile.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

const QString PublicSection = QStringLiteral("Public");
// Reading and writing share this exact spelling; changing it would lose the days already stored.
const QString BirthdayDaysKey = QStringLiteral("Birthdy_Alert_Days");

// Returns the widget with its own type, so it can be created, named and assigned in one
// expression.
template <typename Widget>
Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

ListPagingRow::ListPagingRow(QWidget *parent, const QString &form, PageState &paging, std::function<void(int)> setPage)
    : QWidget(parent), m_form(form), m_paging(paging)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    const PagingControls controls = AddPagingControls(this, *row);
    pageSize = controls.pageSize;
    pages = controls.pages;

    // The row keeps a reference to paging, so the window's PageState has to outlive it.
    m_paging.pageSize = MemberListPageSize(m_form);
    pageSize->setText(QString::number(m_paging.pageSize));
    connect(pageSize, &QLineEdit::editingFinished, this, [this, setPage] {
        // A negative size becomes 0, so -5 is stored and shown as 0. The list restarts at page 1
        // because the old page number counted pages of another size.
        m_paging.pageSize = std::max(SafeStrToInt(pageSize->text().trimmed()), 0);
        pageSize->setText(QString::number(m_paging.pageSize));
        setPage(1);
    });
    connect(pages, &PagingBar::pageRequested, this, setPage);
}

void ListPagingRow::showPageInfo() const
{
    pages->setPageInfo(m_paging);
}

void ListPagingRow::storePageSize() const
{
    StorePickerPageSize(m_form, m_paging.pageSize);
}

MemberListFooter::MemberListFooter(QWidget *parent, const QString &form, PageState &paging,
                                   std::function<void(int)> setPage, std::function<void()> refresh)
    : QWidget(parent)
{
    pagingRow = new ListPagingRow(this, form, paging, std::move(setPage));
    // These two only repeat the paging row's pointers, for direct use by the window.
    pageSize = pagingRow->pageSize;
    pages = pagingRow->pages;
    sums = named(new QCheckBox(QStringLiteral("显示合计"), this), "CheckBox2");
    birthdays = named(new QCheckBox(QStringLiteral("过生日的会员(提前"), this), "CheckBox1");
    birthdayDays = named(new QLineEdit(this), "Edit_Birthdy_Alert_Dates");
    birthdayDays->setMaximumWidth(40);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(pagingRow);
    row->addStretch();
    row->addWidget(sums);
    row->addWidget(birthdays);
    row->addWidget(birthdayDays);
    row->addWidget(new QLabel(QStringLiteral("天)"), this));

    // DefaultIni may be null; the box then starts at 0, and storeChoices skips the write.
    birthdayDays->setText(DefaultIni ? DefaultIni->readString(PublicSection, BirthdayDaysKey, QStringLiteral("0"))
                                     : QStringLiteral("0"));
    for (QCheckBox *box : {birthdays, sums})
        connect(box, &QCheckBox::clicked, this, refresh);
}

std::optional<QDate> MemberListFooter::birthdayDay(const QDate &today) const
{
    // An empty result means no birthday filter, which differs from a filter on today.
    if (!birthdays->isChecked())
        return std::nullopt;
    return BirthdayListDay(today, birthdayDays->text());
}

void MemberListFooter::storeChoices() const
{
    pagingRow->storePageSize();
    if (DefaultIni)
        DefaultIni->writeString(PublicSection, BirthdayDaysKey, birthdayDays->text());
}
