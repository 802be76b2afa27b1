// Kavrel, the back-office program.
#include "core/Startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return RunBackOffice(QCoreApplication::applicationDirPath());
}
