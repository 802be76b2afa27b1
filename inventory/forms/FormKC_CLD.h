#pragma once
// The pack split (TFormKC_CLD, "拆零单"): a source goods item with available stock in the header,
// its pieces generated from the split definition, only their unit costs and amounts editable and
// always adding up to the split amount. The rules are inventory/SplitAssembly.h.
#include "inventory/forms/PackDocumentWindow.h"

class TFormKC_CLD : public PackDocumentWindow {
    Q_OBJECT
public:
    explicit TFormKC_CLD(QWidget *owner);

    bool SaveDocument(bool silent) override;
    void RunHotKey(int action) override;
    void FillLineGoods(const QString &, bool, bool) override {} // the lines come from the definition alone

private:
    void buildGrid() override;
    void hookLineFields() override;
    QStringList pickGoods() override;
    bool openGoods(const QString &text, bool exact) override;
    Outcome takeGoods() override;
    void quantityTyped(const QString &text) override;
    bool postPacked(db::Connection &connection, bool approving) override;
    std::map<QString, QWidget *> requiredBoxes() const override;
    void refreshTotals() override;
    void appendLine() override {} // never by hand
};
