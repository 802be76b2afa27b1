/*
 * Keeps the head office connection settings in section JK of DefaultIni, builds the TLS part of
 * the connection options from them, and gives a store its identity. Reading and saving treat bad
 * values differently: ReadHeadOfficeSettings ignores an unknown mode or a timeout out of range and
 * keeps the structure's initial value, while SaveHeadOfficeSettings refuses them with a message.
 * The password travels apart from the settings structure, through the ini secret functions. The
 * identity lives in GG_XTBL, is made on first request, and is the source of the store's number
 * part.
 */
#include "core/HeadOffice.h"
#include "core/DataModule.h"
#include "core/Secrets.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QUuid>

namespace {

const QString Section = QStringLiteral("JK");
const QString SslModeKey = QStringLiteral("SslMode");
const QString TimeoutKey = QStringLiteral("ConnectTimeout");
const QString RootCertificateKey = QStringLiteral("SslRootCert");

// A value of the connection string in single quotes, its backslashes and quotes escaped.
QString connectionValue(QString text)
{
    // Backslashes go first; done second, the ones added before the quotes would be doubled as
    // well. The text a'b\c becomes 'a\'b\\c'.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// The first column of the first row (null when there is none); false on an error.
bool lookup(db::Connection &connection, const QString &sql, QVariant &value)
{
    QSqlQuery query;
    if (!connection.run(query, sql))
        return false;
    value = query.next() ? query.value(0) : QVariant();
    return true;
}

} // namespace

// The sslmode values of PostgreSQL's client library, in lower case. Callers compare with exact
// case, so text from outside is lower-cased first.
const QStringList &HeadOfficeSslModes()
{
    static const QStringList modes{QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                                   QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    return modes;
}

// These three can end in an unencrypted connection. An empty mode gives false, because
// EffectiveSslMode turns it into require or verify-full.
bool IsUnsafeSslMode(const QString &mode)
{
    return mode == QStringLiteral("disable") || mode == QStringLiteral("allow") || mode == QStringLiteral("prefer");
}

QString EffectiveSslMode(const HeadOfficeSettings &settings)
{
    if (!settings.sslMode.isEmpty())
        return settings.sslMode;
    // Without a chosen mode, a root certificate raises the default to verify-full, which also
    // checks the server's certificate and host name; without one, require only demands encryption.
    return settings.rootCertificate.isEmpty() ? QStringLiteral("require") : QStringLiteral("verify-full");
}

HeadOfficeSettings ReadHeadOfficeSettings()
{
    HeadOfficeSettings settings{DefaultIni->readString(Section, QStringLiteral("Server")), DefaultIni->readString(Section, QStringLiteral("User")),
                                DefaultIni->readString(Section, QStringLiteral("Dbname"))};
    // Spelling in the file is forgiven: " Require " is read as "require".
    const QString sslMode = DefaultIni->readString(Section, SslModeKey).trimmed().toLower();
    if (HeadOfficeSslModes().contains(sslMode))
        settings.sslMode = sslMode;
    const int timeout = DefaultIni->readInteger(Section, TimeoutKey, DefaultHeadOfficeTimeout);
    if (timeout >= 1 && timeout <= MaxHeadOfficeTimeout)
        settings.connectTimeout = timeout;
    settings.rootCertificate = DefaultIni->readString(Section, RootCertificateKey).trimmed();
    return settings;
}

QString HeadOfficeTlsOptions(const HeadOfficeSettings &settings)
{
    // The parts are joined by a semicolon, as in sslmode=verify-full;sslrootcert='C:/ca.crt'. Only
    // the path is quoted, since the mode is a plain word.
    QString options = QStringLiteral("sslmode=") + EffectiveSslMode(settings);
    if (!settings.rootCertificate.isEmpty())
        options += QStringLiteral(";sslrootcert=") + connectionValue(settings.rootCertificate);
    return options;
}

QString HeadOfficePassword()
{
    // When no secret can be obtained the result is an empty string, so a caller cannot tell that
    // case from an empty password.
    return ReadIniSecret(*DefaultIni, Section, QStringLiteral("Password"), LegacySecret::Clear).value_or(QString());
}

Outcome SaveHeadOfficeSettings(const HeadOfficeSettings &settings, const QString &newPassword)
{
    // All the checks on the settings come before the first write, so refused settings leave the
    // file untouched. An empty mode is allowed and stored as such, which leaves the choice to
    // EffectiveSslMode at each use.
    if (!settings.sslMode.isEmpty() && !HeadOfficeSslModes().contains(settings.sslMode))
        return Outcome::failure(QStringLiteral("保存失败！原因：加密方式[") + settings.sslMode + QStringLiteral("]无效"));
    if (settings.connectTimeout < 1 || settings.connectTimeout > MaxHeadOfficeTimeout)
        return Outcome::failure(QStringLiteral("保存失败！原因：连接超时应在1到%1秒之间").arg(MaxHeadOfficeTimeout));
    const QString rootCertificate = settings.rootCertificate.trimmed();
    // A semicolon would end the option early in the string of HeadOfficeTlsOptions, so such a path
    // is refused along with one that is not an existing file.
    if (!rootCertificate.isEmpty() && (rootCertificate.contains(QLatin1Char(';')) || !QFileInfo(rootCertificate).isFile()))
        return Outcome::failure(QStringLiteral("保存失败！原因：根证书文件[") + rootCertificate + QStringLiteral("]无效"));
    DefaultIni->writeString(Section, QStringLiteral("Server"), settings.server.trimmed());
    DefaultIni->writeString(Section, QStringLiteral("User"), settings.user.trimmed());
    DefaultIni->writeString(Section, QStringLiteral("Dbname"), settings.database.trimmed());
    DefaultIni->writeString(Section, SslModeKey, settings.sslMode);
    DefaultIni->writeInteger(Section, TimeoutKey, settings.connectTimeout);
    DefaultIni->writeString(Section, RootCertificateKey, rootCertificate);
    // An empty new password means "unchanged" and keeps the stored one. This is the last write: if
    // it fails, the other settings are already stored.
    if (!newPassword.isEmpty() && !WriteIniSecret(*DefaultIni, Section, QStringLiteral("Password"), newPassword))
        return Outcome::failure(QStringLiteral("保存失败！原因：密码无法加密保存"));
    return {};
}

Result<QString> StoreIdentity(db::Connection &store)
{
    const QString select = QStringLiteral("select StoreID from GG_XTBL");
    QVariant stored;
    if (!lookup(store, select, stored))
        return Outcome::failure(store.lastError());
    if (!stored.toString().trimmed().isEmpty())
        return stored.toString().trimmed();
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The condition protects an identity that is already there, and the value is read again
    // afterwards so that the caller gets what the table holds.
    if (!store.exec(QStringLiteral("update GG_XTBL set StoreID=:id where StoreID is null or StoreID=''"), {{QStringLiteral("id"), made}}))
        return Outcome::failure(store.lastError());
    if (store.lastRowsAffected() == 0)
        return Outcome::failure(QStringLiteral("系统参数表(GG_XTBL)没有记录，无法确定门店标识！"));
    if (!lookup(store, select, stored))
        return Outcome::failure(store.lastError());
    return stored.toString().trimmed();
}

// Account set type 0 has no number part, and a failed StoreIdentity gives an empty string too,
// without its message. For other types the call may write to the database, as it creates a missing
// identity.
QString StoreNumberPart(db::Connection &set, int accountSetType)
{
    if (accountSetType == 0)
        return {};
    const Result<QString> identity = StoreIdentity(set);
    if (!identity)
        return {};
    // The hyphens are removed before cutting, so they do not use up digits: if StoreNumberDigits
    // were 10, "3f2504e0-4f89-..." would give "3F2504E04F".
    return QString(identity.value()).remove(QLatin1Char('-')).left(StoreNumberDigits).toUpper();
}
