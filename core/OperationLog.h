#pragma once
// The operation log GG_LOG: who entered or left the programs, when and from which computer.
#include "platform/db/Dataset.h"
#include "platform/net/HostAddresses.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// Sets HostName and HostIp (see HostIpOf) of this computer; called once before the login.
void LoadHostInfo();
// The last non-loopback IPv4 address of the list, "0.0.0.0" when there is none.
QString HostIpOf(const QList<net::InterfaceAddress> &addresses);

// Appends one row for the logged-in operator at the database's clock. Never reports an error
// and leaves the connection's last error as it was: a failed log write must not disturb the
// operation that logged it (nor the exit, when the connection is already gone).
void WriteLog(const QString &text);
// The same for the named operator on the given connection (a login not yet made).
void WriteLog(db::Connection &connection, const QString &code, const QString &name, const QString &text);

// Loads the rows of the days from..to, newest first.
bool LoadSystemLog(db::Dataset &log, const QDate &from, const QDate &to);

// The filter columns of the log list, "全部" first.
const QStringList &SystemLogFilterItems();
// Rows whose column (one of SystemLogFilterItems) matches the text: the employee code from its
// start, the other columns anywhere, "全部" any of them. No filter for an empty text or an
// unknown column.
db::Dataset::RowFilter SystemLogFilter(const QString &item, const QString &text);

// Deletes every row of the log, whatever its date, and records who cleared it.
bool ClearSystemLog(db::Connection &connection);
