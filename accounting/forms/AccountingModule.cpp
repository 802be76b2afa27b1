#include "accounting/forms/AccountingModule.h"

#include "accounting/forms/FormZW_MakeJzpz.h"
#include "core/WindowRegistry.h"

void RegisterAccounting()
{
    RegisterMenuDialog(QStringLiteral("ZW_MakeJzpz"), DialogRunnerOf<TFormZW_MakeJzpz>());
}
