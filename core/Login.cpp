/*
 * Decides whether an operator may log in, and keeps the login state and the remembered logins.
 * CheckOperator finds the operator in the account database and passes the password comparison to
 * LimitedPasswordCheck, which first asks the registry's table GG_DLSB whether the login must still
 * wait and afterwards counts the try. After an Ok the row it filled is meant for ApplyOperator,
 * which sets the global operator state, and for RememberLogin, which writes GG_DL in the registry.
 * Two databases are therefore involved: the registry for counts and remembered logins, the account
 * set for operators, passwords and the log.
 */
#include "core/Login.h"
#include "core/DataModule.h"
#include "core/OperationLog.h"
#include "core/Passwords.h"
#include "core/Secrets.h"

#include <QDebug>
#include <QSqlQuery>
#include <algorithm>

Outcome PrepareAccountSetList(db::Connection &registry)
{
    // Column names are compared without regard to case, so a column reported as "zttype" is not
    // added a second time.
    if (!registry.tableColumns(QStringLiteral("GG_ZT")).contains(QStringLiteral("ZTType"), Qt::CaseInsensitive)) {
        if (!registry.exec(QStringLiteral("alter table GG_ZT add ZTType int null")) || !registry.exec(QStringLiteral("update GG_ZT set ZTType=0")))
            return Outcome::failure(registry.lastError());
        // The table's structure has just changed; without this a cached column list could still
        // lack ZTType.
        registry.invalidateSchema();
    }
    return {};
}

int PreselectedAccountSet(const QList<AccountSetRow> &rows)
{
    // With several rows marked as default the last one wins. An empty list gives 0 as well, so the
    // caller must check for rows before using the index.
    int selected = 0;
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].isDefault == 1)
            selected = i;
    return selected;
}

Outcome EnsureAdministratorLogin(db::Connection &registry)
{
    if (registry.scalar(QStringLiteral("select count(*) from GG_DL")).toInt() > 0)
        return {};
    // If protecting the password fails, an empty text is stored rather than the password in clear.
    if (registry.exec(QStringLiteral("insert into GG_DL (BM, MC, DLMC, MM, JZMM) values ('000', '管理员', 'admin', :mm, 'T')"),
                      {{"mm", ProtectSecret(DefaultAdminPassword()).value_or(QString())}}))
        return {};
    return Outcome::failure(registry.lastError());
}

namespace {

// Keeps two cases apart: *ok is false when the query fails, while a missing row or empty column
// gives an empty text with *ok true, which AdministratorPasswordMatches takes as "none stored".
QString administratorPassword(db::Connection &account, bool *ok)
{
    QSqlQuery q;
    *ok = account.run(q, QStringLiteral("select AdminPassword as MM from GG_XTBL"));
    const QString stored = *ok && q.next() ? q.value(0).toString() : QString();
    return stored;
}

} // namespace

int LoginWaitAfter(int wrongPasswords)
{
    if (wrongPasswords < FreeLoginTries)
        return 0;
    const int doublings = wrongPasswords - FreeLoginTries;
    // The fifth wrong password gives 1 s, the sixth 2 s, the seventh 4 s and the tenth 32 s; from
    // the eleventh on it is 60 s. Testing doublings first also keeps the shift small, since a
    // large count would shift past the width of an int.
    return doublings >= 6 ? LongestLoginWait : std::min(LongestLoginWait, 1 << doublings);
}

QString LoginWaitText(int seconds)
{
    return QStringLiteral("登录密码错误次数过多，请%1秒后再试！").arg(seconds);
}

QString LoginTriesKey(db::Connection &account)
{
    return account.isSQLite() ? account.params().filePath : account.params().server + QLatin1Char('/') + account.params().database;
}

namespace {

const QString TriesTable = QStringLiteral("GG_DLSB");

// Reading, counting and clearing all take their key from here, so a long path is shortened to its
// last 200 characters in the same way each time.
db::Params triesKey(const QString &accountSet, const QString &code)
{
    return {{QStringLiteral("zt"), accountSet.right(200)}, {QStringLiteral("dl"), code}};
}

} // namespace

// Gives 0 when the table is missing or the query fails, so the login is then not held back.
int LoginWaitLeft(const QString &accountSet, const QString &code, const QDateTime &now)
{
    int left = 0;
    WithRegistry([&](db::Connection &registry) {
        QSqlQuery q;
        if (!registry.tableExists(TriesTable)
            || !registry.run(q, QStringLiteral("select CS, SJ from GG_DLSB where ZT=:zt and DLMC=:dl"), triesKey(accountSet, code)))
            return false;
        // The wait runs from the last wrong try: with 7 wrong passwords it is 4 s, so 1 s later 3
        // s are left. A wait that is over would come out negative and is cut to 0.
        if (q.next())
            left = std::max(0, int(LoginWaitAfter(q.value(0).toInt()) - q.value(1).toDateTime().secsTo(now)));
        return true;
    });
    return left;
}

// Returns 0 after a right password and also when the try could not be counted, so
// LimitedPasswordCheck then neither logs nor announces a wait.
int CountLoginTry(const QString &accountSet, const QString &code, bool right, const QDateTime &now)
{
    int wrong = 0;
    WithRegistry([&](db::Connection &registry) {
        if (!registry.tableExists(TriesTable))
            return false;
        db::Params params = triesKey(accountSet, code);
        if (right)
            return registry.exec(QStringLiteral("delete from GG_DLSB where ZT=:zt and DLMC=:dl"), params);
        params.insert(QStringLiteral("sj"), now);
        // One statement starts the count at 1 or raises it. It needs a unique key on (ZT, DLMC) in
        // the table; without one the conflict clause is rejected. DLMC holds the operator code
        // here, not the typed login name.
        const bool counted = registry.exec(QStringLiteral("insert into GG_DLSB (ZT, DLMC, CS, SJ) values (:zt, :dl, 1, :sj) "
                                                          "on conflict (ZT, DLMC) do update set CS = GG_DLSB.CS + 1, SJ = excluded.SJ"),
                                           params);
        wrong = counted ? registry.scalar(QStringLiteral("select CS from GG_DLSB where ZT=:zt and DLMC=:dl"), triesKey(accountSet, code)).toInt() : 0;
        if (!counted)
            qWarning().noquote() << "login tries:" << registry.lastError();
        return counted;
    });
    return wrong;
}

LoginResult LimitedPasswordCheck(db::Connection &account, const QString &code, const QString &name,
                                 const std::function<bool()> &matches, QString &message)
{
    const QString key = LoginTriesKey(account);
    const QDateTime now = QDateTime::currentDateTime();
    // Tested before matches() is called, so a try during the wait learns nothing about the
    // password, and it does not raise the count or restart the wait.
    if (const int left = LoginWaitLeft(key, code, now); left > 0) {
        message = LoginWaitText(left);
        return LoginResult::MustWait;
    }
    const bool right = matches();
    const int wrong = CountLoginTry(key, code, right, now);
    if (right)
        return LoginResult::Ok;
    // The first entry is written at the fifth wrong password in a row, because LoginWaitAfter
    // gives 0 below that.
    if (const int wait = LoginWaitAfter(wrong); wait > 0)
        WriteLog(account, code, name, QStringLiteral("登录密码连续错误%1次，下次须等待%2秒").arg(wrong).arg(wait));
    return LoginResult::WrongPassword;
}

bool AdministratorPasswordMatches(const QString &typed, const QString &stored)
{
    return stored.isEmpty() ? typed == DefaultAdminPassword() : PasswordMatches(typed, stored);
}

// The row is filled before the password is compared, so its contents may be used only when the
// result is Ok.
LoginResult CheckOperator(db::Connection &account, const QString &loginName, const QString &password,
                          OperatorRow &row, QString &message)
{
    message.clear();
    if (loginName.isEmpty()) {
        message = QStringLiteral("[登录名称]还没有填写呢!");
        return LoginResult::EmptyName;
    }
    QString stored;
    // This name in any letter case leads to the administrator and is not looked up among the
    // employees.
    const bool administrator = loginName.compare(QLatin1String("admin"), Qt::CaseInsensitive) == 0;
    if (administrator) {
        bool ok = false;
        stored = administratorPassword(account, &ok);
        if (!ok) {
            message = account.lastError();
            return LoginResult::DatabaseError;
        }
        // The department and all rights stay empty for the administrator; FillDeptList later
        // replaces the empty department with the first one in its list.
        row = OperatorRow{QStringLiteral("000"), {}, QStringLiteral("管理员"), {}, {}, {}, {}, {}};
    } else {
        QSqlQuery q;
        // Login name and employee code are both accepted. The tries are counted under the BM
        // found, so both ways of typing share one count.
        if (!account.run(q, QStringLiteral("select * from BM_YG where DLMC=:n or BM=:n"), {{"n", loginName}})) {
            message = account.lastError();
            return LoginResult::DatabaseError;
        }
        if (!q.next()) {
            message = QStringLiteral("[登录名称]不存在,请重新填写!");
            return LoginResult::NoSuchName;
        }
        auto text = [&](const char *column) { return q.value(QLatin1String(column)).toString(); };
        row = OperatorRow{text("BM"), text("ID"), text("MC"), text("BMBM"), text("QX_CD"), text("QX_DJ"), text("QX_BM"), text("QX_QT")};
        // The needed columns are read here because the q.next() below, which looks for a second
        // match, moves the query off this row.
        const bool enabled = text("QY_FLAG") == QLatin1String("T");
        stored = text("MM");
        if (q.next()) {
            // One login name, one operator: never guess between two employees.
            message = QStringLiteral("[登录名称]对应多个员工,请在员工资料中修改登录名称!");
            return LoginResult::AmbiguousName;
        }
        if (!enabled) {
            message = QStringLiteral("员工[") + row.name + QStringLiteral("]已停止使用!");
            return LoginResult::Disabled;
        }
    }
    return LimitedPasswordCheck(
        account, row.code, row.name,
        [&] { return administrator ? AdministratorPasswordMatches(password, stored) : PasswordMatches(password, stored); }, message);
}

// Overwrites the whole global login state without checking anything, so call it only with a row
// from a successful CheckOperator.
void ApplyOperator(const OperatorRow &row, const QString &loginName, const QString &password)
{
    CurrentLoginName = loginName;
    CurrentPassword = ProtectPassword(password);
    CurrentOperatorCode = row.code;
    CurrentOperatorName = row.name;
    CurrentOperatorId = row.id;
    CurrentOperatorDept = row.dept;
    MenuRights = row.menuRights;
    DocRights = row.docRights;
    DeptRights = row.deptRights;
    OtherRights = row.otherRights;
}

Outcome RememberLogin(db::Connection &registry, const OperatorRow &row, const QString &loginName,
                      const QString &password, bool remember)
{
    // With remember off, MM is written as empty text and JZMM as "F", which also wipes a password
    // remembered earlier for this operator.
    const db::Params p{{"bm", row.code}, {"mc", row.name}, {"dl", loginName},
                       {"mm", remember ? ProtectSecret(password).value_or(QString()) : QString()}, {"jz", remember ? "T" : "F"}};
    db::Transaction transaction(registry);
    const bool exists = registry.scalar(QStringLiteral("select count(*) from GG_DL where BM=:bm"), p).toInt() > 0;
    const bool ok = exists
        ? registry.exec(QStringLiteral("update GG_DL set MC=:mc, DLMC=:dl, MM=:mm, JZMM=:jz where BM=:bm"), p)
        : registry.exec(QStringLiteral("insert into GG_DL (BM, MC, DLMC, MM, JZMM) values (:bm, :mc, :dl, :mm, :jz)"), p);
    // The commit is tried only when the write succeeded, and a failed commit is reported like a
    // failed write.
    if (ok && transaction.commit())
        return {};
    return Outcome::failure(registry.lastError());
}

QString RememberedPassword(const QString &stored)
{
    return RevealSecret(stored, LegacySecret::Scrambled).value_or(QString());
}

QString LoginDocNumberSite(int dbType, int position)
{
    // Kind 0 at position 2 gives "02"; any other kind gives "12".
    return QString::number(dbType == 0 ? 0 : 1) + QString::number(position);
}

QString SwitchDocNumberSite(int dbType, int position)
{
    // Digit order and counting differ from LoginDocNumberSite, so the two cannot stand in for each
    // other: kind 0 at position 2 gives "30" here, any other kind "31".
    return QString::number(position + 1) + QString::number(dbType == 0 ? 0 : 1);
}
