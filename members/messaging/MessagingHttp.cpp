/*
 * Sends one message request and returns the reply body or a failure whose text has the address
 * removed. The endpoints are one process-wide object, so a repoint affects later requests, their
 * timeout included.
 */
#include "members/messaging/MessagingHttp.h"

#include "members/messaging/MessagingEndpoints.h"
#include "platform/net/Http.h"

#include <QUrl>

namespace {

MessagingEndpoints &Endpoints()
{
    static MessagingEndpoints endpoints;
    return endpoints;
}

// The reason without any form of the address in it.
QString WithoutAddress(QString reason, const QUrl &url)
{
    // The order matters: the forms with the query go first. If the address without its query were
    // replaced first, the full forms would no longer match and the query with its account values
    // would stay in the text. Empty forms are skipped, because replacing an empty string would
    // insert the marker between all characters.
    for (const QString &form : {url.toString(), QString::fromUtf8(url.toEncoded()), url.toDisplayString(),
                                url.toString(QUrl::RemoveQuery)})
        if (!form.isEmpty())
            reason.replace(form, QStringLiteral("[地址]"));
    return reason;
}

} // namespace

const MessagingEndpoints &CurrentMessagingEndpoints()
{
    return Endpoints();
}

void RepointMessagingEndpoints(const MessagingEndpoints &endpoints)
{
    Endpoints() = endpoints;
}

Result<QByteArray> MessagingRequest(const QString &base, const QByteArray &query, MessagingMethod method,
                                    const QByteArray &userAgent)
{
    // The query arrives percent-encoded, often from GBK bytes, so the URL is parsed as encoded and
    // not encoded a second time.
    const QUrl url = QUrl::fromEncoded(base.toUtf8() + '?' + query);
    if (!url.isValid() || !net::IsTransportAllowed(url, false))
        return Outcome::failure(QStringLiteral("服务地址未加密，不能发送"));
    net::RequestOptions options;
    options.userAgent = userAgent;
    options.timeoutMs = Endpoints().timeoutMs;
    if (method == MessagingMethod::FormPost) {
        options.method = net::Method::Post;
        options.contentType = "application/x-www-form-urlencoded";
    }
    const Result<QByteArray> reply = net::HttpFetch(url, options);
    if (!reply)
        return Outcome::failure(WithoutAddress(reply.message(), url));
    return reply;
}
