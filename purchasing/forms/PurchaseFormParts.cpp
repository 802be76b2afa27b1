/*
 * Holds the parts both purchase windows share: datasets for header (SQL_ZB), lines (SQL_MX) and
 * settlement (SQL_JS), the controls around them, and the reactions to edits. An edited quantity,
 * price or amount goes from a field hook to lineChanged, which recalculates the line and then the
 * totals, footer and header. Typed codes take another path, through a text hook to FillLineGoods.
 * The purchase_form helpers keep no state and work on the datasets and widgets passed to them.
 * Controls have to be built before ConnectPurchaseControls wires them.
 */
#include "purchasing/forms/PurchaseFormParts.h"

#include "core/DataModule.h"
#include "core/EntryChecks.h"
#include "core/LineArithmetic.h"
#include "core/Rounding.h"
#include "core/Pickers.h"
#include "core/Lookups.h"
#include "core/Settings.h"
#include "core/ListFillers.h"
#include "core/WindowControls.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

// The DocumentFrame base is constructed before the members, so SQL_ZB and SQL_MX do not exist yet
// when they are passed to it. Its constructor may keep references to them but must not use them.
PurchaseFrame::PurchaseFrame(QWidget *window, const QString &kindCode, const QString &title)
    : DocumentFrame(window, kindCode, title, SQL_ZB, SQL_MX), SQL_ZB(&FormDM->MainConnection), SQL_MX(&FormDM->MainConnection),
      SQL_JS(&FormDM->MainConnection), SQL_BM_BM(&FormDM->MainConnection), SQL_BM_YG(&FormDM->MainConnection),
      SQL_BM_JSFS(&FormDM->MainConnection), SQL_BM_WLDW(&FormDM->MainConnection), SQL_SP(&FormDM->MainConnection),
      SQL_KEY_HOT(&FormDM->MainConnection), SQL_CKDJ(&FormDM->MainConnection)
{
}

void PurchaseFrame::SupplierTyped(const QString &text)
{
    if (!ready() || text.isEmpty())
        return;
    // applySupplier runs whatever the search gave, so each implementation also gets the row built
    // when no supplier matched.
    applySupplier(purchase_form::TypedSupplier(frameWindow(), SQL_BM_WLDW, text, DBEdit_DW));
}

void PurchaseFrame::btTSClick()
{
    // No value means no partner was chosen, and the document keeps the supplier it has.
    if (const std::optional<QString> code = ChoosePartnerFor(DBEdit_DW))
        supplierByProgram(*code);
}

void PurchaseFrame::refreshTotals()
{
    // A failed recalculation is reported but does not stop the redraw, so footer and header still
    // show what the datasets now hold.
    if (const Outcome totals = RecalcTotals(SQL_ZB, SQL_MX); !totals)
        ui::ShowMsg(frameWindow(), totals.message(), ui::DefaultCaption, ui::IconWarning);
    showFooters();
    showHeader();
}

void PurchaseFrame::postingShown()
{
    ShowPartnerBalances();
    showHeader();
}

void PurchaseFrame::Edit_IDChange()
{
    // All three datasets are closed before anything is redrawn, because the footers, header and
    // balances are drawn from document data and would otherwise show the previous document under
    // the new number.
    SQL_ZB.close();
    SQL_MX.close();
    SQL_JS.close();
    documentClosed();
    m_idChanged = true;
    showFooters();
    showHeader();
    ShowPartnerBalances();
    ShowApprovalState();
}

// Runs from the JSFSBM change hook. It copies the method's name into JSFSMC and, while SQL_JS is
// open, rebuilds the settlement lines from the header. An empty code returns early and leaves both
// the name and the lines as they were. The call is virtual, so a window's own override runs
// instead.
void PurchaseFrame::settlementMethodChanged()
{
    const QString code = SQL_ZB[QStringLiteral("JSFSBM")].asString();
    if (code.isEmpty())
        return;
    SQL_ZB[QStringLiteral("JSFSMC")].setValue(LookupName(QStringLiteral("BM_JSFS"), code));
    if (SQL_JS.isActive() && !BuildSettlementLines(FormDM->MainConnection, SQL_ZB, SQL_JS, settledField()))
        ui::ShowMsg(frameWindow(), FormDM->MainConnection.lastError());
}

void PurchaseFrame::ShowPurchaseHeader()
{
    ShowHeaderBoxes();
    purchase_form::showCode(DBLookupComboboxEh_JSFS, documentOpen() ? SQL_ZB[QStringLiteral("JSFSBM")].asString() : QString());
}

void PurchaseFrame::AddBalancesAndRemark(QGridLayout *grid, QWidget *parent, int remarkRow, int remarkColumns)
{
    // The balance labels are created here, so this must run before ShowPartnerBalances first
    // writes to them. Their cell is fixed at row 2, column 5; only the remark's row and width are
    // the caller's choice.
    grid->addLayout(purchase_form::BalanceLabels(parent, stYUFYE, stYINFYE, stYINSYE), 2, 5);
    DBMemo_BZ = purchase_form::remarkBox(parent);
    grid->addWidget(new QLabel(QStringLiteral("备注："), parent), remarkRow, 0);
    grid->addWidget(DBMemo_BZ, remarkRow, 1, 1, remarkColumns);
}

// Settles which goods in SQL_SP is meant. True tells the caller to go on with the current row of
// SQL_SP; false tells it to stop, either because nothing was chosen or because the line has
// already been filled here.
bool PurchaseFrame::GoodsChosen(GoodsEntry entry)
{
    using namespace purchase_form;
    if (SQL_SP.isEmpty()) {
        SQL_SP.close();
        // Newly added goods go back through FillLineGoods as Picked, so a second miss would not
        // move the focus back as it does for a typed code. False is returned even after success,
        // otherwise the outer call would go on with the list closed above.
        if (const QString added = OfferNewGoods(frameWindow(), entry); !added.isEmpty())
            FillLineGoods(added, GoodsEntry::Picked);
        return false;
    }
    if (PickProductFromList(SQL_SP, QString(), frameWindow())) {
        StepBackFromTypedCode(frameWindow(), entry);
        return false;
    }
    return true;
}

QHBoxLayout *PurchaseFrame::LineStripRow(QWidget *strip)
{
    using namespace purchase_form;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    // The navigator's minus button does not delete by itself; it goes through RunHotKey(801), so
    // the button and the key share one path.
    DBNavigator1 = LineNavigator(strip, SQL_MX, [this] { return ready(); }, [this] { RunHotKey(801); });
    row->addWidget(DBNavigator1);
    tbSZBL = toolButton(strip, row, QStringLiteral("tbSZBL"), QStringLiteral("表栏[&B]"));
    tbHotKey = toolButton(strip, row, QStringLiteral("tbHotKey"), QStringLiteral("热键[&H]"));
    return row;
}

void PurchaseFrame::AddReferenceButton(QWidget *strip, QHBoxLayout *row)
{
    tbCK = purchase_form::toolButton(strip, row, QStringLiteral("tbCK"), QStringLiteral("参考[&K]"));
    PopupMenu1 = new QMenu(frameWindow());
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
}

void PurchaseFrame::ConnectPurchaseControls()
{
    // The window is the context object of the connections made here, so Qt drops them when it is
    // destroyed and the lambdas cannot run on a dead frame.
    QWidget *window = frameWindow();
    ConnectNumberBar();
    ConnectGridTools(tbSZBL, tbHotKey, SQL_KEY_HOT, purchase_form::CostColumns);
    QObject::connect(btTS, &QAbstractButton::clicked, window, [this] { btTSClick(); });
    ConnectApprovalButtons();
    ConnectSettlementHistory(btJSLC);
    BindTypedBox(DBEdit_DW, [this](const QString &text) { SupplierTyped(text); });
    BindHeaderCombo(DBLookupComboboxEh_BM, QStringLiteral("BMBM"));
    BindHeaderCombo(DBLookupComboboxEh_JBR, QStringLiteral("JBRBM"));
    BindHeaderCombo(DBLookupComboboxEh_JSFS, QStringLiteral("JSFSBM"));
    QObject::connect(DBGridEh1, &QAbstractItemView::doubleClicked, window, [this] { RunHotKey(403); });
}

void PurchaseFrame::HookPurchaseFields()
{
    // m_calc is passed by reference, so the hooks see its value at the moment of each edit, not
    // the one it had when they were installed.
    purchase_form::HookLineFields(SQL_MX, m_calc, [this](const QString &field) { lineChanged(field); },
                                  [this](const QString &code) { FillLineGoods(code, GoodsEntry::TypedCode); });
    SQL_ZB[QStringLiteral("JSFSBM")].info().onChange = [this](db::Field &) { settlementMethodChanged(); };
}

// Fills the department and settlement method boxes from enabled entries. With multiAccount the
// methods also include LX 9; without it only LX 0 and 1 are offered.
void PurchaseFrame::FillHeaderLists(bool multiAccount)
{
    (void)FillDeptList(SQL_BM_BM, false, true, false);
    purchase_form::fillCombo(DBLookupComboboxEh_BM, SQL_BM_BM);
    (void)SQL_BM_JSFS.open(multiAccount ? QStringLiteral("select * from BM_JSFS where QY_FLAG='T' and LX in (0,1,9) order by BM")
                                        : QStringLiteral("select * from BM_JSFS where QY_FLAG='T' and LX in (0,1) order by BM"));
    purchase_form::fillCombo(DBLookupComboboxEh_JSFS, SQL_BM_JSFS);
}

void PurchaseFrame::BeginLines()
{
    // The header is posted before the first line is appended. The cursor ends in the goods code
    // cell of that line, so entry can start at once.
    SQL_ZB.post();
    SQL_MX.append();
    SQL_MX[QStringLiteral("XH")].setValue(1);
    SQL_MX.post();
    ShowToday();
    departmentChanged();
    showHeader();
    DBGridEh1->setFocus();
    DBGridEh1->setCurrentIndex(DBGridEh1->model()->index(0, DBGridEh1->columnOf(QStringLiteral("SPBM"))));
}

void PurchaseFrame::ShowStoredDocument()
{
    departmentChanged();
    if (!SQL_MX.isEmpty())
        refreshTotals();
    // refreshTotals already shows the header, but it is skipped for a document without lines,
    // which still needs this call.
    showHeader();
    ShowPartnerBalances();
}

void PurchaseFrame::lineChanged(const QString &field)
{
    // With m_calc off, a field change leaves the rest of the line and the totals alone, so code
    // can write several fields without each one starting a recalculation.
    if (!m_calc)
        return;
    CalcDocLine(lineCalcField(field), SQL_MX, m_calc, LineSide::Purchase);
    // Only a change of SL has to be carried over to the pack quantities; a new price or discount
    // leaves them as they are. Totals come last, once the line is consistent.
    if (field == QLatin1String("SL"))
        SyncPackQuantities(field, SQL_MX);
    refreshTotals();
}

void PurchaseFrame::ShowPartnerBalances()
{
    purchase_form::ShowBalances(documentOpen() ? SQL_ZB[QStringLiteral("DWBM")].asString() : QString(), stYUFYE, stYINFYE, stYINSYE);
}

namespace purchase_form {

// Null gives an empty text, but a stored zero is still shown: 12.5 becomes "12.50" and 0 becomes
// "0.00".
QString money(const db::Field &field)
{
    return field.isNull() ? QString() : QString::number(field.asFloat(), 'f', 2);
}

QHBoxLayout *BalanceLabels(QWidget *parent, QLabel *&prepaid, QLabel *&payable, QLabel *&receivable)
{
    // The three pointers are set through the reference parameters, so the caller's own members
    // point to the new labels afterwards. The row has no parent yet; the layout it is added to
    // takes it over.
    auto *row = new QHBoxLayout;
    for (auto [label, name, hint] : {std::tuple{&prepaid, "stYUFYE", "预付余额"}, std::tuple{&payable, "stYINFYE", "应付余额"},
                                      std::tuple{&receivable, "stYINSYE", "应收余额"}}) {
        row->addWidget(new QLabel(QString::fromUtf8(hint) + QStringLiteral("："), parent));
        *label = new QLabel(parent);
        (*label)->setObjectName(QLatin1String(name));
        (*label)->setToolTip(QString::fromUtf8(hint));
        (*label)->setMinimumWidth(80);
        row->addWidget(*label);
    }
    return row;
}

void ShowBalances(const QString &partner, QLabel *prepaid, QLabel *payable, QLabel *receivable)
{
    for (auto [label, field] : {std::pair{prepaid, "YUFYE"}, std::pair{payable, "YINFYE"}, std::pair{receivable, "YINSYE"}}) {
        // Each balance is a lookup of its own on the partner's row. No partner counts as 0, and 0
        // is shown as blank: 250 gives "250.00", while a negative balance stays visible with its
        // sign.
        const double balance =
            partner.isEmpty() ? 0 : LookupValue(QStringLiteral("BM_WLDW"), QLatin1String(field), QStringLiteral("BM"), partner).toDouble();
        label->setText(balance != 0 ? QString::number(balance, 'f', 2) : QString());
    }
}

void ApprovalButtons(QWidget *parent, QPushButton *&approve, QPushButton *&reverse, QPushButton *&history, QPushButton *&voucher)
{
    // The buttons get a parent but no layout here; placing them is left to the caller.
    approve = pushButton(parent, QStringLiteral("btOK"), QStringLiteral("审核通过(&T)"));
    reverse = pushButton(parent, QStringLiteral("btNotOK"), QStringLiteral("取消审核(&Q)"));
    history = pushButton(parent, QStringLiteral("btJSLC"), QStringLiteral("结算历程(&H)"));
    voucher = pushButton(parent, QStringLiteral("btDYPZ"), QStringLiteral("调阅凭证(&L)"));
}

// The buttons keep a reference to the dataset, which must outlive the navigator. canEdit is asked
// only before adding a line; removal is left entirely to removeLine.
QWidget *LineNavigator(QWidget *parent, db::Dataset &lines, const std::function<bool()> &canEdit,
                       const std::function<void()> &removeLine)
{
    auto *navigator = new QWidget(parent);
    navigator->setObjectName(QStringLiteral("DBNavigator1"));
    auto *row = new QHBoxLayout(navigator);
    row->setContentsMargins(0, 0, 0, 0);
    const std::pair<const char *, std::function<void()>> moves[] = {
        {"|<", [&lines] { lines.first(); }}, {"<", [&lines] { lines.prior(); }},
        {">", [&lines] { lines.next(); }},   {">|", [&lines] { lines.last(); }},
        {"+", [&lines, canEdit] {
             if (canEdit()) {
                 lines.append();
                 lines[QStringLiteral("XH")].setValue(lines.recordCount());
                 lines.post();
             }
         }},
        {"-", removeLine},
    };
    for (const auto &[caption, move] : moves)
        QObject::connect(toolButton(navigator, row, {}, QLatin1String(caption)), &QToolButton::clicked, navigator, move);
    return navigator;
}

// Both lines and calc are captured by reference and must live as long as the hooks. The callbacks
// are copied, so temporaries may be passed for them.
void HookLineFields(db::Dataset &lines, const bool &calc, const std::function<void(const QString &field)> &lineChanged,
                    const std::function<void(const QString &code)> &typedGoods)
{
    for (const char *name : {"SL", "YJ", "YJ_HS", "ZK", "DJ", "DJ_HS", "RT", "JE", "SE", "HJ"})
        lines[QLatin1String(name)].info().onChange = [lineChanged, field = QString::fromLatin1(name)](db::Field &) { lineChanged(field); };
    for (const char *name : {"JS", "SS"})
        lines[QLatin1String(name)].info().onChange = [&lines, &calc, field = QString::fromLatin1(name)](db::Field &) {
            // JS and SS only bring the pack quantities into step; they do not call lineChanged
            // themselves.
            if (calc)
                SyncPackQuantities(field, lines);
        };
    lines[QStringLiteral("JS")].info().onSetText = [&lines](db::Field &field, const QString &text) {
        // A typed JS is taken only if it is a valid decimal and the line's MJSL is above 0. With
        // MJSL 0 or null the text is dropped and the field keeps its value.
        if (!BadDecimalText(field, text) && lines[QStringLiteral("MJSL")].asFloat() > 0)
            SetDecimalFieldText(field, text);
    };
    // A code typed into the goods code or the barcode column finds its goods alike.
    for (const char *name : {"SPBM", "SPTM"})
        lines[QLatin1String(name)].info().onSetText = [typedGoods](db::Field &, const QString &text) {
            // The text is not written to the field here but handed on trimmed, so " A1 " looks for
            // "A1". Blank text is ignored and the line keeps its goods.
            if (!text.trimmed().isEmpty())
                typedGoods(text.trimmed());
        };
}

// The first code fills the line the cursor is on and each further one gets a new line: three codes
// fill the current line and append two. The append comes before fill, because fill works on the
// current line.
void FillChosenGoods(db::Dataset &lines, const QStringList &codes, const std::function<void(const QString &code)> &fill)
{
    for (int i = 0; i < codes.size(); ++i) {
        if (i > 0) {
            lines.append();
            lines[QStringLiteral("XH")].setValue(lines.recordCount());
        }
        fill(codes[i]);
    }
}

SupplierRow TypedSupplier(QWidget *window, db::Dataset &partners, const QString &text, QWidget *supplierBox)
{
    (void)OpenSupplierMatches(partners, text);
    if (partners.isEmpty()) {
        ui::ShowMsg(window, QStringLiteral("无符合条件的供货商！"), ui::DefaultCaption, ui::IconWarning);
        supplierBox->setFocus();
    } else if (PickPartnerFromList(partners, window)) {
        supplierBox->setFocus();
    }
    // The row is read after the pick, since PickPartnerFromList may have moved the dataset to
    // another partner.
    return SupplierOfRow(partners);
}

void StepBackFromTypedCode(QWidget *window, GoodsEntry entry)
{
    // Only a code typed into a cell has moved the focus on, so goods that were picked leave it
    // where it is.
    if (entry == GoodsEntry::TypedCode)
        document_form::StepBackOneField(window);
}

// Checks supplier, department, handler and settlement method in that order and stops at the first
// one missing. If department and method are both empty, only the department is reported and
// focused; the method comes up on the next try.
bool RequireHeader(QWidget *window, db::Dataset &header, QWidget *supplier, QWidget *dept, QWidget *handler, QWidget *method)
{
    const std::pair<QWidget *, std::pair<const char *, const char *>> required[] = {
        {supplier, {"DWBM", "供货商"}}, {dept, {"BMBM", "部门"}}, {handler, {"JBRBM", "经办人"}}, {method, {"JSFSBM", "结算方式"}}};
    for (const auto &[control, check] : required) {
        // RequireField returns true when the value is missing, so true is the failure case here.
        if (RequireField(window, header[QLatin1String(check.first)].asString(), QString::fromUtf8(check.second))) {
            control->setFocus();
            return false;
        }
    }
    return true;
}

QString OfferNewGoods(QWidget *window, GoodsEntry entry)
{
    // The second button, No, is the default, so a stray Enter does not open the product dialog.
    if (ui::ShowMsg(window, QStringLiteral("无符合条件的商品,您打算现在添加吗?"), ui::DefaultCaption,
                    ui::YesNo | ui::IconQuestion | ui::DefaultButton2) != ui::Answer::Yes) {
        StepBackFromTypedCode(window, entry);
        return {};
    }
    QStringList codes;
    // Only the first of the chosen codes is used. A dialog left without a choice, or an empty
    // list, gives an empty string, which GoodsChosen takes as nothing added.
    return ChooseProducts({AddNewProductsMarker, true}, codes, window) ? codes.value(0) : QString();
}

} // namespace purchase_form
