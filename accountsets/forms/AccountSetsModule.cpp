/*
 * Connects menu keys and a class name to the windows that serve them, so callers can open a window
 * by string alone. Dialogs go in as runner functions, while the one child window goes in by class
 * name. The upgrade window is also reached through a static hook on the setup form.
 */
#include "accountsets/forms/AccountSetsModule.h"

#include "accountsets/forms/FormZT_Backup.h"
#include "accountsets/forms/FormZT_Clear.h"
#include "accountsets/forms/FormZT_InOut.h"
#include "accountsets/forms/FormZT_JK.h"
#include "accountsets/forms/FormZT_JZ.h"
#include "accountsets/forms/FormZT_Option.h"
#include "accountsets/forms/FormZT_QY.h"
#include "accountsets/forms/FormZT_Restore.h"
#include "accountsets/forms/FormZT_UpdateDB.h"
#include "core/forms/FormZT_Setup.h"
#include "core/WindowRegistry.h"

void RegisterAccountSets()
{
    RegisterMenuDialog(QStringLiteral("XT_Backup"), DialogRunnerOf<TFormZT_Backup>());
    RegisterMenuDialog(QStringLiteral("XT_Restore"), DialogRunnerOf<TFormZT_Restore>());
    RegisterMenuDialog(QStringLiteral("XT_ZTQY"), DialogRunnerOf<TFormZT_QY>());
    RegisterMenuDialog(QStringLiteral("XT_JZ"), DialogRunnerOf<TFormZT_JZ>());
    RegisterMenuDialog(QStringLiteral("ZT_Clear"), DialogRunnerOf<TFormZT_Clear>());
    RegisterMenuDialog(QStringLiteral("XT_InOut"), DialogRunnerOf<TFormZT_InOut>());
    RegisterMenuDialog(QStringLiteral("XT_Option"), DialogRunnerOf<TFormZT_Option>());
    // Goes through a factory function, so it needs its own lambda instead of the DialogRunnerOf
    // template.
    RegisterMenuDialog(QStringLiteral("XT_UpdateDB"), [](QWidget *owner) { return ExecAndFree(TFormZT_UpdateDB::CreateForLogin(owner)); });
    // The menu entry below finds the window by this string, so both spellings must match.
    RegisterChildWindowClass<TFormZT_JK>(QStringLiteral("TFormZT_JK"));
    (void)RegisterMenuChild(QStringLiteral("XT_JK"), QStringLiteral("TFormZT_JK"));
    RegisterUpgradeWindow();
}

void RegisterUpgradeWindow()
{
    // The hook's caller gets no dialog result.
    TFormZT_Setup::OpenUpdateDB = [](QWidget *owner) { ExecAndFree(new TFormZT_UpdateDB(owner)); };
}
