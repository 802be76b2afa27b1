#pragma once
// What the document windows with a header, lines and an approval flag (purchase documents, stock
// documents, settlement and member documents, the sales delivery) do alike: the number bar and the
// number box's loading, the line grid's frame, the
// approval state of their controls, the unsaved-data question on closing, the print and export
// commands around the kind's template and rights, and the hot keys and barcode entries they
// answer alike.
#include "core/DocumentWindow.h"
#include "core/Pickers.h"
#include "platform/Outcome.h"
#include "platform/db/Dataset.h"
#include "platform/report/ReportEngine.h"

#include <QStringList>
#include <functional>
#include <initializer_list>
#include <optional>

class QAbstractButton;
class QCloseEvent;
class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
namespace grid {
class DataGrid;
}

// A document's header and lines through the loaded template, with the shared print variables
// (GetPrintVariable over amount and title, after the window's own): previewed, or printed once.
// True when it went to the printer; a print failure is shown.
bool PrintThroughTemplate(report::ReportEngine &engine, db::Dataset &header, db::Dataset &lines, double amount,
                          const QString &title, bool preview, QWidget *window, const report::ValueCallback &own = {});

// What 删除 says of an approved document and what it asks.
struct DocumentDeleteTexts {
    QString approved = QStringLiteral("该单已审核通过，不能删除！");
    QString question = QStringLiteral("您确信要删除该单吗?");
};

class DocumentFrame : public virtual DocumentWindow {
public:
    // kindCode: the rights, template and print-format kind ("RKD"); title: the document's name.
    DocumentFrame(QWidget *window, const QString &kindCode, const QString &title, db::Dataset &header, db::Dataset &lines);

    report::ReportEngine frReport1;
    bool previewPrint() const { return m_preview; } // the kind's template previews

    // The number box's exit (see DocumentWindow): a changed number loaded through openDocument, then
    // startNewDocument or showLoadedDocument, the approval state and documentShown.
    void Edit_IDExit() override;
    // 新增: the kind's next number into the number box, loaded.
    void tbADDClick();
    // Whether 新增 reserves the serial of the kind's series (DocSeriesOf), the default, or only
    // proposes the number, which the save claims.
    void SetNewNumberReserved(bool reserve) { m_reserveNewNumber = reserve; }
    virtual void Edit_IDChange() = 0;
    virtual bool SaveDocument(bool silent) = 0;
    virtual void tbDeleteClick() = 0;
    // The window's hot keys: RunDocumentHotKey's, then those only the window answers.
    virtual void RunHotKey(int action) = 0;
    // 审核通过: the right, the silent save, then the posting. 取消审核: the right, the window's
    // refusals (reversalRefused), then the posting reversed.
    virtual void ApproveDocument();
    void ReverseApproval();
    // 供货商/往来单位 "...": the partner list (kinds with a partner box).
    virtual void btTSClick() {}

    // Made by BuildNumberBar.
    QDateEdit *DateTimePicker_RQ = nullptr;
    QToolButton *tbSave = nullptr, *tbADD = nullptr, *tbDelete = nullptr, *tbDC = nullptr, *tbPrint = nullptr,
                *tbExit = nullptr;
    // Made by BuildLineGrid.
    grid::DataGrid *DBGridEh1 = nullptr;
    // Made by BuildCodebarStrip (kinds that take barcodes).
    QLineEdit *Edit_Codebar = nullptr, *DBEdit_SPMC = nullptr;
    // Made by the window: the partner box and its "..." (null where the kind has no partner), the
    // department and handler lists, the remark, the maker and approver, the approval buttons and
    // the line strip's 表栏 and 热键.
    QLineEdit *DBEdit_DW = nullptr, *DBEdit_DWMC = nullptr, *DBEdit_ZDR = nullptr, *DBEdit_SHR = nullptr;
    QAbstractButton *btTS = nullptr;
    QToolButton *tbSZBL = nullptr, *tbHotKey = nullptr;
    QComboBox *DBLookupComboboxEh_BM = nullptr, *DBLookupComboboxEh_JBR = nullptr;
    QPlainTextEdit *DBMemo_BZ = nullptr;
    QPushButton *btOK = nullptr, *btNotOK = nullptr, *btDYPZ = nullptr;

protected:
    // What the number box's loading asks of the window: the header and lines of the number opened
    // (an empty number: none), a new document begun, a stored one shown, the approval state shown.
    // A window that opens its number itself (the delivery, through the sale windows' opening)
    // overrides Edit_IDExit and leaves the first three.
    virtual void openDocument(const QString & /*id*/) {}
    virtual void startNewDocument(const QString & /*id*/) {}
    virtual void showLoadedDocument() {}
    virtual void ShowApprovalState() = 0;
    virtual void documentShown() {}
    virtual void showHeader() = 0;
    virtual void refreshTotals() = 0;
    // The goods list for the current line (hot key 402; kinds with goods lines).
    virtual void chooseGoods() {}
    // The approval (true) or its reversal stored; what the window shows again afterwards.
    virtual Outcome postDocument(bool approving) = 0;
    virtual void postingShown() { showHeader(); }
    // After a posting that succeeded, its message shown.
    virtual void Posted(bool /*approving*/) {}
    // A reversal the window refuses (its message shown). True when refused.
    virtual bool reversalRefused() { return false; }

    // The barcode strip: 商品条码 (Edit_Codebar, Enter to enter) and the current line's goods name
    // (DBEdit_SPMC); the window adds its check boxes to row.
    QWidget *BuildCodebarStrip(QHBoxLayout *&row, const std::function<void()> &enter);
    // 制单人 (DBEdit_ZDR), 审核人 (DBEdit_SHR), 审核通过 (btOK) and 取消审核 (btNotOK) in a row; the
    // window adds its own to row.
    QWidget *BuildApprovalFooter(QHBoxLayout *&row);
    // The maker and approver of the open document in their boxes.
    void ShowMakerAndApprover();
    // The header and lines of the number from the kind's tables (<kind>_ZB, <kind>_MX by XH; an
    // empty number: none), a new header when not stored.
    void OpenKindTables(const QString &id);
    // The partner's code box DBEdit_DW, its "..." btTS and its name DBEdit_DWMC in a row.
    QWidget *BuildPartnerBox(QWidget *parent);
    // The header's partner (unless it is being typed), department, handler and remark in their boxes.
    void ShowHeaderBoxes();
    // The approval buttons to ApproveDocument and ReverseApproval, 调阅凭证 to the voucher.
    void ConnectApprovalButtons();
    // The remark box to the header's BZ on any open document (approved ones save it too), cut to
    // maxLength characters when given.
    void BindRemarkBox(int maxLength = 0);
    // Saving begins: with a document open, the header in edit with the date box's date. False
    // without a document.
    bool TakeHeaderDate();
    // Saving: the lines' check and the totals refused with their messages; save stores the
    // document, shown by ShowSaveResult, after which it is no longer new. True when saved.
    bool LinesAccepted(const Outcome &checked);
    bool TotalsAccepted(const Outcome &totals);
    bool StoreDocument(const std::function<Result<QString>()> &save, bool silent);
    // postDocument under the wait cursor: a failure shown, the approval state and postingShown,
    // then the action's "成功！" and Posted.
    void RunPosting(bool approving);
    // The row 单号 (Edit_ID), 日期 (DateTimePicker_RQ, locked on approval) and the buttons 保存, 新增,
    // 删除, 导出, 打印, 退出; ConnectNumberBar connects all but 导出 and 打印.
    QHBoxLayout *BuildNumberBar();
    QHBoxLayout *BuildNumberBar(int idLength); // a number column of another width
    void ConnectNumberBar();
    // The built window made ready: the kind's template, its hot keys loaded into keys and answered
    // by RunHotKey (Enter moving between the controls), the approval state shown.
    void FinishFrame(db::Dataset &keys);
    // 表栏 (where the window has one): the line grid's display style (costColumns hidden from who may
    // not see costs); 热键: the kind's hot-key setup, then the keys again.
    void ConnectGridTools(QToolButton *layout, QToolButton *hotKeys, db::Dataset &keys, const QString &costColumns);
    // On an unapproved document the partner box focused and the partner list shown (suppliers
    // first); the code chosen, none when the list was cancelled.
    std::optional<QString> ChoosePartnerFor(QWidget *partnerBox);
    // The date box on the server's day (the computer's without one).
    void ShowToday();
    // The first row of a new document with this number, unless the "Add" right is refused (then
    // the header is closed and the number box emptied). False when refused.
    bool AppendNewHeader(const QString &id);
    // The header field set from a control on an open, unapproved document, then the header shown.
    void setHeaderValue(const QString &field, const QVariant &value);
    // The header field filled, else "请先填写[label]！" and the focus on box. True when filled.
    bool HeaderFieldFilled(const QString &field, const QString &label, QWidget *box);
    // The list's choice (its item data) into the header field.
    void BindHeaderCombo(QComboBox *combo, const QString &field);
    // A typed box's text, trimmed, to typed when the user changed it and left the box.
    void BindTypedBox(QLineEdit *edit, const std::function<void(const QString &text)> &typed);
    // BMBM's change: its name BMMC from the department list (else looked up), the handler cleared,
    // then changed; JBRBM's change: the handler's name JBRMC.
    void HookDepartmentFields(db::Dataset &departments, const std::function<void()> &changed);
    // JBRBM's change alone (a header without BMBM).
    void HookHandlerField();
    // DBGridEh1 with its hint; FinishLineGrid lays it out as the operator set it and shows the
    // footer row, "合  计" under the goods code (or labelField).
    void BuildLineGrid(const QString &toolTip);
    void FinishLineGrid(const QString &costColumns, const QString &labelField = QStringLiteral("SPBM"));
    // True when the window may close: an open, unapproved document with unsaved changes of its
    // header or lines asks "数据还没有保存，您确信要退出吗？" first.
    bool FormCloseQuery(bool approved);
    // The kind's template (GetDocPrintFormat) into frReport1, with its preview flag.
    void LoadPrintFormat();
    // Print and export: the right, the silent save, then the header and lines printed through the
    // template (preview, or printed once and "打印完成！"), or the lines exported with the title
    // CompanyName + the window's caption (+ titleSuffix). amount: what the template spells out in capitals.
    void PrintDocument(const std::function<bool()> &saveSilently, double amount);
    void ExportLines(const std::function<bool()> &saveSilently, const QString &titleSuffix = {});
    // After a save: its failure shown ("保存失败！" + reason), or the number it was stored under put
    // in the number box with DocNumberChangedText when it is not the proposed one, and
    // "保存成功！" unless silent. True when saved.
    bool ShowSaveResult(const Result<QString> &saved, const QString &proposed, bool silent);
    // 删除: the right, "该单已审核通过，不能删除！" for an approved document, the question, then
    // remove(number); on success the number box emptied and "删除成功！".
    void DeleteAsked(bool approved, const std::function<Outcome(const QString &id)> &remove,
                     const DocumentDeleteTexts &texts = {});
    // The hot keys every such window answers alike: 101 the number box; 421 the print-format setup,
    // then the template again; 701 and 702 the previous and next document into the number box and
    // loaded (nothing when that is the one shown); with a document open 404 the search in the lines
    // and 502 the un-approve button, when enabled. True when the action was one of them.
    bool RunFrameHotKey(int action, QLineEdit *number, const std::function<void()> &loadNumber, QAbstractButton *reverse);
    // After the number was looked up: true, with the number box emptied, when it may not be shown:
    // a number not stored (found false) without the "Add" right, or another operator's document
    // (maker other than CurrentOperatorName) without "SEE_ALL_DJ" (its message shown).
    bool OpenRefused(bool found, const QString &maker);
    // RunFrameHotKey's keys on the number box, then on an unapproved document 102 the date box,
    // 111 the department, 121 the partner, 161 the handler, 301 the barcode box, 352 the remark
    // (each where the window has it), 401 the partner list and 501 the approval (when enabled).
    // True when nothing is left for the window to do.
    bool RunHeaderHotKey(int action, QAbstractButton *reverse);
    // With a document open 403 the goods window of the current line (pictureWindow, stock of
    // pictureDept), then RunHeaderHotKey's keys, and on an unapproved document 361 the goods
    // column, 402 the goods list and 801 the current line removed. True when nothing is left for
    // the window to do.
    bool RunDocumentHotKey(int action, QAbstractButton *reverse, const PickerKey<Confirmed, GoodsWindowQuery> &pictureWindow,
                           const QString &pictureDept);
    // The barcode box's Enter: nothing without a document; an empty box moves on (next); on an
    // unapproved document a quantity entry ("+n") sets the current line's quantity, a price entry
    // its price, any other text goes to goods; then the line posted and the box emptied.
    void RunCodebarEntry(QLineEdit *codebar, const std::function<void()> &next, const std::function<void(const QString &)> &goods);
    // The approval state on the buttons: approve enabled on an open, unapproved document, those of
    // onApproved on an approved one; the edit controls of Tag 5 and above and the line grid's
    // editable (blue-titled) columns locked on an approved document, unlocked otherwise. True when
    // approved.
    bool ShowApprovalControls(QWidget *approve, std::initializer_list<QWidget *> onApproved);
    // With a document open, 调阅凭证 shows its voucher (PZH), 结算历程 its settlement history.
    void ConnectVoucherButton(QAbstractButton *button);
    void ConnectSettlementHistory(QAbstractButton *button);
    // The line grid focused on the current line's goods-code column (SPBM).
    void FocusGoodsColumn();
    // The window's own template variables, asked before the shared ones (NoValue for the others).
    report::ValueCallback windowPrintVariables;

    // Closing: FormCloseQuery's answer on the event. True when the window closes.
    bool AcceptClose(QCloseEvent *event);
    // The controls' connections to the window cut: the boxes outlive the datasets, and a focus
    // change while the children go must not reach them.
    void DetachControls();

    QWidget *frameWindow() const { return m_window; }
    bool documentOpen() const { return m_header.isActive() && !m_header.isEmpty(); }
    bool approved() const;
    bool ready() const { return documentOpen() && !approved(); } // open and not approved

    bool m_idChanged = false; // the number box changed since it was last loaded
    bool m_isNew = false;     // the document shown is not stored yet
    bool m_calc = true;       // the recalculation switch of the lines
    QString m_stockDept;      // the stock department of the header's department

private:
    void ShowEditState(bool approved);

    QWidget *m_window;
    QString m_kind, m_title;
    db::Dataset &m_header, &m_lines;
    QStringList m_blueFields;
    bool m_reserveNewNumber = true;
    bool m_preview = false;
};
