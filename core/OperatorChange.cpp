/*
 * Swaps the logged-in operator of the running program, changes that operator's own password and
 * tests a typed password against the login state. The administrator's password lives in GG_XTBL
 * and an employee's in BM_YG, so reading and writing both branch on IsAdministrator. A password
 * change runs in a fixed order: read the stored value, test the old password, test the new one,
 * write the database, then the login state, and last the remembered login in the registry.
 */
#include "core/OperatorChange.h"
#include "core/DataModule.h"
#include "core/Login.h"
#include "core/OperationLog.h"
#include "core/Passwords.h"
#include "core/Registry.h"
#include "core/Rights.h"
#include "core/Secrets.h"
#include "core/Settings.h"

#include <QDebug>

LoginResult HandOverOperator(db::Connection &account, const QString &loginName, const QString &password,
                             QString &message)
{
    OperatorRow row;
    const LoginResult result = CheckOperator(account, loginName, password, row, message);
    // A refused login returns here, before the log, the operator globals or the open queries have
    // been touched.
    if (result != LoginResult::Ok)
        return result;
    // Logged before ApplyOperator because WriteLog takes the operator from the globals; afterwards
    // the row would name the new one.
    WriteLog(QStringLiteral("退出系统(后台)"));
    ApplyOperator(row, loginName, password);
    FormDM->closeScratchQueries();
    // The right is asked after ApplyOperator, so that it is the new operator's right that decides.
    CostHidden = OtherRightDenied(nullptr, QStringLiteral("SEE_CB"));
    WriteLog(QStringLiteral("进入系统(后台)"));
    return LoginResult::Ok;
}

namespace {

Result<QString> storedOwnPassword(db::Connection &account)
{
    QSqlQuery q;
    const bool ok = IsAdministrator()
        ? account.run(q, QStringLiteral("select AdminPassword from GG_XTBL"))
        : account.run(q, QStringLiteral("select MM from BM_YG where BM=:bm"), {{"bm", CurrentOperatorCode}});
    if (!ok)
        return Outcome::failure(QStringLiteral("密码更改失败！原因：") + account.lastError());
    // A missing row gives an empty text and not a failure; the comparison with the typed password
    // follows in the caller.
    const QString stored = q.next() ? q.value(0).toString() : QString();
    return stored;
}

// The registry's remembered password of the operator's login follows the change, so that the next
// login offers the new one. The login window closes the registry when it is done, so the forced
// change after a login finds it closed: it is opened for this one update then.
void updateRememberedPassword(const QString &newTyped)
{
    WithRegistry([&](db::Connection &registry) {
        const std::optional<QString> stored = ProtectSecret(newTyped);
        // The condition JZMM='T' limits the update to logins whose password is remembered already.
        // When protecting fails, the old password is blanked and the mark set to 'F', so no
        // outdated one is offered.
        const bool written = stored
            ? registry.exec(QStringLiteral("update GG_DL set MM=:mm where BM=:bm and JZMM='T'"), {{"mm", *stored}, {"bm", CurrentOperatorCode}})
            : registry.exec(QStringLiteral("update GG_DL set MM='', JZMM='F' where BM=:bm"), {{"bm", CurrentOperatorCode}});
        // A failure here is just a warning, because the database already holds the new password.
        if (!written)
            qWarning().noquote() << "remembered login:" << registry.lastError();
        return written;
    });
}

} // namespace

Outcome ChangeOwnPassword(db::Connection &account, const QString &oldTyped,
                          const QString &newTyped, const QString &verify)
{
    const Result<QString> stored = storedOwnPassword(account);
    if (!stored)
        return stored.outcome();
    if (!(IsAdministrator() ? AdministratorPasswordMatches(oldTyped, stored.value()) : PasswordMatches(oldTyped, stored.value())))
        return Outcome::failure(QStringLiteral("[原密码]错，请重新填写！"));
    if (newTyped.isEmpty())
        return Outcome::failure(QStringLiteral("[新密码]还没有填写呢！"));
    if (newTyped != verify)
        return Outcome::failure(QStringLiteral("[新密码]与[验证密码]不一致！，请重新填写！"));
    const db::Params params{{"mm", ProtectPassword(newTyped)}, {"bm", CurrentOperatorCode}};
    const bool written = IsAdministrator()
        ? account.exec(QStringLiteral("update GG_XTBL set AdminPassword=:mm"), params)
        : account.exec(QStringLiteral("update BM_YG set MM=:mm where BM=:bm"), params);
    if (!written)
        return Outcome::failure(QStringLiteral("密码更改失败！原因：") + account.lastError());
    // An update that finds no row succeeds as SQL, so the row count is what tells that the
    // password was really stored.
    if (account.lastRowsAffected() != 1)
        return Outcome::failure(QStringLiteral("密码更改失败！原因：没有找到当前操作员的记录"));
    // The login state gets the very value written to the database, which CurrentPasswordMatches
    // compares against later.
    CurrentPassword = params.value("mm").toString();
    updateRememberedPassword(newTyped);
    return {};
}

bool AdministratorUsesInitialPassword(db::Connection &account)
{
    // A null AdminPassword reads as an empty text and so counts as the initial password too.
    return account.scalar(QStringLiteral("select AdminPassword from GG_XTBL")).toString().isEmpty();
}

bool CurrentPasswordMatches(const QString &typed)
{
    return PasswordMatches(typed, CurrentPassword);
}
