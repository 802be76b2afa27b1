#include "members/MembersModule.h"

#include "core/WindowRegistry.h"
#include "members/forms/FormHY.h"
#include "members/forms/FormZL_HYJB.h"

void RegisterMembers()
{
    RegisterMenuDialog(QStringLiteral("ZL_HYJB"), DialogRunnerOf<TFormZL_HYJB>());
    RegisterMenuDialog(QStringLiteral("ZL_CZLX"), DialogRunnerOf<TFormZL_CZLX>());
    RegisterChildWindowClass<TFormHY>(QStringLiteral("TFormHY"));
    RegisterMenuChild(QStringLiteral("FZ_HY"), QStringLiteral("TFormHY"));
}
