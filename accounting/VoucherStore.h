#pragma once
// The voucher store (JZPZ_ZB headers, JZPZ_MX lines): voucher words, the machine voucher number,
// the account and auxiliary item of a line, approval and deletion.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>

// The words the entry lists offer; a new manual voucher, and the automatic ones of the stock,
// purchase, sales and repair kinds, use the fifth word "记帐". Any word but an empty one is kept.
const QStringList &VoucherWords();
inline const QString DefaultVoucherWord = QStringLiteral("记帐");

// What kind of voucher a machine number is drawn for (its digit in the number).
enum class VoucherSource : int {
    Payroll = 3,
    AssetChange = 4,
    Depreciation = 5,
    CarryForward = 8,
    Documents = 9,
};

// The machine number's prefix: yymmdd of the voucher date, the operator code's last four
// characters (the whole code when shorter) and the kind digit.
QString VoucherNumberPrefix(const QDate &date, const QString &operatorCode, VoucherSource source);

// Machine voucher numbers of one prefix: the prefix and a five-digit serial following the
// greatest stored PZH of that prefix. Drawn inside the writer's transaction, which holds the
// prefix until it ends (an advisory lock on the server kind; the embedded kind's write
// transaction serialises writers), so two workstations never draw one serial. A run writing
// several vouchers draws one number per source document.
class VoucherNumbers {
public:
    static Result<VoucherNumbers> start(db::Connection &connection, const QDate &date, VoucherSource source);
    // The next number; refused past serial 99999.
    Result<QString> next();
    // The number next() would give, without taking it (empty past 99999).
    QString peek() const;
    // Goes on after a serial already drawn elsewhere in the run when that is greater.
    void continueAfter(int serial) { m_lastSerial = std::max(m_lastSerial, serial); }
    int lastSerial() const { return m_lastSerial; }

private:
    VoucherNumbers(QString prefix, int lastSerial) : m_prefix(std::move(prefix)), m_lastSerial(lastSerial) {}
    QString m_prefix;
    int m_lastSerial = 0;
};

// Holds the key for the rest of the caller's transaction: an advisory lock on the server kind;
// the embedded kind's write transaction already serialises writers.
Outcome LockUntilCommit(db::Connection &connection, const QString &key);

// One machine number for the date and kind, under the operator's code (CurrentOperatorCode).
Result<QString> NextVoucherNumber(db::Connection &connection, const QDate &date, VoucherSource source);

// SSNY of a carry-forward voucher: the year's digits and the month's without a leading zero.
QString CarryForwardPeriod(int year, int month);

// The auxiliary item an account carries; of several flags the last of partner, department,
// employee wins. Warehouse items (FZ_CK) have no column on a voucher line.
enum class AuxKind { None, Partner, Department, Employee };
AuxKind AuxKindOf(bool partner, bool department, bool employee);

// An account of the chart (BM_KM) as voucher lines use it.
struct VoucherAccount {
    QString code;     // BM
    QStringList path; // ID split at the commas: the codes from level 1 down to the account
    QString fullName; // QC
    AuxKind aux = AuxKind::None;
};
// The account of that code; class rows (FL "*") are no accounts and not found.
Result<VoucherAccount> LoadVoucherAccount(db::Connection &connection, const QString &code);

struct AuxItem {
    QString code;
    QString name;
};

// The account columns of a voucher line.
struct VoucherLineAccount {
    QString km1, km2, km3; // KM1BM..KM3BM
    QString kmbm;          // KMBM: the posting code
    QString kmqc;          // KMQC
    QString dwbm, bmbm, ygbm;
};
// The line's account columns for the account, with the item of its auxiliary kind when one was
// chosen: the item code joins the account code in KMBM and in the path level below the account,
// the item "名称(编码)" joins the full name after " - ".
VoucherLineAccount LineAccount(const VoucherAccount &account, const std::optional<AuxItem> &item = {});

// The approval's right, asked outside any transaction (the window asks it before it saves the
// voucher): un-approving a machine voucher (origin DJLX not "SG") is refused with
// "该凭证是机制凭证,不能在此取消审核！"; then "OK" or "Not OK" of "JZPZ" is needed, whose check
// tells the operator itself (the failure's message is then empty).
Outcome VoucherApprovalRight(bool approving, const QString &origin);

// Writes SH ("T" or "F") and SHR (CurrentOperatorName) of a saved voucher in one transaction,
// its header re-read under a lock: a voucher gone meanwhile, or a machine voucher to un-approve,
// is refused.
Outcome SetVoucherApproval(db::Connection &connection, const QString &id, bool approving);

// Deletes the voucher's lines and header in one transaction; an approved voucher stays:
// "该单已审核通过，不能删除！".
Outcome DeleteVoucher(db::Connection &connection, const QString &id);
