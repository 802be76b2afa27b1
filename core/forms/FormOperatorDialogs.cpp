/*
 * Three dialogs that take a password: one hands the program over to another operator, one changes
 * the current operator's password and one keeps the screen locked until the current password is
 * typed. The OK handlers only collect the text, pass it to the shared operator functions and act
 * on the result, either ending the dialog or leaving it open for another try. The caller reads the
 * outcome from the dialog result, where accepted follows a successful check or change. The first
 * two dialogs share the helpers for password boxes and buttons and let Enter move between the
 * boxes.
 */
#include "core/forms/FormOperatorDialogs.h"
#include "core/DataModule.h"
#include "core/OperatorChange.h"
#include "core/WindowControls.h"
#include "core/forms/OperatorCheck.h"
#include "platform/ui/Messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("提示：");

QLineEdit *passwordBox(const char *name)
{
    // Created without a parent; the dialog becomes its owner when the form holding it is added to
    // the dialog's layout.
    auto *edit = new QLineEdit;
    edit->setObjectName(QLatin1String(name));
    edit->setEchoMode(QLineEdit::Password);
    // The box cuts typed or pasted text off at 12 characters.
    edit->setMaxLength(12);
    return edit;
}

QPushButton *button(QHBoxLayout *row, const char *name, const QString &text)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QLatin1String(name));
    // Buttons in a dialog are auto-default, and Enter in a text box would press one; with this
    // off, Enter is free to move between the boxes.
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}

// The OK and exit buttons below the form; exit (and Esc) rejects.
void addButtons(QDialog *dialog, QVBoxLayout *layout, QPushButton *&ok, QPushButton *&exit)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    // ok and exit are references to the dialog's own members. The OK button is only created here,
    // so the caller connects it after this call.
    ok = button(row, "btOK", QStringLiteral("确定[&O]"));
    exit = button(row, "btExit", QStringLiteral("退出[&E]"));
    layout->addLayout(row);
    QObject::connect(exit, &QPushButton::clicked, dialog, &QDialog::reject);
}

} // namespace

// --- re-login ----------------------------------------------------------------------------------------

TFormReLogin::TFormReLogin(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormReLogin"));
    setWindowTitle(QStringLiteral("用户切换(新用户登录)"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    Edit_LoginName = new QLineEdit;
    Edit_LoginName->setObjectName(QStringLiteral("Edit_LoginName"));
    Edit_Password = passwordBox("Edit_Password");
    form->addRow(QStringLiteral("登录名称："), Edit_LoginName);
    form->addRow(QStringLiteral("登录密码："), Edit_Password);
    layout->addLayout(form);
    addButtons(this, layout, btOK, btExit);
    connect(btOK, &QPushButton::clicked, this, &TFormReLogin::onOK);
    InstallEnterToTab(this);
}

void TFormReLogin::onOK()
{
    QString message;
    // Blanks around the login name are dropped, while the password is passed on exactly as typed.
    const LoginResult result = HandOverOperator(FormDM->MainConnection, Edit_LoginName->text().trimmed(), Edit_Password->text(), message);
    // The dialog is accepted only when AcceptOperator() returns true. m_wrongPasswords is a
    // member, so its value carries over from one click to the next, and the callback lets
    // AcceptOperator() end the dialog as rejected.
    if (AcceptOperator(this, result, message, m_wrongPasswords, 3, [this] { reject(); }))
        accept();
}

// --- password change ---------------------------------------------------------------------------------

TFormChangePass::TFormChangePass(QWidget *parent, bool mustChoose) : QDialog(parent), m_mustChoose(mustChoose)
{
    setObjectName(QStringLiteral("FormChangePass"));
    setWindowTitle(QStringLiteral("登录密码修改 - ") + CurrentOperatorName);
    auto *layout = new QVBoxLayout(this);
    if (mustChoose)
        layout->addWidget(new QLabel(QStringLiteral("管理员仍在使用初始密码，请先设置新的登录密码。")));
    auto *form = new QFormLayout;
    Edit_Old = passwordBox("Edit_Old");
    Edit_New = passwordBox("Edit_New");
    Edit_Verify = passwordBox("Edit_Verify");
    form->addRow(QStringLiteral("原 密 码："), Edit_Old);
    form->addRow(QStringLiteral("新 密 码："), Edit_New);
    form->addRow(QStringLiteral("验证密码："), Edit_Verify);
    layout->addLayout(form);
    addButtons(this, layout, btOK, btExit);
    connect(btOK, &QPushButton::clicked, this, &TFormChangePass::onOK);
    // Enter moves from box to box; in the last box it confirms.
    Edit_Verify->setProperty("Tag", KeepEnterTag);
    connect(Edit_Verify, &QLineEdit::returnPressed, btOK, &QPushButton::click);
    InstallEnterToTab(this);
}

void TFormChangePass::onOK()
{
    // The tests of the three texts are left to ChangeOwnPassword(). A failed Outcome brings the
    // message to show, and the boxes keep their content so that the operator can correct it.
    const Outcome changed = ChangeOwnPassword(FormDM->MainConnection, Edit_Old->text(), Edit_New->text(), Edit_Verify->text());
    if (!changed) {
        ui::ShowMsg(this, changed.message(), Caption, ui::IconWarning);
        return;
    }
    ui::ShowMsg(this, QStringLiteral("密码更改成功！"), Caption, ui::IconInformation);
    // With mustChoose, success ends the dialog as accepted, while exit still rejects it, so the
    // caller can tell whether a new password was set. Without it the dialog stays open after a
    // change, and leaving by the exit button gives a rejected result even though the password was
    // changed.
    if (m_mustChoose)
        accept();
}

// --- screen lock -------------------------------------------------------------------------------------

TFormLockScreen::TFormLockScreen(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // The window flags above ask for a title bar only, so the caption carries no close button.
    setObjectName(QStringLiteral("FormLockScreen"));
    setWindowTitle(QStringLiteral("屏幕锁定"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请输入当前操作员的[登录密码]以解除屏幕锁定!")));
    Edit_Password = new QLineEdit;
    Edit_Password->setObjectName(QStringLiteral("Edit_Password"));
    Edit_Password->setEchoMode(QLineEdit::Password);
    layout->addWidget(Edit_Password);
    btOK = new QPushButton(QStringLiteral("确定[&O]"));
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true); // Enter presses it
    layout->addWidget(btOK, 0, Qt::AlignRight);
    connect(btOK, &QPushButton::clicked, this, &TFormLockScreen::onOK);
    if (parent)
        move(parent->geometry().center() - rect().center());
}

void TFormLockScreen::onOK()
{
    QString message;
    const QString typed = Edit_Password->text();
    // The comparison is handed over as a callback, which leaves it to LimitedPasswordCheck()
    // whether and when it is made. The lambda refers to the local typed text, so it must not be
    // kept after this call.
    const LoginResult result = LimitedPasswordCheck(FormDM->MainConnection, CurrentOperatorCode, CurrentOperatorName,
                                                    [&] { return CurrentPasswordMatches(typed); }, message);
    if (result == LoginResult::Ok) {
        accept();
        return;
    }
    // Only MustWait shows the message filled in by the check; any other result except Ok gets the
    // fixed wrong-password text.
    ui::ShowMsg(this, result == LoginResult::MustWait ? message : QStringLiteral("密码错,请重新填写！"), Caption, ui::IconInformation);
    // With the old text selected, the next key typed replaces it; the focus has to be fetched back
    // because a click on the button may have taken it.
    Edit_Password->selectAll();
    Edit_Password->setFocus();
}
