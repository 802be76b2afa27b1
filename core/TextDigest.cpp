/*
 * Encodes the text to GBK first, hashes those bytes, and quotes only the finished digest, so the
 * quotes are never part of the hash.
 */
#include "core/TextDigest.h"
#include "platform/db/Connection.h"
#include "platform/text/TextCodec.h"

#include <QCryptographicHash>

QString MD5HexUpper(const QString &text, QChar flag)
{
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(text::toGbk(text), QCryptographicHash::Md5).toHex().toUpper());
    return flag == QLatin1Char('Q') ? db::Connection::quoted(digest) : digest;
}
