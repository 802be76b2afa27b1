#include "posapp/forms/PosProgram.h"

#include "posapp/FrontDesk.h"
#include "posapp/forms/FormPosMain.h"

#include "core/DataModule.h"
#include "core/OperatorChange.h"
#include "core/Processes.h"
#include "core/Startup.h"
#include "core/forms/FormLogin.h"
#include "core/forms/FormOperatorDialogs.h"
#include "core/forms/FormZT_Setup.h"
#include "core/forms/ProgramBody.h"

#include <QApplication>
#include <QTimer>
#include <memory>

namespace {

bool login()
{
    InstallAccountSetup();
    TFormLogin dialog(nullptr, FrontDeskCaptionSuffix);
    // KV_QUIT_AT_LOGIN: the program ends as soon as the login window is shown (start-up timing).
    if (qEnvironmentVariableIsSet("KV_QUIT_AT_LOGIN"))
        QTimer::singleShot(0, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The installation's initial password is known to everyone: the administrator chooses his own
    // before the front desk opens, as in the back office.
    if (!IsAdministrator() || !AdministratorUsesInitialPassword(FormDM->MainConnection))
        return true;
    TFormChangePass choose(nullptr, true);
    return choose.exec() == QDialog::Accepted;
}

} // namespace

int RunPointOfSale(const QString &programFolder)
{
    SetProcessFormats();
    OpenProgramFolder(programFolder);
    if (!StartupCheck(PosRole))
        return 0;
    auto dataModule = std::make_unique<TFormDM>();
    FormDM = dataModule.get();
    ActivateSkin();
    if (login()) {
        {
            TFormPosMain frontDesk;
            frontDesk.exec();
        }
        // The front desk wrote its exit log line when it closed.
        const ProgramSeams saved = BackOfficeSeams();
        BackOfficeSeams().beforeExit = nullptr;
        RunShutdown(false);
        BackOfficeSeams() = saved;
    } else {
        CloseConnections();
    }
    FormDM = nullptr;
    dataModule.reset();
    ReleaseInstanceLock();
    return 0;
}
