/*
 * Builds the counter's fixed-size start window and routes its ten numbered functions to other
 * windows or actions. Digit keys and mouse clicks share one path: the key handler clicks the
 * matching button, and the click runs the function by its digit after the right check. The
 * constructor creates the controls before it fills them, because the refresh writes straight into
 * the labels and status panels. The same refresh runs again after a switch of account set, so the
 * texts follow the changed globals.
 */
#include "posapp/forms/FormPosMain.h"

#include "core/CounterWindows.h"
#include "posapp/FrontDesk.h"
#include "posapp/forms/FormHY_POS.h"
#include "posapp/forms/FormSetupPosCS.h"

#include "core/DataModule.h"
#include "core/MemberBirthdays.h"
#include "core/OperationLog.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "core/forms/FormChangeZT.h"
#include "core/forms/FormMain.h"
#include "core/forms/FormOperatorDialogs.h"
#include "platform/ui/Messages.h"

#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>

namespace {

constexpr int ClientWidth = 592;
constexpr int ClientHeight = 366;
constexpr int StatusHeight = 20;

// Button texts by digit; the left column holds the odd digits, the right the even ones and 0.
const char *const ButtonTexts[10] = {"0.退出系统", "1.前台销售", "2.前台退货", "3.前台交班", "4.销售明细",
                                     "5.会员管理", "6.修改密码", "7.上传下载", "8.断网重连", "9.参数配置"};

QPixmap backgroundPicture()
{
    QPixmap picture(ClientWidth, ClientHeight);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, ClientWidth, ClientHeight);
    gradient.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
    gradient.setColorAt(1, QColor(0xa8, 0xc8, 0xeb));
    painter.fillRect(picture.rect(), gradient);
    return picture;
}

// Used while PopUp is empty. exec blocks until the menu closes, so a chosen entry's window opens
// from inside this call.
void defaultPopUp(QMenu *menu)
{
    menu->exec(QCursor::pos());
}

// Digits 0-9 of the main keyboard and the keypad.
int digitOf(const QKeyEvent &event)
{
    // Keypad digits carry the same key codes and differ only in a modifier, so one range covers
    // both: Key_7 minus Key_0 gives 7. The result -1 means no digit.
    if (event.key() >= Qt::Key_0 && event.key() <= Qt::Key_9)
        return event.key() - Qt::Key_0;
    return -1;
}

} // namespace

TFormPosMain::TFormPosMain(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormPosMain"));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);
    // The size is fixed because the controls are placed by absolute coordinates and no layout
    // would move them.
    setFixedSize(ClientWidth, ClientHeight);
    createControls();
    setWindowTitle(FrontDeskCaption());
    RefreshPosInfo();
}

TFormPosMain::~TFormPosMain() = default;

void TFormPosMain::createControls()
{
    // The background comes first: siblings created later are stacked above it, and created last it
    // would cover the labels and buttons.
    auto *background = new QLabel(this);
    background->setObjectName(QStringLiteral("Image_Background"));
    background->setGeometry(0, 0, ClientWidth, ClientHeight);
    background->setPixmap(backgroundPicture());
    background->setScaledContents(true);

    // Addresses of the members, so that one loop can create each label and store it in its own
    // field. Both arrays must keep the same order.
    QLabel **labels[] = {&lbCorp, &lbAddr, &lbTele, &lbWeb};
    const char *names[] = {"lbCorp", "lbAddr", "lbTele", "lbWeb"};
    for (int at = 0; at < 4; ++at) {
        auto *label = new QLabel(this);
        label->setObjectName(QLatin1String(names[at]));
        label->setGeometry(16, 262 + at * 18, 300, 16);
        label->setStyleSheet(QStringLiteral("color: white;"));
        *labels[at] = label;
    }

    QFont bold = font();
    bold.setBold(true);
    // Tab order 1, 2, ..., 9, 0: creation order.
    for (int digit : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}) {
        auto *button = new QPushButton(QString::fromUtf8(ButtonTexts[digit]), this);
        button->setObjectName(QStringLiteral("BitBtn%1").arg(digit));
        button->setFont(bold);
        // Without this a QDialog would let Enter press one of the buttons.
        button->setAutoDefault(false);
        // Digits run 1 to 9 and then 0, two to a row. Digit 4 has position 3: right column, x 434,
        // row 1, y 73 + 40 = 113. Digit 0 has position 9 and lands below 8 at y 233.
        const int position = digit == 0 ? 9 : digit - 1;
        button->setGeometry(position % 2 == 0 ? 323 : 434, 73 + position / 2 * 40, 99, 36);
        connect(button, &QPushButton::clicked, this, [this, digit] { runFunction(digit); });
        m_buttons[size_t(digit)] = button;
    }

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setGeometry(0, ClientHeight - StatusHeight, ClientWidth, StatusHeight);
    // One width per status panel; the loop runs over m_panels, so a further panel needs a further
    // width here.
    const int widths[] = {90, 90, 90, 150, 150};
    for (size_t panel = 0; panel < m_panels.size(); ++panel) {
        m_panels[panel] = new QLabel(StatusBar1);
        m_panels[panel]->setObjectName(QStringLiteral("Panel%1").arg(panel));
        m_panels[panel]->setFixedWidth(widths[panel]);
        StatusBar1->addWidget(m_panels[panel]);
    }

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *documents = PopupMenu1->addAction(QStringLiteral("单据明细表(&D)"));
    documents->setObjectName(QStringLiteral("MXB_DJ"));
    QAction *goods = PopupMenu1->addAction(QStringLiteral("商品明细表(&S)"));
    goods->setObjectName(QStringLiteral("MXB_SP"));
    connect(documents, &QAction::triggered, this, [this] { OpenCounterWindow(ShiftDocumentList, this); });
    connect(goods, &QAction::triggered, this, [this] { OpenCounterWindow(ShiftGoodsList, this); });
}

// The panel must be 0 to 4; the array access does not check it.
QString TFormPosMain::statusText(int panel) const
{
    return m_panels[size_t(panel)]->text();
}

void TFormPosMain::setStatusText(int panel, const QString &text)
{
    m_panels[size_t(panel)]->setText(text);
}

void TFormPosMain::RefreshPosInfo()
{
    // value() gives an empty string for a missing entry, so a short list leaves just the prefix on
    // a label.
    const QStringList contact = SupportContact();
    lbCorp->setText(QStringLiteral("版权：") + contact.value(0));
    lbAddr->setText(QStringLiteral("地址：") + contact.value(1));
    lbTele->setText(QStringLiteral("电话：") + contact.value(2));
    lbWeb->setText(QStringLiteral("网址：") + contact.value(3));
    setStatusText(0, CurrentAccountSet);
    setStatusText(1, CurrentOperatorName);
    setStatusText(2, HostName);
    setStatusText(3, QString());
    // A missing key counts as "0" days, while a missing settings file passes an empty string on to
    // the count.
    const QString days =
        DefaultIni ? DefaultIni->readString(QStringLiteral("Public"), QStringLiteral("Birthdy_Alert_Days"), QStringLiteral("0"))
                   : QString();
    const Result<BirthdayNoticeCount> notice = CountNoticeBirthdays(FormDM->MainConnection, ServerToday, days);
    // A failed count leaves the panel blank and does not interrupt the user with a message.
    setStatusText(4, notice ? BirthdayReminder(notice->days, notice->count) : QString());
    // Written on every refresh, so a switch of account set logs an entry as well as the start.
    WriteLog(QStringLiteral("进入系统(前台)"));
}

void TFormPosMain::pressButton(int digit)
{
    m_buttons[size_t(digit)]->click();
}

void TFormPosMain::runFunction(int digit)
{
    const FrontDeskFunction &function = FrontDeskFunctionOf(digit);
    // True means refused. The check stands before the switch, so it covers button 0 too.
    if (FrontRightDenied(this, function.rightKey, function.caption))
        return;
    switch (digit) {
    case 1: OpenCounterWindow(CounterSaleWindow, this); break;
    case 2: OpenCounterWindow(CounterReturnWindow, this); break;
    case 3: openShiftHandover(); break;
    case 4: (PopUp ? PopUp : defaultPopUp)(PopupMenu1); break;
    case 5: ExecAndFree(new TFormHY_POS(this)); break;
    case 6: ExecAndFree(new TFormChangePass(this)); break;
    case 7: openExchange(); break;
    case 8: reconnect(); break;
    case 9: ExecAndFree(new TFormSetupPosCS(this)); break;
    default: close(); break;
    }
}

// The handover window reports back through a map. A closed window without a result, or a map
// without "handedOver", changes nothing; otherwise panel 0 shows the cashier's code in place of
// the account set until the next refresh.
void TFormPosMain::openShiftHandover()
{
    const std::optional<QVariantMap> handover =
        OpenCounterWindow(ShiftHandoverWindow, this, {{QStringLiteral("role"), QStringLiteral("前台")}});
    if (handover && handover->value(QStringLiteral("handedOver")).toBool())
        setStatusText(0, QStringLiteral("收银员：") + CurrentOperatorCode);
}

void TFormPosMain::openExchange()
{
    if (HeadOfficeAccountSet(CurrentAccountSetType)) {
        ui::ShowMsg(this, HeadOfficeExchangeRefusal, ui::DefaultCaption, ui::IconWarning);
        return;
    }
    OpenCounterWindow(HeadOfficeExchangeWindow, this);
}

void TFormPosMain::reconnect()
{
    // The settings are reloaded before the refresh shows them. Closing takes precedence over
    // refreshing, and any other result leaves the window as it was.
    const int result = RunAccountSetSwitch(this);
    if (result == TFormChangeZT::Switched)
        LoadSettings();
    // A database newer than the program has started the updater (ApplicationTag): the program ends.
    if (result == TFormChangeZT::ConnectionLost || ApplicationTag == 1)
        close();
    else if (result == TFormChangeZT::Switched)
        RefreshPosInfo();
}

void TFormPosMain::keyPressEvent(QKeyEvent *event)
{
    // Shift and the keypad flag are masked out, so a keypad digit still counts as unmodified
    // below, while Ctrl+1 does not and goes to the base class.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    if (event->key() == Qt::Key_L && modifiers == (Qt::ControlModifier | Qt::AltModifier)) {
        ExecAndFree(new TFormLockScreen(this));
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (const int digit = digitOf(*event); digit >= 0 && modifiers == Qt::NoModifier) {
        pressButton(digit);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormPosMain::done(int result)
{
    // done can be reached more than once; the flag keeps the exit line single, while the base call
    // still runs each time.
    if (!m_closed) {
        m_closed = true;
        WriteLog(QStringLiteral("退出系统(前台)"));
    }
    QDialog::done(result);
}
