#pragma once
// The cost difference adjustment window (TFormKC_TZD, "库存成本差额调整单"): choosing a warehouse
// fills the read-only lines with the stock rows that hold a value but no goods; approval clears
// those values (inventory/Adjustments.h).
#include "inventory/forms/StockDocumentWindow.h"

class TFormKC_TZD : public StockDocumentWindow {
    Q_OBJECT
public:
    explicit TFormKC_TZD(QWidget *owner);

    void Edit_IDChange() override;
    bool SaveDocument(bool silent) override;
    void RunHotKey(int action) override;
    // The warehouse's value changed: on an unapproved document loaded or started, the lines
    // replaced by the warehouse's leftover values (none for an empty box).
    void DBLookupComboboxEh_CKKeyValueChanged();
    // Lines are not looked up by hand here.
    void FillLineGoods(const QString &, bool, bool) override {}

    db::Dataset SQL_BM_BM, SQL_BM_CK, SQL_BM_YG;

private:
    void buildGrid();
    void connectControls();
    void hookFields();
    void openDocument(const QString &id) override;
    void startNewDocument(const QString &id) override;
    void showLoadedDocument() override;
    void departmentChanged();
    void refreshTotals() override;
    void ShowApprovalState() override;

    bool m_fillOn = false; // a warehouse change refills the lines (not while a document loads)
};
