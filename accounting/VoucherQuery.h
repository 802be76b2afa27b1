#pragma once
// The voucher list: the vouchers of whole days, of a voucher word as typed (empty: every word)
// and an approval state, in date and number order; without "SEE_ALL_DJ" only the operator's own.
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QDate>
#include <QString>

enum class VoucherState { All, Approved, Unapproved };

struct VoucherListFilter {
    QDate from, to;
    QString word;
    VoucherState state = VoucherState::All;
    QString maker; // ZDR; empty for every maker
};

struct VoucherListQuery {
    QString sql;
    db::Params params;
};
VoucherListQuery VoucherListStatement(const VoucherListFilter &filter);
