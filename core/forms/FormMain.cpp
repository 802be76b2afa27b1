/*
 * Builds the program's main window from tables of menus, shortcuts and tool buttons. A click is
 * passed on by item name to MenuItemClick, which opens a child window, runs a dialog or calls a
 * method of this class; a dialog's result then goes to a follow-up that reloads and redraws what
 * may have changed. The enabled state of the menu actions is the shared record of rights, read on
 * a click and again on closing. MainTabs and MainWindow are set by the constructor and cleared by
 * the destructor. On closing, the user is asked first and the child windows are closed after that.
 */
#include "core/forms/FormMain.h"

#include "core/DataModule.h"
#include "core/MemberBirthdays.h"
#include "core/MenuTable.h"
#include "core/OperationLog.h"
#include "core/Processes.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "platform/net/HostAddresses.h"
#include "platform/report/ReportOutput.h"
#include "platform/ui/Messages.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace {

constexpr int StatusPanelCount = 6;
constexpr int StatusPanelWidth = 150;
constexpr int UnskinnedTag = 99; // the tool bars keep the platform look
const QString Caption = QStringLiteral("提示");
const QString NavigatorTabCaption = QStringLiteral("导航窗口");
const QString ScreenSaverProgram = QStringLiteral("xdg-screensaver");

// The outcomes of the account-set switch dialog.
constexpr int AccountSetSwitched = 2;
// Has the value of QDialog::Accepted, so a plain accept() in that dialog means closing the
// program; a switch has to be reported as 2.
constexpr int ProgramMustClose = 1;

// Dialogs that may not open while other windows are open, with the refusal.
const QHash<QString, QString> &onlyWithoutOpenWindows()
{
    static const QHash<QString, QString> refusals = {
        {QStringLiteral("XT_ChangeZT"), QStringLiteral("[切换帐套]前，请先关闭所有已打开的窗口!")},
        {QStringLiteral("XT_ReLogin"), QStringLiteral("[切换用户]前，请先关闭所有已打开的窗口!")},
    };
    return refusals;
}

// Items whose platform service may be missing on this computer.
bool availableHere(const QString &item)
{
    return item != QLatin1String("XT_Protect") || ScreenSaverAvailable();
}

// The path of a calculator: the program's own Calc if it can be executed, else the first of the
// listed names found on PATH, else empty, which startCalculator reports. AppDir is joined without
// a separator, so it must end with one.
QString calculatorProgram()
{
    const QString own = AppDir + QStringLiteral("Calc");
    if (QFileInfo(own).isExecutable())
        return own;
    for (const char *name : {"gnome-calculator", "kcalc", "galculator", "mate-calc", "xcalc"})
        if (const QString path = QStandardPaths::findExecutable(QLatin1String(name)); !path.isEmpty())
            return path;
    return {};
}

} // namespace

// --- the rules -----------------------------------------------------------------------------------

QString MainWindowCaption()
{
    return ProductTitle + QLatin1Char(' ') + ProgramVersion + QStringLiteral(" － ") + CompanyName + QStringLiteral("专用");
}

QString AccountPeriodText()
{
    if (!AccountSetEnabled)
        return QStringLiteral("会计期间：帐套未启用");
    return QStringLiteral("会计期间：%1年%2月").arg(AccountYear).arg(CurrentPeriodMonth);
}

// Whether the data are on the computer the program runs on; confirmClose offers a backup only
// then. A SQLite file counts as local, otherwise the server is asked for its own address. When the
// query fails the answer is no, so the backup is not offered.
bool DataOnThisComputer(db::Connection &connection)
{
    if (connection.kind() == db::SQLite)
        return true;
    QSqlQuery query;
    if (!connection.run(query, QStringLiteral("select inet_server_addr()")) || !query.next())
        return false;
    if (query.value(0).isNull())
        return true; // reached through the local socket
    // The address may come with a mask length, as in "a.b.c.d/32"; the part before the slash is
    // what is compared.
    return net::IsLocalAddress(query.value(0).toString().section(QLatin1Char('/'), 0, 0));
}

bool ScreenSaverAvailable()
{
    return !QStandardPaths::findExecutable(ScreenSaverProgram).isEmpty();
}

QString ManualPath()
{
    return AppDir + ProductTitle + QStringLiteral("操作手册-") + ProgramVersion + QStringLiteral(".doc");
}

void RunMainMenuItem(const QString &item)
{
    if (auto *main = qobject_cast<TFormMain *>(MainWindow))
        main->MenuItemClick(item);
}

// The methods for items whose way is Action. An item missing here yields a null pointer, which
// MenuItemClick skips without a message, so a new action item needs an entry in this table as well
// as in the menu table.
const QHash<QString, TFormMain::Action> &TFormMain::windowActions()
{
    static const QHash<QString, Action> actions = {
        {QStringLiteral("Help_Help"), &TFormMain::openManual},
        {QStringLiteral("XT_Protect"), &TFormMain::startScreenSaver},
        {QStringLiteral("FZ_JSQ"), &TFormMain::startCalculator},
        {QStringLiteral("XT_PrinterSetup"), &TFormMain::printerSetup},
        {QStringLiteral("XT_UpdateSoft"), &TFormMain::requestUpdate},
    };
    return actions;
}

// What to do after a dialog, by item name. A follow-up is called with any result, cancel included;
// those that care, such as afterOperatorChange, test it themselves. An item without an entry gets
// no follow-up.
const QHash<QString, TFormMain::FollowUp> &TFormMain::dialogFollowUps()
{
    static const QHash<QString, FollowUp> followUps = {
        {QStringLiteral("XT_Option"), &TFormMain::afterOptions},
        {QStringLiteral("XT_ZTQY"), &TFormMain::afterRefresh},
        {QStringLiteral("ZW_JZ"), &TFormMain::afterRefresh},
        {QStringLiteral("XT_ChangeZT"), &TFormMain::afterSwitchAccountSet},
        {QStringLiteral("XT_ReLogin"), &TFormMain::afterOperatorChange},
        {QStringLiteral("FZ_JB"), &TFormMain::afterOperatorChange},
        {QStringLiteral("XT_Restore"), &TFormMain::afterRestore},
        {QStringLiteral("XT_JZ"), &TFormMain::afterYearEnd},
        {QStringLiteral("XT_UpdateDB"), &TFormMain::afterUpgrade},
    };
    return followUps;
}

// --- building the window -------------------------------------------------------------------------

TFormMain::TFormMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FormMain"));
    createMenu();
    addToolBar(Qt::TopToolBarArea, createTopPanel());
    m_childArea = new QMdiArea(this);
    m_childArea->setObjectName(QStringLiteral("ChildArea"));
    setCentralWidget(m_childArea);
    // Window and tab follow each other: an activated window is passed to ActivateFormTab, and the
    // tab bar's currentChanged brings a tab's window forward. The frame is null when no window is
    // active any more, hence the test.
    connect(m_childArea, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow *frame) {
        if (frame && frame->widget())
            ActivateFormTab(frame->widget());
    });
    createStatusBar();
    setWindowState(Qt::WindowMaximized);

    MainTabs = m_tabs;
    MainWindow = this;
    // Between them these two calls use m_actions and m_panels without testing for missing entries,
    // so the menu and the status bar have to be built before.
    RefreshMainWindow();
    ApplyMenuRights();
}

TFormMain::~TFormMain()
{
    // The child windows die with this window: they must not reach the tabs any more.
    MainTabs = nullptr;
    MainWindow = nullptr;
}

void TFormMain::createMenu()
{
    QHash<QString, QMenu *> menus;
    for (const TopMenuDef &top : TopMenus()) {
        QMenu *menu = menuBar()->addMenu(top.caption);
        menu->setObjectName(top.name);
        menus.insert(top.name, menu);
    }
    for (const MenuItemDef &item : MainMenuItems()) {
        // The parent has to be known already: a submenu is put into the hash when its own row is
        // reached, so in MainMenuItems it must stand before its children. A row whose parent comes
        // later would get a null menu here.
        QMenu *parentMenu = menus.value(item.parent);
        QAction *action = nullptr;
        if (item.way == MenuWay::SubMenu) {
            QMenu *subMenu = parentMenu->addMenu(item.caption);
            subMenu->setObjectName(item.name);
            menus.insert(item.name, subMenu);
            action = subMenu->menuAction();
        } else {
            action = parentMenu->addAction(item.caption);
            const QString name = item.name;
            connect(action, &QAction::triggered, this, [this, name] { MenuItemClick(name); });
        }
        action->setObjectName(item.name);
        m_actions.insert(item.name, action);
    }
    for (const MenuShortcutDef &shortcut : MainMenuShortcuts())
        m_actions.value(shortcut.item)->setShortcut(QKeySequence(shortcut.keys));
}

QToolBar *TFormMain::createTopPanel()
{
    auto *panel = new QToolBar(this);
    panel->setObjectName(QStringLiteral("TopPanel"));
    panel->setMovable(false);
    panel->setProperty("Tag", UnskinnedTag);

    auto *buttons = new QToolBar(panel);
    buttons->setObjectName(QStringLiteral("ToolBar1"));
    buttons->setProperty("Tag", UnskinnedTag);
    buttons->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const ToolButtonDef &def : MainToolButtons()) {
        auto *button = new QToolButton(buttons);
        button->setObjectName(def.name);
        button->setText(def.caption);
        button->setAutoRaise(true);
        buttons->addWidget(button);
        const QString item = def.item;
        connect(button, &QToolButton::clicked, this, [this, item] {
            if (item.isEmpty())
                close();
            else
                MenuItemClick(item);
        });
    }

    m_tabs = new QTabBar(panel);
    m_tabs->setObjectName(QStringLiteral("MainTabs"));
    m_tabs->setDocumentMode(true);
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    // Long captions shorten with "…" so that every tab keeps its beginning in view; the strip
    // scrolls only when even the shortened tabs do not fit.
    m_tabs->setElideMode(Qt::ElideRight);
    m_tabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The start page's tab is the first one, at index 0, which eventFilter relies on. It is added
    // before the connect below, because the first tab added already emits currentChanged, and the
    // constructor has not set MainTabs at that point.
    m_tabs->addTab(NavigatorTabCaption);
    m_tabs->installEventFilter(this);
    connect(m_tabs, &QTabBar::currentChanged, this, [](int index) {
        if (QWidget *window = FormTabWindow(index))
            BringChildForward(window);
    });

    auto *row = new QWidget(panel);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buttons);
    layout->addWidget(m_tabs, 1);
    panel->addWidget(row);
    return panel;
}

void TFormMain::createStatusBar()
{
    // Callers number the panels from 1 to 6, while m_panels counts from 0: panel 4 is m_panels[3].
    // statusText answers a number out of range with an empty text; setStatusText makes no such
    // test.
    for (int panel = 1; panel <= StatusPanelCount; ++panel) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(panel));
        label->setFixedWidth(StatusPanelWidth);
        statusBar()->addWidget(label);
        m_panels.append(label);
    }
}

QAction *TFormMain::menuAction(const QString &item) const
{
    return m_actions.value(item);
}

QString TFormMain::statusText(int panel) const
{
    return panel >= 1 && panel <= m_panels.size() ? m_panels[panel - 1]->text() : QString();
}

void TFormMain::setStatusText(int panel, const QString &text)
{
    m_panels[panel - 1]->setText(text);
}

// --- refreshing ----------------------------------------------------------------------------------

void TFormMain::RefreshMainWindow()
{
    refreshCaption();
    setStatusText(1, QStringLiteral("帐套名称：") + CurrentAccountSet);
    setStatusText(2, QStringLiteral("操作员：") + CurrentOperatorName);
    setStatusText(3, QStringLiteral("机器号：") + HostName);
    m_actions.value(QStringLiteral("XT_ZTQY"))->setText(AccountSetEnabled ? QStringLiteral("帐套取消启用") : QStringLiteral("帐套启用"));
    setStatusText(4, AccountPeriodText());
    refreshTransferItem();
    const int days = StoredBirthdayAlertDays();
    // With an alert of 3 days the count is asked for the date three days after ServerToday. A
    // failed count is passed on as 0 rather than stopping the refresh.
    const Result<int> count = CountBirthdayMembers(FormDM->MainConnection, ServerToday.addDays(days));
    setStatusText(6, BirthdayReminder(days, count ? count.value() : 0));
    WriteLog(QStringLiteral("进入系统(后台)"));
}

void TFormMain::refreshCaption()
{
    setWindowTitle(MainWindowCaption());
}

void TFormMain::refreshTransferItem()
{
    m_actions.value(QStringLiteral("KC_DRQR"))->setVisible(TransferNeedsConfirm);
}

void TFormMain::showOperatorAfterSwitch()
{
    setStatusText(2, QStringLiteral("操作员:") + CurrentOperatorName);
}

// Has to run again whenever the operator or MenuRights changes, since MenuItemClick goes by the
// enabled state set here. availableHere counts for administrators too: without xdg-screensaver,
// XT_Protect is disabled for them as well.
void TFormMain::ApplyMenuRights()
{
    const bool administrator = IsAdministrator();
    for (const MenuItemDef &item : MainMenuItems())
        m_actions.value(item.name)->setEnabled((administrator || RightHeld(MenuRights, item.name)) && availableHere(item.name));
}

// --- menu handlers -------------------------------------------------------------------------------

void TFormMain::MenuItemClick(const QString &name)
{
    const MenuItemDef *item = FindMenuItem(name);
    // The tool buttons and RunMainMenuItem come here without passing the menu, and the buttons are
    // not disabled with the actions, so the right is tested here. An item with rightsTested false
    // runs in any case.
    if (!item || (item->rightsTested && !m_actions.value(name)->isEnabled()))
        return;
    switch (item->way) {
    case MenuWay::Child:
        openChild(name);
        break;
    case MenuWay::Modal:
    case MenuWay::ModalMain:
        runDialog(*item);
        break;
    case MenuWay::Action:
        if (const Action action = windowActions().value(name))
            (this->*action)();
        break;
    case MenuWay::Nothing:
        showNotProvided();
        break;
    case MenuWay::SubMenu:
        break;
    }
}

void TFormMain::openChild(const QString &item)
{
    const MenuOpener *opener = FindMenuOpener(item);
    if (!opener || !ShowChildWindow(opener->windowClass))
        showNotProvided();
}

void TFormMain::runDialog(const MenuItemDef &item)
{
    const MenuOpener *opener = FindMenuOpener(item.name);
    if (!opener || !opener->runDialog) {
        showNotProvided();
        return;
    }
    if (refusedWhileWindowsOpen(item.name))
        return;
    const DialogRunner run = opener->runDialog; // a copy: registrations may change meanwhile
    // ModalMain gives the dialog this window as its owner, Modal gives it none.
    followDialog(item.name, run(item.way == MenuWay::ModalMain ? this : nullptr));
}

bool TFormMain::refusedWhileWindowsOpen(const QString &item)
{
    const QString refusal = onlyWithoutOpenWindows().value(item);
    if (refusal.isEmpty() || OpenChildWindowCount() == 0)
        return false;
    ui::ShowMsg(this, refusal, Caption, ui::IconWarning);
    return true;
}

void TFormMain::followDialog(const QString &item, int result)
{
    if (const FollowUp followUp = dialogFollowUps().value(item))
        (this->*followUp)(result);
}

void TFormMain::showNotProvided()
{
    ui::ShowMsg(this, QStringLiteral("该功能尚未提供。"), Caption, ui::IconInformation);
}

void TFormMain::afterOptions(int)
{
    LoadSettings();
    refreshCaption();
    refreshTransferItem();
}

void TFormMain::afterRefresh(int)
{
    RefreshMainWindow();
}

void TFormMain::afterSwitchAccountSet(int result)
{
    if (result == AccountSetSwitched) {
        LoadSettings();
        RefreshMainWindow();
        ApplyMenuRights();
    } else if (result == ProgramMustClose) {
        closeWithoutQuestion();
    }
}

void TFormMain::afterOperatorChange(int result)
{
    if (result != QDialog::Accepted)
        return;
    ApplyMenuRights();
    showOperatorAfterSwitch();
}

void TFormMain::afterRestore(int)
{
    LoadSettings();
    if (ApplicationTag == 1) {
        // The restored data are newer than the program: the updater runs, the program ends.
        QCoreApplication::processEvents();
        CloseConnections();
        // confirmClose then returns early on the disabled XT_Backup item, before
        // DataOnThisComputer would query the connection just closed.
        closeWithoutQuestion();
        return;
    }
    RefreshMainWindow();
    ApplyMenuRights();
}

void TFormMain::afterYearEnd(int)
{
    // Read straight from the table because RefreshMainWindow builds the period text and the
    // XT_ZTQY caption from this flag. A result that is empty or not "T" counts as not enabled.
    AccountSetEnabled = FormDM->MainConnection.scalar(QStringLiteral("select QYBJ from GG_XTBL")).toString() == QLatin1String("T");
    RefreshMainWindow();
}

void TFormMain::afterUpgrade(int)
{
    LoadSettings();
}

// --- the window's own actions --------------------------------------------------------------------

void TFormMain::openManual()
{
    const QString path = ManualPath();
    if (!QFileInfo::exists(path) || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        showNotProvided();
}

void TFormMain::startScreenSaver()
{
    QProcess::startDetached(ScreenSaverProgram, {QStringLiteral("activate")});
}

void TFormMain::startCalculator()
{
    const QString program = calculatorProgram();
    if (program.isEmpty() || !QProcess::startDetached(program, {}, AppDir))
        showNotProvided();
}

void TFormMain::printerSetup()
{
    report::ChoosePrinter(this);
}

void TFormMain::requestUpdate()
{
    const ui::Answer answer = ui::ShowMsg(this, QStringLiteral("升级前必须选关闭软件。\n\n您确信要升级吗？"), Caption,
                                          ui::YesNo | ui::IconQuestion | ui::DefaultButton2);
    if (answer == ui::Answer::No)
        return;
    // Set before close(), and closeEvent clears it again if the user or a child window keeps the
    // program open, so a later ordinary exit does not count as an update.
    m_updateRequested = true;
    close();
}

void TFormMain::closeWithoutQuestion()
{
    // The disabled item is the signal: confirmClose takes it as consent and asks nothing. The
    // child windows can still refuse to close.
    m_actions.value(QStringLiteral("XT_Backup"))->setEnabled(false);
    close();
}

// --- events --------------------------------------------------------------------------------------

void TFormMain::closeEvent(QCloseEvent *event)
{
    // The question comes first, and a cancel skips closeChildWindows, so an exit refused there
    // leaves the windows open.
    if (!confirmClose() || !closeChildWindows()) {
        m_updateRequested = false; // an update waits for the program to end
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool TFormMain::confirmClose()
{
    const QString backup = QStringLiteral("XT_Backup");
    // Disabled either by closeWithoutQuestion or by ApplyMenuRights, so an operator without the
    // right to back up is not asked at all.
    if (!m_actions.value(backup)->isEnabled())
        return true;
    // The backup is offered only where it can run: a program with its backup window and data
    // on this computer.
    const MenuOpener *backupWindow = FindMenuOpener(backup);
    if (backupWindow && backupWindow->runDialog && DataOnThisComputer(FormDM->MainConnection)) {
        const ui::Answer answer = ui::ShowMsg(this, QStringLiteral("退出时备份数据吗(是-备份；否-不备份；取消-不退出)?"), Caption,
                                              ui::YesNoCancel | ui::IconQuestion | ui::DefaultButton2);
        if (answer == ui::Answer::Yes)
            MenuItemClick(QStringLiteral("XT_Backup"));
        // The backup dialog has run to its end by now. Yes and No both let the program close,
        // whatever the dialog returned; only Cancel keeps it open.
        return answer != ui::Answer::Cancel;
    }
    return ui::ShowMsg(this, QStringLiteral("您确认要退出系统吗?"), Caption, ui::YesNo | ui::IconQuestion) == ui::Answer::Yes;
}

// Each child window closes by its own rules (a window with unsaved data asks); one that stays
// keeps the program open. The settings the windows keep on closing are written in one go.
bool TFormMain::closeChildWindows()
{
    const IniFile::Batch settings(DefaultIni.get());
    // subWindowList returns a copy, so windows can go while the loop runs. The first refusal stops
    // it; the ones closed before stay closed.
    for (QMdiSubWindow *frame : m_childArea->subWindowList())
        if (!frame->close())
            return false;
    return true;
}

void TFormMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // showEvent comes again each time the hidden window is shown; the start page opens by itself
    // just the first time.
    if (m_shown)
        return;
    m_shown = true;
    ShowNavigatorPage();
}

void TFormMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    MainClientWidth = m_childArea->viewport()->width();
    MainClientHeight = m_childArea->viewport()->height();
}

// The tab bar emits currentChanged only when the index changes, so a click on the tab that is
// already current would go unnoticed without this filter. An index of -1, no current tab, passes
// the test too. The filter does not swallow the click: the base class decides what is returned.
bool TFormMain::eventFilter(QObject *watched, QEvent *event)
{
    // A left click on the first tab, while no start page is open, opens it again.
    if (watched == m_tabs && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && m_tabs->currentIndex() <= 0 && !NavigatorPage()) {
        if (NavigatorPageRegistered())
            ShowNavigatorPage();
        else
            showNotProvided();
    }
    return QMainWindow::eventFilter(watched, event);
}
