#pragma once
// The transfer between the company's own money accounts (ZZD: drawing cash, depositing it, moving
// money between bank accounts): a header only, no partner, no lines, no settlement line; its
// approval moves no balance, it is there for the voucher. It shares its daily serial with the
// assembly document.
#include "masterdata/AccountRules.h"
#include "settlement/SettlementDocument.h"

#include <QList>
#include <QString>
#include <QStringList>

const SettlementKind &MoneyTransferKind();

// Both sides offer the money accounts (LoadMoneyAccounts).

// The summary after the kind's name: paying account => receiving account.
QString TransferSummaryText(db::Dataset &header);

// The message when both sides name one account, else empty (the accounts' own check comes first).
QString CheckTransferAccounts(db::Dataset &header);
