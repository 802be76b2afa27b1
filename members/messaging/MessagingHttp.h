#pragma once
// The one way member messages reach the outside services: https only (a loopback test server
// aside), TLS verified, 15 s a request (MessagingEndpoints). Addresses carry account values and are never logged or
// shown; a failure's reason is given without them.
#include "platform/Outcome.h"

#include <QByteArray>
#include <QString>

enum class MessagingMethod { Get, FormPost };

// base + "?" + the encoded query. A form POST sends an empty form body (the values are in the
// query), as the gateways expect.
Result<QByteArray> MessagingRequest(const QString &base, const QByteArray &query, MessagingMethod method,
                                    const QByteArray &userAgent);
