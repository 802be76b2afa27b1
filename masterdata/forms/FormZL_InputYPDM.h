#pragma once
// "一品多码设置": the goods item's extra barcodes (SP_YPDM), one of them its main barcode. A
// barcode another item holds moves to this one after a question, written with the save.
#include "masterdata/forms/GoodsSubTableDialog.h"

#include <QSet>

class TFormZL_InputYPDM : public GoodsSubTableDialog {
    Q_OBJECT
public:
    static TFormZL_InputYPDM *CreateForGoods(QWidget *owner, db::Dataset &goods);
    TFormZL_InputYPDM(QWidget *parent, db::Dataset &goods);
    // The barcode the last save found marked main, empty when none was.
    QString MainBarcode() const { return m_result.mainBarcode; }
    // Barcodes typed here that other goods items still hold until the save.
    const QSet<QString> &pendingMoves() const { return m_moved; }

protected:
    void insertRow() override;
    bool saveRows() override;

private:
    void hookFields();
    QSet<QString> m_moved;
};
