#pragma once
// The hot-key editor "热键(快捷键)定义": the commands of one scope (a window kind) with their key
// combinations, edited in the grid and saved together.
#include "platform/db/Dataset.h"

#include <QDialog>

class QComboBox;
class QToolButton;
namespace grid { class DataGrid; }

class TFormHotKeyDef : public QDialog {
    Q_OBJECT
public:
    TFormHotKeyDef(QWidget *owner, const QString &scope);

    db::Dataset SQL_Hot;  // the GG_KEY_HOT rows of the chosen scope, with the key's name
    db::Dataset SQL_Keys; // GG_KEY_LIST, the keys offered

public Q_SLOTS:
    void reject() override; // 退出, Esc and the close box: asks first when changes are pending

private:
    void fillScopes(const QString &scope);
    void loadScope(const QString &scope);
    void setupGrid();
    void updateCombination(db::Field &changed);
    void save();

    QComboBox *cbRange = nullptr;
    grid::DataGrid *Grid = nullptr;
    QToolButton *tbSave = nullptr;
    QToolButton *tbPrint = nullptr;
    QToolButton *tbExport = nullptr;
    QToolButton *tbExit = nullptr;
    bool m_saveAllowed = false; // the right to save was granted once in this window
};

// Shows the editor for the scope modally and frees it; then the window's hot-key query, when
// given, is opened again so that changes take effect at once.
void ShowHotKeyDef(QWidget *owner, const QString &scope, db::Dataset *hotKeys);
