#pragma once
// Passwords the program must hand back to a server (the account set's UserPass, the head-office
// password, the SMS gateway password, a remembered login password). They are stored in a
// protected form: "ENC1:" followed by the base64 of a random nonce and the authenticated
// encryption (libsodium secretbox) of the text, under the installation's key file
// AppDir + "data/secret.key" (made on first use, readable by its owner only).
//
// Older settings hold such values in clear or in the position-XOR form of ScramblePassword;
// they are still read, and a save writes the protected form.
#include <QString>
#include <optional>

class IniFile;

inline const QString SecretMarker = QStringLiteral("ENC1:");

// How an older program stored the value that has no marker.
enum class LegacySecret { Clear, Scrambled };

// Mode 0 scrambles, mode 1 unscrambles (the same steps: each character's low byte is XOR-ed with
// a key byte chosen by its position); any other mode leaves the result alone. The output is
// appended to result and has the text's length.
void ScramblePassword(const QString &text, int mode, QString &result);

// The protected form of the text; an empty text stays empty. Nothing when the key file cannot
// be made or read (the reason is logged).
std::optional<QString> ProtectSecret(const QString &clear);
// The clear text of a stored value: the protected form is opened with the key, a value without
// the marker is read in its legacy form. Nothing when a protected value does not open (altered,
// cut, or made under another key).
std::optional<QString> RevealSecret(const QString &stored, LegacySecret legacy);
bool IsProtectedSecret(const QString &stored);

QString SecretKeyPath();

// The same for a key of a settings file.
std::optional<QString> ReadIniSecret(const IniFile &ini, const QString &section, const QString &key,
                                     LegacySecret legacy);
bool WriteIniSecret(IniFile &ini, const QString &section, const QString &key, const QString &clear);
