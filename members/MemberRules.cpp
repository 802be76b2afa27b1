/*
 * Reads one member's five stored amounts in a single query and answers with permission or the
 * reason for refusal, writing nothing.
 */
#include "members/MemberRules.h"

#include <QSqlQuery>

Outcome MemberDeletable(db::Connection &connection, const QString &code)
{
    QSqlQuery query(connection.database());
    if (!connection.run(query,
                        QStringLiteral("select YUSYE, YUFYE, YINSYE, YINFYE, CARD_YE from BM_WLDW where BM=:code"),
                        {{QStringLiteral("code"), code}}))
        return Outcome::failure(connection.lastError());
    if (!query.next())
        return {};
    // Amounts are tested one by one, so 50 and -50 do not cancel out; a null reads as 0.
    for (int column = 0; column < 5; ++column)
        if (query.value(column).toDouble() != 0)
            return Outcome::failure(QStringLiteral("当前行VIP会员往来金额不为零，不能删除！"));
    return {};
}
