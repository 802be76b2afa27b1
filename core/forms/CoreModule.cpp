/*
 * Enters the core's windows into the registries and hooks that menus, pickers and rule code call,
 * so that those callers need not know the form classes. A child window takes two entries: its
 * class under a name, then a menu key pointing at that name. A modal dialog takes one entry, a
 * menu key with a function that runs it. The remaining hooks are function variables assigned
 * directly; they build their window on demand and run it modally, or pass on to an existing
 * function.
 */
#include "core/forms/CoreModule.h"
#include "core/DocumentDialogs.h"
#include "core/Fingerprints.h"
#include "core/PrintFormats.h"
#include "core/WindowRegistry.h"
#include "core/forms/FormChangeZT.h"
#include "core/forms/FormDocumentHistory.h"
#include "core/forms/FormFingerprint.h"
#include "core/forms/FormFxq.h"
#include "core/forms/FormNavigator.h"
#include "core/forms/FormOperationGuide.h"
#include "core/forms/FormOperatorDialogs.h"
#include "core/forms/FormPrintFormatManager.h"
#include "core/forms/FormPrintFormat_ALL.h"
#include "core/forms/FormRjyl.h"
#include "core/forms/FormSetupQX.h"
#include "core/forms/FormSetupXPFormat.h"
#include "core/forms/FormSmallDialogs.h"
#include "core/forms/FormSystemLog.h"
#include "core/forms/FormUserManager.h"
#include "core/forms/FormZT_Setup.h"

void RegisterCore()
{
    // Viewing yields no choice, so the answer is Confirmed as soon as the viewer returns, however
    // the user closed it.
    RegisterPicker(VoucherViewer, PickerKey<Confirmed, VoucherQuery>::Function([](QWidget *owner, const VoucherQuery &query) {
                       ShowVoucherViewer(owner, query.voucher);
                       return std::optional<Confirmed>(Confirmed{});
                   }));
    RegisterPicker(SettlementHistoryDialog,
                   PickerKey<Confirmed, DocumentHeaderQuery>::Function([](QWidget *owner, const DocumentHeaderQuery &query) {
                       // The header travels as a pointer and is dereferenced without a test, so a
                       // query must carry a dataset that lives until the dialog returns.
                       // DocumentFrame passes the address of its own header.
                       ShowSettlementHistory(owner, *query.header, query.docKind);
                       return std::optional<Confirmed>(Confirmed{});
                   }));
    RegisterChildWindowClass<TFormSystemLog>(QStringLiteral("TFormSystemLog"));
    // The second string must equal the name the class was registered under, because it is the only
    // link between the menu key and the window.
    RegisterMenuChild(QStringLiteral("FZ_SystemLog"), QStringLiteral("TFormSystemLog"));
    RegisterChildWindowClass<TFormPrintFormat_DJ>(QStringLiteral("TFormPrintFormat_DJ"));
    RegisterMenuChild(QStringLiteral("XT_DJGS"), QStringLiteral("TFormPrintFormat_DJ"));
    RegisterChildWindowClass<TFormPrintFormat_BB>(QStringLiteral("TFormPrintFormat_BB"));
    RegisterMenuChild(QStringLiteral("XT_BBGS"), QStringLiteral("TFormPrintFormat_BB"));
    RegisterMenuDialog(QStringLiteral("Help_OperationGuide"), DialogRunnerOf<TFormOperationGuide>());
    RegisterChildWindowClass<TFormSetupQX>(QStringLiteral("TFormSetupQX"));
    RegisterMenuChild(QStringLiteral("XT_QX"), QStringLiteral("TFormSetupQX"));
    RegisterMenuDialog(QStringLiteral("XT_ChangeZT"), RunAccountSetSwitch);
    RegisterMenuDialog(QStringLiteral("XT_ReLogin"), DialogRunnerOf<TFormReLogin>());
    RegisterMenuDialog(QStringLiteral("XT_ChangePass"), DialogRunnerOf<TFormChangePass>());
    RegisterMenuDialog(QStringLiteral("XT_LockScreen"), DialogRunnerOf<TFormLockScreen>());
    RegisterChildWindowClass<TFormFxq>(QStringLiteral("TFormFxq"));
    RegisterMenuChild(QStringLiteral("FZ_FXQ"), QStringLiteral("TFormFxq"));
    RegisterMenuDialog(QStringLiteral("FZ_MSG"), DialogRunnerOf<TFormMsg>());
    RegisterMenuDialog(QStringLiteral("Help_About"), DialogRunnerOf<TFormAbout>());
    RegisterChildWindowClass<TFormRjyl>(QStringLiteral("TFormRjyl"));
    RegisterMenuChild(QStringLiteral("Help_Rjyl"), QStringLiteral("TFormRjyl"));
    RegisterNavigatorPage([](QWidget *owner) -> QWidget * { return new TFormNavigator(owner); });
    TFormZT_Setup::OpenUserManager = [](QWidget *owner, db::Connection &connection) {
        // A window on the stack ends with the call, so the connection reference is needed no
        // longer than exec runs.
        TFormUserManager manager(owner, connection);
        manager.exec();
    };
    PrintFormatChooser = [](const QString &area, const QString &shortName, QWidget *parent) {
        TFormPrintFormat_ALL chooser(area, shortName, parent);
        chooser.exec();
    };
    ReceiptFormatDesigner = DesignReceiptFormat;
    FingerprintEnrolWindow = [](QWidget *parent) {
        std::unique_ptr<TFormFingerprint> window(TFormFingerprint::CreateForMode(parent, QStringLiteral("1")));
        window->exec();
        // The template is copied into the return value before the unique_ptr destroys the window.
        // The result of exec is not looked at: after a cancel the caller gets whatever the window
        // holds then.
        return window->CapturedTemplate;
    };
}
