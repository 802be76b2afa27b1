#pragma once
// A document paid or refunded over several settlement methods, on the caller's open datasets:
// the settlement lines made from the method list, their totals written into the header, the
// header's method after the split, and at the counter the voucher promotion, points to cash and
// the voucher lookup. The split dialog TFormAssignJE1 and the multi-tender dialog TFormAssignJE2
// (sales/forms) work through these; nothing here writes to the database.
#include "core/DocumentDialogs.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QDate>
#include <QStringList>
#include <functional>

// Kinds of settlement methods (LX of BM_JSFS).
namespace MethodKind {
constexpr int Cash = 0, Bank = 1, StoredValue = 2, Voucher = 4, Alipay = 5, WeChat = 6, Points = 8, MultiAccount = 9;
}

// What the multi-tender dialog is opened with. Without options it runs in back-office mode.
struct PaymentQuery {
    db::Dataset *header = nullptr;
    db::Dataset *lines = nullptr;
    db::Dataset *methods = nullptr;
    db::Dataset *options = nullptr;                       // the GG_XTBL row: counter mode
    std::function<void(int code, double amount)> display; // counter: the customer display (code 3)
    bool member = false;
    double remainingPoints = 0; // SYJF of a member
    double nonDiscountAmount = 0; // counter: JE of the goods that may not be discounted
};
inline const PickerKey<Confirmed, PaymentQuery> PaymentDialog{"TFormAssignJE2"};

// --- settlement lines -------------------------------------------------------------------------
// The several-accounts method of the list: the last one of kind 9; empty when there is none.
CodeChoice MultiAccountMethod(db::Dataset &methods);
// One line per method of another kind, in list order, XH from 1, the method's accounts copied;
// LX too when withKind.
void AppendMethodLines(db::Dataset &methods, db::Dataset &lines, const QString &id, bool withKind);
// Positions new lines: on the header's method, or on DefaultSettlement when the header names the
// several-accounts method; on the first line when no line has that code.
void PositionOnHeaderMethod(db::Dataset &lines, const QString &headerMethod, const CodeChoice &multi);
// Deletes the lines whose amount field is zero or empty and numbers the rest XH 1..n.
void DropUnpaidLines(db::Dataset &lines, const QString &amountField);
// The header's JSFSBM and JSFSMC after the split: the several-accounts method for two or more
// lines, the line's own for one, DefaultSettlement as found in the list for none (else empty).
void SetSettledMethod(db::Dataset &header, db::Dataset &lines, db::Dataset &methods, const CodeChoice &multi);
// Deletes every line.
void RemoveAllLines(db::Dataset &lines);

// --- totals -----------------------------------------------------------------------------------
// Split: XJS = EJS = the sum of JSJE, WJS = YJS - the sum. The current line is kept.
double RecomputeSplit(db::Dataset &header, db::Dataset &lines);

struct TenderTotals {
    double tendered = 0, change = 0, received = 0, nonCash = 0;
};
// Multi-tender: each line's ZL and JSJE = SK - ZL from SK; the header's SK, ZL, XJS, EJS and
// WJS = YJS - received. Only cash gives change: the excess of the tendered total over the amount
// due comes off the last cash line first, then the earlier ones, each at most its own tender, so
// that the lines' ZL add up to the header's and SK - ZL = XJS. The current line is kept.
TenderTotals RecomputeTender(db::Dataset &header, db::Dataset &lines);
// The OK check: non-cash tenders above a positive amount due (at 2 decimals).
bool NonCashAboveDue(const TenderTotals &totals, double due);

// --- entry checks of the multi-tender lines ---------------------------------------------------
struct TenderRules {
    double due = 0;
    bool counter = false;
    bool promotion = false;     // the voucher promotion applies
    bool ignoreNumbers = false; // vouchers as amounts without numbers
    double deductible = 0;      // what vouchers may pay
};
// The refusal of an amount typed on a line of the kind; empty when it is taken.
QString TypedAmountRefusal(const TenderRules &rules, int kind, double amount);
// The refusal of a ticket number typed on a line of the kind; empty when it is taken.
QString TypedTicketRefusal(const TenderRules &rules, int kind);

// --- voucher promotion --------------------------------------------------------------------------
struct VoucherRules {
    bool on = false, ignoreNumbers = false, excludeNoDiscount = false, membersOnly = false;
    double threshold = 0, deduction = 0; // DJQ_MZJE, DJQ_DKJE
};
VoucherRules ReadVoucherRules(db::Dataset &options);

struct VoucherAllowance {
    bool active = false;        // the promotion applies to the sale
    bool ignoreNumbers = false;
    bool byNumber = false;      // the voucher button is offered
    double deductible = 0;
    QString hint;               // appended to the hint panel
};
// The base is the lines' total, less the non-discountable goods when the rule excludes them. A
// zero threshold or deduction lets vouchers pay the whole base, as stored rules mean it.
VoucherAllowance ApplyVoucherRules(const VoucherRules &rules, double total, double nonDiscount, bool member);

// The face value of the voucher of that number, free and valid on the day (both end days of its
// batch count) and not already on the line; a failure names why. The number is bound, never
// written into the statement.
Result<double> FreeVoucherValue(db::Connection &connection, const QString &number, const QDate &today,
                                const QString &numbersOnLine);

struct VoucherTender {
    QString numbers; // PH: comma-separated
    double amount = 0; // SK
};
// The line with one more voucher: the amount capped at the deductible one (the last voucher only
// partly used); refused with "[代金券]用多了！" once the line had reached it.
Result<VoucherTender> AddVoucher(const VoucherTender &line, const QString &number, double faceValue, double deductible);

// --- points to cash -----------------------------------------------------------------------------
struct PointsTender {
    double points = 0; // DXJF
    double amount = 0; // SK
};
// All remaining points when their cash value does not cover the amount due, else the whole
// points the amount due needs.
PointsTender PointsToCash(double remainingPoints, double pointsPerYuan, double due);

// The shortest decimal form of a figure in a message (12.5, 20).
QString ShortDecimal(double value);
