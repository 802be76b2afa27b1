#pragma once
// The settlement split "结算金额分配" (TFormAssignJE1): the amount a return or a purchase receipt
// pays now, divided over the settlement methods on the caller's settlement lines (JSJE, PH). Keys
// "XTD", "RKD", "THD" accept a total above the amount to settle (WJS goes negative; the caller's
// save decides); "XTD_POS", the counter return, refuses it and sets the header's method from the
// lines. Lines get LX only for the return keys (the purchase tables have no such column).
#include "sales/forms/SettlementLinesDialog.h"

class TFormAssignJE1 : public SettlementLinesDialog {
    Q_OBJECT
public:
    TFormAssignJE1(QWidget *owner, db::Dataset &header, db::Dataset &lines, db::Dataset &methods, const QString &docKind);

protected:
    void createLines() override;
    void computeTotals() override;
    QString okRefusal() const override;
    bool setsHeaderMethod() const override { return counter(); }
    QString amountField() const override { return QStringLiteral("JSJE"); }
    void showApproved() override;
    void showEditable() override;

private:
    void showFooters();
    bool counter() const { return m_docKind == QLatin1String("XTD_POS"); }
    QString m_docKind;
};

// The registered form of the dialog (SettlementSplitDialog).
std::optional<Confirmed> RunSettlementSplit(QWidget *owner, const SettlementSplitQuery &query);
