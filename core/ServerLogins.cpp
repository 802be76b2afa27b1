/*
 * Creates PostgreSQL login roles for an account set's database and changes the password of such a
 * role. Both operations check the boxes first, then the kind and state of the connection, and let
 * libpq turn the password into a verifier before they send a role statement. Creation runs on the
 * caller's connection, with the group role and its grants in the same transaction as the new
 * login. A password change opens a second connection as the login itself. The first failure ends
 * the operation and comes back as an Outcome.
 */
#include "core/ServerLogins.h"
#include "core/AccountConnect.h"
#include "platform/loader/Libpq.h"

#include <QSqlDriver>

namespace {

// Prefixes for failures after the box checks, whose own texts are returned without a prefix.
const QString CreateFailed = QStringLiteral("新建用户失败！原因：");
const QString ChangeFailed = QStringLiteral("修改密码失败！原因：");

// The first check that fails, in the order of the boxes.
Outcome filled(const QList<std::pair<QString, QString>> &boxes)
{
    for (const auto &[label, text] : boxes)
        if (text.isEmpty())
            return Outcome::failure(label + QStringLiteral("还没有填写呢！"));
    return {};
}

Outcome serverSetOnly(const db::Connection &connection, const QString &failed)
{
    // The kind is tested before the open state, so a local set is told that it has no logins at
    // all, not that it is disconnected.
    if (connection.kind() != db::PostgreSQL)
        return Outcome::failure(failed + QStringLiteral("当前帐套使用本地数据库文件，没有数据库登录用户。"));
    if (!connection.isOpen())
        return Outcome::failure(failed + QStringLiteral("数据库没有连接。"));
    return {};
}

// The SCRAM-SHA-256 verifier of the password, made by libpq on this computer.
Result<QString> scramVerifier(const db::Connection &connection, const QString &name, const QString &password)
{
    const QVariant handle = connection.database().driver()->handle();
    // The cast below trusts the variant's content, so the type name must match first; an invalid
    // handle matches neither spelling.
    if (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0)
        return Outcome::failure(QStringLiteral("不是PostgreSQL连接"));
    // constData points at the stored pointer, hence the extra dereference. The PGconn still
    // belongs to the driver and must not be closed here.
    PGconn *pg = *static_cast<PGconn *const *>(handle.constData());
    // Naming the algorithm makes the result independent of the server's password_encryption
    // setting.
    char *verifier = libpq::PQencryptPasswordConn(pg, password.toUtf8().constData(), name.toUtf8().constData(), "scram-sha-256");
    if (!verifier)
        return Outcome::failure(QString::fromUtf8(libpq::PQerrorMessage(pg)).trimmed());
    const QString text = QString::fromUtf8(verifier);
    // libpq allocated the text, so libpq must free it, after the copy above.
    libpq::PQfreemem(verifier);
    return text;
}

// Can be repeated for each new login: the role is created only when pg_roles lacks it, and
// granting a right already held changes nothing.
bool grantDataRights(db::Connection &connection, const QString &group)
{
    const QString role = QuotedIdentifier(group);
    const QString database = QuotedIdentifier(connection.params().database);
    // The lookup compares the bare name as a bound value; the statements need the quoted form,
    // since identifiers cannot be bound.
    if (connection.scalar(QStringLiteral("select count(*) from pg_roles where rolname=:r"), {{"r", group}}).toInt() == 0
        && !connection.exec(QStringLiteral("create role ") + role + QStringLiteral(" nologin")))
        return false;
    // "On all tables" and "on all sequences" reach only what exists now; the default privileges
    // cover what the role running this creates later.
    for (const QString &grant : QStringList{
             QStringLiteral("grant connect, temporary on database ") + database + QStringLiteral(" to ") + role,
             QStringLiteral("grant usage on schema public to ") + role,
             QStringLiteral("grant select, insert, update, delete on all tables in schema public to ") + role,
             QStringLiteral("grant usage, select, update on all sequences in schema public to ") + role,
             QStringLiteral("alter default privileges in schema public grant select, insert, update, delete on tables to ") + role,
             QStringLiteral("alter default privileges in schema public grant usage, select, update on sequences to ") + role,
         })
        if (!connection.exec(grant))
            return false;
    return true;
}

} // namespace

QString QuotedIdentifier(const QString &name)
{
    QString inner = name;
    // For example, a"b becomes "a""b". The quotes also stop PostgreSQL from folding the name to
    // lower case.
    return QLatin1Char('"') + inner.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString DataGroupRole(const QString &database)
{
    // Roles belong to the whole server, not to one database, so the name keeps the groups of
    // different databases apart.
    return QStringLiteral("kv_data_") + database;
}

Outcome CreateServerLogin(db::Connection &connection, const QString &name, const QString &password, const QString &verify)
{
    if (const Outcome checked = filled({{QStringLiteral("[用户名]"), name}, {QStringLiteral("[密码]"), password},
                                        {QStringLiteral("[验证密码]"), verify}});
        !checked)
        return checked;
    if (password != verify)
        return Outcome::failure(QStringLiteral("[密码]与[验证密码]不一致，请重新填写！"));
    if (const Outcome server = serverSetOnly(connection, CreateFailed); !server)
        return server;
    const Result<QString> verifier = scramVerifier(connection, name, ServerPasswordFor(name, password));
    if (!verifier)
        return Outcome::failure(CreateFailed + verifier.message());
    db::Transaction transaction(connection);
    // The chain stops at the first failure. The group must come before the login, because "in
    // role" needs it to exist, and the commit runs only when every statement succeeded.
    const bool created = transaction.active() && grantDataRights(connection, DataGroupRole(connection.params().database))
        && connection.exec(QStringLiteral("create role ") + QuotedIdentifier(name) + QStringLiteral(" login password ")
                           + db::Connection::quoted(verifier.value()) + QStringLiteral(" in role ")
                           + QuotedIdentifier(DataGroupRole(connection.params().database)))
        && transaction.commit();
    if (!created)
        return Outcome::failure(CreateFailed + connection.lastError());
    return {};
}

Outcome ChangeServerLoginPassword(const db::Connection &connection, const QString &name, const QString &oldPassword,
                                  const QString &newPassword, const QString &verify)
{
    if (const Outcome checked = filled({{QStringLiteral("[用户名]"), name}, {QStringLiteral("[原密码]"), oldPassword},
                                        {QStringLiteral("[新密码]"), newPassword}, {QStringLiteral("[验证密码]"), verify}});
        !checked)
        return checked;
    if (newPassword != verify)
        return Outcome::failure(QStringLiteral("[新密码]与[验证密码]不一致，请重新填写！"));
    if (const Outcome server = serverSetOnly(connection, ChangeFailed); !server)
        return server;
    // A copy with the login replaced: same server and database, while the caller's connection
    // keeps its own user.
    db::ConnectionParams params = connection.params();
    params.login = name;
    // The old password takes the same conversion as at creation, otherwise the server would refuse
    // a correct one.
    params.password = ServerPasswordFor(name, oldPassword);
    db::Connection own;
    if (!own.open(params))
        return Outcome::failure(ChangeFailed + own.lastError());
    const Result<QString> verifier = scramVerifier(own, name, ServerPasswordFor(name, newPassword));
    if (!verifier)
        return Outcome::failure(ChangeFailed + verifier.message());
    // PostgreSQL lets a role change its own password, so this needs no right to create roles.
    if (!own.exec(QStringLiteral("alter role ") + QuotedIdentifier(name) + QStringLiteral(" password ")
                  + db::Connection::quoted(verifier.value())))
        return Outcome::failure(ChangeFailed + own.lastError());
    return {};
}
