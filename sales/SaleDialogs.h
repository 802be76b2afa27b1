#pragma once
// The modal documents the sale windows (the delivery, the counter sale, the sales order) and the
// stock lists open, under typed keys: the subsystem that holds the window registers it, callers
// look it up (RunPicker) without including it. Nothing comes back when the window is not part of
// the program ("该功能尚未提供。").
#include "core/Pickers.h"
#include "platform/db/Dataset.h"

#include <QString>

// The replenishment request 销售补货单: a request number to load at once, or a sales order to
// generate a new request from (its department taken; a new number drawn when no number is given).
struct ReplenishmentQuery {
    QString requestId;
    QString salesOrderId;
};
struct ReplenishmentShown {
    QString requestId; // the number the window showed last (the caller keeps it for next time)
};
inline const PickerKey<ReplenishmentShown, ReplenishmentQuery> ReplenishmentRequestWindow{"TFormXS_BHD"};
// 补货 of the sale windows and the stock lists: the request shown last ("Default.ini" section XSD,
// key ID_BHD; a new one the first time), modal; the number it held last is kept for the next time.
void OpenReplenishmentRequest(QWidget *owner);

// The counter pack split 拆零单 on the sale's current line: the sale's open header (its department)
// and lines (the current line's goods split).
struct PackSplitQuery {
    db::Dataset *saleHeader = nullptr;
    db::Dataset *saleLines = nullptr;
};
// Both set only when an approval or its reversal succeeded; empty when the window was closed otherwise.
struct PackSplitDone {
    QString packGoods;
    QString firstPartGoods;
};
inline const PickerKey<PackSplitDone, PackSplitQuery> CounterPackSplitWindow{"TFormKC_CLD_POS"};
