/*
 * Supports entering one voucher held in two datasets, a header and its account lines. A voucher is
 * either opened by its ID or started with default header values; the user's account choices then
 * go into the current line, and a missing amount can be filled in to balance the two sides.
 * CheckVoucherLines has to run before SaveVoucher: it drops blank lines, numbers the rest and
 * tests the totals, none of which the save repeats. The save writes both datasets in one
 * transaction.
 */
#include "accounting/VoucherEntry.h"

#include "core/DataModule.h"
#include "core/DocumentStore.h"
#include "core/StockPosting.h"
#include "platform/db/BatchGuard.h"
#include "platform/db/TypedLookup.h"

#include <QSqlQuery>
#include <cmath>

namespace {

// Totals closer than this are equal.
constexpr double BalanceTolerance = 0.01;

// Judges the current line and returns an empty text when it is in order. Later tests overwrite
// earlier ones, so a missing summary is reported ahead of a wrong amount.
QString LineFault(db::Dataset &lines)
{
    const double debit = lines[QStringLiteral("JFJE")].asFloat();
    const double credit = lines[QStringLiteral("DFJE")].asFloat();
    QString fault;
    if (debit == 0 && credit == 0)
        fault = QStringLiteral("当前行的借方或贷方金额还没有填写呢！");
    if (debit != 0 && credit != 0)
        fault = QStringLiteral("当前行的借方和贷方金额同时不为零是错误的！");
    if (lines[QStringLiteral("ZY")].asString().trimmed().isEmpty())
        fault = QStringLiteral("当前行[摘要]还没有填写呢！");
    return fault;
}

} // namespace

Outcome OpenVoucher(db::Dataset &header, db::Dataset &lines, const QString &id)
{
    const db::Params params{{QStringLiteral("ID"), id}};
    // The lines are not opened if the header fails. An ID without a voucher is no failure: both
    // datasets then open empty. XH order matters because NumberAccountLines numbers by position.
    if (!header.open(QStringLiteral("select * from JZPZ_ZB where ID=:ID"), params)
        || !lines.open(QStringLiteral("select * from JZPZ_MX where ID=:ID order by XH"), params))
        return Outcome::failure(header.lastError() + lines.lastError());
    header.setUpdateTable(QStringLiteral("JZPZ_ZB"), {QStringLiteral("ID")});
    lines.setUpdateTable(QStringLiteral("JZPZ_MX"), {QStringLiteral("ID"), QStringLiteral("XH")});
    return {};
}

// Fills the header's current record, which the caller must have made editable. SH starts as "F",
// and the statements count a voucher once it is "T". The ID is not set here.
void StartNewVoucher(db::Dataset &header)
{
    header[QStringLiteral("PZZ")].setValue(DefaultVoucherWord);
    header[QStringLiteral("FJS")].setValue(1);
    header[QStringLiteral("ZDR")].setValue(CurrentOperatorName);
    header[QStringLiteral("DJLX")].setValue(QStringLiteral("SG"));
    header[QStringLiteral("SH")].setValue(QStringLiteral("F"));
}

VoucherTotals SumVoucherLines(db::Dataset &lines)
{
    VoucherTotals totals;
    if (!lines.isActive())
        return totals;
    const int debit = lines.fieldIndex(QStringLiteral("JFJE")), credit = lines.fieldIndex(QStringLiteral("DFJE"));
    // Reads by row number, so the user's current line is not moved.
    for (int row = 0; row < lines.recordCount(); ++row) {
        totals.debit += lines.numberAt(row, debit);
        totals.credit += lines.numberAt(row, credit);
    }
    return totals;
}

void BalanceVoucherLines(db::Dataset &lines, const VoucherTotals &totals, const QString &summary)
{
    // Rounding removes floating-point residue, which would otherwise add a line for a difference
    // such as 0.00000001.
    const double difference = std::round(totals.difference() * 10000) / 10000; // the column's 4 decimals
    if (difference == 0)
        return;
    const int debit = lines.fieldIndex(QStringLiteral("JFJE")), credit = lines.fieldIndex(QStringLiteral("DFJE"));
    // Looks for the first line with neither amount. Such a line keeps its own summary; the given
    // one goes to an appended line.
    int empty = 0;
    while (empty < lines.recordCount() && (lines.numberAt(empty, debit) != 0 || lines.numberAt(empty, credit) != 0))
        ++empty;
    if (empty < lines.recordCount()) {
        lines.setRecNo(empty + 1);
        lines.edit();
    } else {
        lines.append();
        lines[QStringLiteral("ZY")].setValue(summary.isEmpty() ? QVariant() : QVariant(summary));
    }
    // Debits of 100 against credits of 70 put 30 in DFJE; credits larger by 12.5 put 12.5 in JFJE.
    // The totals passed in must be those of the current lines, or the result does not balance.
    lines[difference > 0 ? QStringLiteral("DFJE") : QStringLiteral("JFJE")].setValue(std::abs(difference));
    lines.post();
}

// Makes XH run 1, 2, 3 in row order and gives all kept lines the key. A refusal leaves the cursor
// on the faulty line, with the lines before it already numbered. The fault test is optional.
Outcome NumberAccountLines(db::Dataset &lines, const QString &keyField, const QString &key,
                           const std::function<QString(db::Dataset &)> &fault)
{
    if (lines.state() != db::DatasetState::Browse)
        lines.post();
    int position = 1;
    while (position <= lines.recordCount()) {
        lines.setRecNo(position);
        if (lines[QStringLiteral("KMBM")].asString().trimmed().isEmpty()) {
            lines.remove();
            continue;
        }
        if (const QString refused = fault ? fault(lines) : QString(); !refused.isEmpty())
            return Outcome::failure(refused);
        // Lines already numbered correctly are not edited, so they do not become changes to be
        // written.
        if (lines[QStringLiteral("XH")].asInteger() != position || lines[keyField].asString() != key) {
            lines.edit();
            lines[QStringLiteral("XH")].setValue(position);
            lines[keyField].setValue(key);
            lines.post();
        }
        ++position;
    }
    return {};
}

Outcome CheckVoucherLines(db::Dataset &lines, const QString &id)
{
    if (const Outcome numbered = NumberAccountLines(lines, QStringLiteral("ID"), id, LineFault); !numbered)
        return numbered;
    // The small allowance keeps a difference of one cent refused despite floating point: 0.03 -
    // 0.02 comes out slightly below 0.01. A difference of 0.004 passes.
    if (std::abs(SumVoucherLines(lines).difference()) >= BalanceTolerance - 1e-9)
        return Outcome::failure(QStringLiteral("借方和贷方金额合计不相等！"));
    // A voucher without lines has equal totals of zero and passes the test above, so it is caught
    // here.
    if (lines.isEmpty())
        return Outcome::failure(QStringLiteral("还没有填写记帐凭证明细呢！"));
    return {};
}

Result<QString> SaveVoucher(db::Connection &connection, db::Dataset &header, db::Dataset &lines, bool isNew)
{
    QString id = header[QStringLiteral("ID")].asString();
    db::BatchGuard guard({&header, &lines}); // a rollback leaves them unsaved
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Outcome::failure(connection.lastError());
    // Read inside the transaction because another user may have approved or deleted the voucher
    // since it was opened. For a new voucher an empty flag is the normal case.
    const Result<QString> stored = LockedApprovalFlag(connection, QStringLiteral("JZPZ_ZB"), id);
    if (!stored)
        return stored.outcome();
    if (stored.value() == QLatin1String("T"))
        return Outcome::failure(QStringLiteral("该凭证已审核通过，不能修改！"));
    if (!isNew && stored.value().isEmpty())
        return Outcome::failure(QStringLiteral("该凭证已被其他用户删除！"));
    const Result<QString> saved = ClaimWriteAndCommit(connection, transaction, VoucherKind, QStringLiteral("JZPZ_ZB"), id, isNew, {&header, &lines});
    // Reached after a successful commit; on the other paths the guard stays armed.
    if (saved)
        guard.dismiss();
    return saved;
}

// Finds summaries whose code equals the text or whose initials contain it. No match gives an empty
// list, not a failure.
Result<QStringList> MatchSummaries(db::Connection &connection, const QString &text)
{
    QStringList names;
    if (!connection.forEachRow(QStringLiteral("select MC from BM_ZY where BM=:text or ")
                                   + db::containsSql(QStringLiteral("JP"), QStringLiteral("initials")) + QStringLiteral(" order by BM"),
                               {{QStringLiteral("text"), text}, {QStringLiteral("initials"), db::containsPattern(text, 10)}},
                               [&](const db::Row &row) { names << row.value(0).toString(); }))
        return Outcome::failure(connection.lastError());
    return names;
}

// Separates a failed query, returned as a failure, from a code that cannot be used, returned as an
// empty optional. The coalesce lets accounts with a null FL through, since a comparison with null
// would drop them.
Result<std::optional<VoucherAccount>> TypedAccount(db::Connection &connection, const QString &code)
{
    int count = 0;
    if (!connection.forEachRow(QStringLiteral("select count(*) from BM_KM where BM=:code and coalesce(FL,'')<>'*'"),
                               {{QStringLiteral("code"), code}}, [&](const db::Row &row) { count = row.value(0).toInt(); }))
        return Outcome::failure(connection.lastError());
    if (count != 1)
        return std::optional<VoucherAccount>();
    Result<VoucherAccount> account = LoadVoucherAccount(connection, code);
    if (!account)
        return account.outcome();
    return std::optional<VoucherAccount>(account.value());
}

VoucherAccount PickedAccount(const QStringList &path, const QString &fullName, const QString &auxKind)
{
    // The code is the last element of the path; an empty path gives an empty code because value()
    // accepts an index of -1.
    return {path.value(path.size() - 1), path, fullName,
            AuxKindOf(auxKind == QLatin1String("DW"), auxKind == QLatin1String("BM"), auxKind == QLatin1String("YG"))};
}

// The code is also the prefix of the line's column, as CurrentAuxItem uses it: "DW" leads to DWBM
// and "BM" to BMBM. PickedAccount maps the same codes back.
QString AuxKindCode(AuxKind kind)
{
    switch (kind) {
    case AuxKind::Partner: return QStringLiteral("DW");
    case AuxKind::Department: return QStringLiteral("BM");
    case AuxKind::Employee: return QStringLiteral("YG");
    case AuxKind::None: break;
    }
    return {};
}

QString CurrentAuxItem(db::Dataset &lines, AuxKind kind)
{
    const QString code = AuxKindCode(kind);
    return code.isEmpty() ? QString() : lines[code + QStringLiteral("BM")].asString();
}

// Writes all eight columns, with null for empty values, so that nothing of the previous account
// remains: changing from a partner account to a plain one clears DWBM. The line is left in edit
// state, and NumberAccountLines posts it if nothing else has.
void SetLineAccount(db::Dataset &lines, const VoucherLineAccount &account)
{
    lines.edit();
    const std::pair<const char *, const QString &> columns[] = {
        {"KM1BM", account.km1}, {"KM2BM", account.km2}, {"KM3BM", account.km3}, {"KMBM", account.kmbm},
        {"KMQC", account.kmqc}, {"DWBM", account.dwbm}, {"BMBM", account.bmbm}, {"YGBM", account.ygbm},
    };
    for (const auto &[field, value] : columns)
        lines[QLatin1String(field)].setValue(value.isEmpty() ? QVariant() : QVariant(value));
}
