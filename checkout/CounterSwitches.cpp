/*
 * Loads and stores the counter's switches through one table that pairs an ini key with a struct
 * member, so both directions use the same keys and a row added there is read and written alike.
 */
#include "checkout/CounterSwitches.h"

#include "core/DataModule.h"
#include "platform/settings/IniFile.h"

namespace {

const QString PosSection = QStringLiteral("POS");

struct SwitchKey {
    const char *key;
    bool CounterSwitches::*value;
};
const SwitchKey SwitchKeys[] = {{"DH", &CounterSwitches::newNumber},
                                {"QX", &CounterSwitches::openDrawer},
                                {"DY", &CounterSwitches::printReceipt},
                                {"LJ", &CounterSwitches::addUpSame},
                                {"BX", &CounterSwitches::needSalesman}};

} // namespace

CounterSwitches ReadCounterSwitches()
{
    CounterSwitches switches;
    if (!DefaultIni)
        return switches;
    // The member's current value is the fallback, so the defaults live in the struct alone.
    for (const SwitchKey &key : SwitchKeys)
        switches.*key.value = DefaultIni->readBool(PosSection, QLatin1String(key.key), switches.*key.value);
    return switches;
}

bool WriteCounterSwitches(const CounterSwitches &switches)
{
    bool written = DefaultIni != nullptr;
    // The && stops writing at the first failure, though keys written before it stay written.
    for (const SwitchKey &key : SwitchKeys)
        written = written && DefaultIni->writeBool(PosSection, QLatin1String(key.key), switches.*key.value);
    return written;
}
