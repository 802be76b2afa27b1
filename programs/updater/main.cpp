// Morvane, the updater: replaces the program files of its folder by newer ones from the download
// server of "Default.ini". It links nothing of the two programs.
#include "platform/ui/QtTranslations.h"
#include "programs/updater/FormMorvane.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ui::LoadQtTranslations();
    TFormMorvane window(QCoreApplication::applicationDirPath());
    window.show();
    return app.exec();
}
