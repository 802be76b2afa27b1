#include "masterdata/forms/ListBars.h"

#include "core/Paging.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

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
