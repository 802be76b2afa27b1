#pragma once
// The head-office server database a store reaches: section JK of "Default.ini".
#include "platform/Outcome.h"

#include <QString>

struct HeadOfficeSettings {
    QString server;   // name, address, "name,port", or an account of the address lookup service
    QString user;     // empty: the server's own authentication of this computer
    QString database;
};

HeadOfficeSettings ReadHeadOfficeSettings();
// The stored password in clear; empty when none or unreadable.
QString HeadOfficePassword();
// Writes the settings; the password in the protected form, an empty one keeping the stored one.
Outcome SaveHeadOfficeSettings(const HeadOfficeSettings &settings, const QString &newPassword);
