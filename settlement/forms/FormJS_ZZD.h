#pragma once
// The transfer between the company's own money accounts (kind ZZD): a modal dialog on
// the document frame over a header-only settlement document, made, shown and freed each time. The
// paying and receiving accounts come from the money accounts; the approval moves no balance.
#include "core/forms/DocumentControls.h"
#include "core/forms/DocumentFrame.h"
#include "masterdata/AccountRules.h"
#include "settlement/SettlementDocument.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

class TFormJS_ZZD : public QDialog, public DocumentFrame {
    Q_OBJECT
public:
    // CreateForDoc: the transfer with that number; without one a new number is drawn at once.
    TFormJS_ZZD(QWidget *owner, const QString &number = {});
    ~TFormJS_ZZD() override;

    void Edit_IDChange() override;
    bool SaveDocument(bool quiet) override;
    void tbDeleteClick() override;
    void RunHotKey(int action) override;

    SettlementDocument document;
    db::Dataset SQL_BM_BM, SQL_BM_YG, SQL_KEY_HOT;
    QComboBox *DBLookupComboboxEh_ZC = nullptr, *DBLookupComboboxEh_ZR = nullptr; // 付款帐户, 收款帐户
    QLineEdit *DBEdit_ZC_KMQC = nullptr, *DBEdit_ZR_KMQC = nullptr, *DBEdit_JE = nullptr, *DBEdit_ZPH = nullptr;

    const QList<ListedAccount> &accounts() const { return m_accounts; }

protected:
    void openDocument(const QString &id) override;
    void startNewDocument(const QString &id) override;
    void showLoadedDocument() override;
    void ShowApprovalState() override;
    void showHeader() override;
    void refreshTotals() override {} // no lines
    Outcome postDocument(bool approving) override;
    bool reversalRefused() override; // a vouchered transfer
    void closeEvent(QCloseEvent *event) override;
    void reject() override; // Esc asks as closing does

private:
    void buildControls();
    void connectControls();
    void fillAccounts();
    void accountChosen(QComboBox *box, const QString &prefix);
    void amountTyped();
    void departmentChosen();
    void handlerChosen();

    QList<ListedAccount> m_accounts;
    bool m_showing = false;
    document_form::HandlerList m_handlers{this, SQL_BM_YG, {}};
};
