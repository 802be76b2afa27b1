/*
 * Runs each request on its own network manager and waits in a local event loop until the reply
 * finishes, then turns the reply's state into an Outcome. The body is either handed over in pieces
 * or read whole after success.
 */
#include "platform/net/NetBackend.h"

#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace net {

namespace {

class QtBackend : public Backend {
public:
    Outcome request(const QUrl &url, const RequestOptions &options, const OnPiece &onPiece, QByteArray *body) override
    {
        const int timeoutMs = options.timeoutMs;
        QNetworkAccessManager manager;
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        // Qt counts the time in which no bytes move, so a slow but steady transfer goes on. Expiry
        // aborts the reply.
        request.setTransferTimeout(timeoutMs);
        if (!options.contentType.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, options.contentType);
        if (!options.userAgent.isEmpty())
            request.setHeader(QNetworkRequest::UserAgentHeader, options.userAgent);
        QNetworkReply *reply = options.method == Method::Post ? manager.post(request, options.body) : manager.get(request);
        bool sinkFailed = false;
        const auto deliver = [&] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            return onPiece(reply->readAll(), length.isValid() ? length.toLongLong() : -1);
        };
        if (onPiece)
            QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
                // The flag is set before abort(), which finishes the reply, so no further piece is
                // delivered and the cause is known below.
                if (!sinkFailed && !deliver()) {
                    sinkFailed = true;
                    reply->abort();
                }
            });
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // A reply that has already finished would not signal again, so the loop is skipped. User
        // input is held back while waiting; timers and network events still run.
        if (!reply->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        // Hands over bytes that are still buffered when the reply finishes.
        if (onPiece && !sinkFailed && reply->bytesAvailable() > 0 && !deliver())
            sinkFailed = true;

        // Status, error and text are copied out because the reply is deleted before they are
        // judged.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QNetworkReply::NetworkError error = reply->error();
        const QString errorText = reply->errorString();
        if (body && error == QNetworkReply::NoError)
            *body = reply->readAll();
        delete reply;
        // Tested first, since the abort after a failed write also reports OperationCanceledError
        // and would read as a time-out.
        if (sinkFailed)
            return Outcome::failure(QStringLiteral("无法写入下载的文件"));
        if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
            return Outcome::failure(QStringLiteral("连接超时(%1秒)").arg(timeoutMs / 1000.0));
        // Comes before the general error so that a 404 is reported as "HTTP 404" and not as Qt's
        // text.
        if (status >= 400)
            return Outcome::failure(QStringLiteral("HTTP %1").arg(status));
        if (error != QNetworkReply::NoError)
            return Outcome::failure(errorText);
        return {};
    }

    bool online() override
    {
        // The instance is null until a backend is loaded, so the first call loads one and later
        // calls reuse it.
        if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
            return false;
        const QNetworkInformation *information = QNetworkInformation::instance();
        return information && information->reachability() == QNetworkInformation::Reachability::Online;
    }
};

} // namespace

} // namespace net

// The plugin's one entry point.
extern "C" net::Backend *kv_net_backend()
{
    static net::QtBackend backend;
    return &backend;
}
