#pragma once
// The frame of every settlement document window, on the document frame: the number bar, the header
// with partner, department and handler and the partner's four balances, the line grid with its
// navigator, the amounts, settlement method, remark and approval buttons. The rules are the kind's
// SettlementDocument; a kind derives from the frame and overrides its checks, summary, effects and
// line list filler, and adds its amount boxes (addAmountBox) in its constructor. A kind without a
// settlement method, export, column layout or settlement history leaves them out by its options; a
// kind with two lists gets a second grid over the document's second lines, saved and posted with
// the first.
#include "core/forms/DocumentControls.h"
#include "core/forms/DocumentFrame.h"
#include "platform/db/Dataset.h"
#include "masterdata/AccountRules.h"
#include "settlement/SettlementDocument.h"

#include <QWidget>

class DocumentNumberList;
class QComboBox;
class QHBoxLayout;
class QVBoxLayout;
namespace grid {
class DataGrid;
}
class QPushButton;
class QToolButton;

// What of the frame a kind's window shows.
struct SettlementFrameOptions {
    bool settlementMethod = true;  // the method box, required at saving
    bool exportButton = true;      // 导出[&O]
    bool columnLayout = true;      // 表栏[&B]
    bool settlementHistory = true; // 结算历程(&H)
    bool secondList = false;       // DBGridEh2 over document.secondLines with its navigator and 刷新
    // The operator adds lines himself: "+" (navInsert) in the navigator appends one, LineAdded fills
    // it and the cursor goes to its LineEntryField; none while the document is approved.
    bool operatorLines = false;
    // A kind without a header partner leaves out the partner, department and handler boxes with the
    // partner's balances; others leave out 打印, 调阅凭证 or the previous and next document (hot keys
    // 701 and 702).
    bool headerPartner = true;
    bool printButton = true;
    bool voucherButton = true;
    bool adjacentDocuments = true;
    // The number box becomes the list of every stored number by date and number (ComboBox1); the
    // kind's constructor shows the latest (ShowNumberList).
    bool numberList = false;
    QString totalsLabelField = QStringLiteral("DJID"); // the footer's "合 计" column
    bool partnerRequired = true;   // 往来单位 required at saving (a kind with a header partner)
    // A kind whose header has department and handler but no partner (deferred expenses) leaves out
    // the partner box, its picker and the partner's balances.
    bool partnerBox = true;
    QString printAmountField;      // the amount the template spells out; empty: the kind's amountField
};

// What the opening documents' windows leave out: settlement method and history, the header partner,
// 打印, 调阅凭证 and the previous and next document; their number box is the list of every number.
SettlementFrameOptions OpeningDocumentFrame();

// The department and handler boxes of a settlement document's header, shared by the frame and the
// transfer dialog. The operator's departments into the department box (a failure shown on window).
void FillDepartmentBox(QWidget *window, db::Dataset &departments, QComboBox *departmentBox);
// A department chosen in its box: its plain name from the department list, the
// handler emptied and the department's handlers listed; false when it is the one the header has.
bool TakeChosenDepartment(SettlementDocument &document, QComboBox *departmentBox, db::Dataset &departments, QComboBox *handlerBox,
                          document_form::HandlerList &handlers);
// A handler chosen in its box: his code and name into the header.
void TakeChosenHandler(SettlementDocument &document, QComboBox *handlerBox, document_form::HandlerList &handlers);

class SettlementDocWindow : public QWidget, public DocumentFrame {
    Q_OBJECT
public:
    SettlementDocWindow(QWidget *owner, const SettlementKind &kind, const SettlementFrameOptions &options = {});
    ~SettlementDocWindow() override;

    void Edit_IDChange() override;
    // With the number list, the number chosen there (typed when it is not listed) and loaded.
    void showDocumentNumber(const QString &number) override;
    // Quiet: lines whose this-time amount is 0 are dropped and no "保存成功！" is shown.
    bool SaveDocument(bool quiet) override;
    void tbDeleteClick() override;
    void btTSClick() override;
    void PartnerTyped(const QString &text);
    void DeleteCurrentLine(); // navigator delete and hot key 801
    void InsertLine();        // navigator insert (option operatorLines)
    void DeleteSecondListLine(); // the second list's navigator delete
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
    QToolButton *navInsert = nullptr; // option operatorLines, else null
    QToolButton *tbRefresh = nullptr;
    QPushButton *btJSLC = nullptr;
    // The second list (option secondList), else null.
    grid::DataGrid *DBGridEh2 = nullptr;
    QToolButton *nav2First = nullptr, *nav2Prior = nullptr, *nav2Next = nullptr, *nav2Last = nullptr, *nav2Delete = nullptr;
    QToolButton *tbRefresh2 = nullptr;

    // The accounts of the lines' account column (AddAccountColumns).
    const QList<ListedAccount> &lineAccounts() const { return m_lineAccounts; }
    // The amount box of a header field, or nullptr.
    QLineEdit *amountBox(const QString &field) const;
    DocumentNumberList *numberList() const { return m_numbers; } // option numberList, else null

protected:
    // --- what a kind overrides ---------------------------------------------------------------
    // The date and the kind's flags into the header, then the partner (where the options require
    // it), department, handler and settlement method required in this order; a kind adds its
    // amount checks after the frame's.
    virtual bool CheckHeader();
    virtual bool CheckLines() { return true; }
    virtual QString SummaryText();                        // after the kind's name in ZY
    virtual bool ApplyEffects(bool approving) { return true; } // inside the approval transaction
    virtual void LoadLines() {}                           // the kind's line list filler
    virtual void RefreshList(int /*list*/) { LoadLines(); } // 刷新 under list 1 or 2
    virtual void RecomputeTotals() {}                     // the kind's totals from its lines
    // After a line's amount changed or a line was added or deleted; by default RecomputeTotals.
    virtual void LinesChanged() { RecomputeTotals(); }
    virtual void WriteKindFlags() {}                      // the kind's check boxes into the header
    virtual void ShowKindFlags() {}                       // and back, without their click handlers
    virtual void ShowKindApprovalState(bool approved) {}
    virtual void WriteSettings() {}                       // the window's settings at closing
    // A new document begun and shown, before its approval state (e.g. its first line added).
    virtual void NewDocumentStarted() {}
    // A line the operator added (option operatorLines), numbered and in edit: the kind's values.
    virtual void LineAdded() {}
    // The current line is about to be deleted by the operator (the document not approved).
    virtual void LineDeleting() {}
    // The column the cursor goes to on a line the operator added; empty keeps the current column.
    virtual QString LineEntryField() { return {}; }
    virtual QString PartnerPreselection() { return QStringLiteral("KH"); } // of the partner picker
    virtual void AmountTyped(const QString &field) { RecomputeTotals(); } // after a typed header amount
    // A vouchered document is not reversed; a kind adds its own refusals after this one.
    bool reversalRefused() override;

    // The first day open items count from for the date box's date (OpeningStartDate); invalid, after
    // "打开失败！" with the reason, when it cannot be read.
    QDate OpenItemsStart();

    // A kind's own control in the amount row, before the settlement method; or in the bar under
    // list 1 or 2, after the navigator.
    void addKindWidget(QWidget *widget);
    void addListBarWidget(int list, QWidget *widget);

    // The open items' columns of a line grid in their order, only the this-time amount (captioned
    // lineLabel) typed; and their captions, visibility and "YYYY/MM/DD" dates on the lines once
    // they have their fields: the kind, the window's own number and the opening line's key stay out
    // of sight, in the grid and in the export alike.
    static void DeclareOpenItemColumns(grid::DataGrid &grid, const QString &lineLabel);
    static void FormatOpenItemFields(db::Dataset &lines, const QString &lineLabel);

    // The number list filled and its latest number loaded: last in the kind's constructor, so the
    // loading reaches the kind's overrides. "打开失败！" with the reason when the list cannot be read.
    void ShowNumberList();

    // The lines' account column (KMBM): a drop-down of the accounts ("code name"); a choice or a
    // typed code puts the account's code, path and full name into the line (PutAccount), an empty
    // text clears them, a code not listed changes nothing. The full name column (KMQC) beside it.
    void AddAccountColumns(const QString &codeTitle, const QString &nameTitle, const QList<ListedAccount> &accounts);

    // A header amount box labelled for SetDecimalFieldText, focused by the hot key (0: none).
    QLineEdit *addAmountBox(const QString &field, const QString &label, int hotKey);
    QLineEdit *addShownAmount(const QString &field, const QString &label); // read-only, never typed
    // A line column; an editable one gets the blue title that approval locks.
    void AddLineColumn(const QString &field, const QString &title, bool editable);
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
    QHBoxLayout *buildLineBar();
    QHBoxLayout *buildSecondList(QVBoxLayout *layout);
    void printDocument();
    void printBothLists();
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
    void prepareList(db::Dataset &lines, grid::DataGrid *grid);

    void accountTyped(const QString &text);

    SettlementFrameOptions m_options;
    QList<ListedAccount> m_lineAccounts;
    DocumentNumberList *m_numbers = nullptr;
    QHBoxLayout *m_amountRow = nullptr;
    QHBoxLayout *m_lineBars[2] = {nullptr, nullptr};
    QList<AmountBox> m_amounts;
    bool m_recompute = true; // the recompute guard: cleared around programmatic changes of amounts
    bool m_showing = false;  // the boxes are being filled from the header
    bool m_formatsApplied = false;
    document_form::HandlerList m_handlers{this, SQL_BM_YG, {}};
};
