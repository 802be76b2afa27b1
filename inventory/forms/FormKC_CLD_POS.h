#pragma once
// The counter's pack split window (TFormKC_CLD_POS, "拆零单"), modal, opened on a sale's current
// line: a new split of that line's goods in the sale department's stock department, its parts from
// the goods' split definition. A successful approval (or reversal) closes it and hands the pack's
// code and the first part's code back to the sale. The rules are inventory/SplitAssembly.h.
#include "core/forms/DocumentDialog.h"
#include "sales/SaleDialogs.h"

class QLabel;

class TFormKC_CLD_POS : public DocumentDialog {
    Q_OBJECT
public:
    // The sale's header (its department) and lines (the current line's goods).
    TFormKC_CLD_POS(QWidget *owner, db::Dataset &saleHeader, db::Dataset &saleLines);

    // Both set once an approval or its reversal succeeded, else empty.
    const PackSplitDone &result() const { return m_result; }

    bool SaveDocument(bool silent) override;
    void tbDeleteClick() override;
    void RunHotKey(int action) override;
    // The pack goods the text names (exact: its code) with its stock, value and parts.
    void ChoosePack(const QString &text, bool exact);
    void btTSClick() override; // the goods picker of the stock department
    void tbCLClick();          // 定义: the split definition of the pack goods

    QLineEdit *DBEdit_BM = nullptr, *DBEdit_MC = nullptr, *DBEdit_SX01 = nullptr, *DBEdit_SX02 = nullptr,
              *DBEdit_JLDW = nullptr, *DBEdit_SL = nullptr;
    QLabel *lbSX01 = nullptr, *lbSX02 = nullptr;
    QToolButton *tbCL = nullptr;

private:
    QWidget *buildHeader();
    void buildGrid();
    void connectControls();
    void hookFields();
    void startNewDocument(const QString &id) override;
    void showLoadedDocument() override { refreshTotals(); }
    void showHeader() override;
    void refreshTotals() override;
    Outcome postDocument(bool approving) override;
    void Posted(bool approving) override;
    void quantityTyped(const QString &text);
    void refused(const Outcome &outcome, QWidget *focus);

    QString m_stockDeptName;
    PackSplitDone m_result;
};
