#pragma once
// The opening account balances (TFormQC_KMD, "期初会计科目余额单") on the settlement document frame:
// a line per account of the chart beside the account tree, the four amounts typed on the accounts
// without sub-accounts and rolled up the chart, the trial balance, and the take-over of the
// partner and stock accounts from the approved opening documents (settlement/OpeningAccounts.h).
// Approval changes nothing but the document's state.
#include "settlement/OpeningAccounts.h"
#include "settlement/forms/SettlementDocWindow.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFormQC_KMD : public SettlementDocWindow {
    Q_OBJECT
public:
    explicit TFormQC_KMD(QWidget *owner = nullptr);

    void Edit_IDChange() override;
    // The unbalanced question first, then the right and the quiet save, then the posting.
    void ApproveDocument() override;
    void RunHotKey(int action) override;
    void ButtonTestClick();
    void btGetDataClick();

    QComboBox *ComboBox1 = nullptr; // the number list
    QTreeWidget *tv_km = nullptr;
    QPushButton *ButtonTest = nullptr, *btGetData = nullptr;
    QLineEdit *Edit_ZCHJ = nullptr, *Edit_FZHJ = nullptr, *Edit_QYHJ = nullptr, *Edit_CE = nullptr;

protected:
    QString SummaryText() override { return {}; }
    void NewDocumentStarted() override;
    void ShowKindApprovalState(bool approved) override;
    void LineDeleting() override;
    bool reversalRefused() override { return false; } // the document is never vouchered

private:
    void buildTree();
    void buildTrialBalance();
    void declareColumns();
    void hookLineFields();
    void amountTyped(db::Field &field, const QString &text);
    void amountChanged(db::Field &field);
    void lineMoved();
    void loadChildren(QTreeWidgetItem *node);
    void nodeChosen(QTreeWidgetItem *node);
    // The trial balance into its four boxes; the verdict shown when the operator asked.
    OpeningTrialBalance showTrialBalance(bool pressed);
    void focusColumn(const QString &field);

    OpeningLineIndex m_index{document.lines};
    bool m_rollUp = true; // the recompute guard: cleared while the window writes amounts itself
};
