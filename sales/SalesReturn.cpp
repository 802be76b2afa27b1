/*
 * Carries what a sales return does differently from a delivery: its amounts, the effect of paying
 * now and the checks before the save. ZHJ, TJE and XJS are the inputs in the header, and
 * FollowReturnAmounts derives YJS, WJS and EJS from them. SaveReturn depends on that having run,
 * since it judges the payment by the WJS it finds, and then hands the datasets to the delivery's
 * save.
 */
#include "sales/SalesReturn.h"

#include "core/DocumentDialogs.h"
#include "core/Rounding.h"

namespace {

double money(double value)
{
    return RoundValue(4, QString(), value);
}

} // namespace

SalePrintKind ReturnPrintKind()
{
    return {ReturnKind, QStringLiteral("HJ"), QString(), ReturnTitle};
}

const HotKeyNeeds &ReturnHotKeyNeeds()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const HotKeyNeeds needs = [] {
        HotKeyNeeds table;
        for (int code : {101, 421, 701, 702})
            table.insert(code, HotKeyNeed::Always);
        for (int code : {403, 404, 502})
            table.insert(code, HotKeyNeed::OpenDocument);
        for (int code : {102, 111, 121, 161, 171, 181, 191, 192, 301, 311, 322, 341, 352, 361, 401, 402, 408, 409, 501, 801})
            table.insert(code, HotKeyNeed::Editable);
        return table;
    }();
    return needs;
}

// ZHJ 500, TJE 20 and XJS 100 give YJS 480, WJS 380 and EJS 100. Paying more than is due makes WJS
// negative, which SaveReturn refuses.
void FollowReturnAmounts(db::Dataset &header)
{
    const double due = money(header[QStringLiteral("ZHJ")].asFloat() - header[QStringLiteral("TJE")].asFloat());
    const double paid = header[QStringLiteral("XJS")].asFloat();
    header.edit();
    header[QStringLiteral("YJS")].setValue(due);
    header[QStringLiteral("WJS")].setValue(money(due - paid));
    header[QStringLiteral("EJS")].setValue(paid);
    header.post();
}

void FollowReturnAmountsOnChange(db::Dataset &header, const bool &opening, std::function<void()> followed)
{
    // The amounts are recomputed before the callback, which therefore reads the new ones.
    FollowHeaderAmountsOnChange(header, opening, [&header, followed = std::move(followed)] {
        FollowReturnAmounts(header);
        if (followed)
            followed();
    });
}

void SetReturnPaidNow(db::Dataset &header, db::Dataset &settlement, double paidNow)
{
    // Posted first because FollowReturnAmounts reads XJS back from the header.
    header.edit();
    header[QStringLiteral("XJS")].setValue(paidNow);
    header.post();
    if (settlement.isActive() && !settlement.isEmpty() && !SettlementLinesLocked(settlement)) {
        for (int row = settlement.recordCount(); row >= 1; --row) {
            settlement.setRecNo(row);
            settlement.edit();
            for (const char *field : {"DXJF", "JSJE", "PH"})
                settlement[QLatin1String(field)].clear();
            settlement.post();
        }
        settlement.first();
        settlement.edit();
        settlement[QStringLiteral("JSJE")].setValue(paidNow);
        settlement.post();
    }
    FollowReturnAmounts(header);
}

DeliverySaved SaveReturn(db::Connection &connection, db::Dataset &header, db::Dataset &lines, db::Dataset &settlement,
                         db::Dataset &customer, const DeliveryInput &input, const ReturnSaveOptions &options)
{
    const DeliveryDatasets sets{header, lines, settlement, customer, &ReturnTables};
    DeliverySaved saved;
    // A header check given in the options replaces the delivery's; it does not run in addition.
    saved.refusal = options.headerCheck ? options.headerCheck(header) : CheckDeliveryHeader(connection, header, input, ReturnTables);
    if (saved.refusal)
        return saved;
    // Compared as rounded for storage, so a negative remainder that rounds to zero does not stop
    // the save.
    if (RoundStored(header[QStringLiteral("WJS")].asFloat()) < 0) {
        saved.refusal = DeliveryRefusal{PaidNowAboveDue, QStringLiteral("XJS")};
        return saved;
    }
    saved = SaveCheckedHeader(connection, sets, input, options.recordNumber);
    saved.voucherNumbers.clear(); // a return takes no voucher
    return saved;
}
