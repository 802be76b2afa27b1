#pragma once
// The opening partner balances (TFormQC_WLD) on the settlement document frame: no header partner,
// the operator types one line per partner and balance kind (partner, department and handler by
// code or picker), the number list holds every document, and approval moves the partners'
// balances of each line's kind (settlement/OpeningBalances.h).
#include "settlement/forms/SettlementDocWindow.h"

class QLabel;

class TFormQC_WLD : public SettlementDocWindow {
    Q_OBJECT
public:
    explicit TFormQC_WLD(QWidget *owner = nullptr);

    // The right and the quiet save, then the typed lines' duplicate check, then the posting.
    void ApproveDocument() override;
    // The partner picker of the current line (its column's button and hot key 401).
    void btTSClick() override;
    void ChooseLineDepartment();
    void ChooseLineHandler();
    void RunHotKey(int action) override;

    QComboBox *ComboBox1 = nullptr; // the number list
    QLabel *Label_Notes = nullptr;  // the three fixed notes of the member kinds

protected:
    bool CheckLines() override;
    QString SummaryText() override;
    bool ApplyEffects(bool approving) override;
    void LineAdded() override;
    QString LineEntryField() override { return QStringLiteral("DWBM"); }
    void NewDocumentStarted() override;
    void ShowKindApprovalState(bool approved) override;

private:
    void declareColumns();
    void hookLineFields();
    void focusLineColumn(const QString &field);
    void partnerTyped(db::Field &field, const QString &text);
    void putLinePartner();
    void departmentTyped(db::Field &field, const QString &text);
    void handlerTyped(db::Field &field, const QString &text);
    // The pickers' choice into the current line, in edit; false when cancelled.
    bool pickLineDepartment();
    bool pickLineHandler(const QString &filter);
    bool departmentMissing();
};
