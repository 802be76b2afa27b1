#pragma once
// Where a sales return takes effect, at the back office and at the counter alike: approval puts the
// goods back into the stock of the return's stock department at their cost XSCB, books the part
// not paid out now (WJS) as payable YINFYE to the customer, and takes back the member's purchase
// total, points and stored value; the reversal undoes all of it. The return touches no voucher and
// sends no notice. Nothing here shows a box: the callers ask their questions (zero refund, card
// password) before the posting transaction.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "sales/DeliveryPosting.h"

// What differs between the two sides.
struct ReturnPostingChoice {
    bool approving = true;
    // The shared negative-available-stock test on every move; the counter's inbound moves make none.
    bool checkNegative = true;
};

// Inside the caller's transaction (RunPosting): the stored SH of XTD_ZB moved to the new state on
// exactly one row ("该单的审核状态已被其它操作改变，请重新打开！"); a reversal re-tests PZH and
// EJS = XJS on that locked row. Then the lines from the last to the first into stock (reversal:
// out of it), cost items passed over; the customer's row read again locked, YINFYE += WJS (reversal
// −=), the member's counters backwards (reversal forwards, where a card too short refuses). False
// with the reason in lastError().
bool PostReturn(db::Connection &connection, const DeliveryDatasets &sets, const QString &stockDept,
                const ReturnPostingChoice &choice);

// PostReturn as one transaction, run again whole after a deadlock; a failure reloads the datasets
// so they show the stored state, and gives the reason.
Outcome RunReturnPosting(db::Connection &connection, const DeliveryDatasets &sets, const QString &stockDept,
                         const ReturnPostingChoice &choice);
