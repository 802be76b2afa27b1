/*
 * Lets the user close the current accounting period into the year's profit or undo the last close.
 * The dialog collects the voucher word and summary, while the period comes from the login state
 * and the posting itself is done by CarryForwardProfitLoss and UndoCarryForward. Both buttons
 * follow the same path: check the right, ask for confirmation, run under a wait cursor, then hand
 * the result to showResult, which refreshes the boxes and reports.
 */
#include "accounting/forms/FormZW_JZ.h"

#include "core/DataModule.h"
#include "core/Lookups.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "core/WindowControls.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit *ReadOnlyBox(const char *name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    return box;
}

} // namespace

TFormZW_JZ::TFormZW_JZ(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormZW_JZ"));
    setWindowTitle(QStringLiteral("月末结转损益"));
    buildControls();
    InstallEnterToTab(this);
    // Without an enabled account set there is no period to work on, so neither action can be
    // started; ShowMsg tests the same flag.
    BitBtn1->setEnabled(AccountSetEnabled);
    BitBtn2->setEnabled(AccountSetEnabled);
    // Looked up once by the account's name and kept for the life of the dialog; BitBtn1Click
    // passes it on with the closing request.
    m_profitAccount = SubjectCodeByName(QStringLiteral("本年利润"));
    ShowMsg();
}

void TFormZW_JZ::buildControls()
{
    ComboBox_PZZ = new QComboBox(this);
    ComboBox_PZZ->setObjectName(QStringLiteral("ComboBox_PZZ"));
    // Must come before the length limit below, since a combo box has a line edit only while it is
    // editable. The listed words are suggestions and another one can be typed.
    ComboBox_PZZ->setEditable(true);
    ComboBox_PZZ->addItems(VoucherWords());
    ComboBox_PZZ->setCurrentText(QStringLiteral("记"));
    ComboBox_PZZ->lineEdit()->setMaxLength(10); // PZZ
    Edit_ZY = new QLineEdit(QStringLiteral("结转损益"), this);
    Edit_ZY->setObjectName(QStringLiteral("Edit_ZY"));
    // The lines' summary (50 characters) is this text, "-" and a type's name of up to 7.
    Edit_ZY->setMaxLength(42);
    Edit_ND = ReadOnlyBox("Edit_ND", this);
    Edit_YF = ReadOnlyBox("Edit_YF", this);
    Edit_RQ = ReadOnlyBox("Edit_RQ", this);
    BitBtn1 = ui::PushButton("BitBtn1", QStringLiteral("开始结转本期损益"), this);
    BitBtn2 = ui::PushButton("BitBtn2", QStringLiteral("取消上期损益结转"), this);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormZW_JZ::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormZW_JZ::BitBtn2Click);

    auto *group = new QGroupBox(QStringLiteral("新生成结转损益凭证信息"), this);
    auto *fields = new QFormLayout(group);
    fields->addRow(QStringLiteral("凭 证 字"), ComboBox_PZZ);
    fields->addRow(QStringLiteral("摘    要"), Edit_ZY);
    fields->addRow(QStringLiteral("会计年度"), Edit_ND);
    fields->addRow(QStringLiteral("会计期间"), Edit_YF);
    fields->addRow(QStringLiteral("结转日期"), Edit_RQ);
    auto *note = new QLabel(QStringLiteral("说明：结转损益前，请先审核本期的全部记帐凭证。结转后本期的损益类科目余额转入[本年利润]，"
                                           "会计期间进入下一期。"),
                            this);
    note->setWordWrap(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

void TFormZW_JZ::ShowMsg()
{
    // Outside months 1 to 12, or without an enabled account set, the year, month and date boxes
    // are blanked and the summary keeps its text. With month 5, for example, all four are filled,
    // and a summary the user typed is replaced by the one for that month.
    const bool shown = AccountSetEnabled && CurrentPeriodMonth >= 1 && CurrentPeriodMonth <= 12;
    Edit_ZY->setText(shown ? ClosingSummary(CurrentPeriodMonth) : Edit_ZY->text());
    Edit_ND->setText(shown ? QString::number(AccountYear) : QString());
    Edit_YF->setText(shown ? QString::number(CurrentPeriodMonth) : QString());
    Edit_RQ->setText(shown ? LoginPeriod().last().toString(Qt::ISODate) : QString());
}

void TFormZW_JZ::showResult(const Result<AccountPeriod> &result, const QString &success, const QString &failure)
{
    // Refreshed before the message appears, so the boxes behind it already show the login state's
    // period as it stands after the run.
    ShowMsg();
    if (result)
        ui::ShowMsg(this, success);
    else if (result.message() == PeriodChangedText)
        ui::ShowMsg(this, PeriodChangedText, ui::DefaultCaption, ui::IconWarning);
    else
        ui::ShowError(this, failure, result.message(), ui::IconWarning);
}

void TFormZW_JZ::BitBtn1Click()
{
    if (OtherRightDenied(this, QStringLiteral("JZSY")))
        return;
    // Trimmed before the test, so a word of blanks counts as missing. The trimmed text is also
    // what gets passed on.
    const QString word = ComboBox_PZZ->currentText().trimmed();
    if (word.isEmpty()) {
        ui::ShowMsg(this, QStringLiteral("还没有填写[凭证字]呢！"), ui::DefaultCaption, ui::IconWarning);
        ComboBox_PZZ->setFocus();
        return;
    }
    const QString summary = Edit_ZY->text().trimmed();
    if (summary.isEmpty()) {
        ui::ShowMsg(this, QStringLiteral("还没有填写[摘要]呢！"), ui::DefaultCaption, ui::IconWarning);
        Edit_ZY->setFocus();
        return;
    }
    if (!ui::AskYesNo(this, QStringLiteral("您确信要结转本期损益吗?")))
        return;
    // A placeholder that the call below overwrites; it is declared out here so the result outlives
    // the wait cursor's block.
    Result<AccountPeriod> closed = Outcome::failure(QString());
    {
        ui::WaitCursor wait;
        // The period is read from the login state at this moment, not from the read-only boxes,
        // which are for display.
        closed = CarryForwardProfitLoss(FormDM->MainConnection, {LoginPeriod(), word, summary, m_profitAccount});
    }
    showResult(closed, QStringLiteral("结转损益成功！"), QStringLiteral("结转损益失败！"));
}

void TFormZW_JZ::BitBtn2Click()
{
    // Closing and undoing depend on the same right, JZSY.
    if (OtherRightDenied(this, QStringLiteral("JZSY")))
        return;
    if (!ui::AskYesNo(this, QStringLiteral("您确信要取消上期结转损益吗?")))
        return;
    Result<AccountPeriod> undone = Outcome::failure(QString());
    {
        // The inner block ends the wait cursor before showResult opens its message box.
        ui::WaitCursor wait;
        undone = UndoCarryForward(FormDM->MainConnection, LoginPeriod());
    }
    showResult(undone, QStringLiteral("取消上期损益结转成功！"), QStringLiteral("取消上期损益结转失败！"));
}
