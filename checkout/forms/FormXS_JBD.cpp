/*
 * Hands a cashier's shift over to a successor. The constructor builds the controls and then loads
 * the successors, the shift totals and a proposed document number into members that the rest of
 * the window works from. Confirming checks the successor's password and the cash amounts, saves
 * the handover, locks the choices and optionally prints it. Closing the window then decides the
 * outcome: after a saved handover done() switches to the successor, otherwise the dialog is simply
 * rejected.
 */
#include "checkout/forms/FormXS_JBD.h"

#include "core/CashDrawer.h"
#include "core/EntryChecks.h"
#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/Lookups.h"
#include "core/Numbering.h"
#include "core/OperationLog.h"
#include "core/Passwords.h"
#include "core/Periods.h"
#include "core/PrintFormats.h"
#include "core/PrintVariables.h"
#include "core/Receipts.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/WindowControls.h"
#include "platform/grid/DataGrid.h"
#include "platform/report/ReportEngine.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Text for the cash boxes, with two decimals: 12.5 becomes "12.50", and an amount within the
// epsilon of zero becomes an empty box.
QString money(double value)
{
    return qAbs(value) < db::MoneyEpsilon ? QString() : QString::number(value, 'f', 2);
}

// Field value for the two grids. Zero is tested before rounding and stored as null, which leaves
// the cell empty; other values are rounded by RoundStored().
QVariant unlessZero(double value)
{
    return qAbs(value) < db::MoneyEpsilon ? QVariant() : QVariant(RoundStored(value));
}

QLineEdit *lineEdit(QWidget *parent, const QString &name, bool readOnly)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(readOnly);
    return edit;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption)
{
    auto *push = new QPushButton(caption, parent);
    push->setObjectName(name);
    return push;
}

} // namespace

// The window belongs to its owner through the Qt parent. The role is only stored here and is used
// when done() switches to the successor.
TFormXS_JBD *TFormXS_JBD::CreateForRole(QWidget *owner, const QString &role)
{
    return new TFormXS_JBD(owner, role);
}

TFormXS_JBD::TFormXS_JBD(QWidget *owner, const QString &role)
    : QDialog(owner), SQL_GK(&FormDM->MainConnection), SQL_MX(&FormDM->MainConnection), SQL_JBD_ZB(&FormDM->MainConnection),
      SQL_JBD_MX(&FormDM->MainConnection), m_role(role)
{
    setObjectName(QStringLiteral("FormXS_JBD"));
    setWindowTitle(QStringLiteral("交(接)班单-") + CurrentOperatorName);
    // Has to come first, because loadShift() writes into these controls and fills both grids.
    buildControls();
    InstallEnterToTab(this);
    loadPrintFormat();
    loadShift();
}

void TFormXS_JBD::buildControls()
{
    auto *layout = new QHBoxLayout(this);
    auto *main = new QVBoxLayout;
    auto *top = new QHBoxLayout;
    Edit_ID = lineEdit(this, QStringLiteral("Edit_ID"), true);
    DBEdit_RQ = lineEdit(this, QStringLiteral("DBEdit_RQ"), true);
    DBEdit_BZ = lineEdit(this, QStringLiteral("DBEdit_BZ"), false);
    DBEdit_BZ->setMaxLength(250);
    for (auto [label, edit] : {std::pair{"单号：", Edit_ID}, {"日期：", DBEdit_RQ}, {"备注：", DBEdit_BZ}}) {
        top->addWidget(new QLabel(QString::fromUtf8(label), this));
        top->addWidget(edit);
    }
    top->addWidget(new QLabel(QStringLiteral("(F8-弹出钱箱)"), this));
    main->addLayout(top);

    auto *overview = new QGroupBox(QStringLiteral("开单情况"), this);
    DBGridEh1 = new grid::DataGrid(overview);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    (new QVBoxLayout(overview))->addWidget(DBGridEh1);
    main->addWidget(overview);
    auto *methods = new QGroupBox(QStringLiteral("结算情况"), this);
    DBGridEh2 = new grid::DataGrid(methods);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setFooterVisible(true);
    (new QVBoxLayout(methods))->addWidget(DBGridEh2);
    main->addWidget(methods);

    auto *bottom = new QHBoxLayout;
    auto *cash = new QGroupBox(QStringLiteral("本班现金"), this);
    auto *cashGrid = new QGridLayout(cash);
    DBEdit_CSJE = lineEdit(cash, QStringLiteral("DBEdit_CSJE"), false);
    DBEdit_YYJE = lineEdit(cash, QStringLiteral("DBEdit_YYJE"), true);
    DBEdit_QXJE = lineEdit(cash, QStringLiteral("DBEdit_QXJE"), true);
    DBEdit_LCXJ = lineEdit(cash, QStringLiteral("DBEdit_LCXJ"), false);
    int row = 0;
    for (auto [label, edit] : {std::pair{"初始现金：", DBEdit_CSJE}, {"营业现金：", DBEdit_YYJE}, {"现金合计：", DBEdit_QXJE},
                               {"留存现金：", DBEdit_LCXJ}}) {
        cashGrid->addWidget(new QLabel(QString::fromUtf8(label), cash), row, 0);
        cashGrid->addWidget(edit, row++, 1);
    }
    bottom->addWidget(cash);
    auto *identity = new QGroupBox(QStringLiteral("身份验证"), this);
    auto *identityGrid = new QGridLayout(identity);
    DBLookupComboboxEh_GBR = new QComboBox(identity);
    DBLookupComboboxEh_GBR->setObjectName(QStringLiteral("DBLookupComboboxEh_GBR"));
    DBEdit_GBR = lineEdit(identity, QStringLiteral("DBEdit_GBR"), true);
    Edit_Password = lineEdit(identity, QStringLiteral("Edit_Password"), false);
    Edit_Password->setEchoMode(QLineEdit::Password);
    identityGrid->addWidget(new QLabel(QStringLiteral("接 班 人："), identity), 0, 0);
    identityGrid->addWidget(DBLookupComboboxEh_GBR, 0, 1);
    identityGrid->addWidget(DBEdit_GBR, 0, 2);
    identityGrid->addWidget(new QLabel(QStringLiteral("密    码："), identity), 1, 0);
    identityGrid->addWidget(Edit_Password, 1, 1, 1, 2);
    CheckBox1 = new QCheckBox(QStringLiteral("点击[确认交班]时直接打印交(接)班单"), identity);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    identityGrid->addWidget(CheckBox1, 2, 0, 1, 3);
    btJB = button(identity, QStringLiteral("btJB"), QStringLiteral("确认交班(&J)"));
    btPrint = button(identity, QStringLiteral("btPrint"), QStringLiteral("打印交(接)班单(&P)"));
    // There is nothing to print until a handover has been saved; btJBClick() enables the button
    // then.
    btPrint->setEnabled(false);
    identityGrid->addWidget(btJB, 3, 1);
    identityGrid->addWidget(btPrint, 3, 2);
    bottom->addWidget(identity, 1);
    main->addLayout(bottom);
    layout->addLayout(main, 1);

    auto *side = new QVBoxLayout;
    btJBJL = button(this, QStringLiteral("btJBJL"), QStringLiteral("交(接)班记录(&L)"));
    btDJMX = button(this, QStringLiteral("btDJMX"), QStringLiteral("单据明细表(&D)"));
    btSPMX = button(this, QStringLiteral("btSPMX"), QStringLiteral("商品明细表(&S)"));
    btSCGD = button(this, QStringLiteral("btSCGD"), QStringLiteral("删除挂单(&D)"));
    btGS = button(this, QStringLiteral("btGS"), QStringLiteral("格式(&G)"));
    btTC = button(this, QStringLiteral("btTC"), QStringLiteral("退出(&E)"));
    for (QPushButton *push : {btJBJL, btDJMX, btSPMX, btSCGD, btGS, btTC})
        side->addWidget(push);
    side->addStretch();
    layout->addLayout(side);
    resize(900, 620);

    connect(btJB, &QPushButton::clicked, this, &TFormXS_JBD::btJBClick);
    connect(btPrint, &QPushButton::clicked, this, &TFormXS_JBD::btPrintClick);
    connect(btSCGD, &QPushButton::clicked, this, &TFormXS_JBD::btSCGDClick);
    // reject() ends in the overridden done(), so leaving by this button after a saved handover
    // still switches to the successor.
    connect(btTC, &QPushButton::clicked, this, &QDialog::reject);
    // The format is loaded again because the setup may have changed which file is used or whether
    // it is previewed.
    connect(btGS, &QPushButton::clicked, this, [this] {
        SetupPrintFormat(QStringLiteral("DJ"), QStringLiteral("JBD"), this);
        loadPrintFormat();
    });
    connect(btJBJL, &QPushButton::clicked, this, [this] {
        if (!OtherRightDenied(this, QStringLiteral("POS_SEE_JJBJL")))
            OpenCounterWindow(ShiftRecordsWindow, this);
    });
    // The window pointer is captured by value, because the loop variable no longer exists when the
    // button is clicked.
    for (auto [push, window] : {std::pair{btDJMX, &ShiftDocumentList}, {btSPMX, &ShiftGoodsList}})
        connect(push, &QPushButton::clicked, this, [this, window] {
            if (!FrontRightDenied(this, QStringLiteral("QT_XSMX"), QStringLiteral("销售明细")))
                OpenCounterWindow(*window, this);
        });
    connect(DBEdit_CSJE, &QLineEdit::editingFinished, this, &TFormXS_JBD::initialCashTyped);
    // The box position doubles as the index into m_successors, so loadShift() must add the items
    // in list order and nothing may sort them. Index -1 means nobody is chosen and clears the
    // name.
    connect(DBLookupComboboxEh_GBR, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_successorIndex = index;
        DBEdit_GBR->setText(index >= 0 ? m_successors.value(index).row.name : QString());
    });
}

// --- opening -----------------------------------------------------------------------------------

void TFormXS_JBD::loadShift()
{
    // All three loads run before any result is used, so the window is either filled completely or
    // not at all.
    db::Connection &connection = FormDM->MainConnection;
    const Result<QList<Successor>> successors = LoadSuccessors(connection, CurrentOperatorCode, CurrentOperatorDept);
    const Result<ShiftTotals> shift = LoadShift(connection, CurrentOperatorName, CurrentOperatorCode);
    m_proposedId = NextDocNumber(connection, QStringLiteral("JBD"), {QStringLiteral("JBD_ZB")});
    // On a failure the first error in this order is reported. The window stays open and its lists
    // can still be opened, but the handover button is disabled.
    if (!successors || !shift || m_proposedId.isEmpty()) {
        ui::ShowError(this, QStringLiteral("打开失败！"),
                      !successors ? successors.message() : !shift ? shift.message() : connection.lastError());
        btJB->setEnabled(false);
        return;
    }
    m_successors = successors.value();
    m_shift = shift.value();
    {
        // Adding the first item to an empty combo box selects it and emits a change. With the
        // signals blocked and the index set back to -1, nobody is preselected and the cashier must
        // choose the successor.
        const QSignalBlocker blocker(DBLookupComboboxEh_GBR);
        for (const Successor &successor : m_successors)
            DBLookupComboboxEh_GBR->addItem(successor.row.code + QLatin1Char(' ') + successor.row.name, successor.row.code);
        DBLookupComboboxEh_GBR->setCurrentIndex(-1);
    }
    Edit_ID->setText(m_proposedId);
    DBEdit_RQ->setText(ServerToday.toString(QStringLiteral("yyyy-MM-dd")));
    fillOverview();
    fillMethodLines();
    // A cashier holding a float cannot change it; with none it may be typed.
    m_initialCash = m_shift.cashierFloat;
    DBEdit_CSJE->setReadOnly(qAbs(m_shift.cashierFloat) >= db::MoneyEpsilon);
    DBEdit_CSJE->setText(money(m_initialCash));
    DBEdit_YYJE->setText(money(m_shift.businessCash()));
    // The total is worked out from m_initialCash and not from the loaded float, because
    // initialCashTyped() may replace that amount and then repeats this calculation.
    DBEdit_QXJE->setText(money(TotalCash(m_shift, m_initialCash)));
}

// Builds a three-row table in memory from m_shift. The dataset is closed and its fields are
// declared before createDataset(), and the rows are posted before the grid is bound.
void TFormXS_JBD::fillOverview()
{
    SQL_GK.close();
    AddDataSetField(SQL_GK, QStringLiteral("MC"), QStringLiteral("单据类型"), true, 0, 15, ReportText);
    AddDataSetField(SQL_GK, QStringLiteral("SL"), QStringLiteral("开单数量"), true, 0, 0, ReportInteger);
    for (auto [field, label] : {std::pair{"SXJ", "收现金"}, {"TXJ", "退现金"}, {"YJS", "应结算"}, {"EJS", "已结算"}, {"WJS", "未结算"},
                                {"TJE", "调减额"}, {"ZZK", "总折扣"}})
        AddDataSetField(SQL_GK, QLatin1String(field), QString::fromUtf8(label), true, 10, 0, ReportDecimal);
    SQL_GK.createDataset();
    for (int i = 0; i < 3; ++i) {
        const ShiftKindTotals &kind = m_shift.kind(i);
        SQL_GK.append();
        SQL_GK[QStringLiteral("MC")].setValue(kind.name);
        SQL_GK[QStringLiteral("SL")].setValue(kind.count() ? QVariant(kind.count()) : QVariant());
        // Row 1 holds the returns, so its cash goes to the refunded column TXJ; the other two rows
        // use the received column SXJ.
        SQL_GK[i == 1 ? QStringLiteral("TXJ") : QStringLiteral("SXJ")].setValue(unlessZero(kind.cash));
        // Only rows 0 and 1 carry settlement amounts. Row 2 leaves these five fields null, so they
        // show as empty cells.
        if (i < 2)
            for (auto [field, value] : {std::pair{"YJS", kind.yjs}, {"EJS", kind.ejs}, {"WJS", kind.wjs}, {"TJE", kind.tje}, {"ZZK", kind.zzk}})
                SQL_GK[QLatin1String(field)].setValue(unlessZero(value));
        SQL_GK.post();
    }
    SQL_GK.first();
    DBGridEh1->setDataset(&SQL_GK);
    (void)ApplyGridLayout(*DBGridEh1, QString());
}

// Builds one row for each settlement method of the shift, in the order of m_shift.methods, using
// the same in-memory steps as fillOverview().
void TFormXS_JBD::fillMethodLines()
{
    SQL_MX.close();
    AddDataSetField(SQL_MX, QStringLiteral("BM"), QStringLiteral("结算方式|编码"), true, 0, 2, ReportText);
    AddDataSetField(SQL_MX, QStringLiteral("MC"), QStringLiteral("结算方式|名称"), true, 0, 30, ReportText);
    for (auto [field, label] : {std::pair{"SK", "收款"}, {"TK", "退款"}, {"YE", "余额"}})
        AddDataSetField(SQL_MX, QLatin1String(field), QString::fromUtf8(label), true, 10, 0, ReportDecimal);
    SQL_MX.createDataset();
    for (const ShiftMethodLine &line : m_shift.methods) {
        SQL_MX.append();
        SQL_MX[QStringLiteral("BM")].setValue(line.code);
        SQL_MX[QStringLiteral("MC")].setValue(line.name);
        SQL_MX[QStringLiteral("SK")].setValue(unlessZero(line.received));
        SQL_MX[QStringLiteral("TK")].setValue(unlessZero(line.refunded));
        // The balance is derived by the line itself and not stored. A method whose balance is zero
        // shows an empty cell even when it has receipts and refunds.
        SQL_MX[QStringLiteral("YE")].setValue(unlessZero(line.balance()));
        SQL_MX.post();
    }
    SQL_MX.first();
    DBGridEh2->setDataset(&SQL_MX);
    (void)ApplyGridLayout(*DBGridEh2, QString());
    SetupGridFooter(*DBGridEh2, QStringLiteral("MC"), QStringLiteral("SK,TK,YE"));
}

// --- the cash boxes ----------------------------------------------------------------------------

std::optional<double> TFormXS_JBD::typedAmount(QLineEdit *edit, const QString &label, bool *ok)
{
    *ok = true;
    // An empty result has two meanings, so callers must test ok first. A blank box gives no value
    // with ok true, and text that can't be parsed gives no value with ok false and puts the focus
    // back in the box. " 12.5 " is trimmed and gives 12.5.
    const QString text = edit->text().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    double value = 0;
    if (!TryParseDecimal(this, text, label, value)) {
        *ok = false;
        edit->setFocus();
        return std::nullopt;
    }
    // Rounded as stored amounts are, so later checks and the saved record work with the same
    // figure.
    return RoundStored(value);
}

void TFormXS_JBD::initialCashTyped()
{
    // Only an amount typed by the user counts. setText() resets the modified flag, so the value
    // that loadShift() puts in the box is not read back.
    if (DBEdit_CSJE->isReadOnly() || !DBEdit_CSJE->isModified())
        return;
    // Cleared before parsing, so another editingFinished for the same text returns at once and
    // does not parse it again.
    DBEdit_CSJE->setModified(false);
    bool ok = false;
    const std::optional<double> typed = typedAmount(DBEdit_CSJE, QStringLiteral("初始现金"), &ok);
    if (!ok)
        return;
    // A box that has been emptied counts as an opening amount of 0.
    m_initialCash = typed.value_or(0);
    DBEdit_QXJE->setText(money(TotalCash(m_shift, m_initialCash)));
}

// --- the handover ------------------------------------------------------------------------------

void TFormXS_JBD::btJBClick()
{
    // A window saves one handover at most; a further call after that does nothing.
    if (handedOver())
        return;
    // Covers -1 for no choice, and protects the list access below from an index beyond the end.
    if (m_successorIndex < 0 || m_successorIndex >= m_successors.size()) {
        ui::ShowMsg(this, QStringLiteral("请先填写[接班人]！"), QStringLiteral("提示"), ui::IconWarning);
        return;
    }
    const Successor &successor = m_successors[m_successorIndex];
    if (!PasswordMatches(Edit_Password->text(), successor.password)) {
        // The attempt is logged without the text typed; the third wrong one closes the window.
        WriteLog(QStringLiteral("交(接)班：接班人[") + successor.row.name + QStringLiteral("]的密码错误"));
        ui::ShowMsg(this, QStringLiteral("[密码]错,请重新填写!"), QStringLiteral("提示"), ui::IconWarning);
        Edit_Password->clear();
        // The count is not reset when another successor is picked, so wrong attempts add up across
        // all of them. At the limit reject() closes the window with nothing saved.
        if (++m_wrongPasswords >= PasswordAttempts)
            reject();
        else
            Edit_Password->setFocus();
        return;
    }
    // A shortcut such as Alt+J can press the button while the focus is still in the opening cash
    // box. This call picks up an amount that has not been taken over yet.
    initialCashTyped();
    bool ok = false;
    HandoverInput input;
    // A blank box stays "no value" and is not turned into 0, so CheckRetainedCash() can tell the
    // two apart.
    input.retainedCash = typedAmount(DBEdit_LCXJ, QStringLiteral("留存现金"), &ok);
    if (!ok)
        return;
    input.proposedId = m_proposedId;
    input.cashierName = CurrentOperatorName;
    input.cashierCode = CurrentOperatorCode;
    input.cashierDept = CurrentOperatorDept;
    input.cashierDeptName = LookupName(QStringLiteral("BM_BM"), CurrentOperatorDept);
    input.successor = successor;
    input.initialCash = m_initialCash;
    input.remark = DBEdit_BZ->text();
    // Checked against the opening cash in the input as well as the loaded totals, so the input
    // must be complete by now. It comes before the question, so the cashier is not asked to
    // confirm something that would be refused.
    if (const Outcome retained = CheckRetainedCash(m_shift, input); !retained) {
        ui::ShowMsg(this, retained.message(), QStringLiteral("提示"), ui::IconWarning);
        DBEdit_LCXJ->setFocus();
        return;
    }
    if (!ui::AskYesNo(this, QStringLiteral("您确信要交班吗？"), QStringLiteral("提示")))
        return;
    // Declared outside the block so that it outlives the wait cursor. The block ends before any
    // message is shown, which gives the normal cursor back first.
    Result<QString> saved = QString();
    {
        const ui::WaitCursor wait;
        saved = SaveHandover(FormDM->MainConnection, m_shift, input);
    }
    // Nothing in the window has changed at this point, so after a failure the cashier can correct
    // the input and confirm again.
    if (!saved) {
        ui::ShowError(this, QStringLiteral("交(接)班失败！"), saved.message());
        return;
    }
    // The number returned by the save is the one to show and print; m_proposedId was only a
    // proposal made when the window opened.
    m_savedId = saved.value();
    // Kept for done(), which needs it for the switch, so later typing in the box makes no
    // difference.
    m_typedPassword = Edit_Password->text();
    Edit_ID->setText(m_savedId);
    btJB->setEnabled(false);
    // Locked because done() finds the successor through m_successorIndex. Another choice now would
    // switch to somebody other than the person saved in the handover.
    DBLookupComboboxEh_GBR->setEnabled(false);
    btPrint->setEnabled(true);
    // Printed after the commit: a handover that failed was never printed.
    if (CheckBox1->isChecked())
        printHandover();
    ui::ShowMsg(this, QStringLiteral("交(接)班成功！"));
}

void TFormXS_JBD::btSCGDClick()
{
    // The right is tested first, so an operator without it is never asked the question.
    if (DocRightDenied(QStringLiteral("XSD"), QStringLiteral("Delete"))
        || !ui::AskYesNo(this, QStringLiteral("您确信要删除所有被挂起的单据？"), QStringLiteral("提示")))
        return;
    // The deletion is given the current operator's name. The shift totals in this window are not
    // loaded again afterwards.
    const Result<int> deleted = DeleteHeldSales(FormDM->MainConnection, CurrentOperatorName);
    if (!deleted) {
        ui::ShowError(this, QStringLiteral("删除失败！"), deleted.message());
        return;
    }
    ui::ShowMsg(this, QStringLiteral("删除成功！"));
}

// --- printing ----------------------------------------------------------------------------------

void TFormXS_JBD::loadPrintFormat()
{
    m_printFile = GetDocPrintFormat(QStringLiteral("JBD"), m_preview);
}

void TFormXS_JBD::btPrintClick()
{
    if (handedOver())
        printHandover();
}

// Prints from the saved records, read back by m_savedId, and not from the grids on screen. With no
// print file set it returns without a message.
void TFormXS_JBD::printHandover()
{
    if (m_printFile.isEmpty())
        return;
    const db::Params params{{QStringLiteral("ID"), m_savedId}};
    // The second query is skipped if the first one fails, so lastError() belongs to the one that
    // failed. Sorting by XH fixes the order of the printed lines.
    if (!SQL_JBD_ZB.open(QStringLiteral("select * from JBD_ZB where ID=:ID"), params)
        || !SQL_JBD_MX.open(QStringLiteral("select * from JBD_MX where ID=:ID order by XH"), params)) {
        ui::ShowError(this, QStringLiteral("打印失败！"), FormDM->MainConnection.lastError());
        return;
    }
    // Two kinds of format share m_printFile: a report template goes through the report engine
    // below, and any other file is read as receipt settings.
    if (!IsReportTemplate(m_printFile)) {
        (void)PrintReceipt(SQL_JBD_ZB, SQL_JBD_MX, IniFile(m_printFile));
        return;
    }
    report::ReportEngine engine;
    if (const Outcome loaded = engine.loadFromFile(m_printFile); !loaded) {
        ui::ShowError(this, QStringLiteral("打印格式装入失败！"), loaded.message());
        return;
    }
    // Templates have to refer to the data as SQL_ZB and SQL_MX, which differ from the member
    // names. The datasets are members and so outlive the local engine.
    engine.setDataset(QStringLiteral("SQL_ZB"), &SQL_JBD_ZB);
    engine.setDataset(QStringLiteral("SQL_MX"), &SQL_JBD_MX);
    engine.setValueCallback(PrintVariableCallback(&SQL_JBD_ZB, &SQL_JBD_MX, 0, QStringLiteral("交(接)班单"),
                                                  HandoverPrintVariables(SQL_JBD_ZB, SQL_JBD_MX)));
    // Only direct printing reports a failure here; the preview is opened without checking a
    // result.
    if (m_preview)
        engine.preview(this);
    else if (const Outcome printed = engine.print(1, this); !printed)
        ui::ShowError(this, QStringLiteral("打印失败！"), printed.message());
}

// --- keys and closing --------------------------------------------------------------------------

void TFormXS_JBD::keyPressEvent(QKeyEvent *event)
{
    // F8 opens the drawer whether or not a handover was saved, and is not passed on. Other keys
    // keep their dialog behaviour, such as Escape closing the window.
    if (event->key() == Qt::Key_F8) {
        OpenCashDrawer();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Every way of closing ends here, and the result passed in is ignored: what counts is whether a
// handover was saved. A caller can therefore take Accepted to mean that the switch to the
// successor was carried out here.
void TFormXS_JBD::done(int)
{
    if (!handedOver()) {
        QDialog::done(QDialog::Rejected);
        return;
    }
    // The switch comes before the members are reset, because it reads the successor through
    // m_successorIndex.
    SwitchToSuccessor(m_successors[m_successorIndex], m_typedPassword, m_role);
    m_successorIndex = -1;
    m_savedId.clear();
    QDialog::done(QDialog::Accepted);
}
