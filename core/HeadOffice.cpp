#include "core/HeadOffice.h"
#include "core/DataModule.h"
#include "core/Secrets.h"

namespace {

const QString Section = QStringLiteral("JK");

} // namespace

HeadOfficeSettings ReadHeadOfficeSettings()
{
    return {DefaultIni->readString(Section, QStringLiteral("Server")), DefaultIni->readString(Section, QStringLiteral("User")),
            DefaultIni->readString(Section, QStringLiteral("Dbname"))};
}

QString HeadOfficePassword()
{
    return ReadIniSecret(*DefaultIni, Section, QStringLiteral("Password"), LegacySecret::Clear).value_or(QString());
}

Outcome SaveHeadOfficeSettings(const HeadOfficeSettings &settings, const QString &newPassword)
{
    DefaultIni->writeString(Section, QStringLiteral("Server"), settings.server.trimmed());
    DefaultIni->writeString(Section, QStringLiteral("User"), settings.user.trimmed());
    DefaultIni->writeString(Section, QStringLiteral("Dbname"), settings.database.trimmed());
    if (!newPassword.isEmpty() && !WriteIniSecret(*DefaultIni, Section, QStringLiteral("Password"), newPassword))
        return Outcome::failure(QStringLiteral("保存失败！原因：密码无法加密保存"));
    return {};
}
