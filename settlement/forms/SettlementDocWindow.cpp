#include "settlement/forms/SettlementDocWindow.h"

#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "core/PartnerBalances.h"
#include "core/Pickers.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/forms/DocumentControls.h"
#include "platform/db/DatasetModel.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int RemarkLength = 250;

QString money(const db::Field &field)
{
    return field.isValid() && !field.isNull() ? QString::number(field.asFloat(), 'f', 2) : QString();
}

// A balance box stays empty for a zero balance.
QString balance(double value)
{
    return qAbs(value) < db::MoneyEpsilon ? QString() : QString::number(value, 'f', 2);
}

} // namespace

SettlementDocWindow::SettlementDocWindow(QWidget *owner, const SettlementKind &kind)
    : QWidget(owner), DocumentFrame(this, kind.code, kind.caption, document.header, document.lines), document(kind),
      SQL_BM_BM(&FormDM->MainConnection), SQL_BM_YG(&FormDM->MainConnection), SQL_BM_JSFS(&FormDM->MainConnection),
      SQL_KEY_HOT(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormJS_") + kind.code);
    setWindowTitle(kind.caption);
    buildControls();
    connectControls();
    ShowToday();
    fillDepartments();
    fillSettlementMethods();
    FinishFrame(SQL_KEY_HOT);
}

SettlementDocWindow::~SettlementDocWindow()
{
    DetachControls();
}

void SettlementDocWindow::buildControls()
{
    using namespace document_form;
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(BuildNumberBar());
    layout->addWidget(buildHeader());

    BuildLineGrid({});
    DBGridEh1->setDataset(&document.lines);
    DBGridEh1->setFooterVisible(true);
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(buildLineBar());

    m_amountRow = new QHBoxLayout;
    m_amountRow->addWidget(new QLabel(QStringLiteral("结算方式："), this));
    DBLookupComboboxEh_JSFS = comboBox(this, QStringLiteral("DBLookupComboboxEh_JSFS"), LockedTag);
    m_amountRow->addWidget(DBLookupComboboxEh_JSFS);
    layout->addLayout(m_amountRow);
    layout->addLayout(buildRemarkRow());
}

QWidget *SettlementDocWindow::buildHeader()
{
    using namespace document_form;
    auto *panel = new QWidget(this);
    auto *header = new QGridLayout(panel);
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(new QLabel(QStringLiteral("往来单位："), panel), 0, 0);
    header->addWidget(BuildPartnerBox(panel), 0, 1, 1, 3);
    DBLookupComboboxEh_BM = comboBox(panel, QStringLiteral("DBLookupComboboxEh_BM"), LockedTag);
    DBLookupComboboxEh_JBR = comboBox(panel, QStringLiteral("DBLookupComboboxEh_JBR"), LockedTag);
    header->addWidget(new QLabel(QStringLiteral("部门："), panel), 1, 0);
    header->addWidget(DBLookupComboboxEh_BM, 1, 1);
    header->addWidget(new QLabel(QStringLiteral("经办人："), panel), 1, 2);
    header->addWidget(DBLookupComboboxEh_JBR, 1, 3);
    int column = 0;
    for (auto [box, name, caption] : {std::tuple{&stYUSYE, "stYUSYE", "预收余额"}, std::tuple{&stYUFYE, "stYUFYE", "预付余额"},
                                      std::tuple{&stYINSYE, "stYINSYE", "应收余额"}, std::tuple{&stYINFYE, "stYINFYE", "应付余额"}}) {
        *box = document_form::box(panel, QString::fromLatin1(name), true);
        header->addWidget(new QLabel(QString::fromUtf8(caption) + QStringLiteral("："), panel), 2 + column / 2, (column % 2) * 2);
        header->addWidget(*box, 2 + column / 2, (column % 2) * 2 + 1);
        ++column;
    }
    return panel;
}

QLayout *SettlementDocWindow::buildLineBar()
{
    using document_form::toolButton;
    auto *lineBar = new QHBoxLayout;
    navFirst = toolButton(this, lineBar, QStringLiteral("navFirst"), QStringLiteral("|<"));
    navPrior = toolButton(this, lineBar, QStringLiteral("navPrior"), QStringLiteral("<"));
    navNext = toolButton(this, lineBar, QStringLiteral("navNext"), QStringLiteral(">"));
    navLast = toolButton(this, lineBar, QStringLiteral("navLast"), QStringLiteral(">|"));
    navDelete = toolButton(this, lineBar, QStringLiteral("navDelete"), QStringLiteral("-"));
    lineBar->addStretch();
    tbSZBL = toolButton(this, lineBar, QStringLiteral("tbSZBL"), QStringLiteral("表栏[&B]"));
    tbHotKey = toolButton(this, lineBar, QStringLiteral("tbHotKey"), QStringLiteral("热键[&H]"));
    tbRefresh = toolButton(this, lineBar, QStringLiteral("tbRefresh"), QStringLiteral("刷新[&R]"));
    return lineBar;
}

QLayout *SettlementDocWindow::buildRemarkRow()
{
    using document_form::pushButton;
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("备注："), this));
    DBMemo_BZ = document_form::remarkBox(this);
    bottom->addWidget(DBMemo_BZ, 1);
    btOK = pushButton(this, QStringLiteral("btOK"), QStringLiteral("审核通过(&T)"));
    btNotOK = pushButton(this, QStringLiteral("btNotOK"), QStringLiteral("取消审核(&Q)"));
    btJSLC = pushButton(this, QStringLiteral("btJSLC"), QStringLiteral("结算历程(&H)"));
    btDYPZ = pushButton(this, QStringLiteral("btDYPZ"), QStringLiteral("调阅凭证(&L)"));
    for (QPushButton *button : {btOK, btNotOK, btJSLC, btDYPZ})
        bottom->addWidget(button);
    return bottom;
}

void SettlementDocWindow::connectControls()
{
    ConnectNumberBar();
    connect(tbDC, &QToolButton::clicked, this, [this] { ExportLines([this] { return SaveDocument(true); }); });
    connect(tbPrint, &QToolButton::clicked, this, [this] {
        PrintDocument([this] { return SaveDocument(true); }, document.header[document.kind().amountField].asFloat());
    });
    connect(btTS, &QAbstractButton::clicked, this, &SettlementDocWindow::btTSClick);
    BindTypedBox(DBEdit_DW, [this](const QString &text) { PartnerTyped(text); });
    connect(DBLookupComboboxEh_BM, &QComboBox::currentIndexChanged, this, &SettlementDocWindow::departmentChosen);
    connect(DBLookupComboboxEh_JBR, &QComboBox::currentIndexChanged, this, &SettlementDocWindow::handlerChosen);
    connect(DBLookupComboboxEh_JSFS, &QComboBox::currentIndexChanged, this, &SettlementDocWindow::settlementMethodChosen);
    BindRemarkBox(RemarkLength);
    connect(navFirst, &QToolButton::clicked, this, [this] { document.lines.first(); });
    connect(navPrior, &QToolButton::clicked, this, [this] { document.lines.prior(); });
    connect(navNext, &QToolButton::clicked, this, [this] { document.lines.next(); });
    connect(navLast, &QToolButton::clicked, this, [this] { document.lines.last(); });
    connect(navDelete, &QToolButton::clicked, this, &SettlementDocWindow::DeleteCurrentLine);
    ConnectGridTools(tbSZBL, tbHotKey, SQL_KEY_HOT, {});
    connect(tbRefresh, &QToolButton::clicked, this, [this] {
        if (ready())
            LoadLines();
    });
    ConnectApprovalButtons();
    ConnectSettlementHistory(btJSLC);
}

QLineEdit *SettlementDocWindow::addAmountBox(const QString &field, const QString &label, int hotKey)
{
    QLineEdit *edit = document_form::box(this, QStringLiteral("DBEdit_") + field, false, document_form::LockedTag);
    m_amountRow->insertWidget(m_amountRow->count() - 2, new QLabel(label + QStringLiteral("："), this));
    m_amountRow->insertWidget(m_amountRow->count() - 2, edit);
    m_amounts.append({field, label, hotKey, edit});
    const AmountBox box = m_amounts.last();
    BindTypedBox(edit, [this, box](const QString &) { amountTyped(box); });
    return edit;
}

QLineEdit *SettlementDocWindow::amountBox(const QString &field) const
{
    for (const AmountBox &box : m_amounts)
        if (box.field == field)
            return box.edit;
    return nullptr;
}

void SettlementDocWindow::amountTyped(const AmountBox &box)
{
    if (!ready())
        return;
    document.header.edit();
    SetDecimalFieldText(document.header[box.field], box.edit->text().trimmed(), box.label);
    document.header.post();
    if (box.field == document.kind().amountField)
        document.copyAmountToSettlement();
    if (m_recompute)
        AmountTyped(box.field);
    showHeader();
}

void SettlementDocWindow::addKindWidget(QWidget *widget)
{
    m_amountRow->insertWidget(m_amountRow->count() - 2, widget);
}

// --- lists -----------------------------------------------------------------------------------

void SettlementDocWindow::fillDepartments()
{
    if (!FillDeptList(SQL_BM_BM, false, true, false))
        ui::ShowMsg(this, FormDM->MainConnection.lastError());
    document_form::fillCombo(DBLookupComboboxEh_BM, SQL_BM_BM, true);
}

void SettlementDocWindow::fillSettlementMethods()
{
    if (!SQL_BM_JSFS.open(SettlementMethodsSql))
        ui::ShowMsg(this, SQL_BM_JSFS.lastError());
    document_form::fillCombo(DBLookupComboboxEh_JSFS, SQL_BM_JSFS, true);
}

// --- the number box --------------------------------------------------------------------------

void SettlementDocWindow::Edit_IDChange()
{
    document.close();
    m_idChanged = true;
    showHeader();
    ShowApprovalState();
}

void SettlementDocWindow::openDocument(const QString &id)
{
    const Result<bool> found = document.openHeader(id);
    if (!found) {
        ui::ShowError(this, QStringLiteral("打开失败！"), found.message());
        return;
    }
    if (OpenRefused(found.value(), document.header[QStringLiteral("ZDR")].asString()))
        return;
    if (const Outcome opened = document.openLines(); !opened) {
        document.close();
        ui::ShowError(this, QStringLiteral("打开失败！"), opened.message());
        return;
    }
    prepareLines();
    if (!found.value())
        document.startNew(DefaultSettlement);
}

void SettlementDocWindow::startNewDocument(const QString &)
{
    WriteKindFlags();
    if (SQL_BM_JSFS.locate(QStringLiteral("BM"), {DefaultSettlement}))
        document.setSettlementMethod(SQL_BM_JSFS);
    ShowToday();
    showHeader();
}

void SettlementDocWindow::showLoadedDocument()
{
    ShowKindFlags();
    if (const Outcome partner = document.openPartner(document.header[QStringLiteral("DWBM")].asString()); !partner)
        ui::ShowMsg(this, partner.message());
    ShowPartnerBalances();
    if (!document.lines.isEmpty())
        RecomputeTotals();
    showHeader();
}

// Formats, layout, typed-text checks and footer of the lines once they have their fields.
void SettlementDocWindow::prepareLines()
{
    db::Dataset &lines = document.lines;
    if (!m_formatsApplied) {
        m_formatsApplied = true;
        (void)ApplyFieldFormats(document.header);
        (void)ApplyFieldFormats(lines);
        (void)ApplyGridLayout(*DBGridEh1, document.kind().code);
    }
    HookBcdSetText(lines, DecimalFieldTextHandler());
    const QString &amount = document.kind().lineAmountField;
    if (amount.isEmpty() || !lines.hasField(amount))
        return;
    lines.fieldInfo(lines.fieldIndex(amount)).onChange = [this](db::Field &) { refreshTotals(); };
    db::DatasetModel *model = DBGridEh1->datasetModel();
    if (lines.hasField(QStringLiteral("DJID")))
        model->setFooter(QStringLiteral("DJID"), db::FooterKind::Text, QStringLiteral("合 计"));
    model->setFooter(amount, db::FooterKind::Sum);
}

void SettlementDocWindow::refreshTotals()
{
    if (m_recompute)
        RecomputeTotals();
}

// --- the header ------------------------------------------------------------------------------

void SettlementDocWindow::showHeader()
{
    m_showing = true;
    const bool open = document.isOpen();
    db::Dataset &header = document.header;
    const auto text = [&](const char *field) { return open ? header[QLatin1String(field)].asString() : QString(); };
    DBEdit_DW->setText(text("DWBM"));
    DBEdit_DWMC->setText(text("DWMC"));
    m_handlers.show(DBLookupComboboxEh_BM, DBLookupComboboxEh_JBR, open, text("BMBM"), text("JBRBM"));
    document_form::showCode(DBLookupComboboxEh_JSFS, text("JSFSBM"));
    for (const AmountBox &box : m_amounts)
        box.edit->setText(open ? money(header[box.field]) : QString());
    if (DBMemo_BZ->toPlainText() != text("BZ"))
        DBMemo_BZ->setPlainText(text("BZ"));
    if (!open)
        ShowPartnerBalances();
    m_showing = false;
}

void SettlementDocWindow::ShowPartnerBalances()
{
    db::Dataset &partner = document.partner;
    const bool found = document.isOpen() && partner.isActive() && !partner.isEmpty();
    for (auto [box, field] : {std::pair{stYUSYE, "YUSYE"}, std::pair{stYUFYE, "YUFYE"}, std::pair{stYINSYE, "YINSYE"},
                              std::pair{stYINFYE, "YINFYE"}})
        box->setText(found ? balance(partner[QLatin1String(field)].asFloat()) : QString());
}

void SettlementDocWindow::PartnerTyped(const QString &text)
{
    if (ready())
        applyPartner(text, true);
}

void SettlementDocWindow::btTSClick()
{
    if (!ready())
        return;
    QString code, name;
    if (ChoosePartner(code, name, PartnerPreselection(), this))
        applyPartner(code, false);
}

void SettlementDocWindow::applyPartner(const QString &text, bool typed)
{
    if (text.isEmpty())
        document.partner.close();
    else if (const Outcome found = document.findPartners(text, typed); !found) {
        ui::ShowMsg(this, found.message(), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    db::Dataset &partner = document.partner;
    if (!text.isEmpty() && partner.isEmpty()) {
        if (!typed) {
            LoadLines();
            return;
        }
        ui::ShowMsg(this, QStringLiteral("无符合条件的往来单位！"), ui::DefaultCaption, ui::IconWarning);
        DBEdit_DW->setFocus();
    } else if (partner.recordCount() > 1 && PickPartnerFromList(partner, this) && typed) {
        DBEdit_DW->setFocus();
    }
    document.putPartner();
    showHeader();
    ShowPartnerBalances();
    LoadLines();
}

void SettlementDocWindow::departmentChosen()
{
    if (m_showing || !ready())
        return;
    const QString code = DBLookupComboboxEh_BM->currentData().toString();
    if (code == document.header[QStringLiteral("BMBM")].asString())
        return;
    const bool listed = SQL_BM_BM.locate(QStringLiteral("BM"), {code});
    document.setDepartment(code, listed ? SQL_BM_BM[QStringLiteral("MZ")].asString() : QString());
    if (!code.isEmpty() && document.lines.isActive())
        LoadLines();
    m_handlers.fill(DBLookupComboboxEh_JBR, code);
    showHeader();
}

void SettlementDocWindow::handlerChosen()
{
    if (m_showing || !ready())
        return;
    const auto [code, name] = m_handlers.chosen(DBLookupComboboxEh_JBR);
    document.setHandler(code, name);
}

void SettlementDocWindow::settlementMethodChosen()
{
    if (m_showing || !ready())
        return;
    if (SQL_BM_JSFS.locate(QStringLiteral("BM"), {DBLookupComboboxEh_JSFS->currentData().toString()}))
        document.setSettlementMethod(SQL_BM_JSFS);
}

// --- lines -----------------------------------------------------------------------------------

void SettlementDocWindow::DeleteCurrentLine()
{
    if (!document.deleteLine())
        return;
    refreshTotals();
    showHeader();
}

// --- saving and deleting ---------------------------------------------------------------------

bool SettlementDocWindow::CheckHeader()
{
    db::Dataset &header = document.header;
    header.edit();
    header[QStringLiteral("RQ")].setValue(DateTimePicker_RQ->date().startOfDay());
    WriteKindFlags();
    header.post();
    for (auto [field, label, control] :
         {std::tuple{"DWBM", "往来单位", static_cast<QWidget *>(DBEdit_DW)},
          std::tuple{"BMBM", "部门", static_cast<QWidget *>(DBLookupComboboxEh_BM)},
          std::tuple{"JBRBM", "经办人", static_cast<QWidget *>(DBLookupComboboxEh_JBR)},
          std::tuple{"JSFSBM", "结算方式", static_cast<QWidget *>(DBLookupComboboxEh_JSFS)}}) {
        if (!HeaderFieldFilled(QLatin1String(field), QString::fromUtf8(label), control))
            return false;
    }
    return true;
}

QString SettlementDocWindow::SummaryText()
{
    return document.header[QStringLiteral("DWMC")].asString();
}

bool SettlementDocWindow::SaveDocument(bool quiet)
{
    if (!document.isOpen() || !CheckHeader() || !CheckLines())
        return false;
    const QString proposed = document.storedId();
    m_recompute = false;
    const Outcome saved = document.save(SummaryText(), quiet);
    m_recompute = true;
    if (!ShowSaveResult(saved ? Result<QString>(document.storedId()) : Result<QString>(saved), proposed, quiet))
        return false;
    RecomputeTotals();
    showHeader();
    return true;
}

void SettlementDocWindow::tbDeleteClick()
{
    DeleteAsked(document.isApproved(), [this](const QString &) { return document.remove(); });
}

// --- approval --------------------------------------------------------------------------------

bool SettlementDocWindow::reversalRefused()
{
    return CheckNotVouchered(this, document.header);
}

Outcome SettlementDocWindow::postDocument(bool approving)
{
    return document.post(approving, [this](bool forward) { return ApplyEffects(forward); });
}

void SettlementDocWindow::postingShown()
{
    showHeader();
    ShowPartnerBalances();
}

void SettlementDocWindow::ShowApprovalState()
{
    const bool approved = ShowApprovalControls(btOK, {btNotOK, btJSLC, btDYPZ});
    navDelete->setEnabled(!approved);
    ShowKindApprovalState(approved);
}

// --- hot keys and closing --------------------------------------------------------------------

void SettlementDocWindow::RunHotKey(int action)
{
    if (RunHeaderHotKey(action, btNotOK))
        return;
    for (const AmountBox &box : m_amounts) {
        if (box.hotKey == action) {
            box.edit->setFocus();
            return;
        }
    }
    switch (action) {
    case 341: DBLookupComboboxEh_JSFS->setFocus(); break;
    case 361:
        DBGridEh1->setFocus();
        if (const int column = DBGridEh1->columnOf(document.kind().lineAmountField); column >= 0)
            DBGridEh1->setCurrentIndex(DBGridEh1->model()->index(qMax(0, document.lines.recNo() - 1), column));
        break;
    case 801:
        if (!document.lines.isEmpty())
            DeleteCurrentLine();
        break;
    default: break;
    }
}

void SettlementDocWindow::closeEvent(QCloseEvent *event)
{
    if (!AcceptClose(event))
        return;
    WriteSettings();
    document.close();
    document.partner.close();
}
