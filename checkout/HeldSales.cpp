/*
 * Lists, filters and takes over sales that were saved without being posted. OpenHeldSales narrows
 * by day, maker and department in the database, while HeldSalesFilter builds a test for rows
 * already loaded, so a new filter text needs no new query. Holding adds no storage of its own: it
 * goes through SaveSale.
 */
#include "checkout/HeldSales.h"

#include "core/DataModule.h"
#include "core/EntryChecks.h"
#include "core/Rounding.h"

namespace {

const QString LimitsSection = QStringLiteral("Public");
const QString OwnOnlyKey = QStringLiteral("LIMIT_CZY");
const QString OwnDeptKey = QStringLiteral("LIMIT_BM");

bool contains(const db::RowView &row, const char *field, const QString &text)
{
    return row.string(QString::fromLatin1(field)).contains(text, Qt::CaseInsensitive);
}

// Both sides are rounded the same way, so binary remainders in a stored sum do not make an equal
// amount miss.
bool equals(const db::RowView &row, const char *field, double value)
{
    return RoundStored(row.number(QString::fromLatin1(field))) == RoundStored(value);
}

} // namespace

HeldSalesLimits ReadHeldSalesLimits()
{
    HeldSalesLimits limits;
    if (DefaultIni) {
        limits.ownOnly = DefaultIni->readBool(LimitsSection, OwnOnlyKey, true);
        limits.ownDept = DefaultIni->readBool(LimitsSection, OwnDeptKey, true);
    }
    return limits;
}

void WriteHeldSalesLimits(const HeldSalesLimits &limits)
{
    if (DefaultIni && !(DefaultIni->writeBool(LimitsSection, OwnOnlyKey, limits.ownOnly)
                        && DefaultIni->writeBool(LimitsSection, OwnDeptKey, limits.ownDept)))
        qWarning("the held-sales limits could not be written to %s", qPrintable(DefaultIni->path()));
}

Outcome OpenHeldSales(db::Dataset &list, const QDate &from, const QDate &to, const HeldSalesLimits &limits)
{
    QString sql = QStringLiteral("select RQ,ID,ZY,DWMC,ZSL,ZJE,ZSE,ZHJ,ZZK,BMMC,JBRMC,BZ from XSD_ZB "
                                 "where RQ between :rq1 and :rq2 and SH=:sh");
    // "between" includes both ends, so the last day runs to 23:59:59; with from equal to to, the
    // list covers that one day.
    db::Params params{{QStringLiteral("rq1"), QDateTime(from, QTime(0, 0, 0))},
                      {QStringLiteral("rq2"), QDateTime(to, QTime(23, 59, 59))},
                      {QStringLiteral("sh"), QStringLiteral("F")}};
    // Condition and parameter are added together, so the query holds no placeholder without a
    // value.
    if (limits.ownOnly) {
        sql += QStringLiteral(" and ZDR=:zdr");
        params.insert(QStringLiteral("zdr"), CurrentOperatorName);
    }
    if (limits.ownDept) {
        sql += QStringLiteral(" and BMBM=:bmbm");
        params.insert(QStringLiteral("bmbm"), CurrentOperatorDept);
    }
    sql += QStringLiteral(" order by RQ,ID desc");
    if (!list.open(sql, params))
        return Outcome::failure(list.lastError());
    return {};
}

const QStringList &HeldSalesFilterItems()
{
    static const QStringList items{QStringLiteral("全部"), QStringLiteral("单号"), QStringLiteral("客户"),
                                   QStringLiteral("经办人"), QStringLiteral("总数量"), QStringLiteral("总金额")};
    return items;
}

db::Dataset::RowFilter HeldSalesFilter(const QString &item, const QString &text)
{
    if (text.isEmpty())
        return nullptr;
    const bool numeric = IsNumeric(text);
    const double value = numeric ? text.toDouble() : 0;
    const QStringList &items = HeldSalesFilterItems();
    // The case numbers are positions in HeldSalesFilterItems(), so reordering that list means
    // reordering these cases. An item not in the list gives -1 and ends in the default, which
    // means no filter.
    switch (items.indexOf(item)) {
    case 0:
        // The lambda copies text and value because the filter runs after this function has
        // returned. With "12" it keeps a number such as "A0123" as well as a row whose ZSL or ZJE
        // is 12.
        return [=](const db::RowView &row) {
            return contains(row, "DWMC", text) || contains(row, "ID", text) || contains(row, "JBRMC", text)
                || (numeric && (equals(row, "ZSL", value) || equals(row, "ZJE", value)));
        };
    case 1: return [=](const db::RowView &row) { return contains(row, "ID", text); };
    case 2: return [=](const db::RowView &row) { return contains(row, "DWMC", text); };
    case 3: return [=](const db::RowView &row) { return contains(row, "JBRMC", text); };
    // Text that is not a number makes this false, so no row is kept instead of those with a zero
    // sum.
    case 4: return [=](const db::RowView &row) { return numeric && equals(row, "ZSL", value); };
    case 5: return [=](const db::RowView &row) { return numeric && equals(row, "ZJE", value); };
    default: return nullptr;
    }
}

bool HoldSale(QWidget *parent, CounterSale &sale)
{
    return SaveSale(parent, sale, false);
}

QString ChooseHeldSale(QWidget *parent)
{
    return RunPicker(HeldSalesWindow, NoQuery{}, parent).value_or(QString());
}

// ZDR is also what the own-sales limit and DeleteHeldSales go by, so once stored the sale counts
// as the recalling operator's under both.
void TakeOverRecalledSale(db::Dataset &header)
{
    if (!HeaderOpen(header))
        return;
    header.edit();
    header[QStringLiteral("ZDR")].setValue(CurrentOperatorName);
    header.post();
}
