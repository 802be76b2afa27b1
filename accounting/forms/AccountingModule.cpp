#include "accounting/forms/AccountingModule.h"

#include "accounting/VoucherWindows.h"
#include "accounting/forms/FormZW_Jzpz.h"
#include "accounting/forms/FormZW_JzpzQuery.h"
#include "accounting/forms/FormZW_MakeJzpz.h"
#include "core/WindowRegistry.h"

void RegisterAccounting()
{
    RegisterMenuDialog(QStringLiteral("ZW_MakeJzpz"), DialogRunnerOf<TFormZW_MakeJzpz>());
    const QString entry = QStringLiteral("TFormZW_Jzpz");
    RegisterChildWindowClass<TFormZW_Jzpz>(entry);
    (void)RegisterMenuChild(QStringLiteral("ZW_JZPZ"), entry);
    RegisterDocumentKind(QStringLiteral("JZPZ_ZB"), DocumentChildOpener(entry));
    RegisterChildWindowClass<TFormZW_JzpzQuery>(QStringLiteral("TFormZW_JzpzQuery"));
    (void)RegisterMenuChild(QStringLiteral("ZW_PZCX"), QStringLiteral("TFormZW_JzpzQuery"));
    RegisterPicker(VoucherEntryWindow, [](QWidget *owner, const VoucherWindowQuery &query) -> std::optional<Confirmed> {
        if (!TFormZW_Jzpz::CreateForDoc(owner, query.id))
            return std::nullopt;
        return Confirmed{};
    });
    RegisterPicker(VoucherCheckWindow, [](QWidget *owner, const VoucherWindowQuery &query) -> std::optional<Confirmed> {
        (void)ExecAndFree(TFormZW_JzpzShow::CreateForDoc(owner, query.id));
        return Confirmed{};
    });
}
