#include "checkout/CounterReturn.h"

#include "checkout/CounterPosting.h"
#include "checkout/CounterSale.h"
#include "core/Numbering.h"
#include "sales/SalesReturn.h"

LineRulesOptions CounterReturnLineOptions(bool lastPrice, bool addUp)
{
    LineRulesOptions options = CounterLineOptions(false, lastPrice, addUp);
    options.returned = true; // no weighed barcodes either way
    options.counter = false; // a return's lines keep no stock quantity
    return options;
}

SalePrintKind CounterReturnPrintKind()
{
    return {CounterReturnScope, QStringLiteral("JE"), QString(), ReturnTitle};
}

DeliverySaved SaveCounterReturn(db::Connection &connection, const DeliveryDatasets &sets, const DeliveryInput &input,
                                bool numberSeries)
{
    DeliverySaved saved;
    const QDateTime now = ServerDate();
    if (!now.isValid()) {
        saved.failure = connection.lastError();
        return saved;
    }
    DeliveryInput stored = input;
    stored.isNew = input.isNew && numberSeries;
    ReturnSaveOptions options;
    options.headerCheck = [&now](db::Dataset &header) { return CheckCounterHeader(header, now, ReturnTables); };
    options.recordNumber = numberSeries;
    return SaveReturn(connection, sets.header, sets.lines, sets.settlement, sets.customer, stored, options);
}
