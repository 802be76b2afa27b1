#pragma once
// What the voucher entry window (TFormZW_Jzpz) and its modal twin (TFormZW_JzpzShow) share: the
// number bar, the voucher word and attachments, the five-column line grid with its totals, the
// summary and account entry, auto-balance, save, approval, delete, print, export, the prior and
// next voucher and the hot keys. The rules are accounting/VoucherEntry.h.
#include "accounting/VoucherStore.h"
#include "accounting/VoucherTemplates.h"
#include "core/forms/DocumentFrame.h"
#include "platform/db/Dataset.h"

#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// A summary typed into a line: the one summary of BM_ZY whose code it is or whose initials hold
// it, the summary list filtered by it when several do (the text itself when cancelled), else
// the text as typed.
QString TypedSummary(const QString &text, QWidget *parent);

class VoucherFrame : public DocumentFrame {
public:
    // modal: the twin's texts and its remembered summary kept across numbers.
    VoucherFrame(QWidget *window, bool modal);
    ~VoucherFrame() override;

    void Edit_IDChange() override;
    bool SaveDocument(bool silent) override;
    void tbDeleteClick() override;
    void RunHotKey(int action) override;
    // 审核通过 and 取消审核: the right (machine vouchers refused first), the silent save on
    // approving, then the approval written.
    void ApproveDocument() override;
    void btNotOKClick();
    void btBalanceClick();
    // The summary picker (BM_ZY) and the account picker for the current line.
    void chooseSummary();
    void chooseAccount();
    // The template's lines in place of the voucher's, after the question, each with its summary,
    // which is remembered; nothing on an approved voucher or for a template without lines. A new
    // voucher is started first when none is shown.
    void applyTemplate(const TemplateName &chosen);

    db::Dataset SQL_ZB, SQL_MX, SQL_KEY_HOT;
    QComboBox *DBComboBox_PZZ = nullptr;
    QLineEdit *DBEdit_FJS = nullptr;
    QPushButton *btBalance = nullptr, *btPrior = nullptr, *btNext = nullptr;

protected:
    // The controls into layout; the window adds its own around them.
    void BuildVoucherControls(QVBoxLayout *layout, const QString &gridHint);
    void openDocument(const QString &id) override;
    void startNewDocument(const QString &id) override;
    void showLoadedDocument() override;
    void ShowApprovalState() override;
    void showHeader() override;
    void refreshTotals() override;
    Outcome postDocument(bool approving) override;
    void postingShown() override;
    bool m_modal;

private:
    QWidget *buildHeaderRow();
    QWidget *buildFooter();
    void buildGrid(const QString &hint);
    void connectControls();
    void hookFields();
    void approve(bool approving);
    void summaryTyped(const QString &text);
    void accountTyped(const QString &code);
    void takeAccount(const VoucherAccount &account);
    void focusColumn(int column);
    void appendLine();
    void removeLine();

    QString m_summary; // the summary last typed or chosen, for the next new line
};
