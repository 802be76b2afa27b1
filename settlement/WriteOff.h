#pragma once
// The write-off (HXD): one partner's open amounts offset against each other without money moving,
// an advance against the deliveries it paid, a receivable against a payable, or positive against
// negative open amounts on one side. Two line lists (POS 1 and 2) in one table; the kind (LX, the
// position in the kind box) decides what each list shows, how the two totals balance, the opening
// balance kind each list settles and the two partner balances approval lowers by the list-1 total.
#include "settlement/Settling.h"

#include <array>

enum class WriteOffBalance {
    Equal,  // the totals agree: t1 = t2
    Cancel, // the totals cancel: t1 + t2 = 0
};

// What one list shows: the settled kinds in list order, then the opening lines of its balance kind.
struct WriteOffList {
    QStringList kinds;
    QString openingBalanceKind;
    bool negativeOnly = false; // only negative open amounts
};

struct WriteOffKind {
    QString caption;                    // "预收冲应收": the kind box's item and the summary's start
    std::array<WriteOffList, 2> lists;  // list 1, list 2
    WriteOffBalance balance;
    QStringList balances;               // the partner balances lowered by t1 (none, or two)
};

// The write-off's tables, caption and this-time amount; both lists kept, zero lines kept by a save.
const SettlementKind &WriteOffDocumentKind();
// The kinds by LX 0..4; an LX outside them reads as 0.
const QList<WriteOffKind> &WriteOffKinds();
const WriteOffKind &WriteOffKindOf(int lx);

inline const QString WriteOffAmountLabel = QStringLiteral("本次核销金额");

// The sum of the list's this-time amounts (XJS), the current line kept.
double WriteOffTotal(db::Dataset &list);

// Rebuilds one list (1 or 2) from the partner's open items since the start date: its lines deleted,
// then, with partner and department in the header, the kind's sources appended; by department only
// the header department's items.
Outcome LoadWriteOffList(SettlementDocument &document, int list, const WriteOffKind &kind, const QDate &start, bool byDepartment);

// "自动分配" under a list: the list takes the other list's total (for a kind whose totals cancel, its
// negation: lines are filled while their open amount, in that amount's sign, fits the remainder);
// when the other list is empty of amounts and this one's total is above 0, the other takes this
// one's the same way.
void AllocateWriteOff(db::Dataset &own, db::Dataset &other, const WriteOffKind &kind);

// What approval refuses, in the window's order: a list at 0 ("还没有填写[本次核销金额]呢！"), totals
// that do not balance to the cent ("[本次核销金额]不平！"), a line beyond its open amount (WithinOpen;
// "当前行的[本次核销金额]大于[未结算金额]！"). Lines at 0 are removed from both lists on the way and
// the others numbered by position. An empty message passes; list and line (1-based) say where.
struct WriteOffRefusal {
    QString message;
    int list = 0;
    int line = 0;
};
WriteOffRefusal CheckWriteOff(const WriteOffKind &kind, db::Dataset &list1, db::Dataset &list2);

// The approval or reversal effects inside the posting transaction, from the header and lines as
// stored: every line of both lists settled in one key order (SettleSourceDoc; an opening line by
// the opening line it was listed from), the kind's two balances lowered (raised) by t1, ZJE = t1.
bool ApplyWriteOff(SettlementDocument &document, bool approving, bool byDepartment);
