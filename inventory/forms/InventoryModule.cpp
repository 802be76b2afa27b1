#include "inventory/forms/InventoryModule.h"

#include "core/WindowRegistry.h"
#include "inventory/forms/FormKC_BSD.h"
#include "inventory/forms/FormKC_CLD_POS.h"
#include "inventory/forms/FormKC_DBD.h"
#include "inventory/forms/FormKC_DRQR.h"
#include "inventory/forms/FormKC_TJD.h"
#include "inventory/forms/FormKC_TZD.h"
#include "inventory/forms/FormKC_PDD.h"

namespace {

template <class Window>
void registerKind(const QString &code)
{
    const QString windowClass = QStringLiteral("TFormKC_") + code;
    RegisterChildWindowClass<Window>(windowClass);
    (void)RegisterMenuChild(QStringLiteral("KC_") + code, windowClass);
    RegisterDocumentKind(code + QStringLiteral("_ZB"), DocumentChildOpener(windowClass));
}

// The counter's split run modally on the sale's current line; the codes it hands back.
std::optional<PackSplitDone> runCounterPackSplit(QWidget *parent, const PackSplitQuery &query)
{
    if (!query.saleHeader || !query.saleLines)
        return std::nullopt;
    auto *window = new TFormKC_CLD_POS(parent, *query.saleHeader, *query.saleLines);
    window->exec();
    const PackSplitDone done = window->result();
    delete window;
    return done;
}

} // namespace

void RegisterInventory()
{
    registerKind<TFormKC_BSD>(QStringLiteral("BSD"));
    registerKind<TFormKC_BYD>(QStringLiteral("BYD"));
    registerKind<TFormKC_ORD>(QStringLiteral("ORD"));
    registerKind<TFormKC_OCD>(QStringLiteral("OCD"));
    registerKind<TFormKC_DBD>(QStringLiteral("DBD"));
    RegisterChildWindowClass<TFormKC_DRQR>(QStringLiteral("TFormKC_DRQR"));
    (void)RegisterMenuChild(QStringLiteral("KC_DRQR"), QStringLiteral("TFormKC_DRQR"));
    registerKind<TFormKC_TZD>(QStringLiteral("TZD"));
    registerKind<TFormKC_TJD>(QStringLiteral("TJD"));
    registerKind<TFormKC_PDD>(QStringLiteral("PDD"));
    RegisterPicker(CounterPackSplitWindow, PickerKey<PackSplitDone, PackSplitQuery>::Function(runCounterPackSplit));
}
