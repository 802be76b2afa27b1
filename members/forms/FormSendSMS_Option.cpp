/*
 * Edits the SMS account, the provider and two message templates, all kept under one section of
 * DefaultIni. The constructor builds the widgets and load() fills them; done() writes the fields
 * back whatever the result, so closing the dialog has no discard path. An event filter on both
 * template boxes remembers in m_target which one last had the focus, and a double-clicked
 * placeholder goes there.
 */
#include "members/forms/FormSendSMS_Option.h"

#include "core/DataModule.h"
#include "core/Secrets.h"
#include "core/WindowControls.h"
#include "members/messaging/SmsText.h"
#include "platform/settings/IniFile.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

const QString Section = QStringLiteral("SMS");

QString TermsNotice()
{
    return QStringLiteral(
        "<h4>一、短信发送前的准备工作</h4>"
        "<p>1. 每条短信请以“尊敬的会员：”或“尊敬的客户：”开头。</p>"
        "<p>2. 短信末尾请以贵公司的简称署名，格式为“【您公司的简称】”。</p>"
        "<p>3. 各运营商对敏感词的过滤不尽相同，正式群发前请先发送到自己的手机上测试。</p>"
        "<h4>二、允许发送的短信内容</h4>"
        "<p>只允许发送与本公司业务有关的通知类短信，例如：零售、超市、商场的会员积分、充值、消费与生日祝福；"
        "餐饮、酒店的订座、订房确认与优惠活动；服装、美容、健身的新品上市与会员活动；"
        "批发、物流的发货、到货与对账提醒；教育培训的开课与缴费通知。</p>"
        "<p>禁止发送违反法律法规、涉及政治、色情、赌博、诈骗、虚假宣传以及未经客户同意的营销内容。</p>"
        "<h4>三、违约责任</h4>"
        "<p>1. 因短信内容不符合上述规定而被运营商拦截或丢失的短信，费用不予退还。</p>"
        "<p>2. 短信内容违反法律法规的，由发送方承担全部责任。</p>");
}

// The index is what store() writes as SendWay1 and SendWay2, so reordering the entries would
// change the meaning of saved settings; a new entry also needs the count of 3 in load() raised.
QComboBox *SendWayCombo(QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->addItems({QStringLiteral("从不发送"), QStringLiteral("直接发送"), QStringLiteral("确认后发送")});
    return combo;
}

// Keeps a missing or out-of-range entry from reaching the widgets: with count 3, a stored 2 is
// kept, while 3 or -1 becomes 0, the first choice.
int StoredChoice(const QString &key, int count)
{
    const int value = DefaultIni->readInteger(Section, key, 0);
    return value >= 0 && value < count ? value : 0;
}

} // namespace

TFormSendSMS_Option::TFormSendSMS_Option(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSendSMS_Option"));
    setWindowTitle(QStringLiteral("短信帐户设置"));

    auto *account = new QGroupBox(QStringLiteral("短信帐户设置"), this);
    auto *accountForm = new QFormLayout(account);
    m_userId = new QLineEdit(account);
    m_userName = new QLineEdit(account);
    m_password = new QLineEdit(account);
    m_password->setEchoMode(QLineEdit::Password);
    accountForm->addRow(QStringLiteral("企业ID号："), m_userId);
    accountForm->addRow(QStringLiteral("账号："), m_userName);
    accountForm->addRow(QStringLiteral("密码："), m_password);
    auto *provider = new QGroupBox(QStringLiteral("供应商"), account);
    auto *providerRow = new QHBoxLayout(provider);
    m_protocolA = new QRadioButton(QStringLiteral("A类"), provider);
    m_protocolB = new QRadioButton(QStringLiteral("B类"), provider);
    providerRow->addWidget(m_protocolA);
    providerRow->addWidget(m_protocolB);
    accountForm->addRow(provider);

    // box and way are references to member pointers, so the widgets created here stay reachable
    // for load() and store().
    const auto templateGroup = [this](const QString &title, QPlainTextEdit *&box, QComboBox *&way) {
        auto *group = new QGroupBox(title, this);
        auto *form = new QFormLayout(group);
        box = new QPlainTextEdit(group);
        box->installEventFilter(this);
        way = SendWayCombo(group);
        form->addRow(QStringLiteral("短信内容："), box);
        form->addRow(QStringLiteral("发送方式"), way);
        return group;
    };
    QGroupBox *recharge = templateGroup(QStringLiteral("充值短信模版"), m_rechargeTemplate, m_rechargeWay);
    QGroupBox *consume = templateGroup(QStringLiteral("消费短信模版"), m_consumeTemplate, m_consumeWay);
    // A placeholder can be double-clicked before either box has had the focus, so a target is
    // needed from the start.
    m_target = m_rechargeTemplate;

    auto *placeholderBox = new QGroupBox(QStringLiteral("插入模版变量(双击)"), this);
    m_placeholders = new QListWidget(placeholderBox);
    // The three spaces only indent the entry in the list; insertPlaceholder() trims them off.
    for (const QString &placeholder : MemberTemplatePlaceholders())
        m_placeholders->addItem(QStringLiteral("   ") + placeholder);
    (new QVBoxLayout(placeholderBox))->addWidget(m_placeholders);
    connect(m_placeholders, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { insertPlaceholder(item->text()); });

    auto *terms = new QTextBrowser(this);
    terms->setObjectName(QStringLiteral("termsNotice"));
    terms->setHtml(TermsNotice());

    auto *quit = new QPushButton(QStringLiteral("退出[&E]"), this);
    quit->setAutoDefault(false);
    connect(quit, &QPushButton::clicked, this, &QDialog::accept);

    auto *left = new QVBoxLayout;
    left->addWidget(account);
    left->addWidget(recharge);
    left->addWidget(consume);
    auto *right = new QVBoxLayout;
    right->addWidget(placeholderBox);
    right->addWidget(terms, 1);
    right->addWidget(quit, 0, Qt::AlignRight);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);
    resize(860, 600);

    load();
    InstallEnterToTab(this);
}

void TFormSendSMS_Option::load()
{
    m_userId->setText(DefaultIni->readString(Section, QStringLiteral("UserId")));
    m_userName->setText(DefaultIni->readString(Section, QStringLiteral("UserName")));
    // No value means the stored password could not be read, which differs from one stored empty.
    // The field is blank in both cases, so the flag carries the difference to store().
    const std::optional<QString> password = ReadIniSecret(*DefaultIni, Section, QStringLiteral("Pwd"), LegacySecret::Scrambled);
    m_passwordUnreadable = !password;
    m_password->setText(password.value_or(QString()));
    (StoredChoice(QStringLiteral("ProviderType"), 2) == 1 ? m_protocolB : m_protocolA)->setChecked(true);
    const QString rechargeText = DefaultIni->readString(Section, QStringLiteral("Content1"));
    const QString consumeText = DefaultIni->readString(Section, QStringLiteral("Content2"));
    // An empty entry shows the default text. A cleared box, or one with only blanks since store()
    // trims, therefore comes back with the default at the next opening.
    m_rechargeTemplate->setPlainText(rechargeText.isEmpty() ? DefaultRechargeTemplate() : rechargeText);
    m_consumeTemplate->setPlainText(consumeText.isEmpty() ? DefaultConsumeTemplate() : consumeText);
    m_rechargeWay->setCurrentIndex(StoredChoice(QStringLiteral("SendWay1"), 3));
    m_consumeWay->setCurrentIndex(StoredChoice(QStringLiteral("SendWay2"), 3));
}

void TFormSendSMS_Option::store()
{
    DefaultIni->writeString(Section, QStringLiteral("UserId"), m_userId->text());
    DefaultIni->writeString(Section, QStringLiteral("UserName"), m_userName->text());
    // With an unreadable password and a blank field the entry is left as it is, so just opening
    // and closing the dialog does not overwrite it. A blank field is written if the old password
    // was readable.
    if (!(m_passwordUnreadable && m_password->text().isEmpty()))
        (void)WriteIniSecret(*DefaultIni, Section, QStringLiteral("Pwd"), m_password->text());
    DefaultIni->writeInteger(Section, QStringLiteral("ProviderType"), m_protocolB->isChecked() ? 1 : 0);
    DefaultIni->writeString(Section, QStringLiteral("Content1"), m_rechargeTemplate->toPlainText().trimmed());
    DefaultIni->writeString(Section, QStringLiteral("Content2"), m_consumeTemplate->toPlainText().trimmed());
    DefaultIni->writeInteger(Section, QStringLiteral("SendWay1"), m_rechargeWay->currentIndex());
    DefaultIni->writeInteger(Section, QStringLiteral("SendWay2"), m_consumeWay->currentIndex());
}

// Escape and the window's close button arrive here through reject(), so they store as well.
void TFormSendSMS_Option::done(int result)
{
    store();
    QDialog::done(result);
}

// Only observes: the event goes on to the base class. Focus moving to the placeholder list leaves
// m_target alone, so the double-click still finds the last template box.
bool TFormSendSMS_Option::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && (watched == m_rechargeTemplate || watched == m_consumeTemplate))
        m_target = static_cast<QPlainTextEdit *>(watched);
    return QDialog::eventFilter(watched, event);
}

// Inserts at the target's cursor, replacing any selected text; the entry "   X" goes in as "X".
void TFormSendSMS_Option::insertPlaceholder(const QString &entry)
{
    m_target->textCursor().insertText(entry.trimmed());
}
