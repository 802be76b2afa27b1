// Kavrel, the back-office program.
#include "checkout/forms/CheckoutModule.h"
#include "core/forms/CoreModule.h"
#include "core/forms/ProgramBody.h"
#include "masterdata/forms/MasterDataModule.h"
#include "members/forms/MembersModule.h"
#include "purchasing/forms/PurchasingModule.h"
#include "inventory/forms/InventoryModule.h"
#include "settlement/forms/SettlementModule.h"
#include "accounting/forms/AccountingModule.h"
#include "assets_hr/forms/AssetsHrModule.h"
#include "sales/forms/SalesModule.h"
#include "accountsets/forms/AccountSetsModule.h"
#include "queries/forms/QueriesModule.h"
#include "platform/ui/QtTranslations.h"

#include <QApplication>

// Starts the back office. The QApplication comes first because the translations and windows depend
// on it, and the modules are registered before RunBackOffice takes control. That call receives the
// folder of the executable, not the working directory, and its result becomes the exit code of the
// process.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ui::LoadQtTranslations();
    RegisterCore();
    registerMasterData();
    RegisterMembers();
    RegisterPurchasing();
    RegisterInventory();
    RegisterSettlement();
    RegisterAccounting();
    RegisterAssetsHr();
    RegisterSales();
    RegisterAccountSets();
    RegisterCheckout();
    RegisterQueries();
    return RunBackOffice(QCoreApplication::applicationDirPath());
}
