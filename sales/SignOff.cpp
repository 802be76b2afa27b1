/*
 * Lets an employee who holds the price change right sign a delivery: opens the stored sale, finds
 * and verifies the signer, and saves the sale with the signer's name. VerifySigner returns the
 * name on success, and SaveSignOff writes the name it is given to QDR without verifying anything
 * itself, so the verdict has to come first.
 */
#include "sales/SignOff.h"

#include "core/DocumentStore.h"
#include "core/Passwords.h"
#include "core/Rights.h"
#include "core/StockPosting.h"
#include "platform/db/BatchGuard.h"
#include "platform/db/SqlText.h"
#include "sales/SalesDelivery.h"

Outcome OpenSignOffSale(const QString &id, db::Dataset &header, db::Dataset &lines)
{
    const db::Params params{{QStringLiteral("ID"), id}};
    if (header.open(QStringLiteral("select * from XSD_ZB where ID=:ID"), params)
        && lines.open(QStringLiteral("select * from XSD_MX where ID=:ID order by XH"), params))
        return {};
    // An active header means that the lines failed. The reason is read before the closes, and both
    // are closed so that no half-opened sale remains.
    const QString reason = header.isActive() ? lines.lastError() : header.lastError();
    header.close();
    lines.close();
    return Outcome::failure(reason);
}

// The text matches as a whole code or as any part of DLMC, within the one department. It is
// escaped for the pattern, so a typed % stands for itself. Finding nobody is a success with an
// empty list.
Result<QList<CodeChoice>> FindSigners(db::Connection &connection, const QString &text, const QString &department)
{
    QList<CodeChoice> found;
    const bool read = connection.forEachRow(
        QStringLiteral("select BM,MC from BM_YG where BMBM=:dept and (BM=:text or DLMC like :pattern") + db::likeEscapeSql()
            + QStringLiteral(") order by BM"),
        {{QStringLiteral("dept"), department},
         {QStringLiteral("text"), text},
         {QStringLiteral("pattern"), QString(QLatin1Char('%') + db::likeText(text, false) + QLatin1Char('%'))}},
        [&](const db::Row &row) { found.append({row.value(0).toString(), row.value(1).toString()}); });
    if (!read)
        return Outcome::failure(connection.lastError());
    return found;
}

// The right is examined only after the password matched. An unknown code, an employee of another
// department and a wrong password all give the same verdict.
SignerVerdict VerifySigner(db::Connection &connection, const QString &code, const QString &department,
                           const QString &typedPassword)
{
    // Tells a missing employee from one whose stored password is empty.
    bool found = false;
    QString stored, rights, name;
    const bool read = connection.forEachRow(QStringLiteral("select MM,QX_QT,MC from BM_YG where BM=:code and BMBM=:dept"),
                                            {{QStringLiteral("code"), code}, {QStringLiteral("dept"), department}},
                                            [&](const db::Row &row) {
                                                found = true;
                                                stored = row.value(0).toString();
                                                rights = row.value(1).toString();
                                                name = row.value(2).toString();
                                            });
    if (!read)
        return {SignerVerdict::ReadFailed, connection.lastError(), {}};
    if (!found || !PasswordMatches(typedPassword, stored))
        return {SignerVerdict::WrongPassword, WrongSignerPasswordText, {}};
    if (!RightHeld(rights, PriceChangeRight))
        return {SignerVerdict::LacksRight, MissingOtherRightText(connection, PriceChangeRight), {}};
    return {SignerVerdict::Signs, {}, name};
}

Outcome SaveSignOff(db::Connection &connection, db::Dataset &header, db::Dataset &lines, const QString &signerName)
{
    // Set up before the first edit and dismissed only after the commit, so each early return
    // leaves it in force for both datasets.
    db::BatchGuard guard({&header, &lines});
    header.edit();
    header[QStringLiteral("QDR")].setValue(signerName);
    header.post();
    db::Transaction transaction(connection);
    const QString id = header[QStringLiteral("ID")].asString();
    // The approval test and the write share one transaction with the stored header locked, so the
    // sale cannot be approved between them.
    if (const Outcome unapproved =
            LockUnapproved(connection, transaction, DeliveryHeaderTable, id, QStringLiteral("该单已审核通过，不能修改！"));
        !unapproved)
        return unapproved;
    if (const Result<QString> written =
            ClaimWriteAndCommit(connection, transaction, DeliveryKind, DeliveryHeaderTable, id, false, {&header, &lines});
        !written)
        return written.outcome();
    guard.dismiss();
    return {};
}
