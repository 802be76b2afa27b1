#pragma once
// The other income (TFormJS_SRD) and the other expense (TFormJS_ZCD) on the settlement document
// frame: one window driven by the kind's side (settlement/IncomeExpense.h). The operator enters
// the lines against the side's items; the part not paid at once stays open for a later receipt or
// payment.
#include "settlement/IncomeExpense.h"
#include "settlement/forms/SettlementDocWindow.h"

class IncomeExpenseWindow : public SettlementDocWindow {
    Q_OBJECT
public:
    IncomeExpenseWindow(QWidget *owner, const IncomeExpenseSide &side);

    QLineEdit *DBEdit_ZJE = nullptr, *DBEdit_XJS = nullptr;

protected:
    bool CheckHeader() override;
    bool CheckLines() override;
    QString SummaryText() override { return m_summary; }
    bool ApplyEffects(bool approving) override;
    void RecomputeTotals() override;
    void LinesChanged() override;
    void LineAdded() override { m_lineAdded = true; }
    QString LineEntryField() override { return QStringLiteral("KMBM"); }
    void AmountTyped(const QString &field) override;
    QString PartnerPreselection() override { return m_side.partnerPreselection; }
    void RunHotKey(int action) override;

private:
    const IncomeExpenseSide &m_side;
    QString m_summary;
    bool m_lineAdded = false;
};

class TFormJS_SRD : public IncomeExpenseWindow {
    Q_OBJECT
public:
    explicit TFormJS_SRD(QWidget *owner = nullptr) : IncomeExpenseWindow(owner, IncomeSide()) {}
};

class TFormJS_ZCD : public IncomeExpenseWindow {
    Q_OBJECT
public:
    explicit TFormJS_ZCD(QWidget *owner = nullptr) : IncomeExpenseWindow(owner, ExpenseSide()) {}
};
