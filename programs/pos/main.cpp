// Tillora, the point-of-sale program.
#include "core/CoreModule.h"
#include "core/DataModule.h"
#include "core/Startup.h"
#include "masterdata/MasterDataModule.h"
#include "members/MembersModule.h"
#include "platform/ui/Messages.h"
#include "platform/ui/QtTranslations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ui::LoadQtTranslations();
    RegisterCore();
    registerMasterData();
    RegisterMembers();
    SetProcessFormats();
    OpenProgramFolder(QCoreApplication::applicationDirPath());
    if (!StartupCheck(PosRole))
        return 0;
    TFormDM dataModule;
    FormDM = &dataModule;
    ActivateSkin();
    ui::ShowMsg(nullptr, QStringLiteral("前台销售程序的登录窗口尚未提供。"), ProductTitle + QStringLiteral("-前台销售"));
    FormDM = nullptr;
    return 0;
}
