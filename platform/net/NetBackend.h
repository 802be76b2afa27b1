#pragma once
// The part of Http.h on Qt Network, built as the plugin lib/kvnet.so (Http.cpp loads it).
#include "platform/net/Http.h"

namespace net {

class Backend {
public:
    virtual ~Backend() = default;
    // Sees each piece of a body as it arrives with the announced length (-1 unknown); false stops.
    using OnPiece = std::function<bool(const QByteArray &piece, qint64 total)>;
    // Runs a request to its end. The body goes to onPiece when it is given, else into body.
    virtual Outcome request(const QUrl &url, const RequestOptions &options, const OnPiece &onPiece, QByteArray *body) = 0;
    // Whether the system reports the internet reachable.
    virtual bool online() = 0;
};

} // namespace net
