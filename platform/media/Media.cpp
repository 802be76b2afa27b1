#include "platform/media/Media.h"
#include "platform/loader/Plugin.h"

// The plugin's one entry point. A program that links the backend's code itself (the tests) has it
// already.
extern "C" media::Backend *kv_media_backend() __attribute__((weak));

namespace media {

namespace {

// Loaded on the first call (thread-safe).
const lazy::LoadedBackend<Backend> &loaded()
{
    static const auto once = lazy::LoadBackend(kv_media_backend, QStringLiteral("kvmedia"), "kv_media_backend");
    return once;
}

} // namespace

Backend *Multimedia()
{
    return loaded().backend;
}

QString MultimediaError()
{
    return loaded().backend ? QString() : QStringLiteral("多媒体插件不能加载：%1").arg(loaded().error);
}

} // namespace media
