#pragma once
// "分部门商品售价设置": the goods item's sale prices per department (SP_PRICE).
#include "masterdata/forms/GoodsSubTableDialog.h"

class TFormZL_InputPrice : public DeptSubTableDialog {
    Q_OBJECT
public:
    static TFormZL_InputPrice *CreateForGoods(QWidget *owner, db::Dataset &goods);
    TFormZL_InputPrice(QWidget *parent, db::Dataset &goods);
};

// "分部门库存预警设置": the goods item's lowest and highest stock per department (SP_KCYJ).
class TFormZL_InputKCYJ : public DeptSubTableDialog {
    Q_OBJECT
public:
    static TFormZL_InputKCYJ *CreateForGoods(QWidget *owner, db::Dataset &goods);
    TFormZL_InputKCYJ(QWidget *parent, db::Dataset &goods);
};
