/*
 * Connects the sales windows to the rest of the program by name: window classes to menu items,
 * document kinds to the way their documents open, and picker keys to the functions that run them.
 * RegisterSales is the one entry; it registers the main document windows and pickers itself and
 * leaves the reports and the repair windows to local helpers. Menu items and document openers
 * refer to a child window by its class name as text, so that text must match the one the class was
 * registered under.
 */
#include "sales/forms/SalesModule.h"

#include "core/WindowRegistry.h"
#include "sales/forms/FormAssignJE1.h"
#include "sales/forms/FormAssignJE2.h"
#include "sales/forms/FormSH_GetGoods.h"
#include "sales/forms/FormSH_InputWXD.h"
#include "sales/forms/FormSH_Main.h"
#include "sales/forms/FormXS001.h"
#include "sales/forms/FormXS002.h"
#include "sales/forms/FormXS101.h"
#include "sales/forms/FormXS102.h"
#include "sales/forms/FormXS104.h"
#include "sales/forms/FormXS105.h"
#include "sales/forms/FormXS106.h"
#include "sales/forms/FormXS107.h"
#include "sales/forms/FormXS108.h"
#include "sales/forms/FormXS109.h"
#include "sales/forms/FormXS110.h"
#include "sales/forms/FormXS_BHD.h"
#include "sales/forms/FormXS_DHD.h"
#include "sales/forms/FormXS_QDYH.h"
#include "sales/forms/FormXS_THD.h"
#include "sales/forms/FormXS_XSD.h"
#include "sales/RepairOrders.h"
#include "sales/Replenishment.h"
#include "sales/SalesOrder.h"
#include "sales/SalesReturn.h"

namespace {

// The type and its name are passed separately and nothing compares them, so a wrong name goes
// unnoticed at compile time. The result of the menu registration is dropped on purpose by the
// cast.
template <typename Window>
void registerReport(const QString &windowClass, const QString &menuItem)
{
    RegisterChildWindowClass<Window>(windowClass);
    (void)RegisterMenuChild(menuItem, windowClass);
}

// Class numbers and menu item names follow no common order, so the pairing must be taken from
// these rows. A further report needs its header included and one row here.
void registerReports()
{
    registerReport<TFormXS001>(QStringLiteral("TFormXS001"), QStringLiteral("XS_DD_HZB"));
    registerReport<TFormXS002>(QStringLiteral("TFormXS002"), QStringLiteral("XS_DD_MXB"));
    registerReport<TFormXS101>(QStringLiteral("TFormXS101"), QStringLiteral("XS_KD_HZB"));
    registerReport<TFormXS102>(QStringLiteral("TFormXS102"), QStringLiteral("XS_KD_MXB"));
    registerReport<TFormXS104>(QStringLiteral("TFormXS104"), QStringLiteral("XS_GHSXSFX"));
    registerReport<TFormXS105>(QStringLiteral("TFormXS105"), QStringLiteral("XS_ZX"));
    registerReport<TFormXS106>(QStringLiteral("TFormXS106"), QStringLiteral("XS_LXB"));
    registerReport<TFormXS107>(QStringLiteral("TFormXS107"), QStringLiteral("XS_TC"));
    registerReport<TFormXS108>(QStringLiteral("TFormXS108"), QStringLiteral("XS_KD_RBB"));
    registerReport<TFormXS109>(QStringLiteral("TFormXS109"), QStringLiteral("XS_SK_MXB"));
    registerReport<TFormXS110>(QStringLiteral("TFormXS110"), QStringLiteral("XS_KLFXB"));
}

// The repair windows run modally on their keys.
std::optional<Confirmed> runRepairOrder(QWidget *parent, const RepairOrderQuery &query)
{
    // An empty order id opens a blank order, any other id the stored one. The dialog's result is
    // ignored: the caller gets Confirmed even after a cancel, unlike in runRepairParts.
    ExecAndFree(query.orderId.isEmpty() ? new TFormSH_InputWXD(parent) : TFormSH_InputWXD::CreateForOrder(parent, query.orderId));
    return Confirmed{};
}

std::optional<Confirmed> runRepairParts(QWidget *parent, const RepairPartsQuery &query)
{
    // The dialog works on the caller's own row, which is dereferenced below; without a row no
    // window opens and the answer is the same as for a cancel.
    if (!query.orderRow)
        return std::nullopt;
    const int result = ExecAndFree(TFormSH_GetGoods::CreateForRepair(parent, *query.orderRow, query.editable));
    return result == QDialog::Accepted ? std::optional<Confirmed>(Confirmed{}) : std::nullopt;
}

void registerRepairs()
{
    RegisterChildWindowClass<TFormSH_Main>(QStringLiteral("TFormSH_Main"));
    (void)RegisterMenuChild(QStringLiteral("FZ_SH"), QStringLiteral("TFormSH_Main"));
    RegisterPicker(RepairOrderWindow, PickerKey<Confirmed, RepairOrderQuery>::Function(runRepairOrder));
    RegisterPicker(RepairPartsWindow, PickerKey<Confirmed, RepairPartsQuery>::Function(runRepairParts));
    // Opened as a document, the repair is shown with editing off and without a parent; through the
    // picker above, the query decides whether it can be edited.
    RegisterDocumentKind(RepairHeaderTable, DocumentRowDialogOpener(RepairHeaderTable, [](db::Dataset &row) -> QDialog * {
                             return TFormSH_GetGoods::CreateForRepair(nullptr, row, false);
                         }));
}

} // namespace

// The delivery, return and order windows each take three steps: the class, its menu item, and the
// document kind that opens the same class by name. The kind is keyed by the document's header
// table.
void RegisterSales()
{
    RegisterChildWindowClass<TFormXS_XSD>(QStringLiteral("TFormXS_XSD"));
    (void)RegisterMenuChild(QStringLiteral("XS_XSD"), QStringLiteral("TFormXS_XSD"));
    registerReports();
    RegisterDocumentKind(DeliveryHeaderTable, DocumentChildOpener(QStringLiteral("TFormXS_XSD")));
    RegisterChildWindowClass<TFormXS_THD>(QStringLiteral("TFormXS_THD"));
    (void)RegisterMenuChild(QStringLiteral("XS_THD"), QStringLiteral("TFormXS_THD"));
    RegisterDocumentKind(ReturnTables.header, DocumentChildOpener(QStringLiteral("TFormXS_THD")));
    RegisterChildWindowClass<TFormXS_DHD>(QStringLiteral("TFormXS_DHD"));
    (void)RegisterMenuChild(QStringLiteral("XS_DHD"), QStringLiteral("TFormXS_DHD"));
    RegisterDocumentKind(SalesOrderTables.header, DocumentChildOpener(QStringLiteral("TFormXS_DHD")));
    // The key's two template arguments are the result and the query; the registered function must
    // have exactly this signature, an optional result from a parent and a query.
    RegisterPicker(SettlementSplitDialog, PickerKey<Confirmed, SettlementSplitQuery>::Function(RunSettlementSplit));
    RegisterPicker(PaymentDialog, PickerKey<Confirmed, PaymentQuery>::Function(RunPayment));
    // This kind opens as a dialog made from its type, so it needs neither a registered class name
    // nor a menu item here.
    RegisterDocumentKind(RequestHeaderTable, DocumentDialogOpener<TFormXS_BHD>());
    RegisterPicker(ReplenishmentRequestWindow, PickerKey<ReplenishmentShown, ReplenishmentQuery>::Function(RunReplenishmentRequest));
    RegisterPicker(SignOffWindow, PickerKey<Confirmed, SignOffQuery>::Function(RunSignOff));
    registerRepairs();
}
