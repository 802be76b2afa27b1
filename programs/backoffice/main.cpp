// Kavrel, the back-office program.
#include "checkout/CheckoutModule.h"
#include "core/CoreModule.h"
#include "core/forms/ProgramBody.h"
#include "masterdata/MasterDataModule.h"
#include "members/MembersModule.h"
#include "purchasing/PurchasingModule.h"
#include "inventory/InventoryModule.h"
#include "settlement/SettlementModule.h"
#include "accounting/AccountingModule.h"
#include "sales/SalesModule.h"
#include "accountsets/AccountSetsModule.h"
#include "platform/ui/QtTranslations.h"

#include <QApplication>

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
    RegisterSales();
    RegisterAccountSets();
    RegisterCheckout();
    return RunBackOffice(QCoreApplication::applicationDirPath());
}
