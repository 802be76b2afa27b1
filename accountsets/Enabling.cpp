/*
 * Validates a typed year and month, writes them with the enabled flag to GG_XTBL, and mirrors that
 * row in shared login-state variables. SwitchEnabling checks first, updates inside a transaction,
 * and reloads through LoadEnablingState after the commit, so the variables come from the stored
 * row.
 */
#include "accountsets/Enabling.h"
#include "core/Settings.h"

#include <QRegularExpression>
#include <QSqlQuery>

Outcome CheckEnablingPeriod(const QString &year, const QString &firstMonth)
{
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    // The pattern alone would let "0001" through; the lower bound refuses anything before 1900.
    if (!fourDigits.match(year.trimmed()).hasMatch() || year.trimmed().toInt() < 1900)
        return Outcome::failure(QStringLiteral("[启用年度]应是4位数字的年份！"));
    bool isNumber = false;
    const int month = firstMonth.trimmed().toInt(&isNumber);
    // Empty text or "1.5" fails the conversion, while "07" passes as 7.
    if (!isNumber || month < 1 || month > 12)
        return Outcome::failure(QStringLiteral("[启用月份]应是1到12之间的数字！"));
    return {};
}

Outcome LoadEnablingState(db::Connection &connection)
{
    QSqlQuery row;
    if (!connection.run(row, QStringLiteral("select QYBJ, QYND, QYYF, DQYF from GG_XTBL")))
        return Outcome::failure(connection.lastError());
    if (!row.next())
        return Outcome::failure(QStringLiteral("系统参数表GG_XTBL没有数据"));
    // Reached only once a row is read, so a failed load leaves the earlier values. Any flag other
    // than "T", null included, means not enabled.
    AccountSetEnabled = row.value(0).toString() == QLatin1String("T");
    AccountYear = row.value(1).toInt();
    FirstPeriodMonth = row.value(2).toInt();
    CurrentPeriodMonth = row.value(3).toInt();
    return {};
}

Outcome SwitchEnabling(db::Connection &connection, bool enable, const QString &year, const QString &firstMonth)
{
    if (enable) {
        if (const Outcome checked = CheckEnablingPeriod(year, firstMonth); !checked)
            return checked;
    } else {
        const QVariant closed = connection.scalar(
            QStringLiteral("select count(*) from JZPZ_ZB where DJLX = 'JZ' and %1 = (select QYND from GG_XTBL)")
                .arg(connection.yearSql(QStringLiteral("RQ"))));
        // A count yields 0 when nothing matches, so null can only mean the query failed.
        if (closed.isNull())
            return Outcome::failure(connection.lastError());
        if (closed.toInt() > 0)
            return Outcome::failure(QStringLiteral("本会计年度已有%1张结转损益凭证，请先反结转到启用月份。").arg(closed.toInt()));
    }
    db::Transaction transaction(connection);
    // Cancelling keeps QYND and QYYF: with QYYF 3 and DQYF 7, DQYF returns to 3.
    const bool written = enable
        ? connection.exec(QStringLiteral("update GG_XTBL set QYBJ = 'T', QYND = :y, QYYF = :m, DQYF = :m"),
                          {{QStringLiteral("y"), year.trimmed().toInt()}, {QStringLiteral("m"), firstMonth.trimmed().toInt()}})
        : connection.exec(QStringLiteral("update GG_XTBL set QYBJ = 'F', DQYF = QYYF"));
    if (!written)
        return Outcome::failure(connection.lastError());
    if (!transaction.commit())
        return Outcome::failure(connection.lastError());
    return LoadEnablingState(connection);
}
