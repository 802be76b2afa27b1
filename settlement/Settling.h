#pragma once
// The rules of the documents that settle a partner's open items: the receipt (SKD) and the payment
// (FKD), one unit driven by each kind's side (SettlingSide), and the settling of one source
// document or opening line (SettleSourceDoc) that every settling kind uses.
//
// A line settles either the kind's own side (the receipt's receivables, the payment's payables) or
// the advance side (prepayments taken back, advances received refunded). Approval re-reads the
// stored lines inside its transaction, settles each source row under a lock in key order, and
// moves the partner's balances by the two sides' totals; an advance document moves one balance by
// its amount. The reversal does the same backwards from the rows as stored then.
#include "platform/Outcome.h"
#include "platform/db/Dataset.h"
#include "settlement/SettlementDocument.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

struct SettlingSide {
    SettlementKind kind;
    QString amountLabel;        // "实收金额": the header ZJE
    QString totalLabel;         // "收款合计": the sum of the lines' this-time amounts
    QString lineLabel;          // "本次收款": the lines' XJS
    QString advanceCaption;     // "本款是预收款"
    QString onBehalfCaption;    // "本款是代收款"
    QString onBehalfKey;        // the window setting of the on-behalf box, in the kind's section
    int amountHotKey = 0;       // focuses the amount box
    QString partnerPreselection; // of the partner picker
    QStringList listKinds;      // the settled kinds in list order
    QStringList advanceKinds;   // the kinds on the advance side
    QMap<QString, QString> openingBalanceKinds; // "QCWLD-YS" -> the opening line's KXLX on this side
    QString ownBalance;         // the partner balance the own side lowers ("YINSYE")
    QString advanceBalance;     // the one the advance side lowers ("YUFYE")
    QString advanceDocBalance;  // the one an advance document raises ("YUSYE")
    QString ownPartField, ownPartLabel;         // "YSE", "应收额"
    QString advancePartField, advancePartLabel; // "YFE", "预付额"
    QString advancePrefix, settlingPrefix;      // the summary: "预收：" / "收款：" + partner name
    QString advanceSummary, settlingSummary;    // ZY set by the advance box

    bool isAdvanceKind(const QString &kindCode) const { return advanceKinds.contains(kindCode); }
};

const SettlingSide &ReceiptSide();
const SettlingSide &PaymentSide();

// The open-item kinds of the opening balances: the receipt's and payment's two sides, and the
// write-off's one kind whose balance kind follows from its list.
inline const QString OpeningReceivableKind = QStringLiteral("QCWLD-YS");
inline const QString OpeningPayableKind = QStringLiteral("QCWLD-YF");
inline const QString OpeningKind = QStringLiteral("QCWLD");
bool IsOpeningKind(const QString &kindCode);

// Whether an amount lies between 0 and bound, in bound's sign (with a cent's tolerance of rounding).
bool WithinOpen(double amount, double bound);

struct SettlingTotals {
    double own = 0;
    double advance = 0;
    double total() const { return own + advance; }
};
// The this-time amounts of the lines by side; the current line stays current.
SettlingTotals SumLines(db::Dataset &lines, const SettlingSide &side);

// One source of open items: the approved documents of a settled kind (listed as that kind), or,
// with a balance kind, the partner's opening lines of that balance kind (listed as lineKind).
struct OpenItemSource {
    QString lineKind;
    QString openingBalanceKind;
};
// Whose open items from when: the partner, the department (empty: every department) and the start
// date; negativeOnly takes only negative open amounts.
struct OpenItemFilter {
    QString partner;
    QString department;
    QDate start;
    bool negativeOnly = false;
};
// Appends the source's open items to a line list of the document (inside the caller's LineFill):
// documents by date and number, opening lines by their document's date, number and line with the
// summary "期初往来余额-" + balance kind [+ "-" + the line's own].
Outcome AppendOpenItems(SettlementDocument &document, db::Dataset &list, const OpenItemSource &source, const OpenItemFilter &filter);

// The list's lines deleted, then, with the header's partner and department, the sources' open items
// of the partner since the start date appended in turn (only the header department's unless
// allDepartments).
Outcome ListOpenItems(SettlementDocument &document, db::Dataset &list, const QList<OpenItemSource> &sources, const QDate &start,
                      bool allDepartments, bool negativeOnly);

// The partner's open items since the start date into the document's lines (the old lines are
// deleted): every settled kind of the side in list order, each by date and number, then the
// opening lines by their document's date, number and line. Empty for an advance document or
// without partner or department; the department is left out on behalf of all departments.
Outcome LoadOpenDocuments(SettlementDocument &document, const SettlingSide &side, const QDate &startDate, bool onBehalf);

// Spreads received over the lines in list order: 0 gives every line its open amount; otherwise
// lines get their open amount while it fits, the first that does not fit gets the remainder, and
// the lines after it are left as they were. inAmountSign compares in the received amount's sign,
// so a negative amount is spread over negative open amounts by their size.
void AllocateAmount(db::Dataset &lines, double received, bool inAmountSign = false);

// The saving checks: the message of the first fault of the header's amounts against the lines'
// total, or empty; and the first line (1-based) whose this-time amount does not lie between 0 and
// its open amount, or 0.
QString CheckReceivedAmount(db::Dataset &header, const SettlingSide &side, double total);
int FirstLineBeyondOpen(db::Dataset &lines);
QString LineBeyondOpenText(const SettlingSide &side);

// One settling line: the settled kind and number, the this-time amount and, for opening lines,
// the opening line's key.
struct SettledLine {
    QString kind;
    QString id;
    double amount = 0;
    QString openingId;
    int openingLine = 0;
};
// Whom a line may settle: the header's partner and department (empty: any department), and the
// opening balance kind of the line's side.
struct SettlingScope {
    QString partner;
    QString department;
    QString openingBalanceKind;
};
// The one order in which every workstation locks the settled rows (by table, opening line, number),
// so two approvals never wait on each other crosswise.
bool LocksBefore(const SettledLine &a, const SettledLine &b);
// Moves EJS and WJS of the settled document or opening line inside the caller's transaction, the
// row read again with a lock. Fails, with the reason in the connection's lastError(), for a kind
// outside the known settled kinds, a row that is gone, an opening line of another partner or
// balance kind or (approving) of an opening document no longer approved, and an amount the open
// (reversal: settled) amount no longer holds.
bool SettleSourceDoc(db::Connection &connection, const SettledLine &line, const SettlingScope &scope, bool approving);

// The approval or reversal effects of a receipt or payment inside the posting transaction: an
// advance document moves its balance by ZJE (the reversal refused once anything settled it); a
// settling document settles its stored lines and lowers (raises) the partner's balances by the
// sides' totals. onBehalf is stored at approval; the reversal follows the stored choice.
bool ApplySettling(SettlementDocument &document, const SettlingSide &side, bool approving, bool onBehalf);

inline const QString AdvanceSettledText = QStringLiteral("该单已有其它相关结算记录，不能取消审核！");
// True when an approved advance document has been settled in part since (WJS differs from ZJE).
bool AdvanceSettledSince(db::Dataset &header);
