// The settings file reader: every section and key read in each form, then one write.
#include "platform/settings/IniFile.h"
#include "testing/fuzz/FuzzDriver.h"

int fuzzOne(const uint8_t *data, size_t size)
{
    IniFile ini(fuzz::inputFile(data, size, ".ini"));
    const QStringList sections = ini.readSections();
    for (const QString &section : sections) {
        ini.readSectionValues(section);
        for (const QString &key : ini.readSection(section)) {
            ini.readInteger(section, key);
            ini.readFloat(section, key);
            ini.readBool(section, key);
        }
    }
    ini.writeString(sections.value(0, QStringLiteral("系统")), QStringLiteral("键"), QStringLiteral("值"));
    return 0;
}
