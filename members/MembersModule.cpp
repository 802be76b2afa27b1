/*
 * Makes the member windows reachable from the menu. Dialogs are registered directly under a menu
 * key, while a child window is registered as a class under a name that its menu entry repeats, so
 * the two strings must match.
 */
#include "members/MembersModule.h"

#include "core/WindowRegistry.h"
#include "members/forms/FormDJQ_Main.h"
#include "members/forms/FormHY.h"
#include "members/forms/FormZL_HYJB.h"
#include "members/forms/FormSendSMS.h"
#include "members/forms/FormSendSMS_Option.h"
#include "members/messaging/SmsGateway.h"

void RegisterMembers()
{
    RegisterMenuDialog(QStringLiteral("ZL_HYJB"), DialogRunnerOf<TFormZL_HYJB>());
    RegisterMenuDialog(QStringLiteral("ZL_CZLX"), DialogRunnerOf<TFormZL_CZLX>());
    RegisterChildWindowClass<TFormHY>(QStringLiteral("TFormHY"));
    RegisterMenuChild(QStringLiteral("FZ_HY"), QStringLiteral("TFormHY"));
    // Assigned as a function, so callers can open the dialog without knowing its form class.
    SmsAccountDialog = [](QWidget *parent) { ExecAndFree(new TFormSendSMS_Option(parent)); };
    RegisterChildWindowClass<TFormSendSMS>(QStringLiteral("TFormSendSMS"));
    RegisterMenuChild(QStringLiteral("FZ_SendSMS"), QStringLiteral("TFormSendSMS"));
    RegisterChildWindowClass<TFormDJQ_Main>(QStringLiteral("TFormDJQ_Main"));
    RegisterMenuChild(QStringLiteral("FZ_DJQ"), QStringLiteral("TFormDJQ_Main"));
}
