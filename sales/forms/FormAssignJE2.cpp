/*
 * Takes the payment of a sale: the operator enters tendered amounts per settlement method, or pays
 * by points, voucher or online service. Each way writes SK on the line of its method and then has
 * the totals recomputed, which refreshes the header figures, the footer and the large labels.
 * Counter mode adds the large totals, the payment buttons and the voucher rules. Lines already
 * paid online get special care: they survive a rebuild of the lines and keep the dialog from being
 * closed unfinished.
 */
#include "sales/forms/FormAssignJE2.h"

#include "core/DataModule.h"
#include "core/Pickers.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/TextFormat.h"
#include "core/forms/FormSmallDialogs.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

// Buttons start hidden and showHints reveals those that apply. Without auto-default, Enter in the
// dialog cannot trigger a payment button by accident.
QPushButton *AddButton(QWidget *row, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, row);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    button->hide();
    row->layout()->addWidget(button);
    return button;
}

// One caption and figure of the large totals, two to a row.
QLabel *AddTotal(QGridLayout *grid, int index, const QString &caption, const QFont &font)
{
    auto *title = new QLabel(caption);
    auto *value = new QLabel;
    title->setFont(font);
    value->setFont(font);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Reserves room for a long figure, so that the layout does not shift as amounts grow.
    value->setMinimumWidth(QFontMetrics(font).horizontalAdvance(QStringLiteral("-000000.00")));
    // Each total takes two grid columns: index 3 has its caption at row 1, column 2 and its value
    // at row 1, column 3.
    grid->addWidget(title, index / 2, index % 2 * 2);
    grid->addWidget(value, index / 2, index % 2 * 2 + 1);
    return value;
}

QString Amount(double value)
{
    return FormatNumber(2, false, value);
}

} // namespace

TFormAssignJE2::TFormAssignJE2(QWidget *owner, const PaymentQuery &query)
    : SettlementLinesDialog(owner, *query.header, *query.lines, *query.methods), m_query(query)
{
    setObjectName(QStringLiteral("FormAssignJE2"));
    PanelMessage = new QLabel(this);
    PanelMessage->setObjectName(QStringLiteral("PanelMessage"));
    PanelMessage->setFrameShape(QFrame::StyledPanel);
    PanelMessage->setWordWrap(true);
    PanelMessage->setMinimumHeight(36);
    m_layout->insertWidget(0, PanelMessage);

    PanelLargerFont = new QWidget(this);
    PanelLargerFont->setObjectName(QStringLiteral("PanelLargerFont"));
    auto *totals = new QGridLayout(PanelLargerFont);
    QFont large = font();
    large.setPointSize(20);
    large.setBold(true);
    lbYJS = AddTotal(totals, 0, QStringLiteral("应收："), large);
    lbSK = AddTotal(totals, 1, QStringLiteral("收款："), large);
    lbWJS = AddTotal(totals, 2, QStringLiteral("欠款："), large);
    lbZL = AddTotal(totals, 3, QStringLiteral("找零："), large);
    PanelLargerFont->hide();
    m_layout->insertWidget(1, PanelLargerFont);

    btExchange = AddButton(m_buttons, "btExchange", QStringLiteral("积分支付(F3)"));
    btWxPay = AddButton(m_buttons, "btWxPay", QStringLiteral("微信支付(F4)"));
    btAliPay = AddButton(m_buttons, "btAliPay", QStringLiteral("支付宝支付(F5)"));
    btVoucher = AddButton(m_buttons, "btVoucher", QStringLiteral("代金券支付(F6)"));
    // Points and vouchers depend on the customer and the voucher rules, so they stay disabled
    // until showHints has checked them.
    btExchange->setEnabled(false);
    btVoucher->setEnabled(false);
    connect(btExchange, &QPushButton::clicked, this, &TFormAssignJE2::btExchangeClick);
    connect(btVoucher, &QPushButton::clicked, this, &TFormAssignJE2::btVoucherClick);
    connect(btAliPay, &QPushButton::clicked, this, &TFormAssignJE2::btAliPayClick);
    connect(btWxPay, &QPushButton::clicked, this, &TFormAssignJE2::btWxPayClick);

    addLineColumn(QStringLiteral("XH"), QStringLiteral("序号"), 40, false);
    addLineColumn(QStringLiteral("MC"), QStringLiteral("结算方式"), 120, false);
    addLineColumn(QStringLiteral("SK"), QStringLiteral("收款(*)"), 100, true);
    addLineColumn(QStringLiteral("ZL"), QStringLiteral("找零"), 90, false);
    addLineColumn(QStringLiteral("JSJE"), QStringLiteral("实收"), 100, false);
    addLineColumn(QStringLiteral("PH"), QStringLiteral("票据号码"), 160, true);
    DBGridEh1->setFooterLines(2);
    DBGridEh1->setFooterVisible(true);
    setFooterTexts({{QStringLiteral("MC"), QStringLiteral("合计\n欠款")}});
    resize(counterMode() ? QSize(760, 480) : QSize(700, 380));
}

void TFormAssignJE2::createLines()
{
    // The flag is fixed here because the dialog needs LX on its lines: the entry checks,
    // locateKind and paidOnlineLines all read it.
    AppendMethodLines(m_methods, m_lines, m_id, true);
}

// Built anew on each call, so a typed amount is checked against the voucher rules showHints has
// set by then, although the handlers are hooked first.
TenderRules TFormAssignJE2::tenderRules() const
{
    return {m_due, counterMode(), m_vouchers.active, m_vouchers.ignoreNumbers, m_vouchers.deductible};
}

void TFormAssignJE2::computeTotals()
{
    m_totals = RecomputeTender(m_header, m_lines);
    showTotals();
    // The display callback is optional and is called only in counter mode, after each recompute.
    if (counterMode() && m_query.display)
        m_query.display(3, m_totals.tendered);
}

// The same header figures go to the footer and to the large labels, because counter mode hides the
// footer and shows the labels instead.
void TFormAssignJE2::showTotals()
{
    const auto value = [this](const char *field) { return m_header[QLatin1String(field)].asFloat(); };
    setFooterTexts({{QStringLiteral("SK"), Amount(value("SK"))},
                    {QStringLiteral("ZL"), Amount(value("ZL"))},
                    {QStringLiteral("JSJE"), Amount(value("XJS")) + QLatin1Char('\n') + Amount(value("WJS"))}});
    lbYJS->setText(FormatNumber(2, true, value("YJS")));
    lbSK->setText(FormatNumber(2, true, value("SK")));
    lbWJS->setText(FormatNumber(2, true, value("WJS")));
    lbZL->setText(FormatNumber(2, true, value("ZL")));
}

void TFormAssignJE2::showApproved()
{
    showTotals();
    PanelMessage->hide();
}

void TFormAssignJE2::showEditable()
{
    hookEntries();
    showHints();
}

void TFormAssignJE2::hookEntries()
{
    hookText(QStringLiteral("SK"), [this](db::Field &field, const QString &text) {
        double value = 0;
        if (BadDecimalTextValue(field, text, QStringLiteral("收款"), value))
            return;
        // The check depends on the kind of the current line. A refusal returns before anything is
        // written, so the line keeps its former amount.
        if (const QString refused = TypedAmountRefusal(tenderRules(), m_lines[QStringLiteral("LX")].asInteger(), value);
            !refused.isEmpty()) {
            warn(refused);
            return;
        }
        // An emptied cell is stored as null, not as 0.
        const QVariant amount = text.trimmed().isEmpty() ? QVariant() : QVariant(value);
        // Points on the line belong to the amount that btExchangeClick worked out; a typed amount
        // replaces it, so they are dropped.
        m_lines[QStringLiteral("DXJF")].clear();
        // Received starts out equal to tendered; the scheduled recompute then works from both
        // columns.
        m_lines[QStringLiteral("JSJE")].setValue(amount);
        field.setValue(amount);
        scheduleRecompute();
    });
    hookText(QStringLiteral("PH"), [this](db::Field &field, const QString &text) {
        if (const QString refused = TypedTicketRefusal(tenderRules(), m_lines[QStringLiteral("LX")].asInteger()); !refused.isEmpty()) {
            warn(refused);
            return;
        }
        field.setValue(text.isEmpty() ? QVariant() : QVariant(text));
    });
}

void TFormAssignJE2::showHints()
{
    QString hint;
    // The points button needs points left, an exchange rate and an amount due. With points left
    // but no rate, only the balance is shown.
    if (m_query.remainingPoints > 0) {
        hint = QStringLiteral("剩余积分：") + ShortDecimal(m_query.remainingPoints);
        if (PointsPerYuan > 0 && m_due > 0) {
            btExchange->setEnabled(true);
            btExchange->show();
        }
    } else if (!counterMode()) {
        PanelMessage->hide();
    }
    // Showing all the buttons does not enable them: btExchange keeps the state set above, and
    // btVoucher follows the rules read below.
    if (counterMode()) {
        DBGridEh1->setFooterVisible(false);
        PanelLargerFont->show();
        for (QPushButton *button : {btExchange, btWxPay, btAliPay, btVoucher})
            button->show();
        DBGridEh1->setColumnVisible(DBGridEh1->columnOf(QStringLiteral("ZL")), false);
        DBGridEh1->setColumnVisible(DBGridEh1->columnOf(QStringLiteral("JSJE")), false);
        // The options are dereferenced here, so a counter mode query must carry them.
        m_vouchers = ApplyVoucherRules(ReadVoucherRules(*m_query.options), m_header[QStringLiteral("ZJE")].asFloat(),
                                       m_query.nonDiscountAmount, m_query.member);
        btVoucher->setEnabled(m_vouchers.byNumber);
        hint += m_vouchers.hint;
    }
    PanelMessage->setText(hint.isEmpty() ? QStringLiteral("无提示信息") : hint);
}

// On success the line found becomes the current one, and the callers then write to m_lines
// directly. On failure the operator is told here, so callers just return.
bool TFormAssignJE2::locateKind(int kind, const QString &methodName)
{
    if (m_lines.locate(QStringLiteral("LX"), {kind}))
        return true;
    warn(QStringLiteral("没有找到与[%1]相对应的结算方式！").arg(methodName));
    return false;
}

void TFormAssignJE2::btExchangeClick()
{
    // F3 calls this slot directly rather than through the button, so a hidden or disabled button
    // has to be ruled out here.
    if (approved() || !btExchange->isVisible() || !btExchange->isEnabled())
        return;
    // A cell still being edited is committed first, because locateKind moves to another line and
    // the typed amount belongs to the one being left.
    commitGridEdit();
    if (!locateKind(MethodKind::Points, QStringLiteral("积分兑现金")))
        return;
    // The amount due is passed as well as the balance, so the exchange is worked out for this
    // sale. The points used go to DXJF and their worth to SK.
    const PointsTender points = PointsToCash(m_query.remainingPoints, PointsPerYuan, m_due);
    m_lines[QStringLiteral("DXJF")].setValue(points.points);
    m_lines[QStringLiteral("SK")].setValue(points.amount);
    recompute();
    ui::ShowMsg(this,
                QStringLiteral("本次共消耗%1点积分，剩余%2点积分。")
                    .arg(ShortDecimal(points.points), ShortDecimal(m_query.remainingPoints - points.points)),
                ui::DefaultCaption, ui::IconNone);
    DBGridEh1->setFocus();
}

void TFormAssignJE2::btVoucherClick()
{
    if (approved() || !btVoucher->isVisible() || !btVoucher->isEnabled())
        return;
    commitGridEdit();
    if (!locateKind(MethodKind::Voucher, QStringLiteral("代金券")))
        return;
    QString number;
    if (!InputText(QStringLiteral("代金券输入"), QStringLiteral("请输入代金券编号："), InputMode::Plain, number))
        return;
    number = number.trimmed();
    if (number.isEmpty())
        return;
    // Lines without a connection of their own fall back to the main one.
    db::Connection &connection = m_lines.connection() ? *m_lines.connection() : FormDM->MainConnection;
    // Numbers already on the line are passed on both to the check of the new voucher and to the
    // merge, so a second voucher joins the first on the same line.
    const QString onLine = m_lines[QStringLiteral("PH")].asString();
    const Result<double> face = FreeVoucherValue(connection, number, ServerToday, onLine);
    if (!face) {
        warn(face.message());
        return;
    }
    // Nothing is written until both the voucher's value and the merge have succeeded; a refusal
    // leaves the line as it was.
    const Result<VoucherTender> tender =
        AddVoucher({onLine, m_lines[QStringLiteral("SK")].asFloat()}, number, face.value(), m_vouchers.deductible);
    if (!tender) {
        warn(tender.message());
        return;
    }
    m_lines[QStringLiteral("PH")].setValue(tender->numbers);
    m_lines[QStringLiteral("SK")].setValue(tender->amount);
    recompute();
    DBGridEh1->setFocus();
}

// A finished charge moves on to the OK button; a failed one goes back to the grid so that another
// method can be chosen.
void TFormAssignJE2::payOnline(OnlineService service)
{
    if (approved() || !counterMode())
        return;
    commitGridEdit();
    if (chargeOnline(service))
        btOK->setFocus();
    else
        DBGridEh1->setFocus();
}

bool TFormAssignJE2::chargeOnline(OnlineService service)
{
    const QString name = OnlineServiceName(service);
    if (!locateKind(OnlineServiceKind(service), name))
        return false;
    // An amount on the service's line counts as paid, so a second charge for the same sale is
    // refused before a payment code is asked for.
    if (m_lines[QStringLiteral("SK")].asFloat() > 0) {
        warn(QStringLiteral("已支付成功，不能重复支付！"));
        return false;
    }
    if (!QDir(OnlinePayFolder()).exists()) {
        warn(QStringLiteral("请先配置[%1]的相关参数！").arg(name));
        return false;
    }
    QString code;
    if (!InputText(name, QStringLiteral("请输入付款码："), InputMode::Plain, code))
        return false;
    // The charge is for the whole amount due, and the same amount goes into SK afterwards.
    const OnlineCharge charge{m_id, code.trimmed(), m_due, m_header[QStringLiteral("ZY")].asString(), CurrentOperatorCode,
                              m_header[QStringLiteral("BMBM")].asString()};
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Outcome paid = ChargeOnline(service, charge, this);
    // Restored before the result is looked at, so that no message appears under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!paid) {
        warn(paid.message());
        return false;
    }
    // SK is written only after the charge succeeded, since a positive SK on an online line is what
    // marks it as paid everywhere in this dialog.
    m_lines[QStringLiteral("SK")].setValue(m_due);
    recompute();
    warn(QStringLiteral("[%1]成功！").arg(name));
    return true;
}

// Method codes and amounts of the online lines already paid. It walks the rows by index and leaves
// the current line alone, so it can be called at any time.
QList<std::pair<QString, double>> TFormAssignJE2::paidOnlineLines() const
{
    QList<std::pair<QString, double>> paid;
    for (int row = 0; row < m_lines.recordCount(); ++row) {
        const db::RowView line(m_lines, row);
        const int kind = line.value(QStringLiteral("LX")).toInt();
        if ((kind == MethodKind::Alipay || kind == MethodKind::WeChat) && line.number(QStringLiteral("SK")) > 0)
            paid.append({line.string(QStringLiteral("BM")), line.number(QStringLiteral("SK"))});
    }
    return paid;
}

void TFormAssignJE2::remakeLines()
{
    // Read before the base class rebuilds the lines, which would lose the amounts. They are put
    // back by method code; a method that is no longer among the lines is skipped.
    const QList<std::pair<QString, double>> paid = paidOnlineLines();
    SettlementLinesDialog::remakeLines();
    for (const auto &[method, amount] : paid)
        if (m_lines.locate(QStringLiteral("BM"), {method}))
            m_lines[QStringLiteral("SK")].setValue(amount);
}

// Money already taken online cannot be dropped by leaving the dialog; without such lines the text
// is empty and closing is allowed.
QString TFormAssignJE2::closeRefusal() const
{
    return paidOnlineLines().isEmpty() ? QString() : QStringLiteral("已在线支付成功，请完成结算！");
}

bool TFormAssignJE2::enterGoesToOk() const
{
    // Both sides are rounded as money first, so a sum such as 0.1 + 0.2 equals a due amount of 0.3
    // despite binary fractions.
    return RoundMoney(QString(), m_totals.received) == RoundMoney(QString(), m_due);
}

// Returning true uses the key up. F3 and F6 call slots that test their buttons themselves; F4 and
// F5 test visibility here, and click() does nothing on a disabled button.
bool TFormAssignJE2::previewKey(QKeyEvent *key)
{
    switch (key->key()) {
    case Qt::Key_F3:
        btExchangeClick();
        return true;
    case Qt::Key_F4:
        if (btWxPay->isVisible())
            btWxPay->click();
        return true;
    case Qt::Key_F5:
        if (btAliPay->isVisible())
            btAliPay->click();
        return true;
    case Qt::Key_F6:
        btVoucherClick();
        return true;
    case Qt::Key_Asterisk:
        // Only the keypad's asterisk jumps to the amount column; the one on the main keys stays
        // ordinary input.
        if (!(key->modifiers() & Qt::KeypadModifier))
            return false;
        focusAmount();
        return true;
    default:
        return false;
    }
}

QString TFormAssignJE2::okRefusal() const
{
    // Only the non-cash part is held to the amount due: with 100 due, 120 by voucher and online
    // payment together is refused.
    if (NonCashAboveDue(m_totals, m_due))
        return QStringLiteral("所有非现金的[结算方式]，其[实收]合计不能大于[应收金额]！");
    return {};
}

// The dialog works on the caller's own datasets through the query, so these must stay valid until
// the modal run returns.
std::optional<Confirmed> RunPayment(QWidget *owner, const PaymentQuery &query)
{
    TFormAssignJE2 dialog(owner, query);
    return RunModal(dialog);
}
