#pragma once
// The manual voucher entry over the header (JZPZ_ZB) and lines (JZPZ_MX) datasets of one voucher:
// load or start a voucher, the line's summary and account, the running totals, the auto-balance,
// the save checks and the save.
#include "accounting/VoucherStore.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The number kind (and rights kind) of manual vouchers.
inline const QString VoucherKind = QStringLiteral("JZPZ");

// The header and lines of the voucher with that number (an empty number: none) on the datasets;
// a number not stored leaves the header empty.
Outcome OpenVoucher(db::Dataset &header, db::Dataset &lines, const QString &id);
// The defaults of a new manual voucher on its header row just appended: PZZ "记帐", FJS 1, the
// operator as maker, DJLX "SG", SH "F".
void StartNewVoucher(db::Dataset &header);

struct VoucherTotals {
    double debit = 0;
    double credit = 0;
    double difference() const { return debit - credit; }
};
// The debit and credit totals of the lines; the current line stays current.
VoucherTotals SumVoucherLines(db::Dataset &lines);

// Auto-balance of totals that differ: the first line with neither amount, else a new line with
// the summary (and no account), gets the difference: a positive one as credit, a negative one
// as debit. Nothing for balanced totals.
void BalanceVoucherLines(db::Dataset &lines, const VoucherTotals &totals, const QString &summary);

// Walks the lines from the first: a line without posting code (KMBM) is dropped; any other is
// refused by fault (a message; the line stays current) or gets XH = its position and keyField = key.
Outcome NumberAccountLines(db::Dataset &lines, const QString &keyField, const QString &key,
                           const std::function<QString(db::Dataset &)> &fault = {});

// The save's walk over the lines: a line without posting code is dropped; a sound line gets XH
// 1..n and the voucher's number. The first faulty line stays current and refuses the save with
// its message; then unequal totals (0.01 or more apart) and no line left refuse it.
Outcome CheckVoucherLines(db::Dataset &lines, const QString &id);

// Writes header and lines in one transaction, the stored header re-read under a lock first: an
// approved one, or one deleted meanwhile, is refused. A new voucher claims its number then (another
// number when one was taken meanwhile, given to every row). A failure keeps the datasets' edits.
// The number stored under.
Result<QString> SaveVoucher(db::Connection &connection, db::Dataset &header, db::Dataset &lines, bool isNew);

// The summaries (MC of BM_ZY) whose code is the text or whose initials contain it.
Result<QStringList> MatchSummaries(db::Connection &connection, const QString &text);

// The account a typed code gives: the one account of that code, none when the chart holds it
// not at all or more than once (the caller opens the account picker then).
Result<std::optional<VoucherAccount>> TypedAccount(db::Connection &connection, const QString &code);
// The account of a picker's choice: its path, full name and auxiliary kind ("DW", "BM", "YG").
VoucherAccount PickedAccount(const QStringList &path, const QString &fullName, const QString &auxKind);
// The auxiliary item picker's kind of the account's item ("DW", "BM", "YG"; empty for none), and
// the line's current item code of that kind.
QString AuxKindCode(AuxKind kind);
QString CurrentAuxItem(db::Dataset &lines, AuxKind kind);
// The account columns onto the current line (put into edit).
void SetLineAccount(db::Dataset &lines, const VoucherLineAccount &account);
