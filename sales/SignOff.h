#pragma once
// A manager's sign-off of better prices on a stored, unapproved sale (店长签单优惠): the signer is
// an employee of the sale's department who gives his login password and holds the right to change
// prices (SJTZ); the sale's lines and the signer's name (XSD_ZB.QDR) are then stored together.
// The header totals are left to the sale's window, which reads the sale again afterwards. The
// window is TFormXS_QDYH (sales/forms), run through SignOffWindow with the sale's number.
#include "core/Pickers.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QList>
#include <QString>
#include <QStringList>

struct SignOffQuery {
    QString saleId;
};
// Confirmed once the sign-off was stored.
inline const PickerKey<Confirmed, SignOffQuery> SignOffWindow{"TFormXS_QDYH"};

inline const QString SignOffLayout = QStringLiteral("XS_QDYH");
inline const QString PriceChangeRight = QStringLiteral("SJTZ");
inline const QString WrongSignerPasswordText = QStringLiteral("密码错,请重新填写！");
inline constexpr int SignerPasswordAttempts = 3; // the third wrong password closes the window
// The line fields whose change recomputes the line.
inline const QStringList SignOffLineFields = {QStringLiteral("SL"), QStringLiteral("YJ"), QStringLiteral("YJ_HS"),
                                              QStringLiteral("ZK"), QStringLiteral("DJ"), QStringLiteral("DJ_HS"),
                                              QStringLiteral("JE"), QStringLiteral("RT"), QStringLiteral("SE"),
                                              QStringLiteral("HJ")};

// The sale's header and its lines in line order. A failure closes both and gives the reason.
Outcome OpenSignOffSale(const QString &id, db::Dataset &header, db::Dataset &lines);

// The employees of the department whose code is the text or whose login name contains it (typed
// wildcards match only themselves).
Result<QList<CodeChoice>> FindSigners(db::Connection &connection, const QString &text, const QString &department);

struct SignerVerdict {
    enum Kind { Signs, WrongPassword, LacksRight, ReadFailed };
    Kind kind = ReadFailed;
    QString text; // the message to show (the reason, when the read failed)
    QString name; // the signer's name, when he signs
};
// The employee of that code in the sale's department signs when the typed password matches his
// by the login's rule and his other rights hold SJTZ. No such employee reads as a wrong password.
SignerVerdict VerifySigner(db::Connection &connection, const QString &code, const QString &department,
                           const QString &typedPassword);

// In one transaction: the stored header locked and refused when approved meanwhile
// ("该单已审核通过，不能修改！"), QDR := the signer's name, the header and the lines written. A
// row changed elsewhere since it was read fails the write. On failure nothing is stored and the
// datasets keep their unsaved state.
Outcome SaveSignOff(db::Connection &connection, db::Dataset &header, db::Dataset &lines, const QString &signerName);
