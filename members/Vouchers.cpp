/*
 * Issues numbered cash vouchers in batches, pages through and deletes them, moves single vouchers
 * between free and used for a sale, and keeps the promotion settings. CreateVoucherBatch derives
 * the last number, then checks the code and the number range in one transaction before it writes
 * the voucher rows and the batch row. RedeemVouchers claims a voucher by a conditional update and
 * asks FreeVoucherFaceValue for the reason only when no row matched. RedeemVouchers and
 * ReleaseVouchers open no transaction, so a list succeeds or fails as a whole only inside the
 * caller's.
 */
#include "members/Vouchers.h"

#include "core/Paging.h"
#include "core/Rounding.h"
#include "platform/db/Dataset.h"

#include <QVariantList>
#include <algorithm>
#include <optional>

namespace {

// Also the answer when the numbers would run past the unsigned 64-bit range, not just for text
// with other characters.
const QString NotNumeric = QStringLiteral("[起止号码]必须为数字！");
const QString HasUseRecord = QStringLiteral("该代金券已有使用记录，不能删除！");
constexpr int NumberColumnWidth = 20; // DJQ_MX.HM, DJQ_ZB.QH/ZH
constexpr int RowsPerInsert = 200;    // vouchers written by one statement

// The reason starts with the closing parenthesis: "0012" and ")已使用！" give "代金券编号(0012)已使用！". It is
// a narrow literal with Chinese text, hence the UTF-8 conversion.
QString voucherText(const QString &number, const char *why)
{
    return QStringLiteral("代金券编号(") + number + QString::fromUtf8(why);
}

// Call it directly after the failing call, while the connection's last error still describes that
// failure.
Outcome failure(db::Connection &connection)
{
    return Outcome::failure(connection.lastError());
}

// Digits only, as an unsigned number.
std::optional<qulonglong> digitsValue(const QString &text)
{
    // The empty text is refused here because the character loop below would let it through.
    if (text.isEmpty() || text.size() > NumberColumnWidth)
        return std::nullopt;
    // toULongLong alone would also accept surrounding blanks and a plus sign, which must not get
    // into a voucher number.
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    // Twenty digits can still exceed 18446744073709551615, the largest 64-bit value; ok is then
    // false and the text counts as not numeric.
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// The first number of the batch another batch already holds, as "代金券编号(n)已在批次[PH]中使用！".
// The batch's numbers are the digit strings of the last number's width from first to last, which
// sort as their values.
Outcome numbersFree(db::Connection &connection, const QString &firstPadded, const QString &last)
{
    // The text comparison equals a numeric one only at equal width, so the first number must come
    // padded and the length condition shuts out shorter texts. For "08" to "12", a stored "1"
    // sorts between the two but is not in the batch.
    db::Dataset taken(&connection);
    if (!taken.open(connection.limitSql(QStringLiteral("select HM, PH from DJQ_MX where HM>=:first and HM<=:last "
                                                       "and length(HM)=:width order by HM"),
                                        1),
                    {{QStringLiteral("first"), firstPadded}, {QStringLiteral("last"), last},
                     {QStringLiteral("width"), int(last.size())}}))
        return Outcome::failure(taken.lastError());
    // No row in the range means every number is free; the default Outcome is success.
    if (taken.isEmpty())
        return {};
    return Outcome::failure(voucherText(taken[QStringLiteral("HM")].asString(), ")已在批次[")
                            + taken[QStringLiteral("PH")].asString() + QStringLiteral("]中使用！"));
}

// Every voucher of the batch, free, several rows per statement.
Outcome writeVouchers(db::Connection &connection, const QString &code, const QString &first, const QString &last, int count)
{
    // Builds one insert with a placeholder pair per row: two rows give "(?,?,'0'),(?,?,'0')". The
    // literal '0' is the free state, so it must stay equal to VoucherFree.
    const auto statement = [](int rows) {
        QString sql = QStringLiteral("insert into DJQ_MX (PH,HM,ZT) values ");
        for (int r = 0; r < rows; ++r)
            sql += r ? QStringLiteral(",(?,?,'0')") : QStringLiteral("(?,?,'0')");
        return sql;
    };
    // The full-size text is built once and reused; only a shorter last group needs its own. 450
    // vouchers go out as 200, 200 and 50.
    const QString full = statement(RowsPerInsert);
    QVariantList values;
    values.reserve(2 * RowsPerInsert);
    // The loop header has no increment because the inner loop advances i, one step per voucher,
    // across the groups.
    for (int i = 0; i < count;) {
        const int rows = std::min(RowsPerInsert, count - i);
        values.clear();
        // The values are bound by position, so code and number must follow the column order PH,
        // HM.
        for (int r = 0; r < rows; ++r, ++i)
            values << code << VoucherNumberAt(first, last, i);
        if (!connection.execPositional(rows == RowsPerInsert ? full : statement(rows), values))
            return failure(connection);
    }
    return {};
}

// Holds just the fields an update may change. CreateVoucherBatch adds count and numbers itself,
// which keeps them out of UpdateVoucherBatch.
db::Params batchParams(const VoucherBatch &batch)
{
    return {{QStringLiteral("PH"), batch.code},         {QStringLiteral("MC"), batch.name},
            {QStringLiteral("RQ"), batch.issued},       {QStringLiteral("MZ"), batch.faceValue},
            {QStringLiteral("QQ"), batch.validFrom},    {QStringLiteral("ZQ"), batch.validTo},
            {QStringLiteral("CZY"), batch.operatorName}, {QStringLiteral("BZ"), batch.remark}};
}

} // namespace

Result<QString> LastVoucherNumber(int count, const QString &first)
{
    // Negative counts end here too, so the conversion to unsigned below cannot turn one into a
    // huge number.
    if (count < 1)
        return Outcome::failure(QStringLiteral("[发行数量]不能为零！"));
    if (count > MaxVouchersPerBatch)
        return Outcome::failure(QStringLiteral("[发行数量]不能大于%1！").arg(MaxVouchersPerBatch));
    const std::optional<qulonglong> value = digitsValue(first);
    if (!value)
        return Outcome::failure(NotNumeric);
    // Both ends count, hence the minus one: first "8" with 5 vouchers ends at 12.
    const qulonglong last = *value + qulonglong(count) - 1;
    // Unsigned addition wraps round on overflow, and a sum below the start reveals it:
    // 18446744073709551615 with 2 vouchers would end at 0.
    if (last < *value || QString::number(last).size() > NumberColumnWidth)
        return Outcome::failure(NotNumeric);
    return QString::number(last);
}

// For first "8" and last "12" the numbers are "08", "09", "10", "11", "12". Both texts must
// already have passed LastVoucherNumber, since a failed conversion would silently count from 0.
QString VoucherNumberAt(const QString &first, const QString &last, int i)
{
    return QString::number(first.toULongLong() + qulonglong(i)).rightJustified(last.size(), QLatin1Char('0'));
}

Outcome BatchCodeFree(db::Connection &connection, const QString &code)
{
    // An empty code counts as free here; CreateVoucherBatch refuses it by its own check.
    if (code.isEmpty())
        return {};
    const QVariant rows = connection.scalar(QStringLiteral("select count(*) from DJQ_ZB where PH=:PH"), {{QStringLiteral("PH"), code}});
    // A count gives a value even when nothing matches, so an invalid one means the query failed,
    // not zero.
    if (!rows.isValid())
        return failure(connection);
    return rows.toInt() ? Outcome::failure(QStringLiteral("该批号已经使用！")) : Outcome();
}

Outcome CreateVoucherBatch(db::Connection &connection, const VoucherBatch &batch)
{
    // Trimming serves the test alone: a code of blanks is refused, any other is stored as given.
    if (batch.code.trimmed().isEmpty())
        return Outcome::failure(QStringLiteral("请先填写[批号]！"));
    // Needs no database, so bad input is refused before a transaction starts.
    const Result<QString> last = LastVoucherNumber(batch.count, batch.first);
    if (!last)
        return last.outcome();
    // Each return before the commit below leaves the transaction uncommitted, so the checks and
    // both inserts stand or fall together.
    db::Transaction transaction(connection);
    if (!transaction.active())
        return failure(connection);
    if (const Outcome free = BatchCodeFree(connection, batch.code); !free)
        return free;
    // Index 0 gives the first number padded to the last one's width, the form in which numbersFree
    // compares and writeVouchers stores.
    if (const Outcome free = numbersFree(connection, VoucherNumberAt(batch.first, last.value(), 0), last.value()); !free)
        return free;
    if (const Outcome written = writeVouchers(connection, batch.code, batch.first, last.value(), batch.count); !written)
        return written;
    db::Params params = batchParams(batch);
    params.insert(QStringLiteral("SL"), batch.count);
    // The batch row keeps the first number as entered, while the last is the computed one;
    // batch.last is not read.
    params.insert(QStringLiteral("QH"), batch.first);
    params.insert(QStringLiteral("ZH"), last.value());
    // The commit is tried only after the insert succeeded, and either failure reports the
    // connection's error.
    if (!connection.exec(QStringLiteral("insert into DJQ_ZB (PH,MC,RQ,SL,MZ,QH,ZH,QQ,ZQ,CZY,BZ) "
                                        "values (:PH,:MC,:RQ,:SL,:MZ,:QH,:ZH,:QQ,:ZQ,:CZY,:BZ)"),
                         params)
        || !transaction.commit())
        return failure(connection);
    return {};
}

// The code only selects the row, so it cannot be renamed here. A code without a row changes
// nothing and still gives success.
Outcome UpdateVoucherBatch(db::Connection &connection, const VoucherBatch &batch)
{
    if (!connection.exec(QStringLiteral("update DJQ_ZB set MC=:MC,RQ=:RQ,MZ=:MZ,QQ=:QQ,ZQ=:ZQ,CZY=:CZY,BZ=:BZ where PH=:PH"),
                         batchParams(batch)))
        return failure(connection);
    return {};
}

Outcome DeleteVoucherBatch(db::Connection &connection, const QString &code)
{
    // One parameter set serves all three statements; only the first one names :free.
    const db::Params params{{QStringLiteral("PH"), code}, {QStringLiteral("free"), VoucherFree}};
    db::Transaction transaction(connection);
    if (!transaction.active())
        return failure(connection);
    // Free vouchers go first: a voucher a sale takes meanwhile stays, and blocks the rest.
    if (!connection.exec(QStringLiteral("delete from DJQ_MX where PH=:PH and ZT=:free"), params))
        return failure(connection);
    // With the free vouchers gone, whatever is left of the batch is in another state.
    const QVariant kept = connection.scalar(QStringLiteral("select count(*) from DJQ_MX where PH=:PH"), params);
    if (!kept.isValid())
        return failure(connection);
    // Returning without a commit also takes back the delete of the free vouchers, so a refused
    // batch stays complete.
    if (kept.toInt() > 0)
        return Outcome::failure(HasUseRecord);
    if (!connection.exec(QStringLiteral("delete from DJQ_ZB where PH=:PH"), params) || !transaction.commit())
        return failure(connection);
    return {};
}

QString VoucherListSummary(int listed, double faceValue)
{
    // Three vouchers at 50 give "( 共3 张 ; 面值 150 )". The 15 significant digits matter: the default
    // of 6 would show 1234567 as 1.23457e+06.
    return QStringLiteral("( 共") + QString::number(listed) + QStringLiteral(" 张 ; 面值 ")
        + QString::number(RoundStored(faceValue * listed), 'g', 15) + QStringLiteral(" )");
}

Result<int> LoadVoucherPage(db::Dataset &vouchers, PageState &paging, const QString &batch, const QString &state)
{
    // Condition and parameters grow together and serve both the page and the count, so the two
    // describe the same vouchers.
    QString condition = QStringLiteral("PH=:PH");
    db::Params params{{QStringLiteral("PH"), batch}};
    if (!state.isEmpty()) {
        condition += QStringLiteral(" and ZT=:ZT");
        params.insert(QStringLiteral("ZT"), state);
    }
    if (!PagedSelect(vouchers, QStringLiteral("DJQ_MX"), QStringLiteral("HM"), paging.rowTotal, paging.pageCount, paging.page,
                     paging.pageSize, condition, QStringLiteral("HM,ID"), &paging.cursor, params))
        return Outcome::failure(vouchers.lastError());
    // Without a page size the dataset's own record count is the answer, and no second query is
    // made.
    if (paging.pageSize <= 0)
        return vouchers.recordCount();
    // The page's total may still be counted in the background; a batch is small enough to count here.
    const QVariant listed =
        vouchers.connection()->scalar(QStringLiteral("select count(*) from DJQ_MX where ") + condition, params);
    if (!listed.isValid())
        return Outcome::failure(vouchers.connection()->lastError());
    return listed.toInt();
}

Result<double> FreeVoucherFaceValue(db::Connection &connection, const QString &number, const QDate &today)
{
    db::Dataset voucher(&connection);
    // The inner join drops a voucher whose batch row is absent, so it is reported as not existing.
    if (!voucher.open(QStringLiteral("select M.ZT, Z.MZ, Z.QQ, Z.ZQ from DJQ_MX M join DJQ_ZB Z on Z.PH=M.PH "
                                     "where M.HM=:HM"),
                      {{QStringLiteral("HM"), number}}))
        return Outcome::failure(voucher.lastError());
    if (voucher.isEmpty())
        return Outcome::failure(voucherText(number, ")不存在！"));
    // The state is tested before the dates, so a used voucher of an expired batch is reported as
    // used. Blanks padding the column are ignored.
    if (voucher[QStringLiteral("ZT")].asString().trimmed() != VoucherFree)
        return Outcome::failure(voucherText(number, ")已使用！"));
    // A missing date is an invalid QDate and skips its comparison. Both comparisons are strict, so
    // the first and the last day pass.
    const QDate from = voucher[QStringLiteral("QQ")].asDate(), to = voucher[QStringLiteral("ZQ")].asDate();
    if (from.isValid() && from > today)
        return Outcome::failure(voucherText(number, ")尚未到使用期！"));
    if (to.isValid() && to < today)
        return Outcome::failure(voucherText(number, ")已过期！"));
    return voucher[QStringLiteral("MZ")].asFloat();
}

Outcome RedeemVouchers(db::Connection &connection, const QString &document, const QStringList &numbers, const QDate &today)
{
    // Dates compared on day boundaries whatever time of day a batch's dates carry.
    const QString take = QStringLiteral(
        "update DJQ_MX set ZT=:used,ID=:doc where HM=:hm and ZT=:free and exists (select 1 from DJQ_ZB Z "
        "where Z.PH=DJQ_MX.PH and (Z.QQ is null or Z.QQ<:tomorrow) and (Z.ZQ is null or Z.ZQ>=:today))");
    // An empty list succeeds without touching the database. A number listed twice is refused at
    // its second turn, because the first already made it used.
    for (const QString &number : numbers) {
        // With tomorrow as the exclusive bound, a start stored as 15:00 today is already valid; an
        // end stored as 00:00 today still is.
        const db::Params params{{QStringLiteral("used"), VoucherUsed}, {QStringLiteral("free"), VoucherFree},
                                {QStringLiteral("doc"), document},     {QStringLiteral("hm"), number},
                                {QStringLiteral("today"), today},      {QStringLiteral("tomorrow"), today.addDays(1)}};
        if (!connection.exec(take, params))
            return failure(connection);
        if (connection.lastRowsAffected() == 1)
            continue;
        if (connection.lastRowsAffected() > 1) // a set whose stored duplicates kept the unique index from being made
            return Outcome::failure(voucherText(number, ")在多个批次中重复！"));
        // The update does not tell which condition failed, so the voucher is read again for the
        // message.
        const Result<double> refusal = FreeVoucherFaceValue(connection, number, today);
        // If this read finds the voucher valid although the update took no row, there is no
        // specific reason to give and the general text is used.
        return refusal ? Outcome::failure(voucherText(number, ")不存在！")) : refusal.outcome();
    }
    return {};
}

// The document in the condition keeps one sale from freeing another's voucher. A number that
// matches no row is no error, so releasing twice does no harm.
Outcome ReleaseVouchers(db::Connection &connection, const QString &document, const QStringList &numbers)
{
    for (const QString &number : numbers)
        if (!connection.exec(QStringLiteral("update DJQ_MX set ZT=:free,ID=null where HM=:hm and ID=:doc"),
                             {{QStringLiteral("free"), VoucherFree}, {QStringLiteral("hm"), number}, {QStringLiteral("doc"), document}}))
            return failure(connection);
    return {};
}

Result<VoucherPromotion> LoadVoucherPromotion(db::Connection &connection)
{
    db::Dataset row(&connection);
    if (!row.open(QStringLiteral("select DJQ_QY,DJQ_DZ,DJQ_HY,DJQ_JF,DJQ_BH,DJQ_MZJE,DJQ_DKJE from GG_XTBL")))
        return Outcome::failure(row.lastError());
    VoucherPromotion promotion;
    // Without a settings row the defaults of the struct apply: promotion off, amounts 0.
    if (row.isEmpty())
        return promotion;
    // Only "T" switches a flag on; any other text reads as off.
    const auto flag = [&](const char *column) { return row[QString::fromLatin1(column)].asString().trimmed() == QLatin1String("T"); };
    promotion.on = flag("DJQ_QY");
    promotion.excludeNoDiscount = flag("DJQ_DZ");
    promotion.membersOnly = flag("DJQ_HY");
    promotion.earnsPoints = flag("DJQ_JF");
    promotion.ignoreNumbers = flag("DJQ_BH");
    promotion.threshold = row[QStringLiteral("DJQ_MZJE")].asFloat();
    promotion.deduction = row[QStringLiteral("DJQ_DKJE")].asFloat();
    return promotion;
}

// The update has no condition because the table is meant to hold a single row of settings.
Outcome SaveVoucherPromotion(db::Connection &connection, const VoucherPromotion &promotion)
{
    const auto flag = [](bool on) { return on ? QStringLiteral("T") : QStringLiteral("F"); };
    if (!connection.exec(QStringLiteral("update GG_XTBL set DJQ_QY=:QY,DJQ_DZ=:DZ,DJQ_HY=:HY,DJQ_JF=:JF,DJQ_BH=:BH,"
                                        "DJQ_MZJE=:MZJE,DJQ_DKJE=:DKJE"),
                         {{QStringLiteral("QY"), flag(promotion.on)},
                          {QStringLiteral("DZ"), flag(promotion.excludeNoDiscount)},
                          {QStringLiteral("HY"), flag(promotion.membersOnly)},
                          {QStringLiteral("JF"), flag(promotion.earnsPoints)},
                          {QStringLiteral("BH"), flag(promotion.ignoreNumbers)},
                          {QStringLiteral("MZJE"), promotion.threshold},
                          {QStringLiteral("DKJE"), promotion.deduction}}))
        return failure(connection);
    // An update that meets no row succeeds in SQL, so the empty table must be turned into a
    // failure here or the settings would be lost unnoticed.
    if (connection.lastRowsAffected() == 0)
        return Outcome::failure(QStringLiteral("系统参数表[GG_XTBL]中没有记录！"));
    return {};
}
