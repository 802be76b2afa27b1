/*
 * Draws machine voucher numbers, works out the account columns of a voucher line, and approves or
 * deletes stored vouchers. A number series locks its prefix, reads the greatest stored number once
 * and then counts in memory, so its numbers have to be stored in the transaction that drew them.
 * Approval and deletion each open a transaction and read the header again under a lock before
 * deciding, because what the caller has on screen may be out of date.
 */
#include "accounting/VoucherStore.h"

#include "core/DataModule.h"
#include "core/Rights.h"

#include <QSqlQuery>

namespace {

// The width and the limit belong together: 99999 is the greatest serial of five digits. The fixed
// width also lets max() on the text find the greatest number, as "00010" sorts after "00009".
constexpr int SerialDigits = 5;
constexpr int LastSerial = 99999;
// The DJLX of manual vouchers; a voucher with any other origin counts as machine-made when it is
// to be un-approved.
const QString ManualOrigin = QStringLiteral("SG");
const QString MachineVoucherRefusal = QStringLiteral("该凭证是机制凭证,不能在此取消审核！");

struct StoredHeader {
    bool found = false;
    QString approved; // SH
    QString origin;   // DJLX
};

// Call it inside a transaction, or the row lock does not last until the change is made. A failed
// read and a missing row give different messages; only the latter says that the voucher was
// deleted.
Result<StoredHeader> LockedHeader(db::Connection &connection, const QString &id)
{
    StoredHeader header;
    const bool read = connection.forEachRow(
        QStringLiteral("select SH, DJLX from JZPZ_ZB where ID=:ID") + connection.forUpdateSql(),
        {{QStringLiteral("ID"), id}}, [&](const db::Row &row) {
            header.found = true;
            header.approved = row.value(0).toString();
            header.origin = row.value(1).toString();
        });
    if (!read)
        return Outcome::failure(connection.lastError());
    if (!header.found)
        return Outcome::failure(QStringLiteral("该凭证已被其他用户删除！"));
    return header;
}

} // namespace

const QStringList &VoucherWords()
{
    static const QStringList words{QStringLiteral("记"), QStringLiteral("收"), QStringLiteral("付"), QStringLiteral("转")};
    return words;
}

// For 2024-02-29, operator code "A12345" and Documents this gives "24022923459". A code of "01"
// gives the shorter "240229019", so the length of a prefix is not fixed.
QString VoucherNumberPrefix(const QDate &date, const QString &operatorCode, VoucherSource source)
{
    return date.toString(QStringLiteral("yyMMdd")) + operatorCode.right(4) + QString::number(int(source));
}

Result<VoucherNumbers> VoucherNumbers::start(db::Connection &connection, const QDate &date, VoucherSource source)
{
    // Outside a transaction the lock would be released as soon as its statement ended, and another
    // writer could read the same greatest number.
    if (connection.transactionDepth() == 0)
        return Outcome::failure(QStringLiteral("机制凭证号只能在写入凭证的事务中取得。"));
    const QString prefix = VoucherNumberPrefix(date, CurrentOperatorCode, source);
    // The width is passed along because the prefix length varies with the operator code.
    const db::Params params{{QStringLiteral("prefix"), prefix}, {QStringLiteral("width"), prefix.size()}};
    // The greatest number is read after the lock is granted.
    if (const Outcome locked = LockUntilCommit(connection, QStringLiteral("voucher-number:") + prefix); !locked)
        return locked;
    QVariant greatest;
    const bool read = connection.forEachRow(
        QStringLiteral("select max(PZH) from JZPZ_ZB where substr(PZH,1,:width)=:prefix"), params,
        [&](const db::Row &row) { greatest = row.value(0); });
    if (!read)
        return Outcome::failure(connection.lastError());
    // A stored number ending in "00042" gives 42, so 43 is next. Without a stored number the count
    // starts from 0 and the first serial is 00001.
    return VoucherNumbers(prefix, greatest.isNull() ? 0 : greatest.toString().right(SerialDigits).toInt());
}

QString VoucherNumbers::peek() const
{
    if (m_lastSerial >= LastSerial)
        return {};
    return m_prefix + QStringLiteral("%1").arg(m_lastSerial + 1, SerialDigits, 10, QLatin1Char(u'0'));
}

// The serial moves on only when a number was given; at the limit each further call is refused and
// changes nothing.
Result<QString> VoucherNumbers::next()
{
    const QString number = peek();
    if (number.isEmpty())
        return Outcome::failure(QStringLiteral("机制凭证号[") + m_prefix + QStringLiteral("]的流水号已经用完！"));
    ++m_lastSerial;
    return number;
}

// There is no unlock: PostgreSQL releases the lock when the transaction commits or rolls back. The
// key is hashed to an integer, so two keys may occasionally share a lock, which only makes one
// writer wait for the other.
Outcome LockUntilCommit(db::Connection &connection, const QString &key)
{
    if (connection.isSQLite()
        || connection.exec(QStringLiteral("select pg_advisory_xact_lock(hashtext(:key))"), {{QStringLiteral("key"), key}}))
        return {};
    return Outcome::failure(connection.lastError());
}

// The caller must have a transaction open and store the voucher before asking again: each call
// starts from the greatest stored number, so two calls without a store between them give the same
// one.
Result<QString> NextVoucherNumber(db::Connection &connection, const QDate &date, VoucherSource source)
{
    Result<VoucherNumbers> numbers = VoucherNumbers::start(connection, date, source);
    if (!numbers)
        return numbers.outcome();
    return numbers.value().next();
}

QString CarryForwardPeriod(int year, int month)
{
    return QString::number(year) + QString::number(month);
}

AuxKind AuxKindOf(bool partner, bool department, bool employee)
{
    return employee ? AuxKind::Employee : department ? AuxKind::Department : partner ? AuxKind::Partner : AuxKind::None;
}

Result<VoucherAccount> LoadVoucherAccount(db::Connection &connection, const QString &code)
{
    std::optional<VoucherAccount> account;
    const auto flag = [](const QVariant &value) { return value.toString() == QLatin1String("T"); };
    // coalesce keeps accounts whose FL is null, since a plain comparison with null would drop
    // them.
    const bool read = connection.forEachRow(
        QStringLiteral("select BM, ID, QC, FZ_DW, FZ_BM, FZ_YG from BM_KM where BM=:code and coalesce(FL,'')<>'*'"),
        {{QStringLiteral("code"), code}}, [&](const db::Row &row) {
            account = VoucherAccount{row.value(0).toString(), row.value(1).toString().split(QLatin1Char(',')),
                                     row.value(2).toString(),
                                     AuxKindOf(flag(row.value(3)), flag(row.value(4)), flag(row.value(5)))};
        });
    if (!read)
        return Outcome::failure(connection.lastError());
    if (!account)
        return Outcome::failure(QStringLiteral("科目[") + code + QStringLiteral("]不存在！"));
    return *account;
}

// With account 1122 at level 1 and item K01, KMBM becomes "1122K01", KM1BM "1122" and KM2BM
// "1122K01", while KM3BM stays empty. An account with three levels has no place left in the path,
// so the item shows only in KMBM, KMQC and its own column. An item given for an account without
// auxiliary kind is ignored.
VoucherLineAccount LineAccount(const VoucherAccount &account, const std::optional<AuxItem> &item)
{
    QStringList path = account.path.mid(0, 3);
    VoucherLineAccount line{{}, {}, {}, account.code, account.fullName, {}, {}, {}};
    if (item && account.aux != AuxKind::None) {
        line.kmbm = account.code + item->code;
        line.kmqc = account.fullName + QStringLiteral(" - ") + item->name + u'(' + item->code + u')';
        if (path.size() < 3)
            path.append(line.kmbm); // the level below the account
        // Picks the one column that fits the account's kind; the other two stay empty.
        QString &column = account.aux == AuxKind::Partner ? line.dwbm
                        : account.aux == AuxKind::Department ? line.bmbm
                                                             : line.ygbm;
        column = item->code;
    }
    // value() gives an empty string for a level the path does not have.
    line.km1 = path.value(0);
    line.km2 = path.value(1);
    line.km3 = path.value(2);
    return line;
}

Outcome VoucherApprovalRight(bool approving, const QString &origin)
{
    if (!approving && origin != ManualOrigin)
        return Outcome::failure(MachineVoucherRefusal);
    if (DocRightDenied(QStringLiteral("JZPZ"), approving ? QStringLiteral("OK") : QStringLiteral("Not OK")))
        return Outcome::failure(QString());
    return {};
}

// Does not ask for the operator's right; the caller does that first through VoucherApprovalRight.
Outcome SetVoucherApproval(db::Connection &connection, const QString &id, bool approving)
{
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Outcome::failure(connection.lastError());
    const Result<StoredHeader> stored = LockedHeader(connection, id);
    if (!stored)
        return stored.outcome();
    // Tested again on the stored origin, as the earlier check relied on the origin its caller
    // passed in.
    if (!approving && stored->origin != ManualOrigin)
        return Outcome::failure(MachineVoucherRefusal);
    if (!connection.exec(QStringLiteral("update JZPZ_ZB set SH=:SH, SHR=:SHR where ID=:ID"),
                         {{QStringLiteral("SH"), approving ? QStringLiteral("T") : QStringLiteral("F")},
                          {QStringLiteral("SHR"), CurrentOperatorName},
                          {QStringLiteral("ID"), id}})
        || !transaction.commit())
        return Outcome::failure(connection.lastError());
    return {};
}

Outcome DeleteVoucher(db::Connection &connection, const QString &id)
{
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Outcome::failure(connection.lastError());
    const Result<StoredHeader> stored = LockedHeader(connection, id);
    if (!stored)
        return stored.outcome();
    // Vouchers of the automatic run are stored approved and cannot be un-approved here, so they
    // stop at this test; ReverseKind is what removes them.
    if (stored->approved == QLatin1String("T"))
        return Outcome::failure(QStringLiteral("该单已审核通过，不能删除！"));
    const db::Params params{{QStringLiteral("ID"), id}};
    // Lines and header go together or not at all. The header row stays locked up to the commit, so
    // on the server kind no approval can slip in after the test above.
    if (!connection.exec(QStringLiteral("delete from JZPZ_MX where ID=:ID"), params)
        || !connection.exec(QStringLiteral("delete from JZPZ_ZB where ID=:ID"), params) || !transaction.commit())
        return Outcome::failure(connection.lastError());
    return {};
}
