// Tillora, the point-of-sale program.
#include "checkout/CheckoutModule.h"
#include "core/CoreModule.h"
#include "masterdata/MasterDataModule.h"
#include "members/MembersModule.h"
#include "platform/ui/QtTranslations.h"
#include "posapp/PosAppModule.h"
#include "posapp/forms/PosProgram.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ui::LoadQtTranslations();
    RegisterCore();
    registerMasterData();
    RegisterMembers();
    RegisterPosApp();
    RegisterCheckout();
    return RunPointOfSale(QCoreApplication::applicationDirPath());
}
