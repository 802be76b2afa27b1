#include "settlement/forms/SettlementDocWindow.h"

#include "core/DocumentDialogs.h"
#include "core/DocumentHistory.h"
#include "core/EntryChecks.h"
#include "core/ExcelExport.h"
#include "core/GridLayout.h"
#include "core/HotKeys.h"
#include "core/ListFillers.h"
#include "core/Numbering.h"
#include "core/PartnerBalances.h"
#include "core/Pickers.h"
#include "core/PrintFormats.h"
#include "core/PrintVariables.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/StockPosting.h"
#include "core/UserFields.h"
#include "core/WindowControls.h"
#include "core/WindowRegistry.h"
#include "core/forms/DocumentControls.h"
#include "core/forms/FormHotKeyDef.h"
#include "platform/db/DatasetModel.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int RemarkLength = 250;

QToolButton *toolButton(QWidget *parent, QHBoxLayout *bar, const char *name, const QString &caption)
{
    QToolButton *button = ui::ToolButton(name, caption, parent);
    bar->addWidget(button);
    return button;
}

QPushButton *pushButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

QLineEdit *lineEdit(QWidget *parent, const QString &name, bool readOnly = false, int tag = 0)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(readOnly);
    if (tag)
        edit->setProperty("Tag", tag);
    return edit;
}

QComboBox *comboBox(QWidget *parent, const QString &name)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setProperty("Tag", document_form::LockedTag);
    return combo;
}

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
    : QWidget(owner), document(kind), SQL_BM_BM(&FormDM->MainConnection), SQL_BM_YG(&FormDM->MainConnection),
      SQL_BM_JSFS(&FormDM->MainConnection), SQL_KEY_HOT(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormJS_") + kind.code);
    setWindowTitle(kind.caption);
    buildControls();
    connectControls();
    InstallEnterToTab(this);
    qApp->installEventFilter(this); // after EnterToTab: the hot keys see the keys first
    DateTimePicker_RQ->setDate(ServerToday.isValid() ? ServerToday : QDate::currentDate());
    LoadPrintFormat();
    LoadHotKeys(kind.code, SQL_KEY_HOT);
    fillDepartments();
    fillSettlementMethods();
    ShowApprovalState();
}

SettlementDocWindow::~SettlementDocWindow()
{
    qApp->removeEventFilter(this);
    // The boxes outlive the datasets: a focus change while the children go must not reach them.
    for (QWidget *control : findChildren<QWidget *>())
        control->disconnect(this);
}

void SettlementDocWindow::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    document_form::NumberAndDateBoxes(this, top, Edit_ID, DateTimePicker_RQ, 16);
    tbADD = toolButton(this, top, "tbADD", QStringLiteral("新增[&A]"));
    tbSave = toolButton(this, top, "tbSave", QStringLiteral("保存[&S]"));
    tbDelete = toolButton(this, top, "tbDelete", QStringLiteral("删除[&D]"));
    tbDC = toolButton(this, top, "tbDC", QStringLiteral("导出[&O]"));
    tbPrint = toolButton(this, top, "tbPrint", QStringLiteral("打印[&P]"));
    tbExit = toolButton(this, top, "tbExit", QStringLiteral("退出[&E]"));
    top->addStretch();
    layout->addLayout(top);

    auto *header = new QGridLayout;
    DBEdit_DW = lineEdit(this, QStringLiteral("DBEdit_DW"), false, document_form::LockedTag);
    btTS = pushButton(this, QStringLiteral("btTS"), QStringLiteral("..."));
    btTS->setProperty("Tag", document_form::LockedTag);
    DBEdit_DWMC = lineEdit(this, QStringLiteral("DBEdit_DWMC"), true);
    auto *partner = new QHBoxLayout;
    partner->addWidget(DBEdit_DW);
    partner->addWidget(btTS);
    partner->addWidget(DBEdit_DWMC, 1);
    header->addWidget(new QLabel(QStringLiteral("往来单位："), this), 0, 0);
    header->addLayout(partner, 0, 1, 1, 3);
    DBLookupComboboxEh_BM = comboBox(this, QStringLiteral("DBLookupComboboxEh_BM"));
    DBLookupComboboxEh_JBR = comboBox(this, QStringLiteral("DBLookupComboboxEh_JBR"));
    header->addWidget(new QLabel(QStringLiteral("部门："), this), 1, 0);
    header->addWidget(DBLookupComboboxEh_BM, 1, 1);
    header->addWidget(new QLabel(QStringLiteral("经办人："), this), 1, 2);
    header->addWidget(DBLookupComboboxEh_JBR, 1, 3);
    int column = 0;
    for (auto [box, name, caption] : {std::tuple{&stYUSYE, "stYUSYE", "预收余额"}, std::tuple{&stYUFYE, "stYUFYE", "预付余额"},
                                      std::tuple{&stYINSYE, "stYINSYE", "应收余额"}, std::tuple{&stYINFYE, "stYINFYE", "应付余额"}}) {
        *box = lineEdit(this, QString::fromLatin1(name), true);
        header->addWidget(new QLabel(QString::fromUtf8(caption) + QStringLiteral("："), this), 2 + column / 2, (column % 2) * 2);
        header->addWidget(*box, 2 + column / 2, (column % 2) * 2 + 1);
        ++column;
    }
    layout->addLayout(header);

    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setDataset(&document.lines);
    DBGridEh1->setFooterVisible(true);
    layout->addWidget(DBGridEh1, 1);

    auto *lineBar = new QHBoxLayout;
    navFirst = toolButton(this, lineBar, "navFirst", QStringLiteral("|<"));
    navPrior = toolButton(this, lineBar, "navPrior", QStringLiteral("<"));
    navNext = toolButton(this, lineBar, "navNext", QStringLiteral(">"));
    navLast = toolButton(this, lineBar, "navLast", QStringLiteral(">|"));
    navDelete = toolButton(this, lineBar, "navDelete", QStringLiteral("-"));
    lineBar->addStretch();
    tbSZBL = toolButton(this, lineBar, "tbSZBL", QStringLiteral("表栏[&B]"));
    tbHotKey = toolButton(this, lineBar, "tbHotKey", QStringLiteral("热键[&H]"));
    tbRefresh = toolButton(this, lineBar, "tbRefresh", QStringLiteral("刷新[&R]"));
    layout->addLayout(lineBar);

    m_amountRow = new QHBoxLayout;
    m_amountRow->addWidget(new QLabel(QStringLiteral("结算方式："), this));
    DBLookupComboboxEh_JSFS = comboBox(this, QStringLiteral("DBLookupComboboxEh_JSFS"));
    m_amountRow->addWidget(DBLookupComboboxEh_JSFS);
    layout->addLayout(m_amountRow);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("备注："), this));
    DBMemo_BZ = new QPlainTextEdit(this);
    DBMemo_BZ->setObjectName(QStringLiteral("DBMemo_BZ"));
    DBMemo_BZ->setMaximumHeight(48);
    DBMemo_BZ->setTabChangesFocus(true);
    bottom->addWidget(DBMemo_BZ, 1);
    btOK = pushButton(this, QStringLiteral("btOK"), QStringLiteral("审核通过(&T)"));
    btNotOK = pushButton(this, QStringLiteral("btNotOK"), QStringLiteral("取消审核(&Q)"));
    btJSLC = pushButton(this, QStringLiteral("btJSLC"), QStringLiteral("结算历程(&H)"));
    btDYPZ = pushButton(this, QStringLiteral("btDYPZ"), QStringLiteral("调阅凭证(&L)"));
    for (QPushButton *button : {btOK, btNotOK, btJSLC, btDYPZ})
        bottom->addWidget(button);
    layout->addLayout(bottom);
}

void SettlementDocWindow::connectControls()
{
    connect(Edit_ID, &QLineEdit::textChanged, this, &SettlementDocWindow::Edit_IDChange);
    connect(Edit_ID, &QLineEdit::editingFinished, this, &SettlementDocWindow::Edit_IDExit);
    connect(tbADD, &QToolButton::clicked, this, &SettlementDocWindow::tbADDClick);
    connect(tbSave, &QToolButton::clicked, this, [this] { SaveDocument(false); });
    connect(tbDelete, &QToolButton::clicked, this, &SettlementDocWindow::tbDeleteClick);
    connect(tbDC, &QToolButton::clicked, this, &SettlementDocWindow::tbDCClick);
    connect(tbPrint, &QToolButton::clicked, this, &SettlementDocWindow::tbPrintClick);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    connect(btTS, &QPushButton::clicked, this, &SettlementDocWindow::btTSClick);
    connect(DBEdit_DW, &QLineEdit::editingFinished, this, [this] {
        if (DBEdit_DW->isModified()) {
            DBEdit_DW->setModified(false);
            PartnerTyped(DBEdit_DW->text().trimmed());
        }
    });
    connect(DBLookupComboboxEh_BM, &QComboBox::currentIndexChanged, this, &SettlementDocWindow::departmentChosen);
    connect(DBLookupComboboxEh_JBR, &QComboBox::currentIndexChanged, this, &SettlementDocWindow::handlerChosen);
    connect(DBLookupComboboxEh_JSFS, &QComboBox::currentIndexChanged, this, &SettlementDocWindow::settlementMethodChosen);
    connect(DBMemo_BZ, &QPlainTextEdit::textChanged, this, [this] {
        if (m_showing || !document.isOpen())
            return;
        if (DBMemo_BZ->toPlainText().size() > RemarkLength) {
            const QSignalBlocker blocker(DBMemo_BZ);
            DBMemo_BZ->setPlainText(DBMemo_BZ->toPlainText().left(RemarkLength));
            DBMemo_BZ->moveCursor(QTextCursor::End);
        }
        document.header.edit();
        document.header[QStringLiteral("BZ")].setValue(DBMemo_BZ->toPlainText());
    });
    connect(navFirst, &QToolButton::clicked, this, [this] { document.lines.first(); });
    connect(navPrior, &QToolButton::clicked, this, [this] { document.lines.prior(); });
    connect(navNext, &QToolButton::clicked, this, [this] { document.lines.next(); });
    connect(navLast, &QToolButton::clicked, this, [this] { document.lines.last(); });
    connect(navDelete, &QToolButton::clicked, this, &SettlementDocWindow::DeleteCurrentLine);
    connect(tbSZBL, &QToolButton::clicked, this, [this] { ShowDisplayStyle(*DBGridEh1, document.kind().code); });
    connect(tbHotKey, &QToolButton::clicked, this, [this] { ShowHotKeyDef(this, document.kind().code, &SQL_KEY_HOT); });
    connect(tbRefresh, &QToolButton::clicked, this, [this] {
        if (headerEditable())
            LoadLines();
    });
    connect(btOK, &QPushButton::clicked, this, &SettlementDocWindow::btOKClick);
    connect(btNotOK, &QPushButton::clicked, this, &SettlementDocWindow::btNotOKClick);
    connect(btJSLC, &QPushButton::clicked, this, &SettlementDocWindow::btJSLCClick);
    connect(btDYPZ, &QPushButton::clicked, this, &SettlementDocWindow::btDYPZClick);
}

QLineEdit *SettlementDocWindow::addAmountBox(const QString &field, const QString &label, int hotKey)
{
    QLineEdit *edit = lineEdit(this, QStringLiteral("DBEdit_") + field, false, document_form::LockedTag);
    m_amountRow->insertWidget(m_amountRow->count() - 2, new QLabel(label + QStringLiteral("："), this));
    m_amountRow->insertWidget(m_amountRow->count() - 2, edit);
    m_amounts.append({field, label, hotKey, edit});
    const AmountBox box = m_amounts.last();
    connect(edit, &QLineEdit::editingFinished, this, [this, box] {
        if (box.edit->isModified()) {
            box.edit->setModified(false);
            amountTyped(box);
        }
    });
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
    if (!headerEditable())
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

void SettlementDocWindow::Edit_IDExit()
{
    if (!m_idChanged)
        return;
    m_idChanged = false;
    const QString id = Edit_ID->text().trimmed();
    const QString &kind = document.kind().code;
    if (id.isEmpty() || DocRightDenied(kind, QStringLiteral("See")))
        return;
    const Result<bool> found = document.openHeader(id);
    if (!found) {
        ui::ShowError(this, QStringLiteral("打开失败！"), found.message());
        return;
    }
    if (!found.value() ? DocRightDenied(kind, QStringLiteral("Add"))
                       : document.header[QStringLiteral("ZDR")].asString() != CurrentOperatorName
                             && OtherRightDenied(this, QStringLiteral("SEE_ALL_DJ"))) {
        Edit_ID->clear();
        m_idChanged = false;
        return;
    }
    if (const Outcome opened = document.openLines(); !opened) {
        document.close();
        ui::ShowError(this, QStringLiteral("打开失败！"), opened.message());
        return;
    }
    prepareLines();
    if (!found.value()) {
        document.startNew(DefaultSettlement);
        WriteKindFlags();
        if (SQL_BM_JSFS.locate(QStringLiteral("BM"), {DefaultSettlement}))
            document.setSettlementMethod(SQL_BM_JSFS);
        DateTimePicker_RQ->setDate(ServerToday.isValid() ? ServerToday : QDate::currentDate());
    } else {
        DateTimePicker_RQ->setDate(document.header[QStringLiteral("RQ")].asDate());
        ShowKindFlags();
        if (const Outcome partner = document.openPartner(document.header[QStringLiteral("DWBM")].asString()); !partner)
            ui::ShowMsg(this, partner.message());
        ShowPartnerBalances();
        if (!document.lines.isEmpty())
            RecomputeTotals();
    }
    showHeader();
    ShowApprovalState();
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
    lines.fieldInfo(lines.fieldIndex(amount)).onChange = [this](db::Field &) {
        if (m_recompute)
            RecomputeTotals();
    };
    db::DatasetModel *model = DBGridEh1->datasetModel();
    if (lines.hasField(QStringLiteral("DJID")))
        model->setFooter(QStringLiteral("DJID"), db::FooterKind::Text, QStringLiteral("合 计"));
    model->setFooter(amount, db::FooterKind::Sum);
}

void SettlementDocWindow::tbADDClick()
{
    const QString id = NextDocNumber(document.kind().code, {document.kind().headerTable()});
    if (id.isEmpty()) {
        ui::ShowError(this, QStringLiteral("新增失败！"), FormDM->MainConnection.lastError());
        return;
    }
    Edit_ID->setText(id);
    Edit_IDExit();
}

void SettlementDocWindow::stepDocument(bool next)
{
    const QString id = AdjacentDocId(document.kind().code, Edit_ID->text().trimmed(), next ? DocStep::Next : DocStep::Prior);
    if (id.isEmpty() || id == Edit_ID->text().trimmed())
        return;
    Edit_ID->setText(id);
    Edit_IDExit();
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
    if (headerEditable())
        applyPartner(text, true);
}

void SettlementDocWindow::btTSClick()
{
    if (!headerEditable())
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
    if (m_showing || !headerEditable())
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
    if (m_showing || !headerEditable())
        return;
    const auto [code, name] = m_handlers.chosen(DBLookupComboboxEh_JBR);
    document.setHandler(code, name);
}

void SettlementDocWindow::settlementMethodChosen()
{
    if (m_showing || !headerEditable())
        return;
    if (SQL_BM_JSFS.locate(QStringLiteral("BM"), {DBLookupComboboxEh_JSFS->currentData().toString()}))
        document.setSettlementMethod(SQL_BM_JSFS);
}

// --- lines -----------------------------------------------------------------------------------

void SettlementDocWindow::DeleteCurrentLine()
{
    if (!document.deleteLine())
        return;
    if (m_recompute)
        RecomputeTotals();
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
        if (RequireField(this, header[QLatin1String(field)].asString(), QString::fromUtf8(label))) {
            control->setFocus();
            return false;
        }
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
    if (!saved) {
        ui::ShowError(this, QStringLiteral("保存失败！"), saved.message(), ui::IconWarning);
        return false;
    }
    if (document.storedId() != proposed) {
        const QSignalBlocker blocker(Edit_ID);
        Edit_ID->setText(document.storedId());
        ui::ShowMsg(this, DocNumberChangedText(proposed, document.storedId()));
    }
    if (!quiet)
        ui::ShowMsg(this, QStringLiteral("保存成功！"));
    RecomputeTotals();
    showHeader();
    return true;
}

void SettlementDocWindow::tbDeleteClick()
{
    if (!document.isOpen() || DocRightDenied(document.kind().code, QStringLiteral("Delete")))
        return;
    if (WarnIf(this, document.isApproved(), QStringLiteral("该单已审核通过，不能删除！"))
        || !ui::AskYesNo(this, QStringLiteral("您确信要删除该单吗?")))
        return;
    if (const Outcome removed = document.remove(); !removed) {
        ui::ShowError(this, QStringLiteral("删除失败！"), removed.message());
        return;
    }
    Edit_ID->clear();
    ui::ShowMsg(this, QStringLiteral("删除成功！"));
}

// --- approval --------------------------------------------------------------------------------

void SettlementDocWindow::btOKClick()
{
    if (!document.isOpen() || DocRightDenied(document.kind().code, QStringLiteral("OK")) || !SaveDocument(true))
        return;
    runPosting(true);
}

void SettlementDocWindow::btNotOKClick()
{
    if (!document.isOpen() || DocRightDenied(document.kind().code, QStringLiteral("Not OK"))
        || CheckNotVouchered(this, document.header) || ReverseRefused())
        return;
    runPosting(false);
}

void SettlementDocWindow::runPosting(bool approving)
{
    const QString action = approving ? ApproveAction : ReverseAction;
    Outcome posted;
    {
        const ui::WaitCursor wait;
        posted = document.post(approving, [this](bool forward) { return ApplyEffects(forward); });
    }
    if (!posted) {
        ui::ShowError(this, action + QStringLiteral("失败！"), posted.message(), ui::IconInformation);
    } else {
        ui::ShowMsg(this, action + QStringLiteral("成功！"));
        Posted(approving);
    }
    showHeader();
    ShowApprovalState();
    ShowPartnerBalances();
}

void SettlementDocWindow::ShowApprovalState()
{
    const bool approved = document.isApproved();
    btOK->setEnabled(!approved);
    for (QPushButton *button : {btNotOK, btJSLC, btDYPZ})
        button->setEnabled(approved);
    EnableEditControls(this, !approved, 5);
    SetBlueColumnsReadOnly(*DBGridEh1, approved);
    navDelete->setEnabled(!approved);
    ShowKindApprovalState(approved);
}

void SettlementDocWindow::btJSLCClick()
{
    if (!document.isOpen())
        return;
    RunPicker(SettlementHistoryDialog, DocumentHeaderQuery{&document.header, HistoryKind()}, this);
}

void SettlementDocWindow::btDYPZClick()
{
    if (!document.isOpen())
        return;
    RunPicker(VoucherViewer, VoucherQuery{CurrentVoucherNumber(document.header, document.kind().headerTable())}, this);
}

// --- printing and export ---------------------------------------------------------------------

void SettlementDocWindow::LoadPrintFormat()
{
    m_printFile = GetDocPrintFormat(document.kind().code, m_preview);
    if (m_printFile.isEmpty())
        return;
    QString error;
    if (!m_report.loadFromFile(m_printFile, &error)) {
        ui::ShowError(this, QStringLiteral("打印格式装入失败！"), error);
        m_printFile.clear();
    }
}

void SettlementDocWindow::tbPrintClick()
{
    if (!document.isOpen() || DocRightDenied(document.kind().code, QStringLiteral("Print")) || !SaveDocument(true))
        return;
    if (m_printFile.isEmpty()) {
        ui::ShowMsg(this, QStringLiteral("没有找到") + document.kind().caption + QStringLiteral("的打印格式！"));
        return;
    }
    db::Dataset &header = document.header;
    m_report.clearDatasets();
    m_report.setDataset(QStringLiteral("SQL_ZB"), &header);
    m_report.setDataset(QStringLiteral("SQL_MX"), &document.lines);
    m_report.setValueCallback(PrintVariableCallback(&header, &document.lines, header[document.kind().amountField].asFloat(),
                                                    document.kind().caption));
    if (m_preview) {
        m_report.preview(this);
        return;
    }
    QString error;
    if (m_report.print(1, this, &error))
        ui::ShowMsg(this, QStringLiteral("打印完成！"));
    else
        ui::ShowError(this, QStringLiteral("打印失败！"), error);
}

void SettlementDocWindow::tbDCClick()
{
    if (!document.isOpen() || DocRightDenied(document.kind().code, QStringLiteral("Export")) || !SaveDocument(true))
        return;
    ExportToExcel(document.lines, CompanyName + document.kind().caption, QStringLiteral("黑体"), 18, this);
}

// --- hot keys and closing --------------------------------------------------------------------

bool SettlementDocWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !isVisible())
        return false;
    auto *control = qobject_cast<QWidget *>(watched);
    if (!control || (control != this && !isAncestorOf(control)))
        return false;
    LastHotKeyAction = FindHotKey(*static_cast<QKeyEvent *>(event), SQL_KEY_HOT);
    if (LastHotKeyAction == 0)
        return false;
    RunHotKey(LastHotKeyAction);
    return true;
}

void SettlementDocWindow::RunHotKey(int action)
{
    switch (action) {
    case 101: Edit_ID->setFocus(); return;
    case 421:
        SetupPrintFormat(QStringLiteral("DJ"), document.kind().code, this);
        LoadPrintFormat();
        return;
    case 701: stepDocument(false); return;
    case 702: stepDocument(true); return;
    // The approval keys follow their buttons, which the approval state enables.
    case 501:
        if (btOK->isEnabled())
            btOKClick();
        return;
    case 502:
        if (btNotOK->isEnabled())
            btNotOKClick();
        return;
    default: break;
    }
    if (!headerEditable())
        return;
    for (const AmountBox &box : m_amounts) {
        if (box.hotKey == action) {
            box.edit->setFocus();
            return;
        }
    }
    if (document_form::FocusForHotKey(action, {{102, DateTimePicker_RQ}, {111, DBLookupComboboxEh_BM}, {121, DBEdit_DW},
                                               {161, DBLookupComboboxEh_JBR}, {341, DBLookupComboboxEh_JSFS}, {352, DBMemo_BZ}}))
        return;
    switch (action) {
    case 361:
        DBGridEh1->setFocus();
        if (const int column = DBGridEh1->columnOf(document.kind().lineAmountField); column >= 0)
            DBGridEh1->setCurrentIndex(DBGridEh1->model()->index(qMax(0, document.lines.recNo() - 1), column));
        break;
    case 401:
        DBEdit_DW->setFocus();
        btTSClick();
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
    db::Dataset &header = document.header;
    if (document.isOpen() && !document.isApproved()
        && (HasUnsavedChanges(header) || HasUnsavedChanges(document.lines))
        && !ui::AskYesNo(this, QStringLiteral("数据还没有保存，您确信要退出吗？"), QStringLiteral("提示"))) {
        event->ignore();
        return;
    }
    WriteSettings();
    document.close();
    document.partner.close();
    event->accept();
}
