#pragma once
// The automatic voucher run: approved documents without a voucher become machine vouchers, kind by
// kind, each kind in one transaction; the reversal removes the document vouchers of a compile date.
#include "accounting/VoucherRules.h"
#include "accounting/VoucherStore.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <optional>

// Shown as the last compile date while no document voucher exists.
inline const QDate ZeroDate{1899, 12, 30};

// The greatest date of the vouchers made from documents (any operator), or ZeroDate.
Result<QDate> LastCompileDate(db::Connection &connection);

// A row of the kind list: GG_PZ rows with IsVoucher 'T', in ID order, ticked as IsMake says.
struct VoucherKindRow {
    QString code; // ShortName
    QString name; // FullName
    bool ticked = false;
};
Result<QList<VoucherKindRow>> LoadVoucherKinds(db::Connection &connection);

// The current accounting period of an enabled account set (AccountYear, CurrentPeriodMonth).
struct AccountingPeriod {
    int year = 0;
    int month = 0;
    QDate first, last;
    bool contains(const QDate &date) const { return date >= first && date <= last; }
    QDate clamp(const QDate &date) const { return date < first ? first : date > last ? last : date; }
    // "当前会计期间是2024年2月。\n\n[<dateName>]应该介于2024-02-01至2024-02-29之间。"
    QString message(const QString &dateName) const;
};
std::optional<AccountingPeriod> CurrentAccountingPeriod(); // none while the books are not enabled

// What one kind's run did.
struct KindRunResult {
    Outcome outcome;       // the kind's failure: nothing of it stored
    int vouchered = 0;     // documents given vouchers
    int vouchers = 0;      // vouchers stored (a document may have several)
    QStringList refused;   // "<ID>：<reason>" of documents the rules refused; they stay unvouchered
};

// One run: the machine number's serial goes on from kind to kind and never goes back, also past a
// failed kind; each kind continues from the greater of it and the greatest stored number.
class VoucherRun {
public:
    VoucherRun(db::Connection &connection, const QDate &compileDate, VoucherAccountCodes codes);

    // Selects the kind's approved documents without voucher dated up to the compile date (the
    // whole compile day for XSD, XTD and WXD) in RQ, ID order, builds their vouchers, stamps each
    // document's PZH and stores headers and lines, all in one transaction under the kind's lock.
    KindRunResult runKind(const VoucherKindRow &kind);

private:
    db::Connection &m_connection;
    QDate m_compileDate;
    VoucherAccountCodes m_codes;
    int m_serial = 0; // the last serial the run drew
};

// Removes the kind's document vouchers dated on the compile date and clears the PZH of their
// documents, in one transaction under the kind's lock. Only the 27 kinds with rules are touched.
Outcome ReverseKind(db::Connection &connection, const VoucherKindRow &kind, const QDate &compileDate);

// Rows of one table laid end to end, written a chunk of rows per statement.
struct RowsToInsert {
    QString table;
    QStringList columns;
    QVariantList values;

    bool write(db::Connection &connection) const;
};
// Empty JZPZ_ZB and JZPZ_MX row sets with the columns AppendVoucher fills.
RowsToInsert VoucherHeaderRows();
RowsToInsert VoucherLineRows();

// The voucher's header (written approved, FJS 1, SHR the maker) and lines; date is the stored
// text of its date.
void AppendVoucher(const Voucher &voucher, const QVariant &date, RowsToInsert &headers, RowsToInsert &lines);
