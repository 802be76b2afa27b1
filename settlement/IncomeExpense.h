#pragma once
// The other income (SRD) and other expense (ZCD) documents: lines the operator enters against
// income or expense items of the chart of accounts, one unit driven by each kind's side.
//
// The header's amounts: ZJE the lines' total, XJS the part settled at once through the settlement
// method (the settlement line carries it), WJS = ZJE - XJS what stays open and EJS = XJS what is
// settled, while the document is edited. Approval adds the stored WJS to the partner's balance of
// the side; a receipt or payment then settles the open part (raising EJS, lowering WJS). The
// reversal is refused once a later document settled part of it (EJS no longer XJS), so the edit
// chain never wipes a settlement and a later reversal of the receipt never over-opens it.
#include "masterdata/AccountRules.h"
#include "platform/Outcome.h"
#include "settlement/SettlementDocument.h"

#include <QList>
#include <QString>
#include <QStringList>

struct IncomeExpenseSide {
    SettlementKind kind;
    QStringList itemClasses;     // LX of BM_KM the items come from: "营业收入", "其它收益"
    QString itemCaption;         // "收入项目": the grid's group caption over 编码 and 名称
    QString totalLabel;          // "应收金额": ZJE
    QString paidLabel;           // "本次现收": XJS
    int paidHotKey = 0;          // focuses the paid-now box
    QString partnerPreselection; // of the partner picker
    QString balance;             // the partner balance approval raises by WJS
    QString noLinesText;         // "还没有填写收入明细呢！"

    QString paidBeyondTotalText() const { return u'[' + paidLabel + QStringLiteral("]不能大于[") + totalLabel + QStringLiteral("]！"); }
};

const IncomeExpenseSide &IncomeSide();
const IncomeExpenseSide &ExpenseSide();

// The items of the side: each account of its classes with the accounts below it, by ID.
Result<QList<ListedAccount>> LoadItemList(db::Connection &connection, const IncomeExpenseSide &side);

// The lines' total into ZJE (RoundMoney with the side's total label), the current line kept.
// With resetPaid (a changed line amount or a deleted line) XJS follows the total and the settlement
// line is rewritten. On an unapproved document WJS and EJS then follow; a load passes neither
// flag and leaves the stored amounts as they were when the total did not change.
void RecomputeIncomeExpense(SettlementDocument &document, const IncomeExpenseSide &side, bool resetPaid);
// After XJS was typed: WJS and EJS, and the settlement line's JSJE = XJS with its PH cleared.
void PaidNowChanged(SettlementDocument &document);

// The saving checks. The header: the message when XJS lies beyond ZJE (WJS below 0), else empty.
QString CheckPaidNow(db::Dataset &header, const IncomeExpenseSide &side);
// The lines the operator entered against accounts, walked from the first: a line without account
// (KMBM) is deleted, one without amount stops the walk (line: its position, the message
// "当前行的[" + amountLabel + "]还没有填写呢！"), every other is numbered; none left gives
// noLinesText. On success the message is empty and summary is line 1's full name (KMQC).
struct EnteredLines {
    QString amountField;
    QString amountLabel;
    QString noLinesText;
};
struct ItemLinesCheck {
    QString message;
    int line = 0;
    QString summary;
    bool droppedAmount = false; // a line without account that carried an amount was deleted
    bool ok() const { return message.isEmpty(); }
};
ItemLinesCheck CheckEnteredLines(SettlementDocument &document, const EnteredLines &rule);
// The side's lines so; a dropped line that carried an amount is a deleted line: the total and the
// paid part follow.
ItemLinesCheck CheckItemLines(SettlementDocument &document, const IncomeExpenseSide &side);

// The approval or reversal effects inside the posting transaction, on the header as stored (read
// under the posting's lock): the side's balance of the partner moved by the stored WJS. The reversal
// is refused with AdvanceSettledText once a later document settled part of it (EJS differs from
// XJS). A document without partner moves nothing.
bool ApplyIncomeExpense(SettlementDocument &document, const IncomeExpenseSide &side, bool approving);
