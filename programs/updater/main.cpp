// Morvane, the updater. It links against nothing of the two programs but Qt's translations.
#include "platform/ui/QtTranslations.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ui::LoadQtTranslations();
    QMessageBox::information(nullptr, QStringLiteral("提示"), QStringLiteral("在线升级尚未提供。"));
    return 0;
}
