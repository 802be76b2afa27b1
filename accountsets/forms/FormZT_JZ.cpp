/*
 * Leads the user through the year-end closing of an account set: back up, carry the balances into
 * the next year, clean up the closed year, leave. The steps share the year typed at the top and a
 * flag saying that a backup was made from this window, which the carry-over requires. Carry-over
 * and clean-up each check the year, ask for confirmation and make sure nobody else is in the set
 * before runStep does the work and reports the outcome.
 */
#include "accountsets/forms/FormZT_JZ.h"
#include "accountsets/YearEnd.h"
#include "accountsets/forms/FormZT_Backup.h"
#include "core/DataModule.h"
#include "core/SetPresence.h"
#include "core/Settings.h"
#include "core/WindowControls.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WaitCursor.h"

#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString Caption = QStringLiteral("提示");

} // namespace

TFormZT_JZ::TFormZT_JZ(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormZT_JZ"));
    setWindowTitle(QStringLiteral("帐套年终结转"));
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("结转数据所属年度："), this), 0, 0);
    // The proposed year is worked out from ServerToday and can be overtyped.
    DBNumberEditEh1 = new QLineEdit(QString::number(DefaultCarryYear(ServerToday)), this);
    DBNumberEditEh1->setObjectName(QStringLiteral("DBNumberEditEh1"));
    DBNumberEditEh1->setValidator(new QIntValidator(1900, 9999, DBNumberEditEh1));
    layout->addWidget(DBNumberEditEh1, 0, 1);
    // Each entry holds the address of a button member, so the loop below creates the button and
    // stores it in the window. The connect calls must stay after the loop, as the pointers are not
    // set before it.
    const struct {
        QPushButton **button;
        const char *name, *caption, *note;
    } steps[] = {
        {&BitBtn1, "BitBtn1", "第一步：备份帐套", "用于在结转失败时，恢复数据。"},
        {&BitBtn2, "BitBtn2", "第二步：帐套结转", "用于将“结转数据所属年度”的库存商品、应收应付余额及会计科目余额结转至下一年度。"},
        {&BitBtn3, "BitBtn3", "第三步：清理帐套", "用于将“结转数据所属年度”的业务数据清空，以便开始进行下一会计年度的业务处理。"},
        {&BitBtn4, "BitBtn4", "第四步：退    出", ""},
    };
    // Row 0 holds the year; each step then takes one row, the button in column 0 and its note in
    // column 1.
    int row = 1;
    for (const auto &step : steps) {
        *step.button = new QPushButton(QString::fromUtf8(step.caption), this);
        (*step.button)->setObjectName(QLatin1String(step.name));
        layout->addWidget(*step.button, row, 0);
        auto *note = new QLabel(QString::fromUtf8(step.note), this);
        note->setWordWrap(true);
        layout->addWidget(note, row++, 1);
    }
    connect(BitBtn1, &QPushButton::clicked, this, &TFormZT_JZ::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormZT_JZ::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormZT_JZ::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    resize(620, 260);
    InstallEnterToTab(this);
}

void TFormZT_JZ::BitBtn1Click()
{
    TFormZT_Backup backup(this);
    backup.exec();
    // Once true it stays true: opening the backup window again and leaving it without a backup
    // does not undo the earlier one.
    m_backedUp = m_backedUp || backup.backedUp();
}

// Returns false after telling the user when the text is not a whole number, for example when it is
// empty; callers must then stop, because year has been set to 0.
bool TFormZT_JZ::yearTyped(int *year)
{
    bool isNumber = false;
    *year = DBNumberEditEh1->text().trimmed().toInt(&isNumber);
    if (isNumber)
        return true;
    ui::ShowMsg(this, QStringLiteral("请先填写[结转数据所属年度]!"), ui::DefaultCaption, ui::IconWarning);
    return false;
}

bool TFormZT_JZ::aloneInTheSet(const QString &step)
{
    const Result<bool> others = OthersInAccountSet(FormDM->MainConnection);
    // Only a successful query that finds nobody lets the step go on. A failed query blocks it as
    // well and shows the database's message as the reason.
    if (others && !others.value())
        return true;
    const QString reason = others ? QStringLiteral("其他用户正在使用当前帐套，请让他们先退出。") : others.message();
    ui::ShowError(this, step + QStringLiteral("不能执行！"), reason, ui::IconWarning);
    return false;
}

void TFormZT_JZ::BitBtn2Click()
{
    int year = 0;
    if (!yearTyped(&year))
        return;
    // Only a backup made through step one of this window counts, so after reopening the window the
    // step has to be done again.
    if (!m_backedUp) {
        ui::ShowMsg(this, QStringLiteral("请先执行[第一步：备份帐套]，以便在结转失败时恢复数据！"), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    if (!aloneInTheSet(QStringLiteral("帐套结转")))
        return;
    const Result<QStringList> unapproved = UnapprovedDocumentsOfYear(FormDM->MainConnection, year);
    // A failed query and a non-empty list both stop the carry-over; the reason is either the error
    // or the year followed by one unapproved document per line.
    if (!unapproved || !unapproved->isEmpty()) {
        const QString reason = unapproved ? QStringLiteral("[%1]年还有未审核的单据：\n").arg(year) + unapproved->join(QLatin1Char('\n'))
                                          : unapproved.message();
        ui::ShowError(this, QStringLiteral("帐套结转失败！"), reason, ui::IconWarning);
        return;
    }
    // Vouchers are looked at only for an enabled set. Unlike unapproved documents, missing
    // vouchers do not block: the user sees the number and may go on, and with 0 no question is
    // asked.
    if (AccountSetEnabled) {
        const Result<int> missing = DocumentsWithoutVoucher(FormDM->MainConnection, year);
        if (!missing) {
            ui::ShowError(this, QStringLiteral("帐套结转失败！"), missing.message(), ui::IconWarning);
            return;
        }
        if (missing.value() > 0
            && !ui::AskYesNo(this, QStringLiteral("[%1]年有%2份已审核的单据还没有编制记帐凭证，结转后这些单据不会再生成凭证，继续结转吗？")
                                       .arg(year).arg(missing.value()), Caption))
            return;
    }
    if (!ui::AskYesNo(this, QStringLiteral("为确保数据安全，在结转前应先备份[%1]年帐套，您确信已经备份了吗？").arg(year), Caption))
        return;
    runStep([year] { return CarryOverYear(FormDM->MainConnection, year); }, QStringLiteral("帐套结转"));
}

// The step runs inside the block so that the wait cursor is gone before a message opens. The name
// becomes the start of that message, as in 帐套结转成功！
void TFormZT_JZ::runStep(const std::function<Outcome()> &step, const QString &name)
{
    Outcome done;
    {
        ui::WaitCursor wait;
        done = step();
    }
    if (!done)
        ui::ShowError(this, name + QStringLiteral("失败！"), done.message(), ui::IconWarning);
    else
        ui::ShowMsg(this, name + QStringLiteral("成功！"));
}

void TFormZT_JZ::BitBtn3Click()
{
    int year = 0;
    if (!yearTyped(&year))
        return;
    // That the carry-over succeeded is taken from the user's answer here; the method does not look
    // it up.
    if (!ui::AskYesNo(this, QStringLiteral("为确保数据安全，在清理%1年数据前，请您确认已经结转成功，继续吗？").arg(year), Caption))
        return;
    if (!aloneInTheSet(QStringLiteral("清理帐套")))
        return;
    runStep([year] { return CleanUpYear(FormDM->MainConnection, year); }, QStringLiteral("帐套清理"));
}
