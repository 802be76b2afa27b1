#pragma once
// Enabling the account set: from its opening balances into regular bookkeeping with an account
// year and a current accounting month (GG_XTBL QYBJ, QYND, QYYF, DQYF), and back.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QString>

// The typed year (four digits) and first month (1 to 12); the message names the box.
Outcome CheckEnablingPeriod(const QString &year, const QString &firstMonth);
// Enables the set for the typed period, or cancels the enabling (the period as stored). Both reset
// the current month to the first month. Cancelling is refused while the account year holds
// carry-forward vouchers (DJLX "JZ"): the periods they closed would be left behind. One
// transaction; afterwards the login state holds the four values.
Outcome SwitchEnabling(db::Connection &connection, bool enable, const QString &year, const QString &firstMonth);
// Reads QYBJ, QYND, QYYF and DQYF into the login state.
Outcome LoadEnablingState(db::Connection &connection);
