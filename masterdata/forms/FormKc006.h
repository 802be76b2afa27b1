#pragma once
// "商品库存分布": the available stock of one goods item by department and warehouse; the goods item
// is typed (code, barcode or initials) or chosen, the department chosen or "全部".
#include "platform/db/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TFormKc006 : public QDialog {
    Q_OBJECT
public:
    TFormKc006(QWidget *parent, const QString &department, const QString &goods);

    QComboBox *departmentBox() const { return ComboBox_BM; }
    QLineEdit *goodsBox() const { return Edit_SPBM; }
    QLabel *nameLabel() const { return Label_SPMC; }
    QPlainTextEdit *note() const { return Memo_SP; }
    grid::DataGrid *grid() const { return m_grid; }

    void goodsTyped();  // leaving the code box
    void chooseGoods(); // the button beside it
    void loadStock();

protected:
    void done(int result) override;

private:
    void lookUp(const QString &text, bool byCodeOnly);

    db::Dataset m_departments;
    db::Dataset m_stock;
    QString m_goods;
    QComboBox *ComboBox_BM;
    QLineEdit *Edit_SPBM;
    QLabel *Label_SPMC;
    QPlainTextEdit *Memo_SP;
    grid::DataGrid *m_grid;
};
