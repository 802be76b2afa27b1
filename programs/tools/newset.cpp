// Registers an embedded account set in a program folder and makes its database, unless the
// registry already lists a set of that name: kv_newset FOLDER NAME FILE [demo]
#include "core/AccountDbCreation.h"
#include "core/DataModule.h"
#include "core/Registry.h"
#include "core/Startup.h"

#include <QCoreApplication>
#include <cstdio>

// Opens the registry of the given folder, creates the set's database and then adds its registry
// row. A name already listed ends with code 0 and changes nothing, so repeated runs are harmless;
// wrong usage gives 2 and a failure 1.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: kv_newset FOLDER NAME FILE [demo]\n");
        return 2;
    }
    const QString name = QString::fromLocal8Bit(argv[2]);
    AccountSetRow row;
    row.name = name;
    row.dbName1 = QString::fromLocal8Bit(argv[3]);
    const bool demo = argc > 4 && QByteArray(argv[4]) == "demo";

    OpenProgramFolder(QString::fromLocal8Bit(argv[1]));
    TFormDM dataModule;
    // OpenRegistry takes no argument and works through this global, so it must be set first.
    FormDM = &dataModule;
    if (const Outcome opened = OpenRegistry(); !opened) {
        std::fprintf(stderr, "registry: %s\n", qPrintable(opened.message()));
        return 1;
    }
    db::Connection &registry = dataModule.ZTConnection;
    if (registry.scalar("select count(*) from GG_ZT where MC=:mc", {{"mc", name}}).toInt() > 0)
        return 0;
    // The database comes before the row, so a failed creation leaves no entry behind.
    if (!CreateAccountDatabase(nullptr, row, {}, demo, 0, QString()))
        return 1;
    // Only the first set becomes the default. XH is the row count plus one: with two sets listed,
    // the new one gets 3.
    const bool first = registry.scalar("select count(*) from GG_ZT").toInt() == 0;
    if (!registry.exec("insert into GG_ZT (XH, MC, RQ, DBType, DBName1, DBName2, ServerName, UserID, TimeOut, \"Default\", ZTType) "
                       "select count(*) + 1, :mc, :rq, 0, :file, '', '127.0.0.1', 'sa', 15, :def, 0 from GG_ZT",
                       {{"mc", name}, {"rq", QDateTime::currentDateTime()}, {"file", row.dbName1}, {"def", first ? 1 : 0}})) {
        std::fprintf(stderr, "registry: %s\n", qPrintable(registry.lastError()));
        return 1;
    }
    std::printf("account set %s: %s\n", qPrintable(name), qPrintable(ResolveEmbeddedPath(row.dbName1)));
    return 0;
}
