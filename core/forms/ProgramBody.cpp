#include "core/forms/ProgramBody.h"
#include "core/DataModule.h"
#include "core/OperationLog.h"
#include "core/OperatorChange.h"
#include "core/Processes.h"
#include "core/Startup.h"
#include "core/forms/FormLogin.h"
#include "core/forms/FormMain.h"
#include "core/forms/FormOperationGuide.h"
#include "core/forms/FormOperatorDialogs.h"
#include "core/forms/FormZT_Setup.h"

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QTimer>
#include <memory>

namespace {

bool showLoginDialog()
{
    InstallAccountSetup();
    TFormLogin login;
    // KV_QUIT_AT_LOGIN: the program ends as soon as the login window is shown (start-up timing).
    if (qEnvironmentVariableIsSet("KV_QUIT_AT_LOGIN"))
        QTimer::singleShot(0, &login, &QDialog::reject);
    if (login.exec() != QDialog::Accepted)
        return false;
    // The installation's initial password is known to everyone: the administrator chooses his own
    // before the program opens.
    if (!IsAdministrator() || !AdministratorUsesInitialPassword(FormDM->MainConnection))
        return true;
    TFormChangePass choose(nullptr, true);
    return choose.exec() == QDialog::Accepted;
}

QWidget *createMainWindow()
{
    return new TFormMain;
}

void exitLog()
{
    WriteLog(QStringLiteral("退出系统(后台)"));
}

} // namespace

ProgramSeams &BackOfficeSeams()
{
    static ProgramSeams seams{showLoginDialog, createMainWindow, exitLog};
    return seams;
}

void RunShutdown(bool updateRequested)
{
    {
        const IniFile::Batch settings(DefaultIni.get()); // the exit's keys in one write
        if (BackOfficeSeams().beforeExit)
            BackOfficeSeams().beforeExit();
        EnsureUpdater(UpdaterPath(), CarriedUpdater());
        RewriteUpdateKeys();
    }
    CloseConnections();
    if (updateRequested)
        QProcess::startDetached(UpdaterPath(), {}, AppDir);
}

int RunBackOffice(const QString &programFolder)
{
    SetProcessFormats();
    OpenProgramFolder(programFolder);
    if (!StartupCheck(BackOfficeRole))
        return 0;
    auto dataModule = std::make_unique<TFormDM>();
    FormDM = dataModule.get();
    ActivateSkin();

    const ProgramSeams &seams = BackOfficeSeams();
    int code = 0;
    if (seams.login && seams.login() && seams.createMainWindow) {
        std::unique_ptr<QWidget> mainWindow(seams.createMainWindow());
        QCoreApplication::processEvents();
        mainWindow->show();
        // The guide opens once the loop runs, over the main window already painted.
        QTimer::singleShot(0, mainWindow.get(), ShowOperationGuideAtStart);
        code = QApplication::exec();
        RunShutdown(mainWindow->property("UpdateRequested").toBool());
    } else {
        CloseConnections();
    }
    FormDM = nullptr;
    dataModule.reset();
    ReleaseInstanceLock();
    return code;
}
