#include "core/Numbering.h"
#include "core/DataModule.h"
#include "core/Rights.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Messages.h"

#include <QSqlQuery>
#include <algorithm>

namespace {

const int DateDigits = 6; // yymmdd at the start of a number
const int SerialDigits = 4;
const int LastSerial = 9999;
const QString SeriesRow = QStringLiteral(" where BHQZ=:bhqz and DJLX=:djlx and RQ=:rq");

QString serialText(int serial)
{
    return QString::number(serial).rightJustified(SerialDigits, QLatin1Char('0'));
}

// The serial of a number's last four characters; false when they are not four digits.
bool serialOf(const QString &number, int &serial)
{
    const QString tail = number.right(SerialDigits);
    if (tail.size() != SerialDigits || !std::all_of(tail.begin(), tail.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return false;
    serial = tail.toInt();
    return true;
}

// The serial of an own number of today; false for any other number.
bool ownSerialOf(const QString &number, int &serial)
{
    const QString prefix = DocNumberPrefix();
    return number.size() == prefix.size() + SerialDigits && number.startsWith(prefix) && serialOf(number, serial);
}

// The GG_LSH row of the series that own numbers of today belong to: the kind and the whole prefix
// (the day in RQ, the operator part and the site in BHQZ), so operators whose operator parts
// coincide draw from one series.
db::Params seriesParams(const QString &kind)
{
    return {{"bhqz", DocNumberPrefix().mid(DateDigits)}, {"djlx", kind}, {"rq", TodayYmd()}};
}

QStringList headerTablesOf(const QString &kind, const QStringList &headerTables)
{
    return headerTables.isEmpty() ? QStringList{kind + QStringLiteral("_ZB")} : headerTables;
}

// Whether any of the header tables already holds a document with the number.
bool numberUsed(db::Connection &connection, const QStringList &headerTables, const QString &number, bool &used)
{
    used = false;
    for (const QString &table : headerTables) {
        if (!connection.tableExists(table))
            continue;
        QSqlQuery query;
        if (!connection.run(query, connection.limitSql(QStringLiteral("select 1 from ") + table + QStringLiteral(" where ID=:id"), 1),
                            {{"id", number}}))
            return false;
        if (query.next()) {
            used = true;
            return true;
        }
    }
    return true;
}

// Takes today's row of the series for the transaction and reads its serial, making the row at
// the first use of the day in place of the earlier day's. The update holds the row until the
// transaction ends: a second workstation waits there (on SQLite already at the transaction's
// begin) and then reads what the first one left; a concurrent first use waits on the row's key
// and then finds the row made.
bool lockSeries(db::Connection &connection, const db::Params &series, int &serial)
{
    if (!ServerToday.isValid()) {
        connection.setLastError(QStringLiteral("服务器日期未知"));
        return false;
    }
    QSqlQuery query;
    if (!connection.exec(QStringLiteral("delete from GG_LSH where BHQZ=:bhqz and DJLX=:djlx and RQ<:rq"), series)
        || !connection.exec(QStringLiteral("insert into GG_LSH (BHQZ,DJLX,RQ,LSH) values (:bhqz,:djlx,:rq,0) on conflict do nothing"),
                            series)
        || !connection.exec(QStringLiteral("update GG_LSH set LSH=LSH") + SeriesRow, series)
        || !connection.run(query, QStringLiteral("select LSH from GG_LSH") + SeriesRow, series))
        return false;
    if (!query.next()) { // the series already runs on a later day than this workstation's ServerToday
        connection.setLastError(QStringLiteral("单据流水号已按更晚的日期编排，请刷新服务器日期！"));
        return false;
    }
    serial = query.value(0).toInt();
    return true;
}

bool storeSerial(db::Connection &connection, const db::Params &series, int serial)
{
    db::Params params = series;
    params.insert(QStringLiteral("lsh"), serial);
    return connection.exec(QStringLiteral("update GG_LSH set LSH=:lsh") + SeriesRow + QStringLiteral(" and LSH<:lsh"), params);
}

// The first serial after the given one whose own number no header table holds.
bool nextFreeSerial(db::Connection &connection, const QStringList &tables, const QString &prefix, int &serial)
{
    for (;;) {
        if (++serial > LastSerial) {
            connection.setLastError(QStringLiteral("今天的单据流水号已经用完！"));
            return false;
        }
        bool used;
        if (!numberUsed(connection, tables, prefix + serialText(serial), used))
            return false;
        if (!used)
            return true;
    }
}

// The next own number of today that no header table holds, reserved in the series; to be run
// inside a transaction of the caller, which holds the series until it ends.
QString drawInTransaction(db::Connection &connection, const QString &kind, const QStringList &tables)
{
    const QString prefix = DocNumberPrefix();
    const db::Params series = seriesParams(kind);
    int serial = 0;
    if (!lockSeries(connection, series, serial))
        return {};
    if (!nextFreeSerial(connection, tables, prefix, serial) || !storeSerial(connection, series, serial))
        return {};
    return prefix + serialText(serial);
}

} // namespace

QDateTime ServerDate()
{
    db::Dataset query(&FormDM->MainConnection);
    if (!query.open(QStringLiteral("select ") + NowSql()) || query.isEmpty())
        return {};
    const QDateTime now = query.field(0).asDateTime();
    if (now.isValid())
        ServerToday = now.date();
    return now;
}

QString TodayYmd()
{
    return DateYmd(ServerToday);
}

QString DateYmd(const QDate &date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

QString NowSql()
{
    return FormDM->MainConnection.nowSql();
}

QString DocNumberPrefix()
{
    if (CurrentOperatorId.isEmpty())
        CurrentOperatorId = CurrentOperatorCode.right(4);
    return ServerToday.toString(QStringLiteral("yyMMdd")) + CurrentOperatorId + DocNumberSite + DocNumberStore;
}

QString NextDocNumber(const QString &kind, const QStringList &headerTables)
{
    return NextDocNumber(FormDM->MainConnection, kind, headerTables);
}

QString NextDocNumber(db::Connection &connection, const QString &kind, const QStringList &headerTables)
{
    db::Transaction transaction(connection);
    if (!transaction.active())
        return {};
    const QString number = drawInTransaction(connection, kind, headerTablesOf(kind, headerTables));
    if (number.isEmpty() || !transaction.commit())
        return {};
    return number;
}

QString ProposeDocNumber(db::Connection &connection, const QString &kind, const QStringList &headerTables)
{
    if (!ServerToday.isValid()) {
        connection.setLastError(QStringLiteral("服务器日期未知"));
        return {};
    }
    QSqlQuery query;
    if (!connection.run(query, QStringLiteral("select LSH from GG_LSH") + SeriesRow, seriesParams(kind)))
        return {};
    int serial = query.next() ? query.value(0).toInt() : 0;
    const QString prefix = DocNumberPrefix();
    if (!nextFreeSerial(connection, headerTablesOf(kind, headerTables), prefix, serial))
        return {};
    return prefix + serialText(serial);
}

QString ClaimDocNumber(db::Connection &connection, const QString &kind, const QString &number, const QStringList &headerTables)
{
    if (connection.transactionDepth() == 0) {
        connection.setLastError(QStringLiteral("单号只能在保存单据的事务中确定"));
        return {};
    }
    const QStringList tables = headerTablesOf(kind, headerTables);
    db::Transaction transaction(connection);
    int lastSerial;
    if (!transaction.active() || !lockSeries(connection, seriesParams(kind), lastSerial))
        return {};
    bool used;
    if (!numberUsed(connection, tables, number, used))
        return {};
    QString claimed = number;
    int serial;
    if (used)
        claimed = drawInTransaction(connection, kind, tables);
    else if (ownSerialOf(number, serial) && !storeSerial(connection, seriesParams(kind), serial))
        return {};
    if (claimed.isEmpty() || !transaction.commit())
        return {};
    return claimed;
}

QString DocNumberChangedText(const QString &proposed, const QString &saved)
{
    return QStringLiteral("单号%1已被占用，本单已保存为%2。").arg(proposed, saved);
}

bool SaveDocNumber(const QString &kind, const QString &number)
{
    return SaveDocNumber(FormDM->MainConnection, kind, number);
}

bool SaveDocNumber(db::Connection &connection, const QString &kind, const QString &number)
{
    int serial;
    return !ownSerialOf(number, serial) || storeSerial(connection, seriesParams(kind), serial);
}

QString AdjacentDocId(const QString &kind, const QString &current, DocStep step)
{
    if (current.isEmpty())
        return {};
    const bool prior = step == DocStep::Prior;
    db::Params params{{"id", current}};
    QString filter;
    if (OtherRightDenied(nullptr, QStringLiteral("SEE_ALL_DJ"))) {
        filter += QStringLiteral(" and ZDR=:zdr");
        params.insert(QStringLiteral("zdr"), CurrentOperatorName);
    }
    // Transfers are scoped by their sending department (they have no BMBM); vouchers by none.
    if (kind == QLatin1String("DBD"))
        filter += DeptScopeFilter(QStringLiteral("DCBMBM"), QStringLiteral("and"));
    else if (kind != QLatin1String("JZPZ"))
        filter += DeptScopeFilter(QStringLiteral("BMBM"), QStringLiteral("and"));

    db::Connection &connection = FormDM->MainConnection;
    const QString sql = QStringLiteral("select ID from ") + kind + QStringLiteral("_ZB where ID") + (prior ? QStringLiteral("<") : QStringLiteral(">"))
        + QStringLiteral(":id") + filter + QStringLiteral(" order by ID") + (prior ? QStringLiteral(" desc") : QString());
    QSqlQuery query;
    if (!connection.run(query, connection.limitSql(sql, 1), params))
        return {};
    if (query.next())
        return query.value(0).toString();

    const QString prefix = DocNumberPrefix();
    if (current.startsWith(prefix)) {
        int serial;
        if (!serialOf(current, serial))
            return prefix + serialText(1);
        if (prior)
            return prefix + serialText(serial > 1 ? serial - 1 : LastSerial);
        return prefix + serialText(serial >= LastSerial ? 1 : serial + 1);
    }
    if (!prior)
        return prefix + serialText(1);
    ui::ShowMsg(nullptr, QStringLiteral("不好意思，前面已经没有单据了！"), QStringLiteral("提示"), ui::Ok);
    return current;
}
