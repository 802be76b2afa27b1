/*
 * Adds rows to the operation log table GG_LOG, loads them for a span of days, narrows the loaded
 * rows by column and text, and empties the table. LoadHostInfo has to run first, because the
 * insert takes the computer's name and address from the globals it sets. The short WriteLog fills
 * in the logged-in operator and hands over to the long one. The list of filter captions and the
 * row filter come from one column table, so the two stay in step.
 */
#include "core/OperationLog.h"
#include "core/DataModule.h"

#include <QDateTime>
#include <algorithm>

void LoadHostInfo()
{
    HostName = net::LocalHostName();
    HostIp = HostIpOf(net::LocalAddresses());
}

QString HostIpOf(const QList<net::InterfaceAddress> &addresses)
{
    for (auto it = addresses.crbegin(); it != addresses.crend(); ++it)
        if (it->ipv4 && !it->loopback)
            return it->text;
    return QStringLiteral("0.0.0.0");
}

void WriteLog(const QString &text)
{
    // Without a data module there is no connection to write on, so the call does nothing.
    if (FormDM)
        WriteLog(FormDM->MainConnection, CurrentOperatorCode, CurrentOperatorName, text);
}

void WriteLog(db::Connection &connection, const QString &code, const QString &name, const QString &text)
{
    if (!connection.isOpen())
        return;
    const QString previousError = connection.lastError();
    // The failure is taken as a plain false here, and the error text saved above is put back
    // afterwards, so a caller can still report its own earlier error.
    const bool written = connection.tryExec(
        QStringLiteral("insert into GG_LOG(BM,MC,LOGIN_TIME,CONTENT,COMPUTER_NAME,COMPUTER_IP) values(:bm,:mc,")
            + connection.nowSql() + QStringLiteral(",:content,:host,:ip)"),
        {{QStringLiteral("bm"), code},
         {QStringLiteral("mc"), name},
         {QStringLiteral("content"), text},
         {QStringLiteral("host"), HostName},
         {QStringLiteral("ip"), HostIp}});
    if (!written)
        connection.setLastError(previousError);
}

bool LoadSystemLog(db::Dataset &log, const QDate &from, const QDate &to)
{
    // Both bounds belong to the range: with from and to on the same day it runs from 00:00:00 to
    // 23:59:59 of that day.
    return log.open(QStringLiteral("select * from GG_LOG where LOGIN_TIME between :rq1 and :rq2 order by LOGIN_TIME desc"),
                    {{QStringLiteral("rq1"), QDateTime(from, QTime(0, 0, 0))},
                     {QStringLiteral("rq2"), QDateTime(to, QTime(23, 59, 59))}});
}

namespace {

const QString AllColumnsItem = QStringLiteral("全部");

struct FilterColumn {
    QString item;
    QString field;
    bool prefix; // matched from the start rather than anywhere
};

const QList<FilterColumn> &filterColumns()
{
    static const QList<FilterColumn> columns = {
        {QStringLiteral("员工编码"), QStringLiteral("BM"), true},
        {QStringLiteral("员工名称"), QStringLiteral("MC"), false},
        {QStringLiteral("操作内容"), QStringLiteral("CONTENT"), false},
        {QStringLiteral("计算机名称"), QStringLiteral("COMPUTER_NAME"), false},
        {QStringLiteral("计算机IP"), QStringLiteral("COMPUTER_IP"), false},
    };
    return columns;
}

bool matches(const db::RowView &row, const FilterColumn &column, const QString &text)
{
    const QString value = row.string(column.field);
    return column.prefix ? value.startsWith(text, Qt::CaseInsensitive) : value.contains(text, Qt::CaseInsensitive);
}

} // namespace

const QStringList &SystemLogFilterItems()
{
    static const QStringList items = [] {
        QStringList list{AllColumnsItem};
        for (const FilterColumn &column : filterColumns())
            list << column.item;
        return list;
    }();
    return items;
}

db::Dataset::RowFilter SystemLogFilter(const QString &item, const QString &text)
{
    if (text.isEmpty())
        return nullptr;
    QList<FilterColumn> searched;
    // "全部" collects all five columns and a single caption collects one; an unknown caption leaves
    // the list empty, which ends in no filter below.
    for (const FilterColumn &column : filterColumns())
        if (item == AllColumnsItem || item == column.item)
            searched << column;
    if (searched.isEmpty())
        return nullptr;
    // The filter is called after this function has returned, so it holds its own copies of the
    // columns and the text.
    return [searched, text](const db::RowView &row) {
        return std::any_of(searched.cbegin(), searched.cend(),
                           [&](const FilterColumn &column) { return matches(row, column, text); });
    };
}

bool ClearSystemLog(db::Connection &connection)
{
    // A failed delete returns before the log row is written, so no clearing is recorded that did
    // not happen.
    if (!connection.exec(QStringLiteral("delete from GG_LOG")))
        return false;
    WriteLog(QStringLiteral("清空系统日志")); // the clearing itself stays on record
    return true;
}
