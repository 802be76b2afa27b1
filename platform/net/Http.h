#pragma once
// Plain HTTP requests of the programs, with a time-out; run to completion before returning (the
// caller's event loop keeps turning meanwhile). Qt Network is loaded with the plugin lib/kvnet.so
// on the first request.
#include "platform/Outcome.h"

#include <QString>
#include <QUrl>
#include <functional>

class QIODevice;

namespace net {

// The body of a GET of the address as text (UTF-8), following redirects. A failure names its
// reason: the time-out, the HTTP status or the network error.
Result<QString> HttpGetText(const QUrl &url, int timeoutMs);

enum class Method { Get, Post };
struct RequestOptions {
    Method method = Method::Get;
    QByteArray body;          // of a POST
    QByteArray contentType;   // none when empty
    QByteArray userAgent;     // Qt's own when empty
    int timeoutMs = 15000;    // the whole request; expiry is a failure
};

// The body of the request as bytes. TLS is verified, redirects to a less safe address are not
// followed; a failure names its reason as HttpGetText does.
Result<QByteArray> HttpFetch(const QUrl &url, const RequestOptions &options);

// Plain http is taken only for a loopback host or when the caller allows it; https otherwise.
bool IsTransportAllowed(const QUrl &url, bool allowPlainHttp);

struct DownloadOptions {
    int stallMs = 30000;          // no byte for this long fails the transfer
    bool allowPlainHttp = false;
    std::function<void(qint64 received, qint64 total)> progress;
};

// Streams the body of a GET into the sink. TLS errors, redirects to a less safe address and a
// body cut short of its announced length fail it.
Outcome HttpDownload(const QUrl &url, QIODevice &sink, const DownloadOptions &options);

// Whether the system reports the internet reachable; false when the plugin cannot be loaded.
bool InternetReachable();

} // namespace net
