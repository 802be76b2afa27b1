#pragma once
// "从[采购入库单]中选取商品": the lines of one purchase receipt ticked for labels or tags; the
// ticks stay on the receipt (RKD_MX.FLAG).
#include "platform/db/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QDialog>

class QLineEdit;

class TFormCX_RKD : public QDialog {
    Q_OBJECT
public:
    explicit TFormCX_RKD(QWidget *parent = nullptr);
    QString receiptNumber() const { return m_number; } // empty unless confirmed

    QLineEdit *Edit1 = nullptr;
    grid::DataGrid *grid() const { return m_grid; }
    db::Dataset &lines() { return m_lines; }

    void loadLines(); // leaving the number: its lines when it changed
    void tickAll(bool ticked);
    void confirm();

private:
    void chooseReceipt();

    db::Dataset m_lines;
    grid::DataGrid *m_grid = nullptr;
    QString m_loaded;
    QString m_number;
};
