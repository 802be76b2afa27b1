/*
 * Connects the inventory windows to the rest of the program by name. Document windows are
 * registered twice, as a menu target and as the opener for their header table, while reports get a
 * menu target only. The counter's split is registered as a picker, so a caller reaches it by key
 * and gets a result back. The lending reports share one window class and are registered in a loop.
 */
#include "inventory/forms/InventoryModule.h"

#include "core/WindowRegistry.h"
#include "inventory/SplitAssembly.h"
#include "inventory/forms/FormCX_TZ.h"
#include "inventory/TransferReports.h"
#include "inventory/forms/FormKC_BSD.h"
#include "inventory/forms/FormKC_CLD.h"
#include "inventory/forms/FormKC_CLD_POS.h"
#include "inventory/forms/FormKC_DBD.h"
#include "inventory/forms/FormKC_DRQR.h"
#include "inventory/forms/FormKC_TJD.h"
#include "inventory/forms/FormKC_TZD.h"
#include "inventory/forms/FormKC_ZZD.h"
#include "inventory/forms/FormKC_PDD.h"
#include "inventory/forms/FormKc003.h"
#include "inventory/forms/StockReportWindows.h"
#include "inventory/forms/FormKc109.h"
#include "inventory/forms/FormKcLending.h"

namespace {

// The window TFormKC_<name> on the menu item KC_<name>, opening the documents of kind's header table.
template <class Window>
void registerKind(const QString &name, const QString &kind)
{
    // For name and kind "BSD" this gives the window TFormKC_BSD, the menu item KC_BSD and the
    // header table BSD_ZB.
    const QString windowClass = QStringLiteral("TFormKC_") + name;
    RegisterMenuChildClass<Window>(QStringLiteral("KC_") + name, windowClass);
    RegisterDocumentKind(kind + QStringLiteral("_ZB"), DocumentChildOpener(windowClass));
}

// Short form for kinds whose code is also the suffix of the window and menu names.
template <class Window>
void registerKind(const QString &code)
{
    registerKind<Window>(code, code);
}

// The counter's split run modally on the sale's current line; the codes it hands back.
std::optional<PackSplitDone> runCounterPackSplit(QWidget *parent, const PackSplitQuery &query)
{
    // Both datasets are dereferenced below, so a query lacking either one ends here without a
    // result.
    if (!query.saleHeader || !query.saleLines)
        return std::nullopt;
    auto *window = new TFormKC_CLD_POS(parent, *query.saleHeader, *query.saleLines);
    window->exec();
    // The result is copied out before the window is deleted, since it belongs to the window.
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
    // Registered for the menu alone: no header table is tied to this window.
    RegisterMenuChildClass<TFormKC_DRQR>(QStringLiteral("KC_DRQR"), QStringLiteral("TFormKC_DRQR"));
    registerKind<TFormKC_TZD>(QStringLiteral("TZD"));
    registerKind<TFormKC_TJD>(QStringLiteral("TJD"));
    registerKind<TFormKC_PDD>(QStringLiteral("PDD"));
    registerKind<TFormKC_CLD>(QStringLiteral("CLD"));
    // The document kind comes from the assembly rules, so the table name follows them even if it
    // differs from the menu suffix.
    registerKind<TFormKC_ZZD>(QStringLiteral("ZZD"), AssemblyKind().code);
    RegisterMenuChildClass<TFormKc001>(QStringLiteral("KC_KCMXB"), QStringLiteral("TFormKc001"));
    RegisterMenuChildClass<TFormKc002>(QStringLiteral("KC_KCHZB"), QStringLiteral("TFormKc002"));
    RegisterMenuChildClass<TFormKc003>(QStringLiteral("KC_KCBJ"), QStringLiteral("TFormKc003"));
    RegisterMenuChildClass<TFormCX_TZ>(QStringLiteral("KC_TZ"), QStringLiteral("TFormCX_TZ"));
    RegisterPicker(CounterPackSplitWindow, PickerKey<PackSplitDone, PackSplitQuery>::Function(runCounterPackSplit));
    RegisterMenuChildClass<TFormKc109>(QStringLiteral("KC_DBMXB"), QStringLiteral("TFormKc109"));
    for (const auto &[item, report] : {std::pair{"KC_JRMXB", &BorrowedGoodsReport()}, std::pair{"KC_JCMXB", &LentGoodsReport()}}) {
        // The opener runs after this loop has ended, so it captures a plain pointer by value. The
        // report pointed to must live as long as windows can be opened.
        const LendingReport *lending = report;
        RegisterChildWindow(QLatin1String(lending->windowClass),
                            [lending](QWidget *owner) -> QWidget * { return new TFormKcLending(owner, *lending); });
        (void)RegisterMenuChild(QLatin1String(item), QLatin1String(lending->windowClass));
    }
}
