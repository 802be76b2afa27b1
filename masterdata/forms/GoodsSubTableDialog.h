#pragma once
// The frame of the goods sub-table dialogs: a batch grid of the goods item's rows with its
// navigator, the command row 保存 … 退出, a save that checks one required column and writes
// every pending change in one transaction, and the question before unsaved rows are left.
// The dialogs work on the goods master's dataset, positioned on the item.
#include "masterdata/MasterSave.h"
#include "masterdata/ProductRules.h"
#include "platform/db/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QDialog>

class QBoxLayout;
class QToolButton;

// A column of a sub-table's grid.
grid::GridColumn SubTableColumn(const QString &field, const QString &title, grid::CellKind kind = grid::CellKind::Text,
                                bool readOnly = false);

class GoodsSubTableDialog : public QDialog {
    Q_OBJECT
public:
    grid::DataGrid *grid() const { return m_grid; }
    db::Dataset &rows() { return m_rows; }
    QToolButton *button(const QString &objectName) const;
    // What the goods master takes over once the dialog closed.
    const GoodsSubTableResult &result() const { return m_result; }

    // 保存: false when nothing was written.
    bool save();
    void done(int result) override;

protected:
    GoodsSubTableDialog(QWidget *parent, db::Dataset &goods, const QString &objectName, const QString &caption,
                        const QString &nameSeparator = QStringLiteral(" - 品名:"));

    db::Dataset &goods() { return m_goods; }
    QString goodsCode() { return m_goodsCode; }
    void setUpGrid(const QList<grid::GridColumn> &columns);
    void addCommand(QToolButton *command); // before 退出
    void addAboveGrid(QWidget *widget);
    void addBelowGrid(QWidget *widget);
    // "添加全部<word>(&A)" appends a row for every entry the rows lack, "删除全部<word>(&D)"
    // deletes every row; both only change the grid.
    void addEntryButtons(const QString &word, db::Dataset &entries, const QString &codeField, const QString &nameField);
    // The shared checked save of the table with its one required column.
    bool saveChecked(const QString &table, const RequiredValue &required, const SaveChecks &checks = {});

    // + of the navigator: a new row after the last with the dialog's defaults.
    virtual void insertRow();
    virtual void setNewRowDefaults() {}
    virtual bool saveRows() = 0;

    GoodsSubTableResult m_result;

private:
    db::Dataset &m_goods;
    QString m_goodsCode;
    db::Dataset m_rows;
    grid::DataGrid *m_grid;
    QWidget *m_commandRow;
    QBoxLayout *m_gridLayout;
};

// The sub-tables kept per department (prices, stock limits): the department drop-down over the
// operator's departments without sections, the listed name beside it, and the item's own values
// copied into a new row.
class DeptSubTableDialog : public GoodsSubTableDialog {
    Q_OBJECT
protected:
    DeptSubTableDialog(QWidget *parent, db::Dataset &goods, const QString &objectName, const QString &caption,
                       const QString &table, const QString &copiedFields, const QList<grid::GridColumn> &valueColumns);
    void setNewRowDefaults() override;
    bool saveRows() override;

private:
    QString m_table;
    QString m_copiedFields;
    db::Dataset m_departments;
};
