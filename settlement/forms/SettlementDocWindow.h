#pragma once
// The frame of every settlement document window, on the document frame: the number bar, the header
// with partner, department and handler and the partner's four balances, the line grid with its
// navigator, the amounts, settlement method, remark and approval buttons. The rules are the kind's
// SettlementDocument; a kind derives from the frame and overrides its checks, summary, effects and
// line list filler, and adds its amount boxes (addAmountBox) in its constructor.
#include "core/forms/DocumentControls.h"
#include "core/forms/DocumentFrame.h"
#include "platform/db/Dataset.h"
#include "settlement/SettlementDocument.h"

#include <QWidget>

class QComboBox;
class QHBoxLayout;
class QPushButton;
class QToolButton;

class SettlementDocWindow : public QWidget, public DocumentFrame {
    Q_OBJECT
public:
    SettlementDocWindow(QWidget *owner, const SettlementKind &kind);
    ~SettlementDocWindow() override;

    void Edit_IDChange() override;
    // Quiet: lines whose this-time amount is 0 are dropped and no "保存成功！" is shown.
    bool SaveDocument(bool quiet) override;
    void tbDeleteClick() override;
    void btTSClick() override;
    void PartnerTyped(const QString &text);
    void DeleteCurrentLine(); // navigator delete and hot key 801
    // The frame's header keys, then the amount boxes' keys, 341 the settlement method, 361 the
    // this-time amount column and 801 the current line removed.
    void RunHotKey(int action) override;
    void ShowApprovalState() override;
    void ShowPartnerBalances();

    SettlementDocument document;
    db::Dataset SQL_BM_BM, SQL_BM_YG, SQL_BM_JSFS, SQL_KEY_HOT;

    QComboBox *DBLookupComboboxEh_JSFS = nullptr;
    QLineEdit *stYUSYE = nullptr, *stYUFYE = nullptr, *stYINSYE = nullptr, *stYINFYE = nullptr;
    QToolButton *navFirst = nullptr, *navPrior = nullptr, *navNext = nullptr, *navLast = nullptr, *navDelete = nullptr;
    QToolButton *tbRefresh = nullptr;
    QPushButton *btJSLC = nullptr;

    // The amount box of a header field, or nullptr.
    QLineEdit *amountBox(const QString &field) const;

protected:
    // --- what a kind overrides ---------------------------------------------------------------
    // The date and the kind's flags into the header, then the partner, department, handler and
    // settlement method required in this order; a kind adds its amount checks after the frame's.
    virtual bool CheckHeader();
    virtual bool CheckLines() { return true; }
    virtual QString SummaryText();                        // after the kind's name in ZY
    virtual bool ApplyEffects(bool approving) { return true; } // inside the approval transaction
    virtual void LoadLines() {}                           // the kind's line list filler
    virtual void RecomputeTotals() {}                     // the kind's totals from its lines
    virtual void WriteKindFlags() {}                      // the kind's check boxes into the header
    virtual void ShowKindFlags() {}                       // and back, without their click handlers
    virtual void ShowKindApprovalState(bool approved) {}
    virtual void WriteSettings() {}                       // the window's settings at closing
    virtual QString PartnerPreselection() { return QStringLiteral("KH"); } // of the partner picker
    virtual void AmountTyped(const QString &field) { RecomputeTotals(); } // after a typed header amount
    // A vouchered document is not reversed; a kind adds its own refusals after this one.
    bool reversalRefused() override;

    // A kind's own control in the amount row, before the settlement method.
    void addKindWidget(QWidget *widget);

    // A header amount box labelled for SetDecimalFieldText, focused by the hot key (0: none).
    QLineEdit *addAmountBox(const QString &field, const QString &label, int hotKey);
    // Shows the header in the boxes.
    void showHeader() override;
    bool recomputing() const { return m_recompute; }

    void closeEvent(QCloseEvent *event) override;

private:
    struct AmountBox {
        QString field;
        QString label;
        int hotKey;
        QLineEdit *edit;
    };

    // What the frame's number box asks: the header and lines of the number (a new one started),
    // the kind's defaults of a new document, a stored one shown with its partner.
    void openDocument(const QString &id) override;
    void startNewDocument(const QString &id) override;
    void showLoadedDocument() override;
    void refreshTotals() override;
    Outcome postDocument(bool approving) override;
    void postingShown() override;

    void buildControls();
    QWidget *buildHeader();
    QLayout *buildLineBar();
    QLayout *buildRemarkRow();
    void connectControls();
    void fillDepartments();
    void fillSettlementMethods();
    void applyPartner(const QString &text, bool typed);
    void departmentChosen();
    void handlerChosen();
    void settlementMethodChosen();
    void amountTyped(const AmountBox &box);
    void prepareLines();

    QHBoxLayout *m_amountRow = nullptr;
    QList<AmountBox> m_amounts;
    bool m_recompute = true; // the recompute guard: cleared around programmatic changes of amounts
    bool m_showing = false;  // the boxes are being filled from the header
    bool m_formatsApplied = false;
    document_form::HandlerList m_handlers{this, SQL_BM_YG, {}};
};
