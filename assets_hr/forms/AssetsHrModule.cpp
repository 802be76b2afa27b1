#include "assets_hr/forms/AssetsHrModule.h"

#include "assets_hr/forms/FormGZ_Main.h"
#include "core/WindowRegistry.h"

void RegisterAssetsHr()
{
    RegisterChildWindowClass<TFormGZ_Main>(QStringLiteral("TFormGZ_Main"));
    (void)RegisterMenuChild(QStringLiteral("FZ_GZ"), QStringLiteral("TFormGZ_Main"));
}
