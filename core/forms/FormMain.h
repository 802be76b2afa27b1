#pragma once
// The back office's main window: the main menu with the operator's menu rights, the tool bar of
// shortcuts, the strip of window tabs over the child-window area and the status bar. Menu items
// open the windows registered for them (core/WindowRegistry.h) or run the window's own small
// actions; the close question and the update request end the program.
#include <QDate>
#include <QHash>
#include <QMainWindow>

class QAction;
class QLabel;
class QMdiArea;
class QTabBar;
class QToolBar;
struct MenuItemDef;
namespace db { class Connection; }

class TFormMain : public QMainWindow {
    Q_OBJECT
    // Set by the update item; the shutdown starts the updater when it is set.
    Q_PROPERTY(bool UpdateRequested READ updateRequested)

public:
    explicit TFormMain(QWidget *parent = nullptr);
    ~TFormMain() override;

    bool updateRequested() const { return m_updateRequested; }

    // The handler of a main-menu item, for the menu, the tool bar, the keyboard, the start page
    // and other windows alike. It does nothing when the item is disabled, unless the item runs
    // without a rights test.
    void MenuItemClick(const QString &item);

    // Caption, status panels, the enabling item's caption, the transfer-confirmation item, the
    // birthday reminder and the entry log line.
    void RefreshMainWindow();
    // Enables the items the operator holds menu rights for (all of them for the administrator).
    void ApplyMenuRights();

    QAction *menuAction(const QString &item) const; // nullptr for a name outside the menu
    QString statusText(int panel) const;            // panels 1 .. 6
    QMdiArea *childArea() const { return m_childArea; }
    QTabBar *tabStrip() const { return m_tabs; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using Action = void (TFormMain::*)();
    using FollowUp = void (TFormMain::*)(int result);
    static const QHash<QString, Action> &windowActions();
    // What the window does after a dialog that changes the login state or the options.
    static const QHash<QString, FollowUp> &dialogFollowUps();

    void createMenu();
    QToolBar *createTopPanel();
    void createStatusBar();
    void setStatusText(int panel, const QString &text);
    void refreshCaption();
    void refreshTransferItem();
    void showOperatorAfterSwitch();

    void openChild(const QString &item);
    void runDialog(const MenuItemDef &item);
    bool refusedWhileWindowsOpen(const QString &item);
    void followDialog(const QString &item, int result);
    void showNotProvided();

    // The actions of the window itself.
    void openManual();
    void startScreenSaver();
    void startCalculator();
    void printerSetup();
    void requestUpdate();
    void closeWithoutQuestion();

    // Dialog follow-ups.
    void afterOptions(int result);
    void afterRefresh(int result);
    void afterSwitchAccountSet(int result);
    void afterOperatorChange(int result);
    void afterRestore(int result);
    void afterYearEnd(int result);
    void afterUpgrade(int result);

    bool confirmClose();
    bool closeChildWindows();

    QHash<QString, QAction *> m_actions;
    QList<QLabel *> m_panels;
    QMdiArea *m_childArea = nullptr;
    QTabBar *m_tabs = nullptr;
    bool m_updateRequested = false;
    bool m_shown = false;
};

// Runs the main window's handler of the item, when the main window exists.
void RunMainMenuItem(const QString &item);

// --- the main window's rules, free of the window ----------------------------------------------
// The window caption: title, program version and the company the installation is licensed to.
QString MainWindowCaption();
// Status panel 4: the current accounting period, or that the account set is not enabled.
QString AccountPeriodText();
// True when the account database lies on this computer, so that a backup is offered at exit:
// always for the embedded kind; for the server kind when the server is reached through a local
// socket or one of this computer's addresses. An error counts as not on this computer.
bool DataOnThisComputer(db::Connection &connection);
// The desktop offers a screen saver that the screen-saver item can start.
bool ScreenSaverAvailable();
// The manual document in the program folder.
QString ManualPath();
