/*
 * Builds the Qt rows that stand around a list and hands the created controls back as raw pointers.
 * The widgets belong to their Qt parents, so the returned structs own nothing. NewFilterBar and
 * NewPagingRow both start from NewRowBar; the latter fills its row through AddPagingControls and
 * ties the size box to the caller's PageState.
 */
#include "masterdata/forms/ListBars.h"

#include "core/Paging.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "masterdata/PickerRules.h"
#include "masterdata/ProductRules.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

QHBoxLayout *NewRowBar(QWidget *parent, QWidget *&bar)
{
    bar = new QWidget(parent);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    return row;
}

FilterBar NewFilterBar(QWidget *parent)
{
    FilterBar filter;
    filter.row = NewRowBar(parent, filter.bar);
    filter.items = new QComboBox(filter.bar);
    filter.items->setObjectName(QStringLiteral("ComboBox_FilterItems"));
    filter.content = new QLineEdit(filter.bar);
    filter.content->setObjectName(QStringLiteral("Edit_FilterContent"));
    filter.row->addWidget(new QLabel(QStringLiteral("过滤："), filter.bar));
    filter.row->addWidget(filter.items);
    filter.row->addWidget(filter.content, 1);
    QObject::connect(filter.items, &QComboBox::currentIndexChanged, filter.content, &QLineEdit::clear);
    return filter;
}

PagingControls AddPagingControls(QWidget *bar, QHBoxLayout &row)
{
    PagingControls paging;
    paging.pageSize = new QLineEdit(bar);
    paging.pageSize->setObjectName(QStringLiteral("Edit_PageSize"));
    paging.pageSize->setToolTip(QStringLiteral("值为[0]时不分页"));
    paging.pageSize->setMaximumWidth(60);
    paging.pages = new PagingBar(bar);
    paging.pages->setObjectName(QStringLiteral("Panel_Page"));
    row.addWidget(new QLabel(QStringLiteral("每页显示行数："), bar));
    row.addWidget(paging.pageSize);
    row.addWidget(paging.pages);
    return paging;
}

PagingControls NewPagingRow(QWidget *parent, QWidget *&bar, PageState &paging, const QString &formName,
                            std::function<void(int)> resize)
{
    QHBoxLayout *row = NewRowBar(parent, bar);
    const PagingControls controls = AddPagingControls(bar, *row);
    row->addStretch(1);
    paging.pageSize = PickerPageSize(formName, PageSizes[GoodsMasterPageSizeOption]);
    QLineEdit *box = controls.pageSize;
    box->setText(QString::number(paging.pageSize));
    // The handler keeps a reference to paging, so the caller's PageState must live as long as the
    // box. With the box as context object, the connection ends when the box is destroyed.
    QObject::connect(box, &QLineEdit::editingFinished, box, [box, &paging, resize = std::move(resize)] {
        // Negative input counts as 0, the size without paging.
        const int size = std::max(SafeStrToInt(box->text().trimmed()), 0);
        // editingFinished also comes when the box merely loses focus; an unchanged size must not
        // reach resize.
        if (size != paging.pageSize)
            resize(size);
        box->setText(QString::number(paging.pageSize));
    });
    return controls;
}
