#pragma once
// The assembly (TFormKC_ZZD, "组装单"): a product in the header, its component lines generated
// from the recipe at their stock cost and then edited or extended by hand, the fee and the
// product's amount and unit cost in the header. The rules are inventory/SplitAssembly.h.
#include "inventory/forms/PackDocumentWindow.h"

class TFormKC_ZZD : public PackDocumentWindow {
    Q_OBJECT
public:
    explicit TFormKC_ZZD(QWidget *owner);

    bool SaveDocument(bool silent) override;
    void FillLineGoods(const QString &text, bool exact, bool fromBarcode) override;
    void RunHotKey(int action) override;

    QLabel *Label_DJ = nullptr, *Label_JE = nullptr;
    QLineEdit *DBEdit_DJ = nullptr, *DBEdit_FY = nullptr, *DBEdit_JE = nullptr;

private:
    void buildGrid() override;
    int addHeaderBoxes(QGridLayout *grid, int row) override;
    void hookLineFields() override;
    QStringList pickGoods() override;
    bool openGoods(const QString &text, bool exact) override;
    Outcome takeGoods() override;
    void quantityTyped(const QString &text) override;
    void feeTyped(const QString &text);
    bool postPacked(db::Connection &connection, bool approving) override;
    std::map<QString, QWidget *> requiredBoxes() const override;
    void showHeader() override;
    void refreshTotals() override;
    void chooseGoods() override;
    // A rule's header totals: a refusal shown, the footer and the header boxes refreshed.
    void showTotals(const Result<double> &totals);
};
