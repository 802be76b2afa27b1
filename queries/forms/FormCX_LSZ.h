#pragma once
// 商品采购流水帐 and its variant 商品销售流水帐: every line of the approved receipts and returns
// (deliveries and returns) of a period, returns negated; a double click opens the line's document.
#include "core/forms/ReportFrame.h"
#include "queries/RunningAccounts.h"

class CodeNameBox;
class QCheckBox;

class TFormCX_LSZ_CG : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormCX_LSZ_CG(QWidget *owner) : TFormCX_LSZ_CG(owner, RunningSide::Purchases) {}

    void DBGridEh1DblClick();
    void tbBLClick();

    QCheckBox *CheckBox1 = nullptr; // 未结清(未结算>0)
    QCheckBox *CheckBox2 = nullptr; // 已结清(未结算=0)
    QToolButton *tbBL = nullptr;
    CodeNameBox *Partner = nullptr;

protected:
    TFormCX_LSZ_CG(QWidget *owner, RunningSide side);
    Outcome fillReport(const ReportRun &run) override;
    QString extraCostFields() const override;
    void reportShown() override;

private:
    RunningSide m_side;
};

class TFormCX_LSZ_XS : public TFormCX_LSZ_CG {
    Q_OBJECT
public:
    explicit TFormCX_LSZ_XS(QWidget *owner) : TFormCX_LSZ_CG(owner, RunningSide::Sales) {}
};
