#include "platform/media/Media.h"

#include <QCoreApplication>
#include <QLibrary>

// The plugin's one entry point. A program that links the backend's code itself (the tests) has it
// already.
extern "C" media::Backend *kv_media_backend() __attribute__((weak));

namespace media {

namespace {

struct Loaded {
    Backend *backend = nullptr;
    QString error;
};

// Only the program's own folder is searched: a plugin is code, never taken from elsewhere.
Loaded load()
{
    if (kv_media_backend)
        return {kv_media_backend(), {}};
    QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/lib/kvmedia"));
    using Entry = Backend *(*)();
    if (const auto entry = reinterpret_cast<Entry>(library.resolve("kv_media_backend")))
        return {entry(), {}};
    return {nullptr, QStringLiteral("多媒体插件不能加载：%1").arg(library.errorString())};
}

const Loaded &loaded()
{
    static const Loaded once = load();
    return once;
}

} // namespace

Backend *Multimedia()
{
    return loaded().backend;
}

QString MultimediaError()
{
    return loaded().error;
}

} // namespace media
