#pragma once
// Deferred expenses: the document of an expense paid at once (FSD) whose lines, one per deferred
// expense account, each keep what is to amortise (DTX), what is amortised (ETX) and what is open
// (WTX); and the amortisation (TXD), whose lines are copies of a department's open lines with the
// amount charged this time (XTX).
//
// An amortisation line names its deferred-expense line by the document and the whole account path
// (KM1BM, KM2BM, KM3BM, empty matching empty), so a line on an account never matches one on its
// sub-account. Its posting re-reads each deferred-expense row with a lock, in key order, and checks
// the amount against the row as it stands then: two amortisations listed from one line never take
// more than it holds, and a row gone since the listing fails the approval instead of being made.
#include "masterdata/AccountRules.h"
#include "platform/Outcome.h"
#include "settlement/IncomeExpense.h"
#include "settlement/SettlementDocument.h"

#include <QList>
#include <QString>

const SettlementKind &DeferredExpenseKind(); // FSD
const SettlementKind &AmortisationKind();    // TXD

// --- the deferred-expense document ---------------------------------------------------------------
// The accounts its lines take: the subtree of 待摊费用, every enabled account when the set maps no
// account to that name.
Result<QList<ListedAccount>> LoadDeferredAccounts(db::Connection &connection);
// The operator changed the current line's DTX: its WTX follows.
void DeferredAmountChanged(db::Dataset &lines);
// ZJE = the lines' DTX total (RoundMoney, label "结算金额["待摊销金额"合计]"); with editing the
// settlement line's JSJE follows, a load leaves it.
void RecomputeDeferredTotal(SettlementDocument &document, bool editing);
// The saving walk over the lines (CheckEnteredLines on DTX); a dropped line with an amount
// recomputes the total.
ItemLinesCheck CheckDeferredLines(SettlementDocument &document);
// The approval (reversal) effects inside the posting, on the stored lines: approving refuses a
// repeated account ("该单中有重复的[费用(科目)编码]！"); reversing refuses once anything was
// amortised ("该单已有其它相关摊销记录，不能取消审核！", the stored lines read under a lock); both
// refuse a total that no longer balances ("[结算金额]与[待摊销金额]合计不平！").
bool ApplyDeferredExpense(SettlementDocument &document, bool approving);

// --- the amortisation ---------------------------------------------------------------------------
// The accounts of 摊销帐户：: those under 营业费用, 管理费用 and 财务费用, in this order.
Result<QList<ListedAccount>> LoadAmortisationAccounts(db::Connection &connection);
// Every line deleted, then (for a department) one line per open line (WTX > 0) of the approved
// deferred-expense documents of that department, by document and line, with an empty XTX.
Outcome ListOpenDeferredLines(SettlementDocument &document, const QString &department);
// ZJE = the lines' XTX total (RoundMoney, label ""本次摊销金额"合计").
void RecomputeAmortisationTotal(SettlementDocument &document);
// Before the approval: lines at 0 dropped, a line beyond its listed open amount (or below 0) stops
// the walk at that line ("当前行的[本次摊销金额]大于[未摊销金额]！"), the rest renumbered; summary
// is line 1's KMQC.
ItemLinesCheck PrepareAmortisationLines(SettlementDocument &document);
// The posting's effects on the stored lines: each deferred-expense row locked in key order and
// moved by XTX, which must lie between 0 and its WTX (the reversal: its ETX) now. On a refusal
// failedLine is the amortisation line's XH.
bool ApplyAmortisation(SettlementDocument &document, bool approving, int *failedLine = nullptr);
// The approved amortisations of one deferred-expense line (its document and path), by date and
// number: ID, RQ, XTX, JBRMC, BZ.
bool OpenAmortisationHistory(db::Dataset &rows, const QString &documentId, const QString &km1, const QString &km2,
                             const QString &km3);
