/*
 * Connects the accounting windows to the window registry, so that menus, document links and other
 * subsystems reach them by key without including their headers. Dialogs are registered with a
 * runner, while child windows are registered under a class name that a menu key then refers to.
 * The two voucher pickers adapt the windows' CreateForDoc functions to the registry's query and
 * result types.
 */
#include "accounting/forms/AccountingModule.h"

#include "accounting/VoucherWindows.h"
#include "accounting/forms/FormZW_BalanceTables.h"
#include "accounting/forms/FormZW_JZ.h"
#include "accounting/forms/FormZW_Jzpz.h"
#include "accounting/forms/FormZW_JzpzQuery.h"
#include "accounting/forms/FormZW_Ledgers.h"
#include "accounting/forms/FormZW_MakeJzpz.h"
#include "accounting/forms/FormZW_Statements.h"
#include "core/WindowRegistry.h"

void RegisterAccounting()
{
    RegisterMenuDialog(QStringLiteral("ZW_MakeJzpz"), DialogRunnerOf<TFormZW_MakeJzpz>());
    RegisterMenuDialog(QStringLiteral("ZW_JZ"), DialogRunnerOf<TFormZW_JZ>());
    // One string serves the class, the menu entry and the document opener.
    // TFormZW_Jzpz::CreateForDoc looks the window up by the same text, so a change here must be
    // made there as well.
    const QString entry = QStringLiteral("TFormZW_Jzpz");
    RegisterChildWindowClass<TFormZW_Jzpz>(entry);
    (void)RegisterMenuChild(QStringLiteral("ZW_JZPZ"), entry);
    RegisterDocumentKind(QStringLiteral("JZPZ_ZB"), DocumentChildOpener(entry));
    RegisterChildWindowClass<TFormZW_JzpzQuery>(QStringLiteral("TFormZW_JzpzQuery"));
    (void)RegisterMenuChild(QStringLiteral("ZW_PZCX"), QStringLiteral("TFormZW_JzpzQuery"));
    RegisterChildWindowClass<TFormZW_ZZ>(QStringLiteral("TFormZW_ZZ"));
    (void)RegisterMenuChild(QStringLiteral("ZW_ZZ"), QStringLiteral("TFormZW_ZZ"));
    RegisterChildWindowClass<TFormZW_MXZ>(QStringLiteral("TFormZW_MXZ"));
    (void)RegisterMenuChild(QStringLiteral("ZW_MXZ"), QStringLiteral("TFormZW_MXZ"));
    RegisterChildWindowClass<TFormZW_KMYEB>(QStringLiteral("TFormZW_KMYEB"));
    (void)RegisterMenuChild(QStringLiteral("ZW_KMYEB"), QStringLiteral("TFormZW_KMYEB"));
    RegisterChildWindowClass<TFormZW_KMSSPHB>(QStringLiteral("TFormZW_KMSSPHB"));
    (void)RegisterMenuChild(QStringLiteral("ZW_KMSSPHB"), QStringLiteral("TFormZW_KMSSPHB"));
    RegisterChildWindowClass<TFormZW_LRB>(QStringLiteral("TFormZW_LRB"));
    (void)RegisterMenuChild(QStringLiteral("ZW_LRB"), QStringLiteral("TFormZW_LRB"));
    RegisterChildWindowClass<TFormZW_ZCFZB>(QStringLiteral("TFormZW_ZCFZB"));
    (void)RegisterMenuChild(QStringLiteral("ZW_ZCFZB"), QStringLiteral("TFormZW_ZCFZB"));
    // The result tells whether the window could be shown, not whether the user did anything in it:
    // the call returns while the window stays open.
    RegisterPicker(VoucherEntryWindow, [](QWidget *owner, const VoucherWindowQuery &query) -> std::optional<Confirmed> {
        if (!TFormZW_Jzpz::CreateForDoc(owner, query.id))
            return std::nullopt;
        return Confirmed{};
    });
    // ExecAndFree runs the dialog and disposes of it. Its result is dropped, so the caller gets
    // Confirmed however the dialog was closed.
    RegisterPicker(VoucherCheckWindow, [](QWidget *owner, const VoucherWindowQuery &query) -> std::optional<Confirmed> {
        (void)ExecAndFree(TFormZW_JzpzShow::CreateForDoc(owner, query.id));
        return Confirmed{};
    });
}
