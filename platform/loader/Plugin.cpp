/*
 * Resolves a plugin's entry to an address or an error text, and runs entries that only hook code
 * in.
 */
#include "platform/loader/Plugin.h"

#include <QCoreApplication>
#include <QLibrary>

namespace lazy {

PluginEntry LoadPlugin(const QString &name, const char *entry)
{
    // QLibrary does not unload on destruction, so the returned address outlives this local object.
    QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/lib/") + name);
    if (void *function = reinterpret_cast<void *>(library.resolve(entry)))
        return {function, {}};
    return {nullptr, library.errorString()};
}

QString RunPlugin(void (*linked)(), const QString &name, const char *entry)
{
    if (linked) {
        linked();
        return {};
    }
    const PluginEntry plugin = LoadPlugin(name, entry);
    if (plugin.function)
        reinterpret_cast<void (*)()>(plugin.function)();
    return plugin.error;
}

} // namespace lazy
