// Tillora, the point-of-sale program.
#include "accountsets/forms/AccountSetsModule.h"
#include "checkout/forms/CheckoutModule.h"
#include "core/forms/CoreModule.h"
#include "inventory/forms/InventoryModule.h"
#include "masterdata/forms/MasterDataModule.h"
#include "members/forms/MembersModule.h"
#include "platform/ui/QtTranslations.h"
#include "posapp/forms/PosAppModule.h"
#include "posapp/forms/PosProgram.h"

#include <QApplication>

// Starts the counter program: application object, translations and module registrations come
// first, then RunPointOfSale runs on the folder of the executable and supplies the exit code. It
// registers fewer modules than the back office, plus its own.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ui::LoadQtTranslations();
    RegisterCore();
    registerMasterData();
    RegisterMembers();
    RegisterPosApp();
    RegisterInventory(); // the counter's pack split
    RegisterCheckout();
    RegisterUpgradeWindow();
    return RunPointOfSale(QCoreApplication::applicationDirPath());
}
