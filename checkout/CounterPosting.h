#pragma once
// Finishing a counter sale, 落单: the checks, the payment in the multi-tender dialog, the save with
// the payments and the post with the effects of an approved sales delivery (sales/
// DeliveryPosting.h) in one transaction; then the drawer, the receipt and the customer display.
// The counter sale screen hands in its datasets, its input and itself; the outcome says how far
// the sale came. Also the save a hold, a print and the manager sign-off use.
//
// What the counter does differently from the back-office approval: RQ is the server's date and
// time, the salesperson (营业员) is required instead of a settlement method, the summary follows
// "XSD_POS", the stock refusal names the action "落单", there is no order step and no success
// box. A number the cashier typed (DH off) is never recorded in the number series.
#include "checkout/CounterReceipt.h"
#include "checkout/CounterSwitches.h"
#include "checkout/CustomerDisplay.h"
#include "sales/DeliveryPosting.h"

#include <QDateTime>

class QWidget;

inline const QString CounterScope = QStringLiteral("XSD_POS");
inline const QString CounterPostAction = QStringLiteral("落单");

// What the counter sale screen hands to the routines.
struct CounterSale {
    DeliveryDatasets sets;
    DeliveryInput &input;           // isNew is cleared by a save
    db::Dataset *methods = nullptr; // BM_JSFS, for the payment dialog
    CounterSwitches switches;       // DH, QX and DY are followed here
    bool voicePrompts = false;      // 语音报价
    CustomerDisplay *display = nullptr;
    CounterReceipt *receipt = nullptr;
};

// --- checks and save (nothing shown) -----------------------------------------------------------
// RQ := now, the due date := ServerToday + the term's days (SKQZ by SKQX; a return's FKQZ by
// FKQX), PJLX 0; customer (客户), department (部门) and salesperson (营业员) required
// ("请先填写[营业员]！"), the first missing one named as the focus.
std::optional<DeliveryRefusal> CheckCounterHeader(db::Dataset &header, const QDateTime &now,
                                                  const SaleDocTables &tables = DeliveryTables);
// The delivery's line check with the counter's summary.
std::optional<QString> CheckCounterLines(db::Dataset &header, db::Dataset &lines);

// SaveSale: without skipChecks the header and lines checks first; always the settlement check;
// then header, lines and settlement lines in one transaction. With DH a new sale's number is
// claimed and recorded in the series; without DH it is saved as typed.
DeliverySaved SaveCounterSale(db::Connection &connection, const CounterSale &sale, bool skipChecks);

// The posting inside the caller's transaction (RunPosting), with the counter's action.
bool PostCounterSale(db::Connection &connection, const CounterSale &sale, const QStringList &voucherNumbers,
                     bool belowCostAccepted);

// --- the operations of the screen (boxes shown) ------------------------------------------------
// SaveSale with its messages: a check's warning ("保存失败！" with the reason for the database).
// The refusal's focus field, if any, is given back for the screen.
bool SaveSale(QWidget *parent, CounterSale &sale, bool skipChecks, QString *focusField = nullptr);

// SettleSale: "总计" spoken, the payment dialog in counter mode (the option row GG_XTBL, the
// member's remaining points, the amount that takes no discount for the voucher rule) over the
// settlement lines; on OK the change shown on the display and "收款", "找零" spoken. False unless
// the dialog ended with OK.
bool SettleSale(QWidget *parent, CounterSale &sale);

// The card check before a posting that spends stored value or uses a card (CheckDeliveryCard), the
// password asked at the counter; its refusal shown, a cancelled question silent. True to go on.
bool CounterCardAccepted(QWidget *parent, db::Dataset &header, const QString &enteredCard);

enum class SaleStage {
    Unchanged, // stopped before the save: nothing stored
    Saved,     // stored unposted with its payments (a held sale)
    Posted,
};
struct SaleFinished {
    SaleStage stage = SaleStage::Unchanged;
    QString focusField;            // a header check's field, for the screen's focus
    double due = 0, received = 0, change = 0; // YJS, SK, ZL of a posted sale (前单应收/收款/找零)
};
// 落单: the right, the checks, the payment, the save; arrears (POS_AllowArrears), the member card
// and the below-cost question before the transaction; the post ("落单失败！" with the reason); the
// member notice after the commit; then with QX the drawer, with DY the receipt, and the display
// cleared. The screen starts the next sale after a post.
SaleFinished FinishSale(QWidget *parent, CounterSale &sale);

// 打印(&P): the print right; an unposted sale needs POS_PrePrint and a save with checks; then
// PrintSale and "打印完成！".
void PrintCounterSale(QWidget *parent, CounterSale &sale);
