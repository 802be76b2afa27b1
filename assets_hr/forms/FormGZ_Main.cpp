/*
 * Runs the payroll window for one year and month around a single PayrollSheet, which holds the
 * header, the lines and the column layout. ShowDBGrid builds the grid columns from the layout,
 * ShowGZ opens the month in the boxes, and SetState then turns the sheet's state into enabled
 * buttons and header texts. The handlers pass the work to the sheet or to the voucher functions,
 * report failures through message boxes, and refresh what the operation has changed. The columns
 * have to be loaded before a month is shown, as the footer takes its sum fields from the layout.
 */
#include "assets_hr/forms/FormGZ_Main.h"

#include "assets_hr/CloseQuestion.h"
#include "assets_hr/forms/FormGZ_SL.h"
#include "assets_hr/forms/FormGZ_XM.h"
#include "core/DataModule.h"
#include "core/DocumentOpener.h"
#include "core/ExcelExport.h"
#include "core/GridLayout.h"
#include "core/PrintFormats.h"
#include "core/Settings.h"
#include "core/WindowControls.h"
#include "core/WindowRegistry.h"
#include "masterdata/forms/MasterList.h"
#include "platform/grid/DataGrid.h"
#include "platform/report/ReportEngine.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("提示：");
const QString Section = QStringLiteral("GZ");
const QString AuditedRefusal = QStringLiteral("本月工资数据已审核，不能清除！");

int columnWidth(const QString &field)
{
    if (field == QLatin1String("MC"))
        return 90;
    return field == QLatin1String("FYLX") ? 70 : 60;
}

QLineEdit *readOnlyBox(QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setReadOnly(true);
    return box;
}

} // namespace

TFormGZ_Main::TFormGZ_Main(QWidget *parent) : QWidget(parent), m_sheet(FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormGZ_Main"));
    setWindowTitle(QStringLiteral("工资管理"));
    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setDataset(&m_sheet.lines());
    auto *layout = new QVBoxLayout(this);
    // The builders create the widgets that the rest of the constructor uses, so they come before
    // the settings are read. buildMonthRow connects CheckBox1 to m_morePanel, which buildMorePanel
    // creates afterwards; the box must not be toggled between the two calls.
    layout->addWidget(buildToolBar());
    layout->addWidget(buildMonthRow());
    layout->addWidget(buildMorePanel());
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(ListNavigator(this, m_sheet.lines(), [this] { insertRow(); }, [this] { deleteRow(); }));
    buildGridMenu();
    InstallEnterToTab(this);

    CheckBox1->setChecked(DefaultIni->readBool(Section, QStringLiteral("More")));
    CheckBox2->setChecked(DefaultIni->readBool(Section, QStringLiteral("SDS")));
    // Set directly, because toggled is not sent when the stored value is false and the box is
    // already unchecked; the panel would then stay visible.
    m_morePanel->setVisible(CheckBox1->isChecked());
    m_printFormat = GetReportPrintFormat(QStringLiteral("GZ001"), m_printPreview);
    ShowDBGrid();
    // Without the blockers, setting the month would already open the sheet through valueChanged,
    // and ShowGZ below would open it a second time. The call below is needed in any case: in
    // January the box already stands at 1 and would send no signal.
    const QSignalBlocker blockYear(Edit1), blockMonth(Edit2);
    Edit1->setText(QString::number(ServerToday.year()));
    Edit2->setValue(ServerToday.month());
    ShowGZ();
}

QWidget *TFormGZ_Main::buildToolBar()
{
    tbSave = ui::ToolButton("tbSave", QStringLiteral("保存[&S]"), this);
    tbJS = ui::ToolButton("tbJS", QStringLiteral("计算[&J]"), this);
    auto *tbDC = ui::ToolButton("tbDC", QStringLiteral("导出[&O]"), this);
    auto *tbPrint = ui::ToolButton("tbPrint", QStringLiteral("打印[&P]"), this);
    auto *tbPrintFormat = ui::ToolButton("tbPrintFormat", QStringLiteral("格式[&G]"), this);
    auto *tbReport = ui::ToolButton("tbReport", QStringLiteral("报表[&B]"), this);
    auto *tbXM = ui::ToolButton("tbXM", QStringLiteral("项目[&X]"), this);
    auto *tbSL = ui::ToolButton("tbSL", QStringLiteral("税率[&L]"), this);
    auto *tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    connect(tbSave, &QToolButton::clicked, this, [this] { Save(false); });
    connect(tbJS, &QToolButton::clicked, this, &TFormGZ_Main::compute);
    connect(tbDC, &QToolButton::clicked, this, &TFormGZ_Main::exportRoll);
    connect(tbPrint, &QToolButton::clicked, this, &TFormGZ_Main::printRoll);
    // The format is read again after the setup dialog, so a change made there is picked up at
    // once.
    connect(tbPrintFormat, &QToolButton::clicked, this, [this] {
        SetupPrintFormat(QStringLiteral("BB"), QStringLiteral("GZ001"), this);
        m_printFormat = GetReportPrintFormat(QStringLiteral("GZ001"), m_printPreview);
    });
    connect(tbReport, &QToolButton::clicked, this, [] { ShowChildWindow(QStringLiteral("TFormGZ_HZB")); });
    connect(tbXM, &QToolButton::clicked, this, &TFormGZ_Main::openItems);
    connect(tbSL, &QToolButton::clicked, this, &TFormGZ_Main::openBrackets);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    return ui::ToolBarRow(this, {tbSave, tbJS, tbDC, tbPrint, tbPrintFormat, tbReport, tbXM, tbSL, tbExit});
}

QWidget *TFormGZ_Main::buildMonthRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    Edit1 = new QLineEdit(row);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(4);
    Edit2 = new QSpinBox(row);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setRange(1, 12);
    CheckBox1 = new QCheckBox(QStringLiteral("显示增强功能"), row);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    m_maker = readOnlyBox(row);
    m_approver = readOnlyBox(row);
    layout->addWidget(new QLabel(QStringLiteral("年度："), row));
    layout->addWidget(Edit1);
    layout->addWidget(new QLabel(QStringLiteral("月份："), row));
    layout->addWidget(Edit2);
    layout->addWidget(CheckBox1);
    layout->addWidget(new QLabel(QStringLiteral("制表人："), row));
    layout->addWidget(m_maker);
    layout->addWidget(new QLabel(QStringLiteral("审核人："), row));
    layout->addWidget(m_approver);
    layout->addStretch(1);
    // editingFinished comes on Enter and also when the box loses focus, so the modified flag
    // limits reloading to years the user has typed; setText leaves that flag false. It is cleared
    // before ShowGZ because a warning shown there takes the focus and can send the signal again.
    connect(Edit1, &QLineEdit::editingFinished, this, [this] {
        if (Edit1->isModified()) {
            Edit1->setModified(false);
            ShowGZ();
        }
    });
    // Each step of the spin box opens that month at once; the signal's number is dropped and
    // ShowGZ reads the box itself.
    connect(Edit2, &QSpinBox::valueChanged, this, &TFormGZ_Main::ShowGZ);
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) { m_morePanel->setVisible(on); });
    return row;
}

QWidget *TFormGZ_Main::buildMorePanel()
{
    // The panel has to exist first, since the two lambdas below use it as the parent of the boxes
    // and buttons they create.
    m_morePanel = new QWidget(this);
    auto *layout = new QHBoxLayout(m_morePanel);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto group = [this, layout](const QString &title, const QList<QWidget *> &controls) {
        auto *box = new QGroupBox(title, m_morePanel);
        auto *column = new QVBoxLayout(box);
        for (QWidget *control : controls)
            column->addWidget(control);
        layout->addWidget(box);
    };
    const auto button = [this](const char *name, const QString &text) { return ui::ToolButton(name, text, m_morePanel); };
    btOK = button("btOK", QStringLiteral("审核通过(&T)"));
    btNotOK = button("btNotOK", QStringLiteral("取消审核(&Q)"));
    btJT = button("btJT", QStringLiteral("生成计提工资凭证"));
    btNotJT = button("btNotJT", QStringLiteral("删除计提工资凭证"));
    btDYJT = button("btDYJT", QStringLiteral("调阅计提工资凭证"));
    btZF = button("btZF", QStringLiteral("生成支付工资凭证"));
    btNotZF = button("btNotZF", QStringLiteral("删除支付工资凭证"));
    btDYZF = button("btDYZF", QStringLiteral("调阅支付工资凭证"));
    DBLookupComboboxEh_ZH = new QComboBox(m_morePanel);
    DBLookupComboboxEh_ZH->setObjectName(QStringLiteral("DBLookupComboboxEh_ZH"));
    DBLookupComboboxEh_ZH->setMaxVisibleItems(12);
    // Called once the combo box exists, because it adds the accounts to it directly.
    fillPaymentAccounts();
    CheckBox2 = new QCheckBox(QStringLiteral("计提个人所得税"), m_morePanel);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    m_accrualVoucher = readOnlyBox(m_morePanel);
    m_paymentVoucher = readOnlyBox(m_morePanel);
    group(QStringLiteral("审核工资"), {btOK, btNotOK});
    group(QStringLiteral("计提工资"), {btJT, btNotJT, btDYJT, new QLabel(QStringLiteral("计提工资凭证号："), m_morePanel), m_accrualVoucher});
    group(QStringLiteral("支付工资"), {btZF, btNotZF, btDYZF, new QLabel(QStringLiteral("支付帐户："), m_morePanel), DBLookupComboboxEh_ZH,
                                     new QLabel(QStringLiteral("支付工资凭证号："), m_morePanel), m_paymentVoucher});
    group(QStringLiteral("其它"), {CheckBox2});
    connect(btOK, &QToolButton::clicked, this, [this] { approve(true); });
    connect(btNotOK, &QToolButton::clicked, this, [this] { approve(false); });
    connect(btJT, &QToolButton::clicked, this, [this] { makeVoucher(PayrollVoucherKind::Accrual); });
    connect(btZF, &QToolButton::clicked, this, [this] { makeVoucher(PayrollVoucherKind::Payment); });
    connect(btNotJT, &QToolButton::clicked, this, [this] { deleteVoucher(PayrollVoucherKind::Accrual); });
    connect(btNotZF, &QToolButton::clicked, this, [this] { deleteVoucher(PayrollVoucherKind::Payment); });
    connect(btDYJT, &QToolButton::clicked, this, [this] { viewVoucher(PayrollVoucherKind::Accrual); });
    connect(btDYZF, &QToolButton::clicked, this, [this] { viewVoucher(PayrollVoucherKind::Payment); });
    return m_morePanel;
}

void TFormGZ_Main::buildGridMenu()
{
    auto *menu = new QMenu(this);
    menu->addAction(QStringLiteral("复制数据(&C)"), this, &TFormGZ_Main::copyMonth);
    m_paste = menu->addAction(QStringLiteral("粘贴数据(&P)"), this, &TFormGZ_Main::pasteMonth);
    // There is nothing to paste until copyMonth has remembered a month, and it is copyMonth that
    // enables this action.
    m_paste->setEnabled(false);
    menu->addSeparator();
    menu->addAction(QStringLiteral("清除本月数据(&B)"), this, &TFormGZ_Main::clearAmounts);
    menu->addAction(QStringLiteral("清除本月所有数据(&S)"), this, &TFormGZ_Main::clearRows);
    menu->addAction(QStringLiteral("清除所有未审核数据(&A)"), this, &TFormGZ_Main::clearUnaudited);
    menu->addSeparator();
    menu->addAction(QStringLiteral("从[基础资料->员工资料]中提取员工(&T)"), this, &TFormGZ_Main::takeEmployees);
    DBGridEh1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The point is relative to the grid's viewport, while popup expects screen coordinates.
    connect(DBGridEh1, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &at) { menu->popup(DBGridEh1->viewport()->mapToGlobal(at)); });
}

void TFormGZ_Main::ShowDBGrid()
{
    // If the layout can't be loaded, the grid keeps the columns it had.
    if (!warnIfFailed(m_sheet.loadLayout()))
        return;
    // Freezing is lifted before the columns are removed and put back to 2 at the end, so the
    // frozen count never refers to columns that are gone.
    DBGridEh1->setFrozenColumns(0);
    DBGridEh1->clearColumns();
    for (const PayrollColumn &column : m_sheet.layout().columns()) {
        // Hidden columns are left out altogether, so a grid column's position can differ from its
        // position in the layout.
        if (!column.shown)
            continue;
        grid::GridColumn design;
        design.fieldName = column.field;
        design.title = column.title;
        design.width = columnWidth(column.field);
        // The title colour tells the user which columns are typed in; the others have black
        // titles.
        design.titleColor = column.typed ? grid::DataGrid::editableTitleColor() : QColor(Qt::black);
        // The expense type can be picked from exactly these two values.
        if (column.field == QLatin1String("FYLX")) {
            design.kind = grid::CellKind::DropDown;
            design.pickList = {ManagementExpense, SalesExpense};
        }
        DBGridEh1->addColumn(design);
    }
    DBGridEh1->setFrozenColumns(2);
}

void TFormGZ_Main::ShowGZ()
{
    // The month goes over as the spin box's text, so March is "3" and not "03". If opening fails,
    // the footer and the buttons are left as they were.
    const Outcome opened = m_sheet.open(Edit1->text(), Edit2->text());
    if (!opened) {
        ui::ShowMsg(this, opened.message(), Caption, ui::IconWarning);
        return;
    }
    refreshFooter();
    SetState();
}

void TFormGZ_Main::refreshFooter()
{
    // The sum fields are passed as one comma-separated string. Callers repeat this after opening a
    // month and after pasting, clearing or adding rows in bulk.
    SetupGridFooter(*DBGridEh1, QStringLiteral("MC"), m_sheet.layout().sumFields().join(QLatin1Char(',')));
}

void TFormGZ_Main::SetState()
{
    const PayrollState state = m_sheet.state();
    // The account is cleared on each refresh, before the header is looked at, so a choice made for
    // one month isn't carried to the next. When the box is disabled, the end of this method
    // selects the account that was paid from.
    DBLookupComboboxEh_ZH->setCurrentIndex(-1);
    DBLookupComboboxEh_ZH->setEnabled(state.accountBoxEnabled);
    btOK->setEnabled(state.approve);
    btNotOK->setEnabled(state.unapprove);
    btJT->setEnabled(state.makeAccrual);
    btNotJT->setEnabled(state.deleteAccrual);
    btDYJT->setEnabled(state.viewAccrual);
    btZF->setEnabled(state.makePayment);
    btNotZF->setEnabled(state.deletePayment);
    btDYZF->setEnabled(state.viewPayment);
    tbSave->setEnabled(state.computeAndSave);
    tbJS->setEnabled(state.computeAndSave);
    DBGridEh1->setReadOnly(state.gridReadOnly);
    db::Dataset &header = m_sheet.header();
    // The texts below are read from the header's current row, so there must be one.
    if (!header.isActive() || header.isEmpty())
        return;
    m_maker->setText(header[QStringLiteral("ZBR")].asString());
    m_approver->setText(header[QStringLiteral("SHR")].asString());
    m_accrualVoucher->setText(header[QStringLiteral("PZH_JT")].asString());
    m_paymentVoucher->setText(header[QStringLiteral("PZH_ZF")].asString());
    // findData gives -1 for an account that isn't in the list, which leaves the box blank.
    if (!state.accountBoxEnabled)
        DBLookupComboboxEh_ZH->setCurrentIndex(
            DBLookupComboboxEh_ZH->findData(PaidFromAccount(FormDM->MainConnection, sheetYear(), sheetMonth())));
}

void TFormGZ_Main::fillPaymentAccounts()
{
    const Result<QList<PaymentAccount>> accounts = LoadPaymentAccounts(FormDM->MainConnection);
    if (!warnIfFailed(accounts.outcome()))
        return;
    m_paymentAccounts = accounts.value();
    // The user sees name and code, but the code alone is the item's data, for findData to match.
    // An account named "Cash" with code "1001" reads "Cash  1001" and is found by "1001". The full
    // records stay in m_paymentAccounts for makeVoucher.
    for (const PaymentAccount &account : m_paymentAccounts)
        DBLookupComboboxEh_ZH->addItem(account.name + QStringLiteral("  ") + account.code, account.code);
}

int TFormGZ_Main::sheetYear() const
{
    // Year and month for the voucher calls come from the sheet and not from the boxes, so a year
    // still being typed doesn't redirect them. Text that is not a number gives 0.
    return m_sheet.year().toInt();
}

int TFormGZ_Main::sheetMonth() const
{
    return m_sheet.month().toInt();
}

// After a voucher operation: the header as stored, the buttons as its state says, then the result.
void TFormGZ_Main::showVoucherOutcome(const Outcome &outcome, const QString &success)
{
    // The operation has already run, as its outcome is the argument, so the requery reads the
    // header after it. This is done on failure too.
    m_sheet.header().requery();
    SetState();
    if (warnIfFailed(outcome))
        ui::ShowMsg(this, success, Caption);
}

void TFormGZ_Main::makeVoucher(PayrollVoucherKind kind)
{
    db::Connection &connection = FormDM->MainConnection;
    const PayrollAccountCodes codes = LookUpPayrollAccountCodes();
    if (kind == PayrollVoucherKind::Accrual) {
        showVoucherOutcome(MakeAccrualVoucher(connection, sheetYear(), sheetMonth(), ServerToday, codes),
                           QStringLiteral("生成计提工资凭证成功！"));
        return;
    }
    // The combo box holds just the code, so the full record is looked up by it. With nothing
    // selected no code is available; if no account is found, the method warns, moves the focus to
    // the box and creates no voucher.
    const std::optional<PaymentAccount> account =
        FindPaymentAccount(m_paymentAccounts, DBLookupComboboxEh_ZH->currentData().toString());
    if (!account) {
        warnIfFailed(Outcome::failure(QStringLiteral("还没有选择[支付帐户]呢！")));
        DBLookupComboboxEh_ZH->setFocus();
        return;
    }
    // The code is kept because showVoucherOutcome calls SetState, which clears the selection.
    const QString chosen = account->code;
    showVoucherOutcome(MakePaymentVoucher(connection, sheetYear(), sheetMonth(), ServerToday, codes, account),
                       QStringLiteral("生成支付工资凭证成功！"));
    if (DBLookupComboboxEh_ZH->isEnabled())
        DBLookupComboboxEh_ZH->setCurrentIndex(DBLookupComboboxEh_ZH->findData(chosen)); // refused: keep the choice
}

void TFormGZ_Main::deleteVoucher(PayrollVoucherKind kind)
{
    db::Connection &connection = FormDM->MainConnection;
    // Whether deletion is allowed is checked before the question, so the user isn't asked to
    // confirm something that would be refused.
    if (!warnIfFailed(PayrollVoucherDeletable(connection, sheetYear(), sheetMonth(), kind)))
        return;
    const bool accrual = kind == PayrollVoucherKind::Accrual;
    const QString name = accrual ? QStringLiteral("计提工资凭证") : QStringLiteral("支付工资凭证");
    if (!ui::AskYesNo(this, QStringLiteral("您确信要删除该") + name + QStringLiteral("吗?"), Caption))
        return;
    showVoucherOutcome(DeletePayrollVoucher(connection, sheetYear(), sheetMonth(), kind),
                       QStringLiteral("删除") + name + QStringLiteral("成功！"));
}

void TFormGZ_Main::viewVoucher(PayrollVoucherKind kind)
{
    OpenDocument(QStringLiteral("JZPZ_ZB"), PayrollVoucherNumber(FormDM->MainConnection, sheetYear(), sheetMonth(), kind));
}

bool TFormGZ_Main::warnIfFailed(const Outcome &outcome)
{
    // Success is silent. Returning the result lets callers warn and branch in one condition.
    if (!outcome)
        ui::ShowMsg(this, outcome.message(), Caption, ui::IconWarning);
    return outcome.ok();
}

void TFormGZ_Main::compute()
{
    const ui::WaitCursor wait;
    // The tax option is read at this moment; ticking CheckBox2 by itself recalculates nothing.
    warnIfFailed(m_sheet.compute(CheckBox2->isChecked()));
}

bool TFormGZ_Main::Save(bool silent)
{
    // The rows are checked before anything is stored, so a row that fails the check stops the
    // whole save. The silent flag holds back just the success message; failures are still shown.
    if (!warnIfFailed(m_sheet.checkRows()))
        return false;
    if (const Outcome stored = m_sheet.store(); !stored) {
        ui::ShowError(this, QStringLiteral("保存失败！"), stored.message(), ui::IconWarning, Caption);
        return false;
    }
    if (!silent)
        ui::ShowMsg(this, QStringLiteral("保存成功！"), Caption);
    return true;
}

void TFormGZ_Main::approve(bool approving)
{
    // Approval stores the sheet first, so that it applies to the figures on screen, and a failed
    // save stops it. Withdrawing approval saves nothing.
    if (approving && !Save(true))
        return;
    const Outcome moved = m_sheet.approve(approving);
    // The buttons are refreshed before the outcome is tested, so they match the sheet's state
    // after a refusal too.
    SetState();
    if (!warnIfFailed(moved))
        return;
    ui::ShowMsg(this, (approving ? QStringLiteral("审核通过") : QStringLiteral("取消审核")) + QStringLiteral("成功！"), Caption);
}

void TFormGZ_Main::insertRow()
{
    if (m_sheet.mayAddRows())
        m_sheet.lines().append();
}

void TFormGZ_Main::deleteRow()
{
    if (!m_sheet.audited() && !m_sheet.lines().isEmpty())
        m_sheet.lines().remove();
}

void TFormGZ_Main::copyMonth()
{
    // What is copied is the year and month, not the rows; the sheet gets both when the user
    // pastes, even after moving to another month.
    m_copiedYear = m_sheet.year();
    m_copiedMonth = m_sheet.month();
    m_paste->setEnabled(true);
}

void TFormGZ_Main::pasteMonth()
{
    if (!m_sheet.mayAddRows())
        return;
    // The question is asked just when the month already has rows; an empty month is filled without
    // it.
    if (m_sheet.hasRows() && !ui::AskYesNo(this, QStringLiteral("本月数据已存在，您确信要粘贴吗?"), Caption))
        return;
    if (warnIfFailed(m_sheet.paste(m_copiedYear, m_copiedMonth)))
        refreshFooter();
}

bool TFormGZ_Main::refusedWhileAudited()
{
    if (m_sheet.audited())
        ui::ShowMsg(this, AuditedRefusal, Caption, ui::IconWarning);
    return m_sheet.audited();
}

void TFormGZ_Main::clearAmounts()
{
    // The audit test stands first, so an audited month gets the refusal and never the question.
    if (!refusedWhileAudited() && ui::AskYesNo(this, QStringLiteral("您确信要清除本月工资数据吗?"), Caption))
        m_sheet.clearAmounts();
}

void TFormGZ_Main::clearRows()
{
    if (!refusedWhileAudited() && ui::AskYesNo(this, QStringLiteral("您确信要清除本月所有数据吗?"), Caption)) {
        m_sheet.clearRows();
        refreshFooter();
    }
}

void TFormGZ_Main::clearUnaudited()
{
    if (!ui::AskYesNo(this, QStringLiteral("清除所有未审核数据后将不能再恢复，您确信要继续吗?"), Caption))
        return;
    // This isn't limited to the month on screen, as the connection is its sole argument. The shown
    // month is therefore opened again below, even after a failure.
    if (const Outcome cleared = ClearUnauditedPayroll(FormDM->MainConnection); !cleared)
        ui::ShowError(this, QStringLiteral("清除失败！"), cleared.message());
    ShowGZ();
}

void TFormGZ_Main::takeEmployees()
{
    if (warnIfFailed(m_sheet.appendEmployees()))
        refreshFooter();
}

void TFormGZ_Main::printRoll()
{
    report::ReportEngine engine;
    // The format is read again for each printout, this time with the engine passed in. An empty
    // name ends the printing without a message.
    m_printFormat = GetReportPrintFormat(QStringLiteral("GZ001"), m_printPreview, &engine);
    if (m_printFormat.isEmpty())
        return;
    engine.setDataset(QStringLiteral("SQL_MX"), &m_sheet.lines());
    // The callback answers the report's named variables from the open sheet. The engine is local,
    // so the captured window outlives it.
    engine.setValueCallback([this](const QString &name) { return m_sheet.rollVariable(name); });
    if (m_printPreview)
        engine.preview(this);
    else if (const Outcome printed = engine.print(1, this); !printed) {
        ui::ShowError(this, QStringLiteral("打印失败！"), printed.message());
        return;
    }
    ui::ShowMsg(this, QStringLiteral("打印完成！"), Caption);
}

void TFormGZ_Main::exportRoll()
{
    // For year 2024 and month 3 the title is the company name followed by 工资花名册(2024年3月).
    ExportToExcel(m_sheet.lines(),
                  CompanyName + QStringLiteral("工资花名册(") + m_sheet.year() + QStringLiteral("年") + m_sheet.month() + QStringLiteral("月)"),
                  QStringLiteral("黑体"), 18, this);
}

void TFormGZ_Main::openItems()
{
    // The items decide the columns, so these are rebuilt first and the month is opened again after
    // them; the footer then uses the new layout.
    ExecAndFree(new TFormGZ_XM(this));
    ShowDBGrid();
    ShowGZ();
}

void TFormGZ_Main::openBrackets()
{
    // Nothing is recalculated afterwards, so the sheet keeps its figures until compute runs again.
    ExecAndFree(new TFormGZ_SL(this));
}

void TFormGZ_Main::closeEvent(QCloseEvent *event)
{
    // Answering no ignores the event, so the window stays open with its edits, and neither the
    // settings nor the sheet are touched.
    if (m_sheet.hasUnsavedChanges() && !ui::AskYesNo(this, StaffCloseQuestion, QStringLiteral("提示"))) {
        event->ignore();
        return;
    }
    // These are the two keys the constructor reads, so both boxes come back as they were left.
    DefaultIni->writeBool(Section, QStringLiteral("More"), CheckBox1->isChecked());
    DefaultIni->writeBool(Section, QStringLiteral("SDS"), CheckBox2->isChecked());
    m_sheet.close();
    event->accept();
}
