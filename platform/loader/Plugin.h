#pragma once
// The program's own plugins: code on heavy libraries (Qt Multimedia, Qt Network, Qt PrintSupport,
// Qt Charts) built as lib/<name>.so of the program folder and loaded on its first use, so the
// start does not load it.
#include <QString>

namespace lazy {

struct PluginEntry {
    void *function = nullptr; // nullptr when the plugin cannot be loaded
    QString error;            // why, empty otherwise
};

// The function `entry` of the plugin `name`, searched in the program's own lib/ folder only: a
// plugin is code, never taken from elsewhere. The plugin stays loaded.
PluginEntry LoadPlugin(const QString &name, const char *entry);

// Runs a plugin's entry `void entry()`, which hooks the plugin's code into the program: the
// program's own copy when it links that code (linked is then set), else the plugin's. Empty, or
// why the plugin cannot be loaded.
QString RunPlugin(void (*linked)(), const QString &name, const char *entry);

template <typename Backend>
struct LoadedBackend {
    Backend *backend = nullptr; // nullptr when the plugin cannot be loaded
    QString error;              // why, empty otherwise
};

// A plugin's backend: the program's own copy when it links the plugin's code (linked, a weak
// symbol, is then set), else what the plugin's entry point gives.
template <typename Backend>
LoadedBackend<Backend> LoadBackend(Backend *(*linked)(), const QString &name, const char *entry)
{
    if (linked)
        return {linked(), {}};
    const PluginEntry plugin = LoadPlugin(name, entry);
    if (!plugin.function)
        return {nullptr, plugin.error};
    return {reinterpret_cast<Backend *(*)()>(plugin.function)(), {}};
}

} // namespace lazy
