#pragma once
// The receipt (TFormJS_SKD) and the payment (TFormJS_FKD) on the settlement document frame: one
// window driven by the kind's side (settlement/Settling.h). The advance box makes the document an
// advance; the on-behalf box (a window setting) lists and settles the partner's items of every
// department; "自动分配[&K]" spreads the typed amount over the listed open items.
#include "settlement/Settling.h"
#include "settlement/forms/SettlementDocWindow.h"

class QCheckBox;

class SettlingWindow : public SettlementDocWindow {
    Q_OBJECT
public:
    SettlingWindow(QWidget *owner, const SettlingSide &side);

    void CheckBox1Click();
    void CheckBox2Click();
    void tbAutoClick();

    QCheckBox *CheckBox1 = nullptr; // advance
    QCheckBox *CheckBox2 = nullptr; // on behalf of every department
    QLineEdit *DBEdit_Amount = nullptr, *DBEdit_TJ = nullptr, *stTotal = nullptr;
    QToolButton *tbAuto = nullptr;
    SettlingTotals totals() const { return m_totals; }

protected:
    bool CheckHeader() override;
    bool CheckLines() override;
    QString SummaryText() override;
    bool ApplyEffects(bool approving) override;
    bool reversalRefused() override;
    void Posted(bool approving) override;
    void LoadLines() override;
    void RecomputeTotals() override;
    void WriteKindFlags() override;
    void ShowKindFlags() override;
    void ShowKindApprovalState(bool approved) override;
    void WriteSettings() override;
    QString PartnerPreselection() override { return m_side.partnerPreselection; }
    void AmountTyped(const QString &field) override;

private:
    bool advance() const;
    void lockAdjustment();
    void applyTotals(bool resetAmount);
    void showTotal();

    const SettlingSide &m_side;
    SettlingTotals m_totals;
    bool m_adjustmentRight = false;
};

class TFormJS_SKD : public SettlingWindow {
    Q_OBJECT
public:
    explicit TFormJS_SKD(QWidget *owner = nullptr) : SettlingWindow(owner, ReceiptSide()) {}
};

class TFormJS_FKD : public SettlingWindow {
    Q_OBJECT
public:
    explicit TFormJS_FKD(QWidget *owner = nullptr) : SettlingWindow(owner, PaymentSide()) {}
};
