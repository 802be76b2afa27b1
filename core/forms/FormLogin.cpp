/*
 * Runs the sign-on from start to end: the constructor builds the controls, opens the registry
 * database (ZTConnection) and fills both lists from it, and the login button then connects
 * MainConnection to the chosen account set and checks the operator there. Account sets and
 * remembered logins are read from the registry, while the operator is checked in the account set.
 * m_connected is dropped whenever the chosen set may have changed, so a second try after a wrong
 * password does not connect again. However the dialog ends, done() closes the registry.
 */
#include "core/forms/FormLogin.h"
#include "core/forms/OperatorCheck.h"
#include "core/AccountConnect.h"
#include "core/DataModule.h"
#include "core/HeadOffice.h"
#include "core/Numbering.h"
#include "core/OperationLog.h"
#include "core/Processes.h"
#include "core/Settings.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("提示：");
const QString LoginCaption = QStringLiteral("提示");

struct RememberedLogin {
    QString code, name, loginName, password;
    bool remember = false;
};

} // namespace

TFormLogin::TFormLogin(QWidget *parent, const QString &captionSuffix) : QDialog(parent), m_captionSuffix(captionSuffix)
{
    QApplication::setApplicationDisplayName(QString());
    QApplication::setApplicationName(ProductTitle);
    setWindowTitle(ProductTitle + m_captionSuffix + QLatin1Char(' ') + ProgramVersion);
    buildControls();
    LoadHostInfo();

    const Outcome opened = OpenRegistry();
    // ShowZT runs only when the registry opened, and it reports its own failure; the message below
    // is for OpenRegistry's reason. With m_registryOpen false, onAccount and onClearList do
    // nothing.
    m_registryOpen = opened && ShowZT();
    if (!m_registryOpen) {
        if (!opened.message().isEmpty())
            ui::ShowMsg(this, QStringLiteral("读取帐套配置信息失败！原因：") + opened.message(), Caption, ui::IconWarning);
        return;
    }
    if (const Outcome ensured = EnsureAdministratorLogin(FormDM->ZTConnection); !ensured)
        ui::ShowMsg(this, QStringLiteral("读取帐套配置信息失败！原因：") + ensured.message(), Caption, ui::IconWarning);
    loadRememberedLogins();
    const QString last = DefaultIni->readString(QStringLiteral("Public"), QStringLiteral("LoginName"), QStringLiteral("admin"));
    const int index = DBLookupComboboxEh_LoginName->findData(last, Qt::UserRole + 1);
    if (index >= 0) {
        DBLookupComboboxEh_LoginName->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, so the handler is called by hand to fill in the
        // password and the check box. A name that is not in the list is just put into the edit
        // field.
        onLoginNameChosen(index);
    } else {
        DBLookupComboboxEh_LoginName->setEditText(last);
    }
}

TFormLogin::~TFormLogin() = default;

void TFormLogin::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    ComboBox_ZT = new QComboBox;
    ComboBox_ZT->setObjectName(QStringLiteral("ComboBox_ZT"));
    DBLookupComboboxEh_LoginName = new QComboBox;
    DBLookupComboboxEh_LoginName->setObjectName(QStringLiteral("DBLookupComboboxEh_LoginName"));
    DBLookupComboboxEh_LoginName->setEditable(true);
    DBLookupComboboxEh_LoginName->setMaxVisibleItems(12);
    // Without NoInsert, Enter in the edit field would add the typed text as an item, one that
    // lacks the extra data roles onLoginNameChosen reads.
    DBLookupComboboxEh_LoginName->setInsertPolicy(QComboBox::NoInsert);
    Edit_Password = new QLineEdit;
    Edit_Password->setObjectName(QStringLiteral("Edit_Password"));
    Edit_Password->setEchoMode(QLineEdit::Password);
    Edit_Password->setMaxLength(12);
    CheckBox_Password = new QCheckBox(QStringLiteral("记住密码"));
    CheckBox_Password->setObjectName(QStringLiteral("CheckBox_Password"));
    form->addRow(QStringLiteral("帐套名称(F1)："), ComboBox_ZT);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(DBLookupComboboxEh_LoginName, 1);
    spClearList = new QToolButton;
    spClearList->setObjectName(QStringLiteral("spClearList"));
    spClearList->setText(QStringLiteral("<= 清空列表"));
    spClearList->setAutoRaise(true);
    nameRow->addWidget(spClearList);
    form->addRow(QStringLiteral("登录名称(F2)："), nameRow);
    form->addRow(QStringLiteral("登录密码(F3)："), Edit_Password);
    form->addRow(QString(), CheckBox_Password);
    layout->addLayout(form);

    lbMsg = new QLabel;
    lbMsg->setObjectName(QStringLiteral("lbMsg"));
    layout->addWidget(lbMsg);

    auto *buttons = new QHBoxLayout;
    auto button = [&](QPushButton *&b, const char *name, const QString &text) {
        b = new QPushButton(text);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    button(btLogin, "btLogin", QStringLiteral("登录[&L]"));
    button(btExit, "btExit", QStringLiteral("退出[&E]"));
    button(btAccount, "btAccount", QStringLiteral("帐套[&A]"));
    button(btHelp, "btHelp", QStringLiteral("帮助 >>"));
    layout->addLayout(buttons);

    HelpPanel = new QFrame;
    HelpPanel->setObjectName(QStringLiteral("HelpPanel"));
    auto *help = new QVBoxLayout(HelpPanel);
    help->addWidget(new QLabel(QStringLiteral("登录名称：在软件[基础资料->员工资料]中设置。也可直接使用员工编码(或称工号)。")));
    help->addWidget(new QLabel(QStringLiteral("第一次使用：请以 admin 登录，密码为系统管理员的初始密码。")));
    HelpPanel->setVisible(false);
    layout->addWidget(HelpPanel);

    connect(btLogin, &QPushButton::clicked, this, &TFormLogin::onLogin);
    connect(btExit, &QPushButton::clicked, this, &TFormLogin::onExit);
    connect(btAccount, &QPushButton::clicked, this, &TFormLogin::onAccount);
    connect(btHelp, &QPushButton::clicked, this, &TFormLogin::onHelp);
    connect(spClearList, &QToolButton::clicked, this, &TFormLogin::onClearList);
    connect(ComboBox_ZT, &QComboBox::currentIndexChanged, this, &TFormLogin::onAccountSetChanged);
    connect(DBLookupComboboxEh_LoginName, &QComboBox::activated, this, &TFormLogin::onLoginNameChosen);
}

// Called at start and again after the account-set window, since the sets may have been edited
// there. The order of m_sets has to match the combo box: ConnectDB takes the row by the combo's
// current index.
bool TFormLogin::ShowZT()
{
    m_connected = false;
    lbMsg->clear();
    if (const Outcome prepared = PrepareAccountSetList(FormDM->ZTConnection); !prepared) {
        ui::ShowMsg(this, QStringLiteral("读取帐套配置信息失败！原因：") + prepared.message(), Caption, ui::IconWarning);
        return false;
    }
    m_sets = ReadAccountSets(FormDM->ZTConnection);
    ShowAccountSets(ComboBox_ZT, m_sets);
    return true;
}

// Each item carries three values besides its text: the login name (DLMC) in UserRole + 1, the
// stored password (MM) in + 2 and the remember flag (JZMM is "T") in + 3. The list is cleared
// first, so it ends empty when the query fails.
void TFormLogin::loadRememberedLogins()
{
    DBLookupComboboxEh_LoginName->clear();
    QSqlQuery q;
    if (!FormDM->ZTConnection.run(q, QStringLiteral("select * from GG_DL order by BM")))
        return;
    while (q.next()) {
        const QString login = q.value(QStringLiteral("DLMC")).toString();
        DBLookupComboboxEh_LoginName->addItem(login + QStringLiteral("  ") + q.value(QStringLiteral("MC")).toString());
        const int i = DBLookupComboboxEh_LoginName->count() - 1;
        DBLookupComboboxEh_LoginName->setItemData(i, login, Qt::UserRole + 1);
        DBLookupComboboxEh_LoginName->setItemData(i, q.value(QStringLiteral("MM")), Qt::UserRole + 2);
        DBLookupComboboxEh_LoginName->setItemData(i, q.value(QStringLiteral("JZMM")).toString() == QLatin1String("T"), Qt::UserRole + 3);
    }
}

// Turns the chosen line into a login: the edit text, say "admin  Admin", is cut back to "admin".
// The password field is cleared first, so the password of a login chosen earlier does not stay
// behind for one that is not remembered.
void TFormLogin::onLoginNameChosen(int index)
{
    if (index < 0)
        return;
    DBLookupComboboxEh_LoginName->setEditText(DBLookupComboboxEh_LoginName->itemData(index, Qt::UserRole + 1).toString());
    Edit_Password->clear();
    const bool remembered = DBLookupComboboxEh_LoginName->itemData(index, Qt::UserRole + 3).toBool();
    CheckBox_Password->setChecked(remembered);
    if (remembered)
        Edit_Password->setText(RememberedPassword(DBLookupComboboxEh_LoginName->itemData(index, Qt::UserRole + 2).toString()));
}

void TFormLogin::onAccountSetChanged()
{
    m_connected = false;
    lbMsg->clear();
}

// Checks the choice, sets the globals that describe the account set, then connects. m_connected
// turns true only at the very end, so after a failure the next login tries again from the start.
bool TFormLogin::ConnectDB()
{
    CurrentAccountSet = ComboBox_ZT->currentText();
    const int position = ComboBox_ZT->currentIndex();
    if (CurrentAccountSet.isEmpty() || position < 0 || position >= m_sets.size())
        return false;
    const AccountSetRow &row = m_sets[position];
    CurrentAccountSetType = row.ztType;
    // Types other than 0 are folded into 1: 0 gives 0, 2 gives 1.
    CurrentDbType = row.dbType == 0 ? 0 : 1;
    // Type 0 is a database file named by dbName1, which must be ready before its path is resolved;
    // the other types take dbName2 as it stands.
    if (row.dbType == 0) {
        if (const Outcome ready = EmbeddedFileReady(row); !ready) {
            ui::ShowMsg(this, ready.message(), Caption, ui::IconWarning);
            return false;
        }
        CurrentDatabase = ResolveEmbeddedPath(row.dbName1);
    } else {
        CurrentDatabase = row.dbName2;
    }
    ui::WaitCursor wait;
    // The progress shows while the connection is being made; once it is made or refused it says
    // nothing more (a lasting "100%" would read as the state of the next login attempt).
    lbMsg->setText(QStringLiteral("0%"));
    // The connection attempt holds up the event loop, and setText only schedules a paint; repaint
    // draws the label at once.
    lbMsg->repaint();
    const Outcome connected = ConnectAccountSet(FormDM->MainConnection, row, ServerPasswordOf(row), ServerTarget::AccountSet);
    lbMsg->clear();
    if (!connected) {
        ui::ShowMsg(this, connected.message(), Caption, ui::IconWarning);
        return false;
    }
    m_connected = true;
    return true;
}

void TFormLogin::onLogin()
{
    if (!m_connected && !ConnectDB())
        return;
    ServerDate();
    // Keeps the part before the first space, so the full list text "admin  Admin" still gives
    // "admin".
    const QString name = DBLookupComboboxEh_LoginName->currentText().trimmed().section(QLatin1Char(' '), 0, 0);
    const QString password = Edit_Password->text();
    OperatorRow row;
    QString message;
    const LoginResult result = CheckOperator(FormDM->MainConnection, name, password, row, message);
    // m_wrongPasswords is a member, so the tally runs on over several clicks; the lambda is how
    // AcceptOperator can close the dialog.
    if (!AcceptOperator(this, result, message, m_wrongPasswords, 3, [this] { reject(); }))
        return;
    ApplyOperator(row, name, password);
    // ApplyOperator has already taken effect here, so a failed write resets the login state before
    // the operator can try again.
    if (const Outcome remembered = RememberLogin(FormDM->ZTConnection, row, name, password, CheckBox_Password->isChecked());
        !remembered) {
        ui::ShowMsg(this, remembered.message(), LoginCaption, ui::IconWarning);
        ResetLoginState();
        return;
    }
    DocNumberSite = LoginDocNumberSite(CurrentDbType, ComboBox_ZT->currentIndex());
    DocNumberStore = StoreNumberPart(FormDM->MainConnection, CurrentAccountSetType);
    DefaultIni->writeString(QStringLiteral("Public"), QStringLiteral("LoginName"), name);
    for (const char *key : {"OemType", "VerType", "SoftName"})
        DefaultIni->deleteKey(QStringLiteral("OEM"), QLatin1String(key));
    LoadSettings();
    // Tested after LoadSettings: with tag 1 the dialog ends as rejected although the operator was
    // accepted, so the caller gets the same result as from the exit button.
    if (ApplicationTag == 1) {
        CloseConnections();
        reject();
        return;
    }
    accept();
}

void TFormLogin::onExit()
{
    CloseConnections();
    reject();
}

void TFormLogin::onAccount()
{
    if (!m_registryOpen)
        return;
    if (OpenAccountSetup)
        OpenAccountSetup(this);
    else
        ui::ShowMsg(this, QStringLiteral("帐套管理窗口尚未提供。"), Caption);
    ShowZT();
}

void TFormLogin::onClearList()
{
    if (!m_registryOpen)
        return;
    if (!ui::AskYesNo(this, QStringLiteral("您确信要清空[登录名称]列表吗?"), Caption))
        return;
    FormDM->ZTConnection.exec(QStringLiteral("delete from GG_DL"));
    loadRememberedLogins();
}

void TFormLogin::onHelp()
{
    const bool show = !HelpPanel->isVisible();
    HelpPanel->setVisible(show);
    btHelp->setText(show ? QStringLiteral("帮助 <<") : QStringLiteral("帮助 >>"));
    adjustSize();
}

void TFormLogin::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F1: ComboBox_ZT->setFocus(); return;
    case Qt::Key_F2: DBLookupComboboxEh_LoginName->setFocus(); return;
    case Qt::Key_F3: Edit_Password->setFocus(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter works like Tab except on a push button. spClearList is a QToolButton, so the cast
        // fails there and Enter moves on instead of clearing the list.
        if (auto *button = qobject_cast<QPushButton *>(focusWidget()))
            button->click();
        else
            focusNextChild();
        return;
    case Qt::Key_Escape:
        onExit();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TFormLogin::done(int result)
{
    // accept and reject both end here, so the registry is closed on either way out; the work in
    // onLogin that needs it comes before accept.
    FormDM->ZTConnection.close();
    QDialog::done(result);
}
