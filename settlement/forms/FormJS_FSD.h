#pragma once
// The deferred-expense document (TFormJS_FSD) and its amortisation (TFormJS_TXD) on the settlement
// document frame, without a partner (settlement/DeferredExpenses.h). The deferred-expense lines are
// entered by the operator against the deferred-expense accounts; the amortisation lists the open
// lines of its department and takes this time's amounts.
#include "settlement/DeferredExpenses.h"
#include "settlement/forms/SettlementDocWindow.h"

class QComboBox;
class QPushButton;

class TFormJS_FSD : public SettlementDocWindow {
    Q_OBJECT
public:
    explicit TFormJS_FSD(QWidget *owner = nullptr);

    QLineEdit *DBEdit_ZJE = nullptr;
    QPushButton *btTXLC = nullptr; // 摊销历程(&C): the history of the current line, approved documents only

protected:
    bool CheckLines() override;
    QString SummaryText() override { return m_summary; }
    bool ApplyEffects(bool approving) override { return ApplyDeferredExpense(document, approving); }
    void RecomputeTotals() override;
    void LinesChanged() override;
    QString LineEntryField() override { return QStringLiteral("KMBM"); }
    void NewDocumentStarted() override;
    void RunHotKey(int action) override;

private:
    void showHistory();

    QString m_summary;
};

class TFormJS_TXD : public SettlementDocWindow {
    Q_OBJECT
public:
    explicit TFormJS_TXD(QWidget *owner = nullptr);

    void ApproveDocument() override; // zero lines dropped and the amounts checked before the quiet save

    QComboBox *DBLookupComboboxEh_KM = nullptr; // 摊销帐户
    QLineEdit *DBEdit_KMQC = nullptr;

protected:
    bool CheckHeader() override;
    QString SummaryText() override;
    bool ApplyEffects(bool approving) override { return ApplyAmortisation(document, approving); }
    void LoadLines() override;
    void NewDocumentStarted() override; // the operator's department, its open lines listed at once
    void RecomputeTotals() override;
    void showHeader() override;
    void RunHotKey(int action) override;

private:
    void accountChosen();
    bool refused(const ItemLinesCheck &checked); // its message shown, the cursor on its line

    QList<ListedAccount> m_accounts;
};
