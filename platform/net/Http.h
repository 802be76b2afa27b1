#pragma once
// Plain HTTP requests of the programs, with a time-out; run to completion before returning (the
// caller's event loop keeps turning meanwhile).
#include "platform/Outcome.h"

#include <QString>
#include <QUrl>

namespace net {

// The body of a GET of the address as text (UTF-8), following redirects. A failure names its
// reason: the time-out, the HTTP status or the network error.
Result<QString> HttpGetText(const QUrl &url, int timeoutMs);

} // namespace net
