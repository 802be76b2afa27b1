#pragma once
// "商品拆零定义" (TFormSPSplit) and "商品组装定义" (TFormSPAssemble): the parts one unit of a
// goods item splits into, with their cost shares, and the components that make one unit of an
// assembled item, with its assembly fee. Created with the goods code, shown modally.
#include "masterdata/PackDefinitionRules.h"
#include "platform/grid/DataGrid.h"

#include <QDialog>

class QLineEdit;

class PackDefinitionDialog : public QDialog {
    Q_OBJECT
public:
    grid::DataGrid *grid() const { return m_grid; }
    db::Dataset &rows() { return m_rows; }
    // 保存: the checks, then one transaction; false when nothing was written.
    bool save();
    // Ctrl+Enter: the goods picker for the current row.
    void choosePart();
    void done(int result) override;

protected:
    PackDefinitionDialog(QWidget *parent, const PackDefinitionKind &kind, const QString &goods, const QString &caption);
    void addAboveGrid(QWidget *widget);
    QLineEdit *m_fee = nullptr; // the assembly fee, absent in the split dialog

private:
    const PackDefinitionKind &m_kind;
    QString m_goods;
    db::Dataset m_rows;
    grid::DataGrid *m_grid;
};

class TFormSPSplit : public PackDefinitionDialog {
    Q_OBJECT
public:
    TFormSPSplit(QWidget *parent, const QString &goods);
};

class TFormSPAssemble : public PackDefinitionDialog {
    Q_OBJECT
public:
    TFormSPAssemble(QWidget *parent, const QString &goods);
    QLineEdit *feeEdit() const { return m_fee; }
};

// The split and assembly dialogs under their keys of masterdata/ProductRules.h.
void RegisterPackDefinitionWindows();
