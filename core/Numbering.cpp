#include "core/Numbering.h"
#include "core/DataModule.h"
#include "core/Rights.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Messages.h"

#include <QSqlQuery>
#include <algorithm>

namespace {

const int SerialDigits = 4;
const int LastSerial = 9999;
const QString SeriesRow = QStringLiteral(" where YGBM=:ygbm and DJLX=:djlx and RQ=:rq");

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

// The GG_LSH row of the operator's series for the kind on ServerToday.
db::Params seriesParams(const QString &kind)
{
    return {{"ygbm", CurrentOperatorCode}, {"djlx", kind}, {"rq", TodayYmd()}};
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

// Moves the serial of today's row of the series one on, making the row at the first draw of the
// day in place of the earlier day's. The update holds the row until the transaction ends: a second
// workstation waits there (on SQLite already at the transaction's begin) and then reads the moved
// serial; a concurrent first draw waits on the row's key and then finds the row made.
bool advanceSerial(db::Connection &connection, const db::Params &series, int &serial)
{
    QSqlQuery query;
    if (!connection.exec(QStringLiteral("delete from GG_LSH where YGBM=:ygbm and DJLX=:djlx and RQ<:rq"), series)
        || !connection.exec(QStringLiteral("insert into GG_LSH (YGBM,DJLX,RQ,LSH) values (:ygbm,:djlx,:rq,0) on conflict do nothing"),
                            series)
        || !connection.exec(QStringLiteral("update GG_LSH set LSH=LSH+1") + SeriesRow, series)
        || !connection.run(query, QStringLiteral("select LSH from GG_LSH") + SeriesRow, series))
        return false;
    if (!query.next()) { // the series already runs on a later day than this workstation's ServerToday
        connection.setLastError(QStringLiteral("单据流水号已按更晚的日期编排，请刷新服务器日期！"));
        return false;
    }
    serial = query.value(0).toInt();
    return true;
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
    return ServerToday.toString(QStringLiteral("yyMMdd")) + CurrentOperatorId + DocNumberSite;
}

QString NextDocNumber(const QString &kind, const QStringList &headerTables)
{
    return NextDocNumber(FormDM->MainConnection, kind, headerTables);
}

QString NextDocNumber(db::Connection &connection, const QString &kind, const QStringList &headerTables)
{
    if (!ServerToday.isValid()) {
        connection.setLastError(QStringLiteral("服务器日期未知"));
        return {};
    }
    const QString prefix = DocNumberPrefix();
    const QStringList tables = headerTables.isEmpty() ? QStringList{kind + QStringLiteral("_ZB")} : headerTables;
    const db::Params series = seriesParams(kind);
    db::Transaction transaction(connection);
    int serial = 0;
    if (!transaction.active() || !advanceSerial(connection, series, serial))
        return {};
    for (;; ++serial) {
        if (serial > LastSerial) {
            connection.setLastError(QStringLiteral("今天的单据流水号已经用完！"));
            return {};
        }
        bool used;
        if (!numberUsed(connection, tables, prefix + serialText(serial), used))
            return {};
        if (!used)
            break;
    }
    db::Params reserved = series;
    reserved.insert(QStringLiteral("lsh"), serial);
    if (!connection.exec(QStringLiteral("update GG_LSH set LSH=:lsh") + SeriesRow, reserved) || !transaction.commit())
        return {};
    return prefix + serialText(serial);
}

bool SaveDocNumber(const QString &kind, const QString &number)
{
    return SaveDocNumber(FormDM->MainConnection, kind, number);
}

bool SaveDocNumber(db::Connection &connection, const QString &kind, const QString &number)
{
    const QString prefix = DocNumberPrefix();
    int serial;
    if (number.size() != prefix.size() + SerialDigits || !number.startsWith(prefix) || !serialOf(number, serial))
        return true;
    db::Params params = seriesParams(kind);
    params.insert(QStringLiteral("lsh"), serial);
    return connection.exec(QStringLiteral("update GG_LSH set LSH=:lsh") + SeriesRow + QStringLiteral(" and LSH<:lsh"), params);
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
    if (kind == QLatin1String("DBD"))
        filter += DeptScopeFilter(QStringLiteral("DCBMBM"), QStringLiteral("and"));
    if (kind != QLatin1String("JZPZ"))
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
