/*
 * Builds a tabbed dialog that creates server logins, changes their passwords and grants or revokes
 * a login's store upload. The constructor lays out the pages and wires the buttons; an action
 * button hands its field texts and the shared connection to a core function, and the returned
 * Outcome goes through one reporting helper. Nothing here judges names or passwords, so a refusal
 * reaches the user as the Outcome's own message. The connection is held by reference and must
 * outlive the dialog.
 */
#include "core/forms/FormUserManager.h"
#include "core/ServerLogins.h"
#include "core/StoreUploadLogins.h"
#include "core/WindowControls.h"
#include "platform/ui/Messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Makes one labelled box and appends it to the form, so the order of calls is the order of rows.
// The box has no parent at first; the layout gives it to the page.
QLineEdit *field(QFormLayout *form, const char *name, const QString &label, bool masked)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QLatin1String(name));
    // Caps typing at 12 characters, for names and passwords alike.
    edit->setMaxLength(12);
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    form->addRow(label, edit);
    return edit;
}

// A button for page() to make: button points at the dialog member that receives it, so the member
// is set once page() returns.
struct Action {
    QPushButton **button;
    const char *name;
    QString text;
};

// A page of fields with its action buttons and "退出[&E]".
QWidget *page(QDialog *dialog, QFormLayout *&form, const QList<Action> &actions)
{
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    // form is an output: it now refers to this page, and the next page() call given the same
    // variable redirects it. A page's fields must therefore be added before the next page is
    // built.
    form = new QFormLayout;
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QList<QPushButton *> all;
    for (const Action &action : actions) {
        *action.button = new QPushButton(action.text);
        (*action.button)->setObjectName(QLatin1String(action.name));
        all << *action.button;
    }
    auto *exit = new QPushButton(QStringLiteral("退出[&E]"));
    // Appended last, so that the exit button ends up rightmost.
    all << exit;
    for (QPushButton *b : all) {
        // Push buttons in a QDialog are auto-default, so without this Enter in a field could press
        // one.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    QObject::connect(exit, &QPushButton::clicked, dialog, &QDialog::reject);
    return widget;
}

// Shows the success text with the information icon, or the Outcome's message with the warning
// icon. The dialog stays open and keeps its field texts either way.
void report(QWidget *parent, const Outcome &outcome, const QString &success)
{
    ui::ShowMsg(parent, outcome ? success : outcome.message(), ui::DefaultCaption, outcome ? ui::IconInformation : ui::IconWarning);
}

} // namespace

TFormUserManager::TFormUserManager(QWidget *owner, db::Connection &connection) : QDialog(owner), m_connection(connection)
{
    setObjectName(QStringLiteral("FormUserManager"));
    setWindowTitle(QStringLiteral("SQLServer数据库登录用户维护"));
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(QStringLiteral("建议不要直接使用管理员登录，请为各工作站新建登录用户；用户名中含有“MD5”时，"
                                           "系统向服务器发送的是密码的MD5摘要而不是密码本身。"));
    note->setWordWrap(true);
    layout->addWidget(note);
    PageControl1 = new QTabWidget;
    QFormLayout *form = nullptr;
    PageControl1->addTab(page(this, form, {{&BitBtn11, "BitBtn11", QStringLiteral("新建[&N]")}}), QStringLiteral("新建用户"));
    LabeledEdit_N1 = field(form, "LabeledEdit_N1", QStringLiteral("用户名："), false);
    LabeledEdit_P1 = field(form, "LabeledEdit_P1", QStringLiteral("密  码："), true);
    LabeledEdit_V1 = field(form, "LabeledEdit_V1", QStringLiteral("验证密码："), true);
    PageControl1->addTab(page(this, form, {{&BitBtn21, "BitBtn21", QStringLiteral("修改[&M]")}}), QStringLiteral("修改密码"));
    LabeledEdit_N2 = field(form, "LabeledEdit_N2", QStringLiteral("用户名："), false);
    LabeledEdit_O = field(form, "LabeledEdit_O", QStringLiteral("原密码："), true);
    LabeledEdit_N = field(form, "LabeledEdit_N", QStringLiteral("新密码："), true);
    LabeledEdit_V2 = field(form, "LabeledEdit_V2", QStringLiteral("验证密码："), true);
    PageControl1->addTab(page(this, form, {{&BitBtn31, "BitBtn31", QStringLiteral("授予门店上传[&G]")},
                                           {&BitBtn32, "BitBtn32", QStringLiteral("撤销门店上传[&R]")}}),
                         QStringLiteral("门店上传登录"));
    auto *storeNote = new QLabel(QStringLiteral("门店登录只能把门店的业务数据上传到本帐套，不能使用帐套的其它数据；"
                                                "撤销后该门店不能再上传，其它门店不受影响。"));
    storeNote->setWordWrap(true);
    // With a single argument the row spans both columns, so the note runs across the page above
    // the name field.
    form->addRow(storeNote);
    LabeledEdit_N3 = field(form, "LabeledEdit_N3", QStringLiteral("用户名："), false);
    layout->addWidget(PageControl1);
    connect(BitBtn11, &QPushButton::clicked, this, &TFormUserManager::BitBtn11Click);
    connect(BitBtn21, &QPushButton::clicked, this, &TFormUserManager::BitBtn21Click);
    // The name is read at the click, not when the dialog is built, and trimmed, so " shop1 " is
    // passed as "shop1".
    connect(BitBtn31, &QPushButton::clicked, this, [this] {
        report(this, GrantStoreUpload(m_connection, LabeledEdit_N3->text().trimmed()), QStringLiteral("授予门店上传权限成功！"));
    });
    connect(BitBtn32, &QPushButton::clicked, this, [this] {
        report(this, RevokeStoreUpload(m_connection, LabeledEdit_N3->text().trimmed()), QStringLiteral("撤销门店上传权限成功！"));
    });
    InstallEnterToTab(this);
}

// The password and its repetition are both handed on; comparing them is left to CreateServerLogin.
void TFormUserManager::BitBtn11Click()
{
    report(this, CreateServerLogin(m_connection, LabeledEdit_N1->text(), LabeledEdit_P1->text(), LabeledEdit_V1->text()),
           QStringLiteral("新建用户成功！"));
}

void TFormUserManager::BitBtn21Click()
{
    report(this, ChangeServerLoginPassword(m_connection, LabeledEdit_N2->text(), LabeledEdit_O->text(), LabeledEdit_N->text(),
                                           LabeledEdit_V2->text()),
           QStringLiteral("修改密码成功！"));
}
