/*
 * Converts between QString and GB18030 bytes through iconv, with UTF-8 as the form on the QString
 * side. Both directions share one loop, which puts a '?' for input that iconv rejects and carries
 * on after it.
 */
#include "platform/text/TextCodec.h"

#include <iconv.h>
#include <cerrno>

namespace text {
namespace {

QByteArray convert(const char *to, const char *from, const QByteArray &input, char replacement)
{
    iconv_t cd = iconv_open(to, from);
    // An encoding pair that iconv lacks gives an empty array, just as empty input does.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    QByteArray out;
    out.reserve(input.size() * 2 + 4);
    QByteArray in = input;
    char *inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char buffer[4096];
    while (inLeft > 0) {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, int(sizeof buffer - outLeft));
        // E2BIG only means that the buffer is full: its bytes are already in out, and the next
        // round continues from inPtr.
        if (rc == size_t(-1) && errno != E2BIG) {
            // Skip one unconvertible input unit: a UTF-8 sequence or one byte.
            int skip = 1;
            if (qstrcmp(from, "UTF-8") == 0) {
                const unsigned char lead = static_cast<unsigned char>(*inPtr);
                skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            }
            // A sequence cut short at the end, such as a lone 0xE4 asking for 3 bytes, would
            // otherwise wrap inLeft below zero.
            skip = int(qMin<size_t>(size_t(skip), inLeft));
            inPtr += skip;
            inLeft -= size_t(skip);
            out.append(replacement);
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace

QByteArray toGbk(const QString &text)
{
    return convert("GB18030", "UTF-8", text.toUtf8(), '?');
}

QString fromGbk(const QByteArray &bytes)
{
    return QString::fromUtf8(convert("UTF-8", "GB18030", bytes, '?'));
}

bool isValidUtf8(const QByteArray &bytes)
{
    return QByteArrayView(bytes).isValidUtf8(); // checks without decoding
}

int gbkLength(const QString &text)
{
    return int(toGbk(text).size());
}

} // namespace text
