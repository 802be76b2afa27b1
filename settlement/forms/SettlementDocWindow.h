#pragma once
// The frame of every settlement document window: the number box and date, the header with partner,
// department and handler and the partner's four balances, the line grid with its navigator, the
// amounts, settlement method, remark and approval buttons. The rules are the kind's
// SettlementDocument; a kind derives from the frame and overrides its checks, summary, effects and
// line list filler, and adds its amount boxes (addAmountBox) in its constructor.
#include "core/DocumentWindow.h"
#include "core/forms/DocumentControls.h"
#include "platform/db/Dataset.h"
#include "platform/report/ReportEngine.h"
#include "settlement/SettlementDocument.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
namespace grid {
class DataGrid;
}

class SettlementDocWindow : public QWidget, public DocumentWindow {
    Q_OBJECT
public:
    SettlementDocWindow(QWidget *owner, const SettlementKind &kind);
    ~SettlementDocWindow() override;

    void Edit_IDChange();
    void Edit_IDExit() override;
    void tbADDClick();
    // Quiet: lines whose this-time amount is 0 are dropped and no "保存成功！" is shown.
    bool SaveDocument(bool quiet);
    void tbDeleteClick();
    void tbDCClick();
    void tbPrintClick();
    void btOKClick();
    void btNotOKClick();
    void btJSLCClick();
    void btDYPZClick();
    void btTSClick();
    void PartnerTyped(const QString &text);
    void DeleteCurrentLine(); // navigator delete and hot key 801
    void RunHotKey(int action);
    void LoadPrintFormat();
    void ShowApprovalState();
    void ShowPartnerBalances();

    SettlementDocument document;
    db::Dataset SQL_BM_BM, SQL_BM_YG, SQL_BM_JSFS, SQL_KEY_HOT;

    QDateEdit *DateTimePicker_RQ = nullptr;
    QToolButton *tbADD = nullptr, *tbSave = nullptr, *tbDelete = nullptr, *tbDC = nullptr, *tbPrint = nullptr,
                *tbExit = nullptr;
    QLineEdit *DBEdit_DW = nullptr, *DBEdit_DWMC = nullptr;
    QPushButton *btTS = nullptr;
    QComboBox *DBLookupComboboxEh_BM = nullptr, *DBLookupComboboxEh_JBR = nullptr, *DBLookupComboboxEh_JSFS = nullptr;
    QLineEdit *stYUSYE = nullptr, *stYUFYE = nullptr, *stYINSYE = nullptr, *stYINFYE = nullptr;
    grid::DataGrid *DBGridEh1 = nullptr;
    QToolButton *navFirst = nullptr, *navPrior = nullptr, *navNext = nullptr, *navLast = nullptr, *navDelete = nullptr;
    QToolButton *tbSZBL = nullptr, *tbHotKey = nullptr, *tbRefresh = nullptr;
    QPlainTextEdit *DBMemo_BZ = nullptr;
    QPushButton *btOK = nullptr, *btNotOK = nullptr, *btJSLC = nullptr, *btDYPZ = nullptr;

    // The amount box of a header field, or nullptr.
    QLineEdit *amountBox(const QString &field) const;
    bool previewPrint() const { return m_preview; }
    report::ReportEngine &frReport1() { return m_report; }

protected:
    // --- what a kind overrides ---------------------------------------------------------------
    // The date and the kind's flags into the header, then the partner, department, handler and
    // settlement method required in this order; a kind adds its amount checks after the frame's.
    virtual bool CheckHeader();
    virtual bool CheckLines() { return true; }
    virtual QString SummaryText();                        // after the kind's name in ZY
    virtual bool ApplyEffects(bool approving) { return true; } // inside the approval transaction
    virtual bool ReverseRefused() { return false; }       // the kind's own refusals of a reversal
    virtual void Posted(bool approving) {}                // after an approval or reversal committed
    virtual void LoadLines() {}                           // the kind's line list filler
    virtual void RecomputeTotals() {}                     // the kind's totals from its lines
    virtual void WriteKindFlags() {}                      // the kind's check boxes into the header
    virtual void ShowKindFlags() {}                       // and back, without their click handlers
    virtual void ShowKindApprovalState(bool approved) {}
    virtual void WriteSettings() {}                       // the window's settings at closing
    virtual QString HistoryKind() { return document.kind().code; } // 结算历程 of this kind
    virtual QString PartnerPreselection() { return QStringLiteral("KH"); } // of the partner picker
    virtual void AmountTyped(const QString &field) { RecomputeTotals(); } // after a typed header amount

    // A kind's own control in the amount row, before the settlement method.
    void addKindWidget(QWidget *widget);

    // A header amount box labelled for SetDecimalFieldText, focused by the hot key (0: none).
    QLineEdit *addAmountBox(const QString &field, const QString &label, int hotKey);
    // Shows the header in the boxes.
    void showHeader();
    bool recomputing() const { return m_recompute; }

    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct AmountBox {
        QString field;
        QString label;
        int hotKey;
        QLineEdit *edit;
    };

    void buildControls();
    void connectControls();
    void fillDepartments();
    void fillSettlementMethods();
    void applyPartner(const QString &text, bool typed);
    void departmentChosen();
    void handlerChosen();
    void settlementMethodChosen();
    void amountTyped(const AmountBox &box);
    void prepareLines();
    void runPosting(bool approving);
    void stepDocument(bool next);
    bool headerEditable() { return document.isOpen() && !document.isApproved(); }

    QHBoxLayout *m_amountRow = nullptr;
    QList<AmountBox> m_amounts;
    report::ReportEngine m_report;
    QString m_printFile;
    bool m_preview = false;
    bool m_idChanged = false;
    bool m_recompute = true; // the recompute guard: cleared around programmatic changes of amounts
    bool m_showing = false;  // the boxes are being filled from the header
    bool m_formatsApplied = false;
    document_form::HandlerList m_handlers{this, SQL_BM_YG, {}};
};
