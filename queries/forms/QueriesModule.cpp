#include "queries/forms/QueriesModule.h"

#include "core/WindowRegistry.h"
#include "queries/forms/FormJS101.h"
#include "queries/forms/FormJS102.h"
#include "queries/forms/FormJS107.h"

void RegisterQueries()
{
    RegisterChildWindowClass<TFormJS101>(QStringLiteral("TFormJS101"));
    (void)RegisterMenuChild(QStringLiteral("JS_SFKHZB"), QStringLiteral("TFormJS101"));
    RegisterChildWindowClass<TFormJS102>(QStringLiteral("TFormJS102"));
    (void)RegisterMenuChild(QStringLiteral("JS_SFKMXB"), QStringLiteral("TFormJS102"));
    RegisterChildWindowClass<TFormJS107>(QStringLiteral("TFormJS107"));
    (void)RegisterMenuChild(QStringLiteral("JS_SFKFXB"), QStringLiteral("TFormJS107"));
}
