#pragma once
// The bars above and below the lists: a row of controls without margins, and the filter bar
// "过滤：" with its field chooser and text.
#include <QString>

#include <functional>

class PagingBar;
struct PageState;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QWidget;

// A row of controls without margins (bar).
QHBoxLayout *NewRowBar(QWidget *parent, QWidget *&bar);

// "过滤：", the field chooser ComboBox_FilterItems and the text Edit_FilterContent (stretching);
// choosing another field clears the text. The caller adds its own controls to row.
struct FilterBar {
    QWidget *bar = nullptr;
    QHBoxLayout *row = nullptr;
    QComboBox *items = nullptr;
    QLineEdit *content = nullptr;
};
FilterBar NewFilterBar(QWidget *parent);

// "每页显示行数：", the page size Edit_PageSize ("值为[0]时不分页") and the paging bar Panel_Page,
// added to the row of the bar.
struct PagingControls {
    QLineEdit *pageSize = nullptr;
    PagingBar *pages = nullptr;
};
PagingControls AddPagingControls(QWidget *bar, QHBoxLayout &row);

// A row bar of its own with the paging controls for a list whose page size is kept under formName
// ("Default.ini", the goods master's option size without one): the size is read into
// paging.pageSize and shown; a different size typed goes to resize, and the box then shows the
// size the list keeps.
PagingControls NewPagingRow(QWidget *parent, QWidget *&bar, PageState &paging, const QString &formName,
                            std::function<void(int)> resize);
