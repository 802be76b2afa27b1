#pragma once
// The body of the back-office program: start-up, login, main window, message loop, shutdown.
#include <QString>
#include <functional>

class QWidget;

// The seams later parts fill: the login dialog and the main window.
struct ProgramSeams {
    std::function<bool()> login;                 // true when an operator logged in
    std::function<QWidget *()> createMainWindow; // the main window, shown by the body
    std::function<void()> beforeExit;            // the exit log entry
};
ProgramSeams &BackOfficeSeams();

// The body of the back office: start-up, login, main window, message loop, shutdown.
// `programFolder` is the folder of the program file. Returns the process exit code.
int RunBackOffice(const QString &programFolder);

// Shutdown after the main window closed: exit log, updater, update keys, connections closed,
// the updater started when asked.
void RunShutdown(bool updateRequested);
