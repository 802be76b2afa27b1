#pragma once
// The statements' definition dialogs, "利润表定义" and "资产负债表定义": a grid over the stored
// lines (none added or deleted), account buttons that put a chosen code into a line, 保存 in one
// transaction.
#include "accounting/Statements.h"
#include "platform/db/Dataset.h"

#include <QDialog>

class QToolButton;
namespace grid {
class DataGrid;
struct GridColumn;
}

class StatementDefinitionDialog : public QDialog {
    Q_OBJECT
public:
    void tbSaveClick();

    grid::DataGrid *DBGridEh1 = nullptr;
    QToolButton *tbSave = nullptr, *tbExit = nullptr;
    db::Dataset SQL_ZB;

protected:
    // The grid's columns; the button columns hold a code list that the chosen account replaces.
    StatementDefinitionDialog(QWidget *parent, const char *objectName, const QString &caption, StatementKind kind,
                              const QList<grid::GridColumn> &columns);

private:
    void chooseAccount(int column);
};

class TFormZW_LRB_DY : public StatementDefinitionDialog {
    Q_OBJECT
public:
    explicit TFormZW_LRB_DY(QWidget *parent = nullptr);
};

class TFormZW_ZCFZB_DY : public StatementDefinitionDialog {
    Q_OBJECT
public:
    explicit TFormZW_ZCFZB_DY(QWidget *parent = nullptr);
};
