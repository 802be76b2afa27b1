#include "assets_hr/forms/AssetsHrModule.h"

#include "assets_hr/forms/FormGZ_HZB.h"
#include "assets_hr/forms/FormGZ_Main.h"
#include "assets_hr/forms/FormKQ_Main.h"
#include "core/WindowRegistry.h"

void RegisterAssetsHr()
{
    RegisterChildWindowClass<TFormGZ_Main>(QStringLiteral("TFormGZ_Main"));
    (void)RegisterMenuChild(QStringLiteral("FZ_GZ"), QStringLiteral("TFormGZ_Main"));
    RegisterChildWindowClass<TFormGZ_HZB>(QStringLiteral("TFormGZ_HZB"));
    (void)RegisterMenuDialog(QStringLiteral("FZ_KQ"), DialogRunnerOf<TFormKQ_Main>());
}
