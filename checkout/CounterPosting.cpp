/*
 * Takes a counter sale from its checks to a posted document. FinishSale is the full path: header
 * and line checks, SettleSale's payment dialog, the save, the questions, one posting transaction,
 * and only then the notice, the drawer and the receipt. SaveSale and PrintCounterSale reach the
 * same SaveCounterSale by a shorter way. The functions share the CounterSale, whose datasets carry
 * the state from step to step and whose input refers to the caller's own object. The header and
 * line checks only return a refusal; the operations around them show it.
 */
#include "checkout/CounterPosting.h"

#include "checkout/CounterSteps.h"
#include "checkout/VoicePrompts.h"
#include "core/CashDrawer.h"
#include "core/EntryChecks.h"
#include "core/Numbering.h"
#include "core/Pickers.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "core/StockPosting.h"
#include "members/messaging/MemberNotices.h"
#include "platform/devices/CustomerDisplay.h"
#include "platform/ui/Messages.h"
#include "sales/Payment.h"

#include <QApplication>

namespace {

const QString AskCaption = QStringLiteral("提示");

QString text(db::Dataset &dataset, const char *field)
{
    return dataset[QString::fromLatin1(field)].asString();
}

double number(db::Dataset &dataset, const char *field)
{
    return dataset[QString::fromLatin1(field)].asFloat();
}

// The save's input: a number the cashier typed (DH off) is neither claimed nor recorded.
DeliveryInput saveInput(const CounterSale &sale)
{
    DeliveryInput input = sale.input;
    // Changed on a copy: the caller's isNew stays set until saveShown sees the save succeed, so a
    // failed save can be tried again as a new sale.
    input.isNew = sale.input.isNew && sale.switches.newNumber;
    return input;
}

void warn(QWidget *parent, const QString &message)
{
    ui::ShowMsg(parent, message, ui::DefaultCaption, ui::IconWarning);
}

CounterPrintData printData(CounterSale &sale)
{
    return {sale.sets.header, sale.sets.lines, sale.sets.settlement, sale.input.enteredCard};
}

void showOnDisplay(CounterSale &sale, int kind, double amount)
{
    if (sale.display)
        sale.display->SendToDisplay(kind, amount);
}

// Unpaid rest: refused without POS_AllowArrears, else asked. True when the post goes on.
bool arrearsAccepted(QWidget *parent, db::Dataset &header)
{
    // A WJS of zero or less counts as nothing owed and passes without the right or the question.
    if (number(header, "WJS") <= 0)
        return true;
    if (OtherRightDenied(nullptr, QStringLiteral("POS_AllowArrears")))
        return !WarnIf(parent, true, QStringLiteral("有欠款，不能销售！！"));
    return ui::AskYesNo(parent, QStringLiteral("有欠款，您确信要落单吗？"), AskCaption);
}

// The below-cost question, asked before the transaction: nullopt stops the post.
std::optional<bool> belowCostAnswer(QWidget *parent, CounterSale &sale)
{
    // False here means that no acceptance was given, not that the prices were found to be fine: it
    // is also the answer when the right is denied or WarnBelowCost is off. The value travels
    // through post into PostingChoice::belowCostAccepted.
    if (OtherRightDenied(nullptr, QStringLiteral("CanLowPrice")) || !WarnBelowCost)
        return false;
    const Result<bool> below = SellsBelowCost(FormDM->MainConnection, sale.sets.lines, sale.input.stockDept);
    if (!below) {
        ui::ShowError(parent, QStringLiteral("落单失败！"), below.message(), ui::IconError, ui::DefaultCaption);
        return std::nullopt;
    }
    if (below.value() && !ui::AskYesNo(parent, QStringLiteral("当前行商品的售价低于成本均价，您确信要落单吗？"), AskCaption))
        return std::nullopt;
    // True only after the cashier said yes; false when no line sells below cost.
    return below.value();
}

// The effects of the post in one transaction; the datasets show the stored state after a failure.
bool post(QWidget *parent, CounterSale &sale, const QStringList &vouchers, bool belowCostAccepted)
{
    const DeliveryDatasets &sets = sale.sets;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool posted = RunPosting([&] { return PostCounterSale(FormDM->MainConnection, sale, vouchers, belowCostAccepted); },
                                   {&sets.header, &sets.lines, &sets.settlement, &sets.customer});
    // Undone before the error box, which would otherwise open under the wait cursor. Qt keeps
    // override cursors on a stack, so each one set needs its own restore.
    QApplication::restoreOverrideCursor();
    if (!posted)
        ui::ShowError(parent, QStringLiteral("落单失败！"), FormDM->MainConnection.lastError(), ui::IconError,
                      ui::DefaultCaption);
    return posted;
}

// The save with its messages; failureTitle heads a database failure's box.
DeliverySaved saveShown(QWidget *parent, CounterSale &sale, bool skipChecks, const QString &failureTitle,
                        QString *focusField = nullptr)
{
    const DeliverySaved saved = SaveCounterSale(FormDM->MainConnection, sale, skipChecks);
    // A refusal is looked at before a failure, and a result with neither counts as stored.
    if (saved.refusal) {
        warn(parent, saved.refusal->message);
        if (focusField)
            *focusField = saved.refusal->focusField;
    } else if (!saved.failure.isEmpty()) {
        ui::ShowError(parent, failureTitle, saved.failure, ui::IconError, ui::DefaultCaption);
    } else {
        // Reaches the caller's DeliveryInput through the reference. A later save of the same sale
        // then goes to StoreDelivery with isNew false and is not treated as a new number.
        sale.input.isNew = false;
    }
    return saved;
}

} // namespace

// Writes its fields first and checks afterwards, so a refused header still keeps the new RQ, due
// date and PJLX. The tables argument chooses the term and due fields, which lets the counter
// return use the same check.
std::optional<DeliveryRefusal> CheckCounterHeader(db::Dataset &header, const QDateTime &now, const SaleDocTables &tables)
{
    header.edit();
    header[QStringLiteral("RQ")].setValue(now);
    // With ServerToday at 1 March, a term of 30 gives 31 March and a term of 0 gives 1 March
    // itself.
    header[tables.dueField].setValue(ServerToday.addDays(header[tables.termField].asInteger()));
    header[QStringLiteral("PJLX")].setValue(QStringLiteral("0"));
    header.post();
    // The order decides which gap is reported: with BMBM and JBRBM both blank, the refusal names
    // BMBM. A value of spaces alone counts as blank.
    const std::pair<const char *, const char *> required[] = {{"DWBM", "客户"}, {"BMBM", "部门"}, {"JBRBM", "营业员"}};
    for (const auto &[field, label] : required)
        if (text(header, field).trimmed().isEmpty())
            return DeliveryRefusal{QStringLiteral("请先填写[") + QString::fromUtf8(label) + QStringLiteral("]！"),
                                   QString::fromLatin1(field)};
    return std::nullopt;
}

std::optional<QString> CheckCounterLines(db::Dataset &header, db::Dataset &lines)
{
    return CheckDeliveryLines(header, lines, CounterScope);
}

DeliverySaved SaveCounterSale(db::Connection &connection, const CounterSale &sale, bool skipChecks)
{
    DeliverySaved saved;
    if (!HeaderOpen(sale.sets.header)) {
        saved.failure = QStringLiteral("没有打开的销售单！");
        return saved;
    }
    if (!skipChecks) {
        const QDateTime now = ServerDate();
        if (!now.isValid()) {
            saved.failure = FormDM->MainConnection.lastError();
            return saved;
        }
        // The assignment is intended: the refusal goes straight into the result, and an engaged
        // optional ends the save.
        if ((saved.refusal = CheckCounterHeader(sale.sets.header, now)))
            return saved;
        if (const std::optional<QString> lines = CheckCounterLines(sale.sets.header, sale.sets.lines)) {
            // A line refusal has no header field to focus, so the second member stays empty.
            saved.refusal = DeliveryRefusal{*lines, {}};
            return saved;
        }
    }
    // Runs even with skipChecks, because StoreDelivery needs the totals it returns.
    const Result<SettlementTotals> paid = CheckSettlementLines(sale.sets.settlement, sale.input.member);
    if (!paid) {
        saved.refusal = DeliveryRefusal{paid.message(), {}};
        return saved;
    }
    return StoreDelivery(connection, sale.sets, saveInput(sale), paid.value(), sale.switches.newNumber);
}

bool PostCounterSale(db::Connection &connection, const CounterSale &sale, const QStringList &voucherNumbers,
                     bool belowCostAccepted)
{
    PostingChoice choice;
    choice.belowCostAccepted = belowCostAccepted;
    choice.action = CounterPostAction;
    return PostDelivery(connection, sale.sets, sale.input, voucherNumbers, choice);
}

// focusField is written only on a refusal; after a success or a database failure the caller's
// string keeps its old value.
bool SaveSale(QWidget *parent, CounterSale &sale, bool skipChecks, QString *focusField)
{
    return saveShown(parent, sale, skipChecks, QStringLiteral("保存失败！"), focusField).ok();
}

bool SettleSale(QWidget *parent, CounterSale &sale)
{
    db::Dataset &header = sale.sets.header;
    db::Dataset options(&FormDM->MainConnection);
    if (!options.open(QStringLiteral("select * from GG_XTBL"))) {
        ui::ShowError(parent, QStringLiteral("读取系统参数失败！"), options.lastError(), ui::IconError, ui::DefaultCaption);
        return false;
    }
    if (sale.voicePrompts)
        PlayVoicePrompt(VoiceTotal, number(header, "YJS"));
    // The query holds pointers to the header, the settlement lines and the local options dataset,
    // and its display callback refers to the sale. All of them must outlive RunPicker, so options
    // cannot move into a narrower scope.
    PaymentQuery query;
    query.header = &header;
    query.lines = &sale.sets.settlement;
    query.methods = sale.methods;
    query.options = &options;
    query.display = [&sale](int kind, double amount) { showOnDisplay(sale, kind, amount); };
    query.member = sale.input.member;
    query.nonDiscountAmount = sale.input.lineTotals.nonDiscountAmount;
    // Without a member, remainingPoints keeps its default and the customer dataset is not read.
    if (sale.input.member)
        query.remainingPoints = number(sale.sets.customer, "SYJF");
    if (!RunPicker(PaymentDialog, query, parent))
        return false;
    // SK and ZL are read only after the dialog ended with OK. For a YJS of 87 paid with an SK of
    // 100 and a ZL of 13, the display shows 13 and the prompts speak 100, then 13.
    showOnDisplay(sale, devices::DisplayChange, number(header, "ZL"));
    if (sale.voicePrompts) {
        PlayVoicePrompt(VoiceReceived, number(header, "SK"));
        PlayVoicePrompt(VoiceChange, number(header, "ZL"));
    }
    return true;
}

SaleFinished FinishSale(QWidget *parent, CounterSale &sale)
{
    SaleFinished finished;
    db::Dataset &header = sale.sets.header;
    // These cases end without a box from here, with the stage Unchanged. An approved sale stops
    // here, so a second call cannot post it again.
    if (!HeaderOpen(header) || DeliveryApproved(header) || DocRightDenied(CounterScope, QStringLiteral("OK")))
        return finished;
    const QDateTime now = ServerDate();
    if (!now.isValid()) {
        ui::ShowError(parent, QStringLiteral("落单失败！"), FormDM->MainConnection.lastError(), ui::IconError,
                      ui::DefaultCaption);
        return finished;
    }
    // Checked before the payment dialog, so that the cashier takes no money for a sale that cannot
    // be saved. The save below therefore passes skipChecks as true.
    if (const std::optional<DeliveryRefusal> refused = CheckCounterHeader(header, now)) {
        warn(parent, refused->message);
        finished.focusField = refused->focusField;
        return finished;
    }
    if (const std::optional<QString> refused = CheckCounterLines(header, sale.sets.lines)) {
        warn(parent, *refused);
        return finished;
    }
    if (!SettleSale(parent, sale))
        return finished;
    ReachCounterStep("paid");
    // Within 落单 a save refused by the stored state (posted meanwhile at another counter) is a
    // failed post.
    const DeliverySaved saved = saveShown(parent, sale, true, QStringLiteral("落单失败！"));
    if (!saved.ok())
        return finished;
    // From here on an early return reports Saved: the sale and its payments are stored, and only
    // the posting is still to come.
    finished.stage = SaleStage::Saved;
    ReachCounterStep("saved");
    // The arrears question comes first; when it stops the post, the card check and its password
    // question are not reached.
    if (!arrearsAccepted(parent, header) || !CounterCardAccepted(parent, sale.sets.header, sale.input.enteredCard))
        return finished;
    const std::optional<bool> belowCost = belowCostAnswer(parent, sale);
    // The empty optional must be tested before it is dereferenced. An answer of false still posts,
    // only without an acceptance.
    if (!belowCost || !post(parent, sale, saved.voucherNumbers, *belowCost))
        return finished;
    finished.stage = SaleStage::Posted;
    ReachCounterStep("posted");
    // The posting is committed by now, so nothing from here on changes the stage.
    if (sale.input.member)
        NotifySale(FormDM->MainConnection, DeliverySaleNotice(header, sale.input.enteredCard), parent);
    if (sale.switches.openDrawer)
        OpenCashDrawer();
    // The result is dropped on purpose: a receipt that does not print leaves the sale posted.
    if (sale.switches.printReceipt && sale.receipt)
        (void)sale.receipt->PrintSale(parent, printData(sale));
    // Filled in for a posted sale only; the earlier returns leave all three at 0.
    finished.due = number(header, "YJS");
    finished.received = number(header, "SK");
    finished.change = number(header, "ZL");
    showOnDisplay(sale, devices::DisplayClear, 0);
    return finished;
}

bool CounterCardAccepted(QWidget *parent, db::Dataset &header, const QString &enteredCard)
{
    const auto askPassword = [parent]() {
        return ui::InputLine(parent, QStringLiteral("密码验证"), QStringLiteral("请输入会员卡密码："), {}, true);
    };
    const Outcome card = CheckDeliveryCard(FormDM->MainConnection, header, enteredCard, askPassword);
    // An outcome that failed with an empty message shows nothing but still returns false.
    if (!card && !card.message().isEmpty())
        warn(parent, card.message());
    return card.ok();
}

void PrintCounterSale(QWidget *parent, CounterSale &sale)
{
    if (!HeaderOpen(sale.sets.header) || DocRightDenied(CounterScope, QStringLiteral("Print")))
        return;
    // An approved sale skips both the right and the save. An unposted one is saved with the full
    // checks first, so the paper matches what is stored.
    if (!DeliveryApproved(sale.sets.header)
        && (OtherRightDenied(parent, QStringLiteral("POS_PrePrint")) || !SaveSale(parent, sale, false)))
        return;
    // No message without a receipt object, or when PrintSale returns false, as it does without a
    // format or after a refused reprint.
    if (sale.receipt && sale.receipt->PrintSale(parent, printData(sale)))
        ui::ShowMsg(parent, QStringLiteral("打印完成！"));
}
