#include "queries/forms/QueriesModule.h"

#include "core/WindowRegistry.h"
#include "queries/forms/FormJS103.h"
#include "queries/forms/FormJS106.h"

void RegisterQueries()
{
    RegisterChildWindowClass<TFormJS106>(QStringLiteral("TFormJS106"));
    RegisterChildWindowClass<TFormJS103>(QStringLiteral("TFormJS103"));
    RegisterMenuChild(QStringLiteral("JS_YSYFKFXB"), QStringLiteral("TFormJS106"));
    RegisterMenuChild(QStringLiteral("JS_YSYFKMXB"), QStringLiteral("TFormJS103"));
}
