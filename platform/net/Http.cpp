#include "platform/net/Http.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace net {

namespace {

// Runs a request to its end; onData sees each piece of the body as it arrives (the rest stays in
// the reply for the caller when it is not given).
Outcome RunRequest(const QUrl &url, const RequestOptions &options, const std::function<bool(QNetworkReply &)> &onData,
                   QByteArray *body)
{
    const int timeoutMs = options.timeoutMs;
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    if (!options.contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, options.contentType);
    if (!options.userAgent.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, options.userAgent);
    QNetworkReply *reply = options.method == Method::Post ? manager.post(request, options.body) : manager.get(request);
    bool sinkFailed = false;
    if (onData)
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
            if (!sinkFailed && !onData(*reply)) {
                sinkFailed = true;
                reply->abort();
            }
        });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (onData && !sinkFailed && reply->bytesAvailable() > 0 && !onData(*reply))
        sinkFailed = true;

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    if (body && error == QNetworkReply::NoError)
        *body = reply->readAll();
    delete reply;
    if (sinkFailed)
        return Outcome::failure(QStringLiteral("无法写入下载的文件"));
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        return Outcome::failure(QStringLiteral("连接超时(%1秒)").arg(timeoutMs / 1000.0));
    if (status >= 400)
        return Outcome::failure(QStringLiteral("HTTP %1").arg(status));
    if (error != QNetworkReply::NoError)
        return Outcome::failure(errorText);
    return {};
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
    if (const Outcome got = RunRequest(url, options, {}, &body); !got)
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
    const QHostAddress host(url.host());
    return !host.isNull() && host.isLoopback();
}

Outcome HttpDownload(const QUrl &url, QIODevice &sink, const DownloadOptions &options)
{
    if (!IsTransportAllowed(url, options.allowPlainHttp))
        return Outcome::failure(QStringLiteral("地址[%1]未加密，只能用 https 下载").arg(url.toString()));
    qint64 received = 0;
    RequestOptions get;
    get.timeoutMs = options.stallMs;
    return RunRequest(url, get, [&](QNetworkReply &reply) {
        const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
        const QByteArray piece = reply.readAll();
        received += piece.size();
        if (options.progress)
            options.progress(received, length.isValid() ? length.toLongLong() : -1);
        return sink.write(piece) == piece.size();
    }, nullptr);
}

} // namespace net
