/*
 * Identifies a member by card in a modal dialog and offers the account's follow-up commands from
 * there. Card text arrives from the reader through readCard or from the keyboard through
 * cardTextEdited; both ways end in loadMember, which fills the boxes and sets m_acceptedMember,
 * the sign that a member is shown. m_unchecked links typing to checking, so a number is looked up
 * once per change although several events ask for it. The password commands work on the accepted
 * card and m_storedPassword, not on whatever the card box holds at that moment.
 */
#include "members/forms/FormInputCard.h"

#include "core/DataModule.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "core/TextFormat.h"
#include "core/WindowControls.h"
#include "members/CardInput.h"
#include "members/devices/CardReader.h"
#include "platform/ui/Messages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

// The one CardReaderModel value for which readCard takes the reader's text as a member code
// instead of a card number.
const QString CardClockModel = QStringLiteral("JBC2900");
// Shared by the card box and the three password boxes. QLineEdit applies the limit to text set by
// the program as well as to typed text.
constexpr int BoxLength = 20;
// The member's account as the dialog shows it.
const std::pair<const char *, const char *> AmountBoxes[] = {
    {"CARD_CZ", "累计充值："}, {"CARD_XF", "累计消费："}, {"CARD_YE", "当前余额："},
    {"LJJF", "累计积分："},    {"DXJF", "兑现积分："},    {"SYJF", "剩余积分："}};

// Builds a display box that can be neither edited nor reached by Tab or mouse, so the focus moves
// only between the card box, the password boxes and the buttons.
QLineEdit *readOnlyBox(QWidget *parent, const QString &objectName)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(objectName);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

} // namespace

TFormInputCard::TFormInputCard(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormInputCard"));
    setWindowTitle(QStringLiteral("会员卡号输入"));
    auto *fields = new QGridLayout;
    Edit_Card = new QLineEdit(this);
    Edit_Card->setObjectName(QStringLiteral("Edit_Card"));
    Edit_Card->setMaxLength(BoxLength);
    Edit_BM = readOnlyBox(this, QStringLiteral("Edit_BM"));
    Edit_MC = readOnlyBox(this, QStringLiteral("Edit_MC"));
    fields->addWidget(new QLabel(QStringLiteral("会员卡号："), this), 0, 0);
    fields->addWidget(Edit_Card, 0, 1, 1, 3);
    fields->addWidget(new QLabel(QStringLiteral("会员编码："), this), 1, 0);
    fields->addWidget(Edit_BM, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("会员名称："), this), 1, 2);
    fields->addWidget(Edit_MC, 1, 3);
    int index = 0;
    // The order of AmountBoxes matters twice: it places the boxes here, and loadMember fills
    // m_amounts by position from its select. Adding or moving an entry means changing that column
    // list in the same way.
    for (const auto &[field, caption] : AmountBoxes) {
        QLineEdit *box = readOnlyBox(this, QStringLiteral("Edit_") + QLatin1String(field));
        box->setAlignment(Qt::AlignRight);
        // Two label and box pairs per row, starting below the code and name. LJJF has index 3, so
        // its row is 2 + 3 / 2 = 3, its label goes to column 2 and its box to column 3.
        fields->addWidget(new QLabel(QString::fromUtf8(caption), this), 2 + index / 2, 2 * (index % 2));
        fields->addWidget(box, 2 + index / 2, 2 * (index % 2) + 1);
        m_amounts << box;
        ++index;
    }

    auto *passwordGroup = new QGroupBox(QStringLiteral("修改会员卡密码"), this);
    auto *passwordLayout = new QGridLayout(passwordGroup);
    const char *passwordCaptions[] = {"原 密 码(&O)：", "新 密 码(&M)：", "验证密码(&V)："};
    const char *passwordNames[] = {"Edit_OldPassword", "Edit_NewPassword", "Edit_VerifyPassword"};
    // The box index is the contract for the rest of the class: 0 old, 1 new, 2 verification.
    // changePassword and passwordEdit rely on it.
    for (int box = 0; box < 3; ++box) {
        m_passwords[box] = new QLineEdit(passwordGroup);
        m_passwords[box]->setObjectName(QLatin1String(passwordNames[box]));
        m_passwords[box]->setEchoMode(QLineEdit::Password);
        m_passwords[box]->setMaxLength(BoxLength);
        auto *label = new QLabel(QString::fromUtf8(passwordCaptions[box]), passwordGroup);
        // The buddy makes the &O, &M and &V shortcuts in the captions move the focus to the
        // matching box.
        label->setBuddy(m_passwords[box]);
        passwordLayout->addWidget(label, box, 0);
        passwordLayout->addWidget(m_passwords[box], box, 1);
    }

    auto *buttons = new QHBoxLayout;
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(passwordGroup);
    layout->addLayout(buttons);
    QPushButton *btOK = addButton("btOK", QStringLiteral("确定"));
    QPushButton *btRead = addButton("btRead", QStringLiteral("读卡[&R]"));
    QPushButton *btCZ = addButton("btCZ", QStringLiteral("充值[&C]"));
    QPushButton *btDF = addButton("btDF", QStringLiteral("兑分[&D]"));
    QPushButton *btFK = addButton("btFK", QStringLiteral("发卡[&F]"));
    QPushButton *btExit = addButton("btExit", QStringLiteral("退出[&E]"));
    for (QPushButton *button : {btOK, btRead, btCZ, btDF, btFK, btExit})
        buttons->addWidget(button);
    QPushButton *btChange = addButton("btChangePassword", QStringLiteral("修改密码[&X]"));
    QPushButton *btClear = addButton("btClearPassword", QStringLiteral("清空密码[&Q]"));
    // Adding the two buttons to this layout reparents them from the dialog to the group box.
    // button() still finds them because findChild searches recursively.
    passwordLayout->addWidget(btChange, 0, 2);
    passwordLayout->addWidget(btClear, 1, 2);

    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btRead, &QPushButton::clicked, this, &TFormInputCard::readCard);
    // The last argument asks for a reload afterwards: recharging and redeeming change the amounts
    // shown here, while issuing a card passes false.
    connect(btCZ, &QPushButton::clicked, this, [this] { openForMember(RechargeWindow, QStringLiteral("HY_CZ"), true); });
    connect(btDF, &QPushButton::clicked, this,
            [this] { openForMember(PointsRedemptionWindow, QStringLiteral("HY_DXJF"), true); });
    connect(btFK, &QPushButton::clicked, this, [this] { openForMember(CardIssueWindow, QStringLiteral("HY_FK"), false); });
    connect(btExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(btChange, &QPushButton::clicked, this, &TFormInputCard::changePassword);
    connect(btClear, &QPushButton::clicked, this, &TFormInputCard::clearPassword);
    // textEdited fires for typing but not for setText, so numbers written by readCard and
    // checkCard do not wipe the member through cardTextEdited.
    connect(Edit_Card, &QLineEdit::textEdited, this, &TFormInputCard::cardTextEdited);
    connect(Edit_Card, &QLineEdit::editingFinished, this, &TFormInputCard::checkCard);

    if (OtherRightDenied(nullptr, QStringLiteral("HY_SG"))) {
        // Without the right to type numbers a card can only be read.
        Edit_Card->setReadOnly(true);
        // The focus policy also serves as the mark that typing is not allowed: showEvent,
        // refuseCard and loadMember test it before they put the focus in the card box.
        Edit_Card->setFocusPolicy(Qt::NoFocus);
        QPalette grey = Edit_Card->palette();
        grey.setColor(QPalette::Base, palette().color(QPalette::Window));
        Edit_Card->setPalette(grey);
    } else {
        setTabOrder(Edit_Card, btOK);
    }
    InstallEnterToTab(this);
}

QPushButton *TFormInputCard::addButton(const char *name, const QString &text)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(QLatin1String(name));
    // Push buttons in a QDialog are auto-default, so without this Enter in a line edit could click
    // one of them instead of just finishing the entry.
    button->setAutoDefault(false);
    return button;
}

QLineEdit *TFormInputCard::amountEdit(const QString &field) const
{
    // Finds the box by the object name the constructor built, so "CARD_YE" gives Edit_CARD_YE. The
    // result is null when no line edit has that name.
    return findChild<QLineEdit *>(QStringLiteral("Edit_") + field);
}

QLineEdit *TFormInputCard::passwordEdit(int box) const
{
    return m_passwords[box];
}

QPushButton *TFormInputCard::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

// Reads a card as soon as the dialog first appears. m_shownOnce keeps a later show, for example
// after hiding, from starting another read and replacing the member on display.
void TFormInputCard::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (Edit_Card->focusPolicy() != Qt::NoFocus)
        Edit_Card->setFocus();
    readCard();
}

// Two paths, depending on the reader. With most models the text goes through the same check as a
// typed number. With the card clock the text is a member code, so the member is loaded first and a
// card is looked up for it.
void TFormInputCard::readCard()
{
    const QString text = ReadCard(this);
    if (CardReaderModel != CardClockModel) {
        Edit_Card->setText(text);
        // setText does not raise textEdited, so the flag is set by hand; otherwise checkCard would
        // return without looking at the new number. An empty read still ends there, since
        // checkCard ignores an empty box.
        m_unchecked = true;
        checkCard();
        return;
    }
    // The card clock gives the member; the member's first usable card goes with it.
    Edit_Card->clear();
    Edit_BM->setText(text);
    // Runs while the card box is empty, so the m_acceptedCard it records is empty too. The real
    // number is filled in below, once a card is found.
    loadMember();
    if (m_acceptedMember.isEmpty())
        return;
    // Distinguishes a failed query from a member who has no usable card. In the second case the
    // member stays accepted with an empty card number, and the password commands then find no card
    // to work on.
    const Result<std::optional<MemberCard>> card = FirstUsableCard(FormDM->MainConnection, m_acceptedMember);
    if (!card) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), card.outcome().message());
        return;
    }
    Edit_Card->setText(card.value() ? card.value()->number : QString());
    m_acceptedCard = Edit_Card->text();
    m_storedPassword = card.value() ? card.value()->password : QString();
}

// The first edit after a check drops the accepted member at once, so the dialog never shows one
// member's account beside another card's half-typed number.
void TFormInputCard::cardTextEdited()
{
    m_unchecked = true;
    clearMember();
}

// Empties the member and the account boxes but leaves the card box alone, because it runs while
// the operator is typing there.
void TFormInputCard::clearMember()
{
    m_acceptedMember.clear();
    Edit_BM->clear();
    Edit_MC->clear();
    for (QLineEdit *box : m_amounts)
        box->clear();
}

void TFormInputCard::refuseCard(const QString &message)
{
    ui::ShowMsg(this, message);
    Edit_Card->clear();
    if (Edit_Card->focusPolicy() != Qt::NoFocus)
        Edit_Card->setFocus();
}

// Runs from editingFinished, which comes on Enter and again when the focus leaves, and directly
// from readCard. It turns the box's text into a number, has AcceptableCard judge it and loads the
// member of an accepted card.
void TFormInputCard::checkCard()
{
    if (!m_unchecked || Edit_Card->text().isEmpty())
        return;
    // Reset before anything else can move the focus. The message box of a refusal and the jump to
    // btOK below both make the card box lose focus, which raises editingFinished again; that
    // second call then returns at the top.
    m_unchecked = false;
    const QString number = CardNumberFromSwipe(Edit_Card->text());
    // The box is rewritten with the extracted number, so the lookup, the display and the
    // m_acceptedCard recorded by loadMember agree.
    Edit_Card->setText(number);
    const Result<MemberCard> card = AcceptableCard(FormDM->MainConnection, number);
    if (!card) {
        refuseCard(card.outcome().message());
        return;
    }
    m_storedPassword = card->password;
    Edit_BM->setText(card->memberCode);
    loadMember();
    // Only a loaded member moves the focus on to btOK; after a failed load the operator stays
    // where the message left them.
    if (!m_acceptedMember.isEmpty())
        button(QStringLiteral("btOK"))->setFocus();
}

// Loads the account of the member whose code stands in Edit_BM, so callers set that box first.
// m_acceptedMember is emptied at the start and set only after a row was read; an empty value
// therefore tells callers that the load failed.
void TFormInputCard::loadMember()
{
    m_acceptedMember.clear();
    QSqlQuery member(FormDM->MainConnection.database());
    if (!FormDM->MainConnection.run(member, QStringLiteral("select MC, CARD_CZ, CARD_XF, CARD_YE, LJJF, DXJF, SYJF from BM_WLDW where BM=:bm"),
                                    {{QStringLiteral("bm"), Edit_BM->text()}})) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), FormDM->MainConnection.lastError());
        return;
    }
    if (!member.next()) {
        ui::ShowMsg(this, QStringLiteral("该会员卡号对应的会员不存在！"));
        if (Edit_Card->focusPolicy() != Qt::NoFocus)
            Edit_Card->setFocus();
        return;
    }
    Edit_MC->setText(member.value(0).toString());
    for (int box = 0; box < m_amounts.size(); ++box)
        m_amounts[box]->setText(FormatNumber(2, false, member.value(box + 1).toDouble()));
    m_acceptedMember = Edit_BM->text();
    m_acceptedCard = Edit_Card->text();
}

// Checks the right, runs the window with the member code shown and, where asked, loads the account
// again after the window returns. The code may be empty, in which case there is nothing to reload.
void TFormInputCard::openForMember(const PickerKey<Confirmed, MemberWindowQuery> &window, const QString &right, bool reload)
{
    if (OtherRightDenied(this, right))
        return;
    RunPicker(window, MemberWindowQuery{Edit_BM->text()}, this);
    if (reload && !Edit_BM->text().isEmpty())
        loadMember();
}

// The card a password command changes: the accepted one, while its member is shown.
QString TFormInputCard::passwordCard() const
{
    // The member is what decides: clearMember empties only m_acceptedMember, so m_acceptedCard can
    // still hold the previous number while a new one is being typed.
    return m_acceptedMember.isEmpty() ? QString() : m_acceptedCard;
}

// PasswordChangeRefused judges the card, the stored password and the three entries together before
// anything is written. The boxes are emptied only after success, so a refused entry can be
// corrected.
void TFormInputCard::changePassword()
{
    const QString card = passwordCard();
    if (const auto refused = PasswordChangeRefused(card, m_storedPassword, m_passwords[0]->text(), m_passwords[1]->text(),
                                                   m_passwords[2]->text())) {
        const bool cardMissing = refused->box == PasswordChangeRefusal::CardBox;
        ui::ShowMsg(this, refused->message, ui::DefaultCaption, cardMissing ? ui::IconWarning : ui::IconInformation);
        // A missing card leaves the focus alone. A refusal of the old password goes back to box 0,
        // and the remaining ones go to box 1, so a new password is typed again from the start.
        if (!cardMissing)
            m_passwords[refused->box == PasswordChangeRefusal::OldBox ? 0 : 1]->setFocus();
        return;
    }
    const Result<QString> stored = StoreCardPassword(FormDM->MainConnection, card, m_passwords[1]->text());
    if (!stored) {
        ui::ShowError(this, QStringLiteral("修改密码失败！"), stored.outcome().message());
        return;
    }
    // Keeps the value StoreCardPassword returned, not the typed text, so that the next change in
    // this dialog is compared with what the card now holds.
    m_storedPassword = stored.value();
    for (QLineEdit *box : m_passwords)
        box->clear();
    ui::ShowMsg(this, QStringLiteral("修改密码成功！"));
}

// Does not ask for the old password; instead the operator needs HY_FK, the same right that opens
// card issuing.
void TFormInputCard::clearPassword()
{
    if (OtherRightDenied(this, QStringLiteral("HY_FK")))
        return;
    const QString card = passwordCard();
    if (card.isEmpty()) {
        ui::ShowMsg(this, QStringLiteral("[会员卡号]还没有填写！"), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    const Result<QString> stored = StoreCardPassword(FormDM->MainConnection, card, QString());
    if (!stored) {
        ui::ShowError(this, QStringLiteral("清空密码失败！"), stored.outcome().message());
        return;
    }
    // The remembered password has to follow the card, or the next change would still be compared
    // with the one just removed.
    m_storedPassword.clear();
    ui::ShowMsg(this, QStringLiteral("清空密码成功！"));
}
