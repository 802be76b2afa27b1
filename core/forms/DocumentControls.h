#pragma once
// The small control builders the document windows (purchase and stock documents) share: named
// boxes, lists and buttons with their Tag, the code lists, the designed line-grid columns and the
// window's hot keys.
#include "platform/db/Dataset.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <span>
#include <utility>

class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QWidget;
namespace grid {
class DataGrid;
}

namespace document_form {

// Tag of the header boxes that approval locks; the number box and the remark have none.
inline constexpr int LockedTag = 9;

void setTag(QWidget *control, int tag);
QToolButton *toolButton(QWidget *parent, QHBoxLayout *bar, const QString &name, const QString &caption);
QLineEdit *box(QWidget *parent, const QString &name, bool readOnly = false, int tag = 0);
QComboBox *comboBox(QWidget *parent, const QString &name, int tag);
QPushButton *pushButton(QWidget *parent, const QString &name, const QString &caption);
// 单号 (id: Edit_ID, at most idLength characters) and 日期 (date: a calendar box locked on
// approval) into bar.
void NumberAndDateBoxes(QWidget *parent, QHBoxLayout *bar, QLineEdit *&id, QDateEdit *&date, int idLength);
// The remark box DBMemo_BZ: two lines high, Tab moving on.
QPlainTextEdit *remarkBox(QWidget *parent);
// The list's codes as the combo's item data, its names (MC) as the items; with chooseNone no
// item is chosen afterwards (else the first).
void fillCombo(QComboBox *combo, db::Dataset &list, bool chooseNone = false);
// Shows the item of the code without signalling a choice.
void showCode(QComboBox *combo, const QString &code);

// The handler list (经办人) of a header that follows its department: the department's employees
// (a failure shown on window), listedDept the department they are of.
struct HandlerList {
    QWidget *window;
    db::Dataset &employees;
    QString listedDept;

    void fill(QComboBox *combo, const QString &dept);
    // The codes shown, the handlers filled again first when the department is another.
    void show(QComboBox *deptCombo, QComboBox *combo, bool open, const QString &dept, const QString &handler);
    // The chosen handler's code and name (empty when not listed).
    std::pair<QString, QString> chosen(QComboBox *combo);
};

// A grid column as designed: field, title (empty: the field's label), shown, editable (blue
// title), tag (1: a sale price, 2: a field with its own typed-text check).
struct ColumnDesign {
    const char *field;
    const char *title;
    bool visible;
    bool editable;
    int tag = 0;
};
// Adds the designed columns whose fields the dataset has to the grid (button cells on the
// buttonFields) and binds it to the dataset.
void AddDesignedColumns(grid::DataGrid &grid, db::Dataset &dataset, std::span<const ColumnDesign> columns,
                        const QStringList &buttonFields);

// Shift+Tab on the focused control once the event in hand is done (the grid has then closed its
// editor): a goods code typed into the grid that found nothing, or whose match list was
// cancelled, sends the user back one field.
void StepBackOneField(QWidget *window);

// The box a hot key focuses (none where the window lacks it). True when the action is one of them.
bool FocusForHotKey(int action, std::initializer_list<std::pair<int, QWidget *>> boxes);

// Enter moving to the next control, and the window's hot keys (the rows of keys) running run first.
void InstallHotKeys(QWidget *window, db::Dataset &keys, const std::function<void(int)> &run);

} // namespace document_form
