#include "core/HeadOffice.h"
#include "core/DataModule.h"
#include "core/Secrets.h"

#include <QFileInfo>

namespace {

const QString Section = QStringLiteral("JK");
const QString SslModeKey = QStringLiteral("SslMode");
const QString TimeoutKey = QStringLiteral("ConnectTimeout");
const QString RootCertificateKey = QStringLiteral("SslRootCert");

// A value of the connection string in single quotes, its backslashes and quotes escaped.
QString connectionValue(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace

const QStringList &HeadOfficeSslModes()
{
    static const QStringList modes{QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                                   QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    return modes;
}

HeadOfficeSettings ReadHeadOfficeSettings()
{
    HeadOfficeSettings settings{DefaultIni->readString(Section, QStringLiteral("Server")), DefaultIni->readString(Section, QStringLiteral("User")),
                                DefaultIni->readString(Section, QStringLiteral("Dbname"))};
    const QString sslMode = DefaultIni->readString(Section, SslModeKey, DefaultHeadOfficeSslMode).trimmed().toLower();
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
    QString options = QStringLiteral("sslmode=") + settings.sslMode;
    if (!settings.rootCertificate.isEmpty())
        options += QStringLiteral(";sslrootcert=") + connectionValue(settings.rootCertificate);
    return options;
}

QString HeadOfficePassword()
{
    return ReadIniSecret(*DefaultIni, Section, QStringLiteral("Password"), LegacySecret::Clear).value_or(QString());
}

Outcome SaveHeadOfficeSettings(const HeadOfficeSettings &settings, const QString &newPassword)
{
    if (!HeadOfficeSslModes().contains(settings.sslMode))
        return Outcome::failure(QStringLiteral("保存失败！原因：加密方式[") + settings.sslMode + QStringLiteral("]无效"));
    if (settings.connectTimeout < 1 || settings.connectTimeout > MaxHeadOfficeTimeout)
        return Outcome::failure(QStringLiteral("保存失败！原因：连接超时应在1到%1秒之间").arg(MaxHeadOfficeTimeout));
    const QString rootCertificate = settings.rootCertificate.trimmed();
    if (!rootCertificate.isEmpty() && (rootCertificate.contains(QLatin1Char(';')) || !QFileInfo(rootCertificate).isFile()))
        return Outcome::failure(QStringLiteral("保存失败！原因：根证书文件[") + rootCertificate + QStringLiteral("]无效"));
    DefaultIni->writeString(Section, QStringLiteral("Server"), settings.server.trimmed());
    DefaultIni->writeString(Section, QStringLiteral("User"), settings.user.trimmed());
    DefaultIni->writeString(Section, QStringLiteral("Dbname"), settings.database.trimmed());
    DefaultIni->writeString(Section, SslModeKey, settings.sslMode);
    DefaultIni->writeInteger(Section, TimeoutKey, settings.connectTimeout);
    DefaultIni->writeString(Section, RootCertificateKey, rootCertificate);
    if (!newPassword.isEmpty() && !WriteIniSecret(*DefaultIni, Section, QStringLiteral("Password"), newPassword))
        return Outcome::failure(QStringLiteral("保存失败！原因：密码无法加密保存"));
    return {};
}
