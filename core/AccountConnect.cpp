#include "core/AccountConnect.h"
#include "core/Processes.h"
#include "core/Secrets.h"
#include "core/TextDigest.h"

#include <QFileInfo>

bool ResolveServerAddress(QString &server)
{
    const QString name = server.trimmed().toLower();
    return name.contains(QLatin1String(".org")) || name.contains(QLatin1String(".top"));
}

QString ServerPasswordOf(const AccountSetRow &row)
{
    return RevealSecret(row.userPass, LegacySecret::Clear).value_or(QString());
}

QString ServerPasswordFor(const QString &login, const QString &password)
{
    return login.toUpper().contains(QLatin1String("MD5")) ? MD5HexUpper(password) : password;
}

bool ConnectAccountSet(db::Connection &connection, const AccountSetRow &row, const QString &password,
                       ServerTarget target, QString *error, bool *silent)
{
    if (silent)
        *silent = false;
    connection.close();
    db::ConnectionParams params;
    params.timeoutSeconds = row.timeOut;
    if (row.dbType == 0) {
        params.kind = db::SQLite;
        params.filePath = ResolveEmbeddedPath(row.dbName1);
    } else {
        params.kind = db::PostgreSQL;
        params.server = row.serverName;
        if (ResolveServerAddress(params.server)) {
            if (silent)
                *silent = true;
            return false;
        }
        params.database = target == ServerTarget::Maintenance ? QStringLiteral("postgres") : row.dbName2;
        params.login = row.userId;
        params.password = ServerPasswordFor(row.userId, password);
    }
    // Statements of an account set run without a time limit, whatever the server's default.
    if (!connection.open(params) || !SetCommandTimeouts(connection)) {
        if (error)
            *error = connection.lastError();
        connection.close();
        return false;
    }
    return true;
}
