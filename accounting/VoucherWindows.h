#pragma once
// The voucher windows other subsystems open on a voucher number (the payroll and fixed-asset
// windows), reached through the window registry by these keys.
#include "core/Pickers.h"

#include <QString>

struct VoucherWindowQuery {
    QString id; // the voucher's number
};
// The entry window (created or brought forward) showing the voucher.
inline const PickerKey<Confirmed, VoucherWindowQuery> VoucherEntryWindow{"TFormZW_Jzpz.CreateForDoc"};
// The modal voucher window on the voucher, shown until it is closed.
inline const PickerKey<Confirmed, VoucherWindowQuery> VoucherCheckWindow{"TFormZW_JzpzShow.CreateForDoc"};
