/*
 * Supplies the money transfer's kind, its summary text and its account check. Both header
 * functions read the current record, names for the summary and codes for the check, so equal names
 * under different codes pass.
 */
#include "settlement/Transfers.h"

const SettlementKind &MoneyTransferKind()
{
    static const SettlementKind kind = [] {
        SettlementKind transfer{QStringLiteral("ZZD"), QStringLiteral("取现、存款、转帐单"), QStringLiteral("JE")};
        transfer.hasSettlementLine = false;
        transfer.hasLines = false;
        return transfer;
    }();
    return kind;
}

QString TransferSummaryText(db::Dataset &header)
{
    return header[QStringLiteral("ZC_KMQC")].asString() + QStringLiteral("=>") + header[QStringLiteral("ZR_KMQC")].asString();
}

QString CheckTransferAccounts(db::Dataset &header)
{
    return header[QStringLiteral("ZC_KMBM")].asString() == header[QStringLiteral("ZR_KMBM")].asString()
        ? QStringLiteral("[付款帐户]与[收款款帐户]不能相同！")
        : QString();
}
