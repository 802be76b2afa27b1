#include "sales/SaleDialogs.h"

#include "core/DataModule.h"
#include "platform/settings/IniFile.h"

void OpenReplenishmentRequest(QWidget *owner)
{
    const QString section = QStringLiteral("XSD"), key = QStringLiteral("ID_BHD");
    const QString last = DefaultIni ? DefaultIni->readString(section, key) : QString();
    const std::optional<ReplenishmentShown> shown = RunPicker(ReplenishmentRequestWindow, ReplenishmentQuery{last, {}}, owner);
    // A window closed on no request (its request deleted) leaves the number kept before.
    if (shown && !shown->requestId.isEmpty() && DefaultIni && !DefaultIni->writeString(section, key, shown->requestId))
        qWarning("the replenishment request number could not be written to %s", qPrintable(DefaultIni->path()));
}
