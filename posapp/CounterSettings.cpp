/*
 * Carries the till's device settings between the CounterDevices struct, the login state's globals
 * and the [Public] section of DefaultIni, and supplies the choices offered for them.
 * LoadedCounterDevices reads the globals and TryDrawerSettings overwrites the three drawer ones,
 * while SaveCounterDevices writes to the ini and does not assign the globals. DrawerProgramAllowed
 * therefore compares with the ini, the one place a drawer test leaves unchanged.
 */
#include "posapp/CounterSettings.h"

#include "core/CashDrawer.h"
#include "core/DataModule.h"
#include "core/Settings.h"
#include "members/devices/CardReader.h"

#include <QDir>
#include <QSet>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace {

const QString PublicSection = QStringLiteral("Public");

// Ties an ini key to the struct member holding its value, so one loop can write them all. The card
// keys have no row in the table below, which keeps them out of that plain-text loop.
struct DeviceKey {
    const char *key;
    QString CounterDevices::*value;
};
const DeviceKey DeviceKeys[] = {{"QXFS", &CounterDevices::drawerPort},       {"QXBTL", &CounterDevices::drawerBaud},
                                {"QXSTR", &CounterDevices::drawerCommand},   {"GXType", &CounterDevices::displayModel},
                                {"GXPort", &CounterDevices::displayPort},    {"CardType", &CounterDevices::cardReaderModel},
                                {"CardPort", &CounterDevices::cardReaderPort}, {"JSFS", &CounterDevices::settlement},
                                {"SRF", &CounterDevices::inputMethod}};

// numbered("COM", 3) gives COM1, COM2, COM3; a count of 0 gives an empty list.
QStringList numbered(const QString &prefix, int count)
{
    QStringList names;
    for (int n = 1; n <= count; ++n)
        names << prefix + QString::number(n);
    return names;
}

// The ibus engines of one component file.
void addIbusEngines(const QString &path, QSet<QString> &names)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QXmlStreamReader xml(&file);
    // An ibus component has a <name> of its own outside its engines; this flag keeps that one out
    // of the result.
    bool inEngine = false;
    // Malformed XML also ends the loop, since atEnd() turns true on an error; the names found
    // before it are kept.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("engine"))
            inEngine = true;
        else if (xml.isEndElement() && xml.name() == QLatin1String("engine"))
            inEngine = false;
        else if (inEngine && xml.isStartElement() && xml.name() == QLatin1String("name")) {
            const QString name = xml.readElementText().trimmed();
            if (!name.isEmpty())
                names.insert(name);
        }
    }
}

// The Name= of an fcitx input-method file.
void addFcitxMethod(const QString &path, QSet<QString> &names)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // The "=" is part of the test, so a translated line such as "Name[zh_CN]=" is passed over.
        // The 5 below is the length of "Name=".
        if (line.startsWith(QLatin1String("Name="))) {
            const QString name = line.mid(5).trimmed();
            if (!name.isEmpty())
                names.insert(name);
            // The first Name= line decides, even when it is empty.
            return;
        }
    }
}

} // namespace

CounterDevices LoadedCounterDevices()
{
    // Filled by position: the order must follow the declarations in CounterDevices, and as those
    // members are all QString, a swap would still compile. The two card keys stay empty, which a
    // later save takes as "keep the stored ones".
    return {DrawerPort,      DrawerBaud,    DrawerCommand,     DisplayModel,   DisplayPort,
            CardReaderModel, CardReaderPort, DefaultSettlement, InputMethodName};
}

void TryDrawerSettings(const CounterDevices &devices)
{
    // Nothing here restores the former values; they stay replaced until something assigns these
    // globals again.
    DrawerPort = devices.drawerPort;
    DrawerCommand = devices.drawerCommand;
    DrawerBaud = devices.drawerBaud;
}

Outcome DrawerProgramAllowed(const CounterDevices &devices, bool administrator)
{
    if (administrator || devices.drawerPort != DrawerProgramPort)
        return {};
    // Read from the file and not from DrawerPort and DrawerCommand, which TryDrawerSettings may
    // have changed. Without an open ini both are empty and the request is refused.
    const QString storedPort = DefaultIni ? DefaultIni->readString(PublicSection, QStringLiteral("QXFS")) : QString();
    const QString storedCommand = DefaultIni ? DefaultIni->readString(PublicSection, QStringLiteral("QXSTR")) : QString();
    // Port and command must both match: a command stored while the port was COM1 does not entitle
    // anyone to switch to the program port.
    if (storedPort == DrawerProgramPort && storedCommand == devices.drawerCommand)
        return {};
    return Outcome::failure(QStringLiteral("只有管理员才能设置以[指令]方式弹出钱箱的程序！"));
}

Outcome SaveCounterDevices(const CounterDevices &devices, bool administrator)
{
    // The refusals stand before the first write, so a refused save leaves the stored settings as
    // they were.
    if (const Outcome allowed = DrawerProgramAllowed(devices, administrator); !allowed)
        return allowed;
    if (!DefaultIni)
        return Outcome::failure(QStringLiteral("没有打开设置文件"));
    // With both keys empty this block is skipped, so saving the other settings needs no
    // administrator on their account.
    if (!devices.cardChipKey.isEmpty() || !devices.cardRfKey.isEmpty()) {
        if (!administrator)
            return Outcome::failure(QStringLiteral("只有管理员才能设置读卡器的卡密码！"));
        if (const Outcome keys = StoreCardKeys(devices.cardChipKey, devices.cardRfKey); !keys)
            return keys;
    }
    // Keys are written one by one, and the first failure ends the loop with the earlier ones
    // already handed to the ini.
    for (const DeviceKey &key : DeviceKeys)
        if (!DefaultIni->writeString(PublicSection, QLatin1String(key.key), devices.*key.value))
            return Outcome::failure(QStringLiteral("无法写入设置文件") + DefaultIni->path());
    return {};
}

const QStringList &DrawerPorts()
{
    // Fourteen entries. DrawerProgramPort is used instead of its text so that the choice equals
    // what DrawerProgramAllowed compares.
    static const QStringList ports = QStringList{QStringLiteral("LPT1"), QStringLiteral("LPT2"), QStringLiteral("LPT3")}
                                     + numbered(QStringLiteral("COM"), 6) + numbered(QStringLiteral("USB"), 3)
                                     + QStringList{DrawerProgramPort, QStringLiteral("驱动")};
    return ports;
}

const QStringList &DrawerBauds()
{
    static const QStringList bauds = {QStringLiteral("1800"), QStringLiteral("4800"), QStringLiteral("9600"),
                                      QStringLiteral("19200")};
    return bauds;
}

const QStringList &DrawerCommands()
{
    // The leading number is part of the offered text; nothing here strips it.
    static const QStringList commands = {
        QStringLiteral("01:chr(27)+'p'+chr(7)"),
        QStringLiteral("02:Chr(27)+'p'+Chr(0)+Chr(17)+Chr(8)"),
        QStringLiteral("03:Chr(27)+'p'+Chr(0)+Chr(5)+Chr(255)"),
        QStringLiteral("04:Chr(27)+'p'+Chr(0)+Chr(50)+Chr(200)"),
        QStringLiteral("05:Chr(27)+'p'+Chr(0)+Chr(60)+Chr(255)"),
        QStringLiteral("06:Chr(27)+'p'+Chr(0)+Chr(60)+Chr(240)"),
        QStringLiteral("07:Chr(27)+'p'+Chr(0)+Chr(100)+Chr(150)")};
    return commands;
}

const QStringList &DisplayModels()
{
    static const QStringList models = {QStringLiteral("HK-VC110"), QStringLiteral("VT-LED8CV"),
                                       QStringLiteral("DIY PD-LED8"), QStringLiteral("LANPOS IC-851")};
    return models;
}

const QStringList &DisplayPorts()
{
    // Built on the first call and kept, so the returned reference stays valid, as with the other
    // lists.
    static const QStringList ports = numbered(QStringLiteral("COM"), 8);
    return ports;
}

const QStringList &CardReaderPorts()
{
    static const QStringList ports = numbered(QStringLiteral("COM"), 8) + QStringList{QStringLiteral("USB")};
    return ports;
}

QStringList InstalledInputMethods(const QStringList &dataRoots)
{
    const QStringList roots =
        dataRoots.isEmpty() ? QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation) : dataRoots;
    // A set, because the same engine may turn up under several roots or in both fcitx folders.
    QSet<QString> names;
    for (const QString &root : roots) {
        // A folder that does not exist simply yields no entries.
        const QDir ibus(root + QStringLiteral("/ibus/component"));
        for (const QString &file : ibus.entryList({QStringLiteral("*.xml")}, QDir::Files))
            addIbusEngines(ibus.filePath(file), names);
        for (const char *folder : {"/fcitx5/inputmethod", "/fcitx/inputmethod"}) {
            const QDir fcitx(root + QLatin1String(folder));
            for (const QString &file : fcitx.entryList({QStringLiteral("*.conf")}, QDir::Files))
                addFcitxMethod(fcitx.filePath(file), names);
        }
    }
    QStringList sorted(names.begin(), names.end());
    // QSet has no fixed order; sorting keeps the list the same from one call to the next.
    sorted.sort();
    return sorted;
}
