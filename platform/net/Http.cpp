/*
 * Puts the public HTTP calls on top of the backend from the plugin kvnet. Text and byte fetches
 * collect the whole body in memory, while a download passes it on piece by piece; both go through
 * one helper that turns a plugin that cannot be loaded into an ordinary failure.
 */
#include "platform/net/Http.h"
#include "platform/loader/Plugin.h"
#include "platform/net/HostAddresses.h"
#include "platform/net/NetBackend.h"

#include <QIODevice>

// The plugin's one entry point. A program that links the backend's code itself (the updater, the
// tests) has it already.
extern "C" net::Backend *kv_net_backend() __attribute__((weak));

namespace net {

namespace {

// Loaded on the first request (thread-safe).
const lazy::LoadedBackend<Backend> &loaded()
{
    // The result is kept for the whole run, a failure included, so a plugin that failed to load is
    // not tried again.
    static const auto once = lazy::LoadBackend(kv_net_backend, QStringLiteral("kvnet"), "kv_net_backend");
    return once;
}

Outcome request(const QUrl &url, const RequestOptions &options, const Backend::OnPiece &onPiece, QByteArray *body)
{
    if (!loaded().backend)
        return Outcome::failure(QStringLiteral("网络插件不能加载：%1").arg(loaded().error));
    return loaded().backend->request(url, options, onPiece, body);
}

} // namespace

Result<QString> HttpGetText(const QUrl &url, int timeoutMs)
{
    RequestOptions options;
    options.timeoutMs = timeoutMs;
    const Result<QByteArray> body = HttpFetch(url, options);
    if (!body)
        return Outcome::failure(body.message());
    return QString::fromUtf8(body.value());
}

Result<QByteArray> HttpFetch(const QUrl &url, const RequestOptions &options)
{
    QByteArray body;
    if (const Outcome got = request(url, options, {}, &body); !got)
        return got;
    return body;
}

bool IsTransportAllowed(const QUrl &url, bool allowPlainHttp)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    if (allowPlainHttp || url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    return IsLoopbackAddress(url.host());
}

Outcome HttpDownload(const QUrl &url, QIODevice &sink, const DownloadOptions &options)
{
    if (!IsTransportAllowed(url, options.allowPlainHttp))
        return Outcome::failure(QStringLiteral("地址[%1]未加密，只能用 https 下载").arg(url.toString()));
    qint64 received = 0;
    RequestOptions get;
    get.timeoutMs = options.stallMs;
    // Capturing by reference works because request() returns only after the transfer has ended. A
    // short write returns false and stops it; the sink may then hold part of the body.
    return request(url, get, [&](const QByteArray &piece, qint64 total) {
        received += piece.size();
        if (options.progress)
            options.progress(received, total);
        return sink.write(piece) == piece.size();
    }, nullptr);
}

bool InternetReachable()
{
    return loaded().backend && loaded().backend->online();
}

} // namespace net
