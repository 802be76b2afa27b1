#pragma once
// Dialogs that document windows open under their picker keys: the settlement-amount split of a
// multi-account settlement method (another subsystem provides it), the settlement history of a
// document and the voucher viewer (RegisterCore registers the dialogs of
// core/forms/FormDocumentHistory). Absent, RunPicker says "该功能尚未提供。". The goods
// windows' keys (picture, split, histories) are in masterdata/ProductRules.h and core/Pickers.h.
#include "core/Pickers.h"

// The split dialog edits the header's paid-now amount and its settlement lines in place: on OK
// one line per method with an amount (XJS = EJS = their sum), on cancel none (XJS = EJS = 0).
// A read-only split (an approved document) only shows them.
struct SettlementSplitQuery {
    db::Dataset *header = nullptr;
    db::Dataset *settlement = nullptr;
    db::Dataset *methods = nullptr;
    QString docKind; // "RKD", "THD", "XSD", ...
    bool readOnly = false;
};
inline const PickerKey<Confirmed, SettlementSplitQuery> SettlementSplitDialog{"TFormAssignJE1"};

// The locked mark of a settlement-line dataset: set while a split or payment dialog edits the
// lines, which then neither gain nor lose a line; the caller's own insert and delete checks read it.
inline void SetSettlementLinesLocked(db::Dataset &lines, bool locked) { lines.setProperty("settlementLinesLocked", locked); }
inline bool SettlementLinesLocked(const db::Dataset &lines) { return lines.property("settlementLinesLocked").toBool(); }

struct DocumentHeaderQuery {
    db::Dataset *header = nullptr;
    QString docKind;
};
inline const PickerKey<Confirmed, DocumentHeaderQuery> SettlementHistoryDialog{"TFormCX_JSLC"};

struct VoucherQuery {
    QString voucher; // PZH
};
inline const PickerKey<Confirmed, VoucherQuery> VoucherViewer{"TFormCX_JZPZ"};
