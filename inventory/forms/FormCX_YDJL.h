#pragma once
// "商品预订记录": the approved sales orders that still hold an undelivered quantity of one goods item,
// for a department with its sub-departments (or the operator's), with the total still to deliver.
#include "masterdata/forms/FormCX_RKJL.h"

class TFormCX_YDJL : public GoodsHistoryWindow {
    Q_OBJECT
public:
    TFormCX_YDJL(QWidget *parent, const GoodsHistoryPlace &place);
    // Modal; the caller frees it.
    static TFormCX_YDJL *CreateForGoods(QWidget *owner, const QString &goodsName, const QString &goods,
                                        const QString &deptName, const QString &dept);
};
