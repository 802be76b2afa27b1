#pragma once
// The multi-tender payment "结算金额分配" (TFormAssignJE2): one sale paid over cash with change,
// bank, stored value, points, vouchers and online methods, on the caller's payment lines (SK
// tendered, ZL change, JSJE received, PH ticket or voucher numbers, DXJF points). With the option
// row it runs in counter mode: large totals, the points, voucher and online buttons, the voucher
// promotion, the header's method set from the lines on OK and the customer display after every
// recompute. Nothing is written to the database: the caller's posting consumes what the lines say.
// An online charge (sales/OnlinePayment.h) cannot be undone here: reset keeps its line and closing
// without OK is refused once one was paid.
#include "sales/OnlinePayment.h"
#include "sales/forms/SettlementLinesDialog.h"

class QLabel;

class TFormAssignJE2 : public SettlementLinesDialog {
    Q_OBJECT
public:
    TFormAssignJE2(QWidget *owner, const PaymentQuery &query);

    void btExchangeClick();
    void btVoucherClick();
    void btAliPayClick() { payOnline(OnlineService::Alipay); }
    void btWxPayClick() { payOnline(OnlineService::WeChat); }

    QLabel *PanelMessage = nullptr;
    QWidget *PanelLargerFont = nullptr;
    QLabel *lbYJS = nullptr, *lbSK = nullptr, *lbWJS = nullptr, *lbZL = nullptr;
    QPushButton *btExchange = nullptr, *btWxPay = nullptr, *btAliPay = nullptr, *btVoucher = nullptr;

    bool counterMode() const { return m_query.options != nullptr; }
    const TenderTotals &totals() const { return m_totals; }
    const VoucherAllowance &voucherAllowance() const { return m_vouchers; }

protected:
    void createLines() override;
    void computeTotals() override;
    QString okRefusal() const override;
    bool setsHeaderMethod() const override { return counterMode(); }
    QString amountField() const override { return QStringLiteral("SK"); }
    bool enterGoesToOk() const override;
    bool previewKey(QKeyEvent *key) override;
    void showApproved() override;
    void showEditable() override;
    void remakeLines() override;
    QString closeRefusal() const override;

private:
    void hookEntries();
    void showHints();
    void showTotals();
    bool locateKind(int kind, const QString &methodName);
    // The charge of the service's line, then the focus on OK when paid, else on the grid.
    void payOnline(OnlineService service);
    bool chargeOnline(OnlineService service); // true when paid
    // The online lines charged so far: method code and amount.
    QList<std::pair<QString, double>> paidOnlineLines() const;
    TenderRules tenderRules() const;

    PaymentQuery m_query;
    TenderTotals m_totals;
    VoucherAllowance m_vouchers;
};

// The registered form of the dialog (PaymentDialog).
std::optional<Confirmed> RunPayment(QWidget *owner, const PaymentQuery &query);
