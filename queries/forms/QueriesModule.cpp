#include "queries/forms/QueriesModule.h"

#include "core/WindowRegistry.h"
#include "queries/forms/FormCX_FindDJ.h"
#include "queries/forms/FormCX_LSZ.h"
#include "queries/forms/FormJS108.h"

void RegisterQueries()
{
    RegisterChildWindowClass<TFormJS108>(QStringLiteral("TFormJS108"));
    (void)RegisterMenuChild(QStringLiteral("CX_WJQDJQC"), QStringLiteral("TFormJS108"));
    RegisterChildWindowClass<TFormCX_FindDJ>(QStringLiteral("TFormCX_FindDJ"));
    (void)RegisterMenuChild(QStringLiteral("CX_FindDJ"), QStringLiteral("TFormCX_FindDJ"));
    RegisterChildWindowClass<TFormCX_LSZ_CG>(QStringLiteral("TFormCX_LSZ_CG"));
    (void)RegisterMenuChild(QStringLiteral("CX_LSZ_CG"), QStringLiteral("TFormCX_LSZ_CG"));
    RegisterChildWindowClass<TFormCX_LSZ_XS>(QStringLiteral("TFormCX_LSZ_XS"));
    (void)RegisterMenuChild(QStringLiteral("CX_LSZ_XS"), QStringLiteral("TFormCX_LSZ_XS"));
}
