/*
 * Registers the module's query windows, each under a menu key and its class name, so that they can
 * be opened without their callers knowing the classes.
 */
#include "queries/forms/QueriesModule.h"

#include "core/WindowRegistry.h"
#include "queries/forms/FormCX_FindDJ.h"
#include "queries/forms/FormCX_LSZ.h"
#include "queries/forms/FormJS101.h"
#include "queries/forms/FormJS102.h"
#include "queries/forms/FormJS103.h"
#include "queries/forms/FormJS106.h"
#include "queries/forms/FormJS107.h"
#include "queries/forms/FormJS108.h"

// The class name strings are also used for lookup elsewhere: ShowForPartner in the statement
// window asks for "TFormJS106", so renaming one here means changing it there too. Keys do not
// follow the form numbers, so a new window needs its own key and name, checked against the class
// in the template argument.
void RegisterQueries()
{
    RegisterMenuChildClass<TFormJS101>(QStringLiteral("JS_SFKHZB"), QStringLiteral("TFormJS101"));
    RegisterMenuChildClass<TFormJS102>(QStringLiteral("JS_SFKMXB"), QStringLiteral("TFormJS102"));
    RegisterMenuChildClass<TFormJS107>(QStringLiteral("JS_SFKFXB"), QStringLiteral("TFormJS107"));
    RegisterMenuChildClass<TFormJS106>(QStringLiteral("JS_YSYFKFXB"), QStringLiteral("TFormJS106"));
    RegisterMenuChildClass<TFormJS103>(QStringLiteral("JS_YSYFKMXB"), QStringLiteral("TFormJS103"));
    RegisterMenuChildClass<TFormJS108>(QStringLiteral("CX_WJQDJQC"), QStringLiteral("TFormJS108"));
    RegisterMenuChildClass<TFormCX_FindDJ>(QStringLiteral("CX_FindDJ"), QStringLiteral("TFormCX_FindDJ"));
    RegisterMenuChildClass<TFormCX_LSZ_CG>(QStringLiteral("CX_LSZ_CG"), QStringLiteral("TFormCX_LSZ_CG"));
    RegisterMenuChildClass<TFormCX_LSZ_XS>(QStringLiteral("CX_LSZ_XS"), QStringLiteral("TFormCX_LSZ_XS"));
}
