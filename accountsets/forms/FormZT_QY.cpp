/*
 * Runs a dialog that enables an account set from a chosen year and month, or takes that enabling
 * back. The constructor builds one panel of boxes and buttons and two note pages, then SetState
 * picks the page by AccountSetEnabled and moves the panel onto it. A click on the action button
 * passes the right, the period check and the user's answer before SwitchEnabling touches the
 * database. After a success SetState runs again, so the window follows the settings then in force.
 */
#include "accountsets/forms/FormZT_QY.h"
#include "accountsets/Enabling.h"
#include "core/DataModule.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "core/WindowControls.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WaitCursor.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString EnableText = QStringLiteral("帐套启用");
const QString CancelText = QStringLiteral("帐套取消启用");

const QString EnableNote = QStringLiteral(
    "帐套启用后，期初建帐工作结束，系统进入正常的日常业务处理和帐务处理。\n"
    "启用前，请先清除期初单据以外的所有单据，并核对期初商品库存、期初往来余额与相应的期初会计科目余额是否一致。");
const QString CancelNote = QStringLiteral(
    "当需要重新录入期初数据时（例如清理帐套数据后），需要取消帐套启用。\n"
    "取消启用后，可以重新录入期初商品库存、期初往来余额和期初科目余额。\n"
    "如果不是必要，请不要使用该项功能。");

// The length also sets the range: 4 accepts 0 to 9999, while any other length accepts 0 to 99.
// Month 13 can therefore be typed, which is why the text still goes through CheckEnablingPeriod
// before enabling.
QLineEdit *periodBox(QWidget *parent, const QString &name, int length)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaxLength(length);
    box->setValidator(new QIntValidator(0, length == 4 ? 9999 : 99, box));
    return box;
}

} // namespace

TFormZT_QY::TFormZT_QY(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormZT_QY"));
    setWindowTitle(QStringLiteral("帐套启用状态设置"));
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setUsesScrollButtons(false);
    m_panel = buildPanel();
    m_enablePage = buildPage(EnableNote);
    m_cancelPage = buildPage(CancelNote);
    layout->addWidget(PageControl1);
    resize(520, 360);
    // Needs the panel and both pages, so it comes after they are built.
    SetState();
    InstallEnterToTab(this);
}

QWidget *TFormZT_QY::buildPanel()
{
    auto *panel = new QWidget(this);
    auto *form = new QFormLayout;
    Edit_Year = periodBox(panel, QStringLiteral("Edit_Year"), 4);
    Edit_FirstMonth = periodBox(panel, QStringLiteral("Edit_FirstMonth"), 2);
    Edit_CurrentMonth = periodBox(panel, QStringLiteral("Edit_CurrentMonth"), 2);
    // Stays read-only in both states, as SetState switches just the year and first month boxes.
    Edit_CurrentMonth->setReadOnly(true);
    form->addRow(QStringLiteral("启用年度："), Edit_Year);
    form->addRow(QStringLiteral("启用月份："), Edit_FirstMonth);
    form->addRow(QStringLiteral("当前月份："), Edit_CurrentMonth);
    Label_State = new QLabel(panel);
    Label_State->setObjectName(QStringLiteral("Label_State"));
    BitBtn1 = new QPushButton(panel);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("退出(&E)"), panel);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Label_State);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(panel);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormZT_QY::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    return panel;
}

QWidget *TFormZT_QY::buildPage(const QString &note)
{
    auto *page = new QWidget(this);
    auto *text = new QPlainTextEdit(note, page);
    text->setReadOnly(true);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(text);
    return page;
}

void TFormZT_QY::showPeriod()
{
    // Zero or a negative number means no period to show: 3 gives "3", 0 gives an empty box.
    const auto shown = [](int value) { return value > 0 ? QString::number(value) : QString(); };
    Edit_Year->setText(shown(AccountYear));
    Edit_FirstMonth->setText(shown(FirstPeriodMonth));
    Edit_CurrentMonth->setText(shown(CurrentPeriodMonth));
}

// Derives the whole window from AccountSetEnabled, so it can be called again after each switch.
// m_enabling is the action on offer, the reverse of the present state: a set that is enabled gives
// false and the cancel page.
void TFormZT_QY::SetState()
{
    m_enabling = !AccountSetEnabled;
    QWidget *page = m_enabling ? m_enablePage : m_cancelPage;
    // Clearing takes the pages off the tabs without deleting them, so both members stay valid for
    // the next switch.
    PageControl1->clear(); // only the page of the state is shown
    PageControl1->addTab(page, m_enabling ? EnableText : CancelText);
    // Adding the panel to this layout also makes the page its parent, so a single set of boxes and
    // buttons serves both pages.
    page->layout()->addWidget(m_panel);
    Edit_Year->setReadOnly(!m_enabling);
    Edit_FirstMonth->setReadOnly(!m_enabling);
    Label_State->setText(m_enabling ? QStringLiteral("帐套未启用") : QStringLiteral("帐套已启用"));
    BitBtn1->setText(m_enabling ? EnableText : CancelText);
    showPeriod();
}

void TFormZT_QY::BitBtn1Click()
{
    // Copied now because SetState changes the button's text before the success message is put
    // together.
    const QString action = BitBtn1->text();
    if (OtherRightDenied(this, m_enabling ? QStringLiteral("ZTQY") : QStringLiteral("ZTQXQY")))
        return;
    if (m_enabling) {
        // The period is checked for enabling only. When cancelling, the boxes are read-only and
        // hold what showPeriod put there.
        if (const Outcome checked = CheckEnablingPeriod(Edit_Year->text(), Edit_FirstMonth->text()); !checked) {
            ui::ShowMsg(this, checked.message(), ui::DefaultCaption, ui::IconWarning);
            return;
        }
    }
    if (!ui::AskYesNo(this, QStringLiteral("您确信要[") + action + QStringLiteral("]吗?")))
        return;
    // Declared outside the block so that the wait cursor ends with the block, before a message
    // opens.
    Outcome done;
    {
        ui::WaitCursor wait;
        done = SwitchEnabling(FormDM->MainConnection, m_enabling, Edit_Year->text(), Edit_FirstMonth->text());
    }
    // A failure leaves without SetState, so the typed period stays in the boxes for another try.
    if (!done) {
        ui::ShowError(this, action + QStringLiteral("失败！"), done.message(), ui::IconWarning);
        return;
    }
    SetState();
    ui::ShowMsg(this, action + QStringLiteral("成功！"));
}
