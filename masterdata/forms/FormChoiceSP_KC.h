#pragma once
// The goods picker with stock "<<商品资料>>选择": the department's (or one warehouse's) goods with
// their available quantity, one sale price beside the retail price; read-only.
#include "masterdata/StockGoodsRules.h"
#include "masterdata/forms/GoodsPicker.h"

class TFormChoiceSP_KC : public GoodsPicker {
    Q_OBJECT
public:
    TFormChoiceSP_KC(QWidget *parent, const StockProductQuery &query);

    QString hiddenColumns() const { return m_hiddenColumns; }
    void ShowStockGoodsInfo() { reload(); }

protected:
    bool loadPage() override;
    bool save(bool) override { return true; }
    bool rowsEditable() const override { return false; }
    void setNewRowDefaults(const QString &) override {}
    bool deleteRefused(const QString &) override { return true; }
    QString hiddenLayoutColumns() const override { return m_hiddenColumns; }
    void afterLayout() override;

private:
    StockProductQuery m_query;
    QString m_hiddenColumns;
};
