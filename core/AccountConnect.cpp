/*
 * Turns a row of the account-set registry into an open database connection. AccountSetParams
 * builds the parameters, a file path for an embedded set or server, database and login for a
 * server set, and sends the server name through ResolveServerAddress, which may ask the lookup
 * service over HTTP. ConnectAccountSet opens the connection with these parameters and then brings
 * the indexes and base data of the set's own database up to date. A failure to connect is returned
 * as text for the user, while a failure of that later upkeep does not undo the connection.
 */
#include "core/AccountConnect.h"
#include "core/BaseDataMending.h"
#include "core/SetPresence.h"
#include "core/AccountDbCreation.h"
#include "core/DataModule.h"
#include "core/Processes.h"
#include "core/SearchIndex.h"
#include "core/Secrets.h"
#include "core/TextDigest.h"
#include "platform/net/HostAddresses.h"
#include "platform/net/Http.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {

const QString LookupFailed = QStringLiteral("服务器地址解析失败！原因：");

bool IsAddressOrHostName(const QString &reply)
{
    // Labels of letters, digits and inner hyphens joined by dots: "db-1.shop" matches, while
    // "-db", "a b" or a page of markup does not. This keeps an unexpected reply from being used as
    // a server name.
    static const QRegularExpression hostName(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*$"));
    return net::IsNumericAddress(reply) || hostName.match(reply).hasMatch();
}

QString lookupSetting(const char *key, const QString &fallback = {})
{
    // Without a loaded DefaultIni the fallback answers, so a missing file acts like a missing key.
    return DefaultIni ? DefaultIni->readString(QStringLiteral("Public"), QLatin1String(key), fallback) : fallback;
}

} // namespace

Result<QString> CallLookupService(const QString &method, const QString &query)
{
    // The base is joined to the method name as it is, so the setting must bring its own closing
    // slash. The query must already be percent-encoded by the caller.
    const QString base = lookupSetting("ServerLookupUrl");
    if (base.isEmpty())
        return Outcome::failure(QStringLiteral("没有配置服务器地址解析服务(ServerLookupUrl)"));
    // A missing setting gives 5 seconds. Text that is no number reads as 0 and is raised to 1, as
    // is a negative value.
    const int seconds = qMax(1, lookupSetting("ServerLookupTimeout", QStringLiteral("5")).toInt());
    return net::HttpGetText(QUrl(base + method + QLatin1Char('?') + query), seconds * 1000);
}

// With "Shop1.top,5433" the name becomes "shop1.top,5433", "shop1.top" is looked up, and a reply
// "db-1" gives "db-1,5433". The parameter is overwritten only in the last step, so each failure
// leaves just the trimmed, lower-cased name.
Outcome ResolveServerAddress(QString &server)
{
    server = server.trimmed().toLower();
    if (!server.contains(QLatin1String(".org")) && !server.contains(QLatin1String(".top")))
        return {};
    const int comma = server.indexOf(QLatin1Char(','));
    const QString account = comma < 0 ? server : server.left(comma);
    // The comma stays part of the port text, so it can be appended to the answer unchanged, and a
    // name without a port appends nothing.
    const QString port = comma < 0 ? QString() : server.mid(comma);
    const Result<QString> reply = CallLookupService(QStringLiteral("GetServerDynIP"),
                                                    QStringLiteral("compCode=") + QString::fromLatin1(QUrl::toPercentEncoding(account)));
    if (!reply)
        return Outcome::failure(LookupFailed + reply.message());
    const QString address = reply.value().trimmed();
    if (address.isEmpty())
        return Outcome::failure(LookupFailed + QStringLiteral("服务没有回答地址"));
    if (address == QLatin1String("null"))
        return Outcome::failure(LookupFailed + QStringLiteral("服务不认识帐号[") + account + QLatin1Char(']'));
    if (!IsAddressOrHostName(address))
        return Outcome::failure(LookupFailed + QStringLiteral("服务的回答不是地址或主机名"));
    server = address + port;
    return {};
}

QString ServerPasswordOf(const AccountSetRow &row)
{
    // A stored value that cannot be revealed gives an empty password here, not an error.
    return RevealSecret(row.userPass, LegacySecret::Clear).value_or(QString());
}

QString ServerPasswordFor(const QString &login, const QString &password)
{
    return login.toUpper().contains(QLatin1String("MD5")) ? MD5HexUpper(password) : password;
}

Result<db::ConnectionParams> AccountSetParams(const AccountSetRow &row, const QString &password, ServerTarget target)
{
    db::ConnectionParams params;
    params.timeoutSeconds = row.timeOut;
    // An embedded set needs neither login nor lookup, so password and target have no effect on it.
    if (row.dbType == 0) {
        params.kind = db::SQLite;
        params.filePath = ResolveEmbeddedPath(row.dbName1);
        return params;
    }
    params.kind = db::PostgreSQL;
    params.server = row.serverName;
    // The lookup works on the copy in params, so the registry row keeps the name the user entered.
    if (const Outcome resolved = ResolveServerAddress(params.server); !resolved)
        return resolved;
    // PostgreSQL cannot create or drop a database from a connection to that same database, so such
    // work goes through "postgres".
    params.database = target == ServerTarget::Maintenance ? QStringLiteral("postgres") : row.dbName2;
    params.login = row.userId;
    params.password = ServerPasswordFor(row.userId, password);
    return params;
}

Outcome ConnectAccountSet(db::Connection &connection, const AccountSetRow &row, const QString &password, ServerTarget target,
                          const QString &failurePrefix)
{
    // Closed before anything can fail, so a failed call never leaves the caller on the previous
    // account set.
    connection.close();
    const Result<db::ConnectionParams> params = AccountSetParams(row, password, target);
    if (!params)
        return params.outcome();
    // Statements of an account set run without a time limit, whatever the server's default.
    if (!connection.open(params.value()) || !SetCommandTimeouts(connection)) {
        // Read before close(), so that closing cannot replace the reason. The connection is also
        // closed when it opened but its time limit could not be set.
        const QString reason = connection.lastError();
        connection.close();
        return Outcome::failure(failurePrefix + reason);
    }
    // The maintenance database holds no account tables, so the steps below are only for the set
    // itself. They run at each connect, which is how older databases get indexes they lack.
    if (target == ServerTarget::AccountSet) {
        if (connection.isSQLite())
            HoldSetPresence(connection.params().filePath);
        if (const Outcome indexed = CreateSearchIndexes(connection); !indexed)
            qWarning("search indexes: %s", qPrintable(indexed.message()));
        // The results of these statements are ignored: a lookup index that cannot be made does not
        // stop the login.
        connection.tryExec(StockLookupIndex);
        for (const QString &index : GoodsLookupIndexes)
            connection.tryExec(index);
        // A database being created has no tables yet; its creation makes the index with the others.
        if (connection.tableExists(QStringLiteral("DJQ_MX")) && !connection.tryExec(VoucherNumberIndex))
            qWarning("voucher number index: %s", qPrintable(connection.lastError()));
        if (const Outcome mended = MendBaseData(connection); !mended)
            qWarning("base data: %s", qPrintable(mended.message()));
    }
    return {};
}

// Checks before connecting, so the user gets advice on choosing a file instead of a database
// error. Both failures end with the same advice.
Outcome EmbeddedFileReady(const AccountSetRow &row)
{
    static const QString advice = QStringLiteral("\n\n请在当前窗口中点击[帐套]按钮，在弹出的[帐套管理]窗口中选中当前帐套，然后点击[浏览]按钮选择。");
    if (row.dbName1.isEmpty())
        return Outcome::failure(QStringLiteral("当前所选帐套没有配置数据库文件！") + advice);
    const QString path = ResolveEmbeddedPath(row.dbName1);
    if (!QFileInfo::exists(path))
        return Outcome::failure(QStringLiteral("当前所选帐套配置的数据库文件[") + path + QStringLiteral("]不存在！") + advice);
    return {};
}
