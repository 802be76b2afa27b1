#pragma once
// "捆绑销售设置": the goods sold along with one unit of the goods item (SP_KB); the item's
// KB_FLAG says whether it has any.
#include "masterdata/forms/GoodsSubTableDialog.h"

class QLabel;

class TFormZL_InputKbxs : public GoodsSubTableDialog {
    Q_OBJECT
public:
    static TFormZL_InputKbxs *CreateForGoods(QWidget *owner, db::Dataset &goods);
    TFormZL_InputKbxs(QWidget *parent, db::Dataset &goods);
    QLabel *note() const { return m_note; }

protected:
    void setNewRowDefaults() override;
    bool saveRows() override;

private:
    void hookFields();
    void chooseCompanion();
    QLabel *m_note;
};
