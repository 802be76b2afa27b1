#include "accounting/VoucherQuery.h"

VoucherListQuery VoucherListStatement(const VoucherListFilter &filter)
{
    // The upper bound is the next day's start, so a voucher stamped with a time on the last day is listed.
    VoucherListQuery query{QStringLiteral("select * from JZPZ_ZB where RQ>=:rq1 and RQ<:rq2"),
                           {{QStringLiteral("rq1"), filter.from.startOfDay()}, {QStringLiteral("rq2"), filter.to.addDays(1).startOfDay()}}};
    if (!filter.word.isEmpty()) {
        query.sql += QStringLiteral(" and PZZ=:word");
        query.params.insert(QStringLiteral("word"), filter.word);
    }
    if (filter.state != VoucherState::All) {
        query.sql += QStringLiteral(" and SH=:sh");
        query.params.insert(QStringLiteral("sh"), filter.state == VoucherState::Approved ? QStringLiteral("T") : QStringLiteral("F"));
    }
    if (!filter.maker.isEmpty()) {
        query.sql += QStringLiteral(" and ZDR=:maker");
        query.params.insert(QStringLiteral("maker"), filter.maker);
    }
    query.sql += QStringLiteral(" order by RQ,ID");
    return query;
}
