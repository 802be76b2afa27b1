/*
 * Moves the amounts of an opening balance document into its partners' stored balances when it is
 * approved, and takes them out again when the approval is withdrawn. One table of kinds drives
 * this: a line's kind decides which partner columns change and which of the line's three amounts
 * goes into each. Before that, the lines are checked and numbered in the dataset, and a query on
 * the stored lines looks for a partner entered twice under one kind. The posting step reads the
 * stored lines, not the dataset, so the document has to be saved first.
 */
#include "settlement/OpeningBalances.h"

#include "core/PartnerBalances.h"
#include "core/Rounding.h"
#include "settlement/Settling.h"

#include <map>
#include <vector>

namespace {

const QString Approved = QStringLiteral("T");

// One stored line reduced to what posting needs; the three amounts are filled from YJS, EJS and
// WJS in that order.
struct StoredLine {
    QString kind;
    double due = 0, settled = 0, open = 0;
    double amount(OpeningAmount which) const
    {
        return which == OpeningAmount::Due ? due : which == OpeningAmount::Settled ? settled : open;
    }
};

// True while an approved settling document names a line of the opening document; the document's
// lines locked first, so a settlement being approved at this moment is seen once it commits.
bool settledElsewhere(db::Connection &connection, const QString &id, bool &settled)
{
    const db::Params params{{QStringLiteral("ID"), id}, {QStringLiteral("approved"), Approved}};
    if (!connection.exec(QStringLiteral("select XH from QCWLD_MX where ID=:ID") + connection.forUpdateSql(), params))
        return false;
    // Builds one select that adds three counts, one per settling document type, so a single row
    // answers for all of them. Each term ends in " + ", and the chop removes the last one.
    QString sql = QStringLiteral("select ");
    for (const char *kind : {"SKD", "FKD", "HXD"})
        sql += QStringLiteral("(select count(*) from %1_MX M, %1_ZB Z where Z.ID=M.ID and Z.SH=:approved and M.QCID=:ID) + ")
                   .arg(QLatin1String(kind));
    sql.chop(3);
    return connection.forEachRow(sql, params, [&](const db::Row &row) { settled = row.value(0).toInt() > 0; });
}

// The partner columns the kinds move, the four balances first (the net's terms, in its order).
const QStringList &movedColumns()
{
    // The position in this list is also the index into the values read for a partner. The net
    // takes values 0 to 3, so the first four must keep their places, and a column named by a kind
    // must appear here or its lookup gives -1.
    static const QStringList columns{QStringLiteral("YINSYE"), QStringLiteral("YUSYE"), QStringLiteral("YINFYE"), QStringLiteral("YUFYE"),
                                     QStringLiteral("CARD_CZ"), QStringLiteral("CARD_XF"), QStringLiteral("CARD_YE"), QStringLiteral("LJJF"),
                                     QStringLiteral("DXJF"), QStringLiteral("SYJF"), QStringLiteral("LJXF")};
    return columns;
}

// One partner's lines applied to its row, read with a lock; the statements stay prepared for the
// next partner.
bool applyToPartner(db::Connection &connection, const QString &code, const std::vector<StoredLine> &lines, int sign)
{
    const QStringList &columns = movedColumns();
    static const QString read = QStringLiteral("select ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" from BM_WLDW where BM=?");
    std::vector<double> values;
    // The row is read with a lock because the new balances are computed here and written back as
    // absolute values; a change made by someone else between read and write would be lost.
    if (!connection.execPositional(read + connection.forUpdateSql(), {code}, [&](const db::BoundRow &row) {
            for (int column = 0; column < columns.size(); ++column)
                values.push_back(row.number(column));
        }))
        return false;
    if (values.empty())
        return true; // a partner that no longer exists is passed over
    std::vector<bool> moved(columns.size(), false);
    for (const StoredLine &line : lines) {
        const OpeningBalanceKind *kind = OpeningBalanceKindOf(line.kind);
        if (!kind)
            continue;
        // A kind can move several columns, and several lines can move the same one; the sums build
        // up in values, so the partner is written once. With YINSYE at 100, approving open amounts
        // of 30 and 20 gives 150, and withdrawing them with sign -1 returns it to 100.
        for (const auto &[column, which] : kind->moves) {
            const int index = columns.indexOf(column);
            values[index] = RoundStored(values[index] + sign * line.amount(which));
            moved[index] = true;
        }
    }
    // Only the moved columns are written: one statement text per set of kinds.
    QString write = QStringLiteral("update BM_WLDW set ");
    QVariantList bound;
    for (int index = 0; index < columns.size(); ++index) {
        if (!moved[index])
            continue;
        write += columns[index] + QStringLiteral("=?, ");
        bound << values[index];
    }
    if (bound.isEmpty())
        return true;
    write += QStringLiteral("WLYE=? where BM=?");
    // The net is recomputed from all four balances, including those not moved, which still hold
    // the values just read. The partner code is bound last, matching the final placeholder.
    bound << PartnerNet(values[0], values[1], values[2], values[3]) << code;
    return connection.execPositional(write, bound);
}

} // namespace

// Maps each line kind to the partner columns it moves and the amount that goes into each; the
// trailing true marks the kinds that get a due date. A 会员充值 line adds its open amount to YUSYE as
// well as to CARD_YE, so it counts in the partner's net.
const QList<OpeningBalanceKind> &OpeningBalanceKinds()
{
    using A = OpeningAmount;
    static const QList<OpeningBalanceKind> kinds{
        {QStringLiteral("应收账款"), {{QStringLiteral("YINSYE"), A::Open}}, true},
        {QStringLiteral("应付账款"), {{QStringLiteral("YINFYE"), A::Open}}, true},
        {QStringLiteral("预收账款"), {{QStringLiteral("YUSYE"), A::Open}}},
        {QStringLiteral("预付账款"), {{QStringLiteral("YUFYE"), A::Open}}},
        {QStringLiteral("会员充值"),
         {{QStringLiteral("CARD_CZ"), A::Due}, {QStringLiteral("CARD_XF"), A::Settled}, {QStringLiteral("CARD_YE"), A::Open},
          {QStringLiteral("YUSYE"), A::Open}}},
        {QStringLiteral("会员积分"), {{QStringLiteral("LJJF"), A::Due}, {QStringLiteral("DXJF"), A::Settled}, {QStringLiteral("SYJF"), A::Open}}},
        {QStringLiteral("累计消费"), {{QStringLiteral("LJXF"), A::Open}}},
    };
    return kinds;
}

// Matches the exact name and gives null for an unknown kind, which callers must test. The pointer
// refers to the static list, so it stays valid.
const OpeningBalanceKind *OpeningBalanceKindOf(const QString &name)
{
    for (const OpeningBalanceKind &kind : OpeningBalanceKinds())
        if (kind.name == name)
            return &kind;
    return nullptr;
}

const SettlementKind &OpeningBalancesDocumentKind()
{
    // WJS: the lines' total; no settlement line, and no line dropped at saving.
    static const SettlementKind kind{QStringLiteral("QCWLD"), QStringLiteral("期初往来余额单"), QStringLiteral("ZJE"), QStringLiteral("WJS"),
                                     false, false, false};
    return kind;
}

QString OpeningKindForPartner(int partnerType)
{
    return partnerType == 1 ? QStringLiteral("应付账款") : QStringLiteral("应收账款");
}

// Gives the start of the business date for kinds that carry a due date, and a null value for other
// or unknown kinds.
QVariant OpeningDueDate(const QString &kind, const QDate &businessDate)
{
    const OpeningBalanceKind *found = OpeningBalanceKindOf(kind);
    return found && found->dueDate ? QVariant(businessDate.startOfDay()) : QVariant();
}

// Drops lines without a partner, requires three fields on the rest, and writes the document id and
// a running number into them. The first fault ends the walk and is returned with its row; lines
// before it are already numbered.
OpeningLinesFault CheckOpeningLines(db::Dataset &header, db::Dataset &lines, const QString &id)
{
    lines.post();
    // The row advances only past a kept line, since a removal brings the next line to the same
    // position. With A, blank, B, the blank goes at row 2, B moves up to it and is numbered 2, so
    // XH has no gaps.
    for (int row = 1; row <= lines.recordCount();) {
        lines.setRecNo(row);
        if (lines[QStringLiteral("DWBM")].asString().trimmed().isEmpty()) {
            lines.remove();
            continue;
        }
        QString missing;
        for (auto [field, label] : {std::pair{"JBRMC", "经办人"}, std::pair{"BMBM", "部门"}, std::pair{"KXLX", "款项类型"}})
            if (lines[QLatin1String(field)].asString().trimmed().isEmpty())
                missing = QString::fromUtf8(label);
        if (!missing.isEmpty())
            return {QStringLiteral("当前行的[") + missing + QStringLiteral("]还没有填写呢！"), row};
        lines.edit();
        lines[QStringLiteral("ID")].setValue(id);
        lines[QStringLiteral("XH")].setValue(row);
        lines.post();
        // The first kept line supplies the partner name for the document's summary.
        if (row == 1) {
            header.edit();
            header[QStringLiteral("ZY")].setValue(QString(QStringLiteral("期初往来余额[") + lines[QStringLiteral("DWMC")].asString() + QLatin1Char(']')));
            header.post();
        }
        ++row;
    }
    if (lines.isEmpty())
        return {QStringLiteral("还没有填写往来余额明细呢！")};
    lines.first();
    return {};
}

QString DuplicateOpeningLinesText(db::Connection &connection, const QString &id)
{
    QString text;
    // A failed query and a document without duplicates both return empty text; clearing the last
    // error first lets the caller tell them apart.
    connection.setLastError({});
    (void)connection.forEachRow(QStringLiteral("select DWMC, KXLX, count(*) from QCWLD_MX where ID=:ID and DJLX=:typed"
                                               " group by DWBM, DWMC, KXLX having count(*)>1 order by DWBM, KXLX"),
                                {{QStringLiteral("ID"), id}, {QStringLiteral("typed"), TypedOpeningLine}}, [&](const db::Row &row) {
                                    // Only the first duplicated group, by partner code and then
                                    // kind, is reported.
                                    if (!text.isEmpty())
                                        return;
                                    const QString count = row.value(2).toString();
                                    text = QLatin1Char('[') + row.value(0).toString() + QStringLiteral("]的[") + row.value(1).toString()
                                        + QStringLiteral("]在本单中有[") + count + QStringLiteral("]条记录!\r\r")
                                        + QStringLiteral("为了方便会计核算，请将它们分开，用[") + count
                                        + QStringLiteral("]个[期初往来余额单]分别填写。");
                                });
    return text;
}

// Must run inside a transaction: the row locks have to last until the end, and a failure at a
// later partner leaves the earlier ones already updated until the caller rolls back.
bool ApplyOpeningBalances(SettlementDocument &document, bool approving)
{
    db::Connection &connection = document.connection();
    const QString id = document.storedId();
    // Only withdrawal needs this test, because settlements that name these lines rest on the
    // balances about to be taken out.
    if (!approving) {
        bool settled = false;
        if (!settledElsewhere(connection, id, settled))
            return false;
        if (settled) {
            connection.setLastError(AdvanceSettledText);
            return false;
        }
    }
    // By partner code: every workstation locks partner rows in one order.
    std::map<QString, std::vector<StoredLine>> byPartner;
    if (!connection.forEachRow(QStringLiteral("select DWBM, KXLX, YJS, EJS, WJS from QCWLD_MX where ID=:ID"), {{QStringLiteral("ID"), id}},
                               [&](const db::Row &row) {
                                   byPartner[row.value(0).toString()].push_back(
                                       {row.value(1).toString(), row.value(2).toDouble(), row.value(3).toDouble(), row.value(4).toDouble()});
                               }))
        return false;
    // Lines without a partner code are skipped, and the first failure stops the posting.
    for (const auto &[code, lines] : byPartner)
        if (!code.isEmpty() && !applyToPartner(connection, code, lines, approving ? 1 : -1))
            return false;
    return true;
}
