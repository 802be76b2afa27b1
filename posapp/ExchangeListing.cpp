/*
 * Edits the listed rows in memory through one shared loop and then stores them as a single batch.
 * Both public functions only supply the edit for one row.
 */
#include "posapp/ExchangeListing.h"

#include "core/StockPosting.h"

#include <QSignalBlocker>
#include <functional>

namespace {

// Runs edit on every row from the last to the first, the dataset on that row, without a signal
// per row, and stores what changed.
bool editEveryRow(db::Dataset &rows, const std::function<void()> &edit)
{
    {
        // The inner block ends the silence before the batch is stored, so signals work again by
        // then.
        QSignalBlocker quiet(&rows);
        for (int row = rows.recordCount(); row >= 1; --row) {
            rows.setRecNo(row);
            edit();
        }
    }
    // An untouched listing counts as success without any write.
    return !rows.hasUnsavedChanges() || PostAndWriteBatch(rows);
}

} // namespace

bool StoreListingDefaults(db::Dataset &listing)
{
    const bool stored = editEveryRow(listing, [&listing] {
        const bool noTick = listing[QStringLiteral("IsExecute")].asString().isEmpty();
        const QString bill = listing[QStringLiteral("BillName")].asString();
        // Rows already in order are left unedited, so they cause no write.
        if (!noTick && (bill.isEmpty() || bill == listing[QStringLiteral("DisplayName")].asString()))
            return;
        listing.edit();
        if (noTick)
            listing[QStringLiteral("IsExecute")].setValue(QStringLiteral("F"));
        if (!bill.isEmpty())
            listing[QStringLiteral("DisplayName")].setValue(bill);
        listing.post();
    });
    // The loop ends on row 1 with signals blocked; this moves there again with them enabled.
    listing.first();
    return stored;
}

bool TickAllListed(db::Dataset &listing, bool ticked)
{
    const QString tick = ticked ? QStringLiteral("T") : QStringLiteral("F");
    return editEveryRow(listing, [&listing, &tick] {
        listing.edit();
        listing[QStringLiteral("IsExecute")].setValue(tick);
        listing.post();
    });
}
