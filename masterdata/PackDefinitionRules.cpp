/*
 * Loads, checks and saves the part rows that define one goods item, with the table and column
 * names taken from a PackDefinitionKind so that the same code serves different definitions.
 * CheckDefinitionRows must run before SaveDefinitionRows: it stamps the owner's code on the rows
 * and fills in missing cost shares, and the save writes whatever the dataset then holds. The save
 * can also set the item's fee in the same transaction.
 */
#include "masterdata/PackDefinitionRules.h"

#include "core/DataModule.h"
#include "core/Rounding.h"
#include "masterdata/GoodsSubTableRules.h"
#include "platform/db/TypedLookup.h"

#include <cmath>

namespace {

// Shares are compared in hundredths of a percent, so that 14.29 × 6 + 14.26 is exactly 100.
constexpr qint64 FullShare = 10000;

// Rounds rather than truncates, because 14.29 times 100 may land just below 1429 in floating
// point.
qint64 hundredths(double percent)
{
    return std::llround(percent * 100);
}

QString missingText(const QString &label)
{
    return QStringLiteral("当前行的[") + label + QStringLiteral("]还没有填写呢！");
}

} // namespace

bool OpenDefinitionRows(db::Dataset &rows, const PackDefinitionKind &kind, const QString &goods)
{
    return rows.open(QStringLiteral("select * from ") + kind.table + QStringLiteral(" where SPBM=:BM"), {{"BM", goods}});
}

Outcome CheckDefinitionRows(db::Dataset &rows, const PackDefinitionKind &kind, const QString &goods)
{
    if (rows.state() == db::DatasetState::Edit || rows.state() == db::DatasetState::Insert)
        rows.post();
    const int count = rows.recordCount();
    const int part = rows.fieldIndex(kind.partField);
    const int qty = rows.fieldIndex(kind.qtyField);
    const int owner = rows.fieldIndex(QStringLiteral("SPBM"));
    // A kind without a share column gives -1, which turns off the share steps below.
    const int share = kind.shareField.isEmpty() ? -1 : rows.fieldIndex(kind.shareField);
    const qint64 defaultShare = count > 0 ? hundredths(RoundValue(2, {}, 100.0 / count)) : 0;
    qint64 total = 0;
    for (int row = 0; row < count; ++row) {
        const bool noCode = rows.valueAt(row, part).toString().trimmed().isEmpty();
        // The negated comparison also rejects a quantity that is not a number.
        if (noCode || !(rows.numberAt(row, qty) > 0)) {
            rows.setRecNo(row + 1);
            return Outcome::failure(missingText(noCode ? QStringLiteral("商品编码") : QStringLiteral("数量")));
        }
        rows.setValueAt(row, owner, goods);
        if (share < 0)
            continue;
        qint64 rowShare = hundredths(rows.numberAt(row, share));
        // An empty share gets the even share, and the last row gets the remainder. Three rows with
        // 60, 0 and 0 become 60, 33.33 and 6.67. With 80, 0 and 0 the second row brings the total
        // to 113.33, so the last stays 0 and the sum check fails.
        if (rowShare == 0 && total < FullShare) {
            rowShare = row == count - 1 ? FullShare - total : defaultShare;
            rows.setValueAt(row, share, double(rowShare) / 100);
        }
        total += rowShare;
    }
    if (share >= 0 && count > 0 && total != FullShare)
        return Outcome::failure(QStringLiteral("[分摊成本比例]的合计不等于100！"));
    return {};
}

Outcome SaveDefinitionRows(db::Connection &connection, db::Dataset &rows, const QString &goods, std::optional<double> fee)
{
    // Taken before the batch is written, so that a later failure of the fee or the commit can give
    // the rows back their pending changes.
    const db::Dataset::Snapshot before = rows.snapshot();
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Outcome::failure(connection.lastError());
    if (!rows.updateBatch())
        return Outcome::failure(rows.lastError());
    // Without a fee, FY is left untouched; a failed fee update skips the commit.
    const bool written = (!fee || connection.exec(QStringLiteral("update BM_SP set FY=:fy where BM=:bm"),
                                                  {{"fy", *fee}, {"bm", goods}}))
                         && transaction.commit();
    if (written)
        return {};
    // Read before the rollback, which could replace the connection's last error.
    const QString error = connection.lastError();
    transaction.rollback();
    rows.restore(before);
    return Outcome::failure(error);
}

bool FillDefinitionPart(db::Dataset &rows, const PackDefinitionKind &kind, const QString &text, QWidget *window)
{
    db::Dataset goods(&FormDM->MainConnection);
    // The text must equal the code or barcode, or be contained in JP; only goods with QY_FLAG 'T'
    // are offered. The result of the open is passed on to FillGoodsPart rather than handled here.
    const bool opened = goods.open(QStringLiteral("select BM,MC,SX01,SX02,SX03,SX04,JLDW,PFJ,LSJ,HYJ from BM_SP "
                                                  "where (BM=:SPBM or TM=:SPTM or ")
                                       + db::containsSql(QStringLiteral("JP"), QStringLiteral("JP"))
                                       + QStringLiteral(") and QY_FLAG='T' order by LB,BM"),
                                   {{"SPBM", text}, {"SPTM", text}, {"JP", db::containsPattern(text, 50)}});
    return FillGoodsPart(rows, goods, opened, {kind.partField, QStringLiteral("SPMC"), kind.qtyField}, window);
}
