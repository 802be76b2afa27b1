#pragma once
// The goods picker "<<商品资料>>选择": goods of a category, filtered and paged, chosen one or
// many at a time; goods can be added and edited in place.
#include "masterdata/forms/GoodsPicker.h"

#include <QVariantList>

class TFormChoiceSP : public GoodsPicker {
    Q_OBJECT
public:
    TFormChoiceSP(QWidget *parent, const ProductQuery &query);

    void copyRow();
    void pasteRow();

protected:
    bool loadPage() override;
    void chooseCurrent() override;
    bool save(bool silent) override;
    void setNewRowDefaults(const QString &proposal) override;
    bool deleteRefused(const QString &code) override;

private:

    QString m_supplierFilter;
    bool m_addNewMode = false;
    QString m_lastUnit;
    QVariantList m_copiedRow;
};
