// Tillora, the point-of-sale program.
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
    return RunPointOfSale(QCoreApplication::applicationDirPath());
}
