/*
 * Changes the account set of the running program using two connections: a candidate that ConnectDB
 * opens for the selected set, on which btLoginClick checks the operator, and the main connection,
 * which moveProgramConnection then reopens. The candidate belongs to the combo's selection and is
 * dropped when that changes. The globals describing the login are assigned after the main
 * connection has moved, so a failed move leaves them alone. Closing goes through done, and
 * SwitchResult carries the outcome to the caller.
 */
#include "core/forms/FormChangeZT.h"
#include "core/AccountConnect.h"
#include "core/DataModule.h"
#include "core/HeadOffice.h"
#include "core/Numbering.h"
#include "core/Processes.h"
#include "core/WindowControls.h"
#include "core/forms/FormZT_Setup.h"
#include "core/forms/OperatorCheck.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>

namespace {

const QString Caption = QStringLiteral("提示：");

void endProgramNow()
{
    // std::exit does not unwind the stack, so the running dialog's destructor is not reached; the
    // connections are closed explicitly first.
    CloseConnections();
    std::exit(0);
}

} // namespace

TFormChangeZT::TFormChangeZT(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormChangeZT"));
    setWindowTitle(QStringLiteral("帐套切换(断网重连)"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    ComboBox_ZT = new QComboBox;
    ComboBox_ZT->setObjectName(QStringLiteral("ComboBox_ZT"));
    Edit_LoginName = new QLineEdit(CurrentLoginName);
    Edit_LoginName->setObjectName(QStringLiteral("Edit_LoginName"));
    Edit_Password = new QLineEdit; // only a digest of the password is kept: it is typed again
    Edit_Password->setObjectName(QStringLiteral("Edit_Password"));
    Edit_Password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("帐套名称："), ComboBox_ZT);
    form->addRow(QStringLiteral("登录名称："), Edit_LoginName);
    form->addRow(QStringLiteral("登录密码："), Edit_Password);
    layout->addLayout(form);
    lbMsg = new QLabel;
    lbMsg->setObjectName(QStringLiteral("lbMsg"));
    layout->addWidget(lbMsg);
    auto *buttons = new QHBoxLayout;
    // Each tuple holds the address of a member pointer, so the loop fills btLogin, btExit and
    // btAccount themselves. With autoDefault off, Enter in an edit presses none of them.
    for (auto [button, name, text] : {std::tuple{&btLogin, "btLogin", "登录[&L]"}, {&btExit, "btExit", "退出[&E]"},
                                      {&btAccount, "btAccount", "帐套[&A]"}}) {
        *button = new QPushButton(QString::fromUtf8(text));
        (*button)->setObjectName(QLatin1String(name));
        (*button)->setAutoDefault(false);
        buttons->addWidget(*button);
    }
    layout->addLayout(buttons);
    connect(btLogin, &QPushButton::clicked, this, &TFormChangeZT::btLoginClick);
    connect(btExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(btAccount, &QPushButton::clicked, this, &TFormChangeZT::btAccountClick);
    // A candidate kept after another choice would check the operator on one set and then move the
    // program to a different one.
    connect(ComboBox_ZT, &QComboBox::currentIndexChanged, this, [this] {
        m_candidate.reset();
        lbMsg->clear();
    });
    InstallEnterToTab(this);

    // Taken before the setup window can reconnect the main connection; moveProgramConnection and
    // done go back with these parameters.
    m_programParams = FormDM->MainConnection.params();
    if (!FormDM->ZTConnection.isOpen())
        if (const Outcome opened = OpenRegistry(); !opened)
            ui::ShowMsg(this, QStringLiteral("读取帐套配置信息失败！原因：") + opened.message(), Caption, ui::IconWarning);
    ShowZT();
}

TFormChangeZT::~TFormChangeZT() = default;

// Combo rows and m_sets share their positions, so both are refilled together. With the registry
// closed m_sets is empty, and ConnectDB then returns false for whatever position it finds.
void TFormChangeZT::ShowZT()
{
    m_candidate.reset();
    lbMsg->clear();
    m_sets = FormDM->ZTConnection.isOpen() ? ReadAccountSets(FormDM->ZTConnection) : QList<AccountSetRow>();
    ShowAccountSets(ComboBox_ZT, m_sets);
}

bool TFormChangeZT::ConnectDB()
{
    const int position = ComboBox_ZT->currentIndex();
    if (position < 0 || position >= m_sets.size())
        return false;
    const AccountSetRow &row = m_sets[position];
    if (row.dbType == 0)
        if (const Outcome ready = EmbeddedFileReady(row); !ready) {
            ui::ShowMsg(this, ready.message(), Caption, ui::IconWarning);
            return false;
        }
    ui::WaitCursor wait;
    lbMsg->setText(QStringLiteral("0%"));
    // Built in a local and moved to the member on success: a failed attempt leaves m_candidate
    // null, so the next login click connects again.
    auto candidate = std::make_unique<db::Connection>();
    const Outcome connected = ConnectAccountSet(*candidate, row, ServerPasswordOf(row), ServerTarget::AccountSet);
    lbMsg->setText(QStringLiteral("100%"));
    if (!connected) {
        ui::ShowMsg(this, connected.message(), Caption, ui::IconWarning);
        return false;
    }
    m_candidate = std::move(candidate);
    return true;
}

void TFormChangeZT::btLoginClick()
{
    // After a refused password the candidate is still there, so the next click repeats the check
    // without reconnecting.
    if (!m_candidate && !ConnectDB())
        return;
    const QString name = Edit_LoginName->text().trimmed();
    const QString password = Edit_Password->text();
    OperatorRow row;
    QString message;
    const LoginResult result = CheckOperator(*m_candidate, name, password, row, message);
    if (!AcceptOperator(this, result, message, FailedAttempts, 4, EndProgram ? EndProgram : endProgramNow))
        return;
    const int position = ComboBox_ZT->currentIndex();
    const AccountSetRow chosen = m_sets[position];
    // Comes before the assignments below, so that on failure they still describe the set the
    // program was on.
    if (!moveProgramConnection(chosen))
        return;
    CurrentAccountSet = chosen.name;
    CurrentAccountSetType = chosen.ztType;
    // Type 0 keeps 0 and takes its path from dbName1; another type, say 3, is stored as 1 and
    // takes dbName2 unchanged.
    CurrentDbType = chosen.dbType == 0 ? 0 : 1;
    CurrentDatabase = chosen.dbType == 0 ? ResolveEmbeddedPath(chosen.dbName1) : chosen.dbName2;
    ApplyOperator(row, name, password);
    DocNumberSite = SwitchDocNumberSite(CurrentDbType, position);
    DocNumberStore = StoreNumberPart(FormDM->MainConnection, CurrentAccountSetType);
    ServerDate();
    // Must be set before accept, because done would otherwise reopen the old set if the setup
    // window had been used.
    SwitchResult = Switched;
    accept();
}

// The program's connection moves to the chosen set; when that fails it goes back to its own set.
bool TFormChangeZT::moveProgramConnection(const AccountSetRow &row)
{
    m_candidate.reset();
    const Outcome connected = ConnectAccountSet(FormDM->MainConnection, row, ServerPasswordOf(row), ServerTarget::AccountSet);
    if (connected)
        return true;
    ui::ShowMsg(this, connected.message(), Caption, ui::IconWarning);
    // ConnectionLost is recorded when the way back fails too. The dialog stays open in both cases,
    // and a later successful login overwrites the value with Switched.
    if (!FormDM->MainConnection.open(m_programParams))
        SwitchResult = ConnectionLost;
    return false;
}

void TFormChangeZT::btAccountClick()
{
    m_setupOpened = true;
    TFormZT_Setup::Open(this, ComboBox_ZT->currentIndex());
    ShowZT();
}

void TFormChangeZT::done(int result)
{
    // The setup window reconnects the program's connection for its work: back to the program's set.
    if (SwitchResult != Switched && m_setupOpened) {
        FormDM->MainConnection.close();
        if (!FormDM->MainConnection.open(m_programParams))
            SwitchResult = ConnectionLost;
    }
    m_candidate.reset();
    QDialog::done(result);
}

// exec's result is ignored because a rejected dialog can mean either NothingChanged or
// ConnectionLost.
int RunAccountSetSwitch(QWidget *owner)
{
    TFormChangeZT dialog(owner);
    dialog.exec();
    return dialog.SwitchResult;
}
