#pragma once
// Operator passwords (BM_YG.MM, GG_XTBL.AdminPassword): stored as a salted, memory-hard digest
// (Argon2id string form, which begins with the marker "$argon2id$"). A stored value without the
// marker, a clear password written by older data, matches nothing: the account-set upgrade
// protects such values first. An empty stored value matches only an empty password.
#include <QString>

QString ProtectPassword(const QString &typed);
bool PasswordMatches(const QString &typed, const QString &stored);
bool IsProtectedPassword(const QString &stored);
