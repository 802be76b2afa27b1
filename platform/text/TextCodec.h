#pragma once
#include <QByteArray>
#include <QString>

// Conversions between QString and the Chinese system code page (GBK/GB18030) that
// receipts, old settings files, dBASE files and digests of the original system use.
namespace text {

QByteArray toGbk(const QString &text);       // characters outside GBK become '?'
QString fromGbk(const QByteArray &bytes);    // read as GB18030, a superset of GBK
bool isValidUtf8(const QByteArray &bytes);
int gbkLength(const QString &text);          // bytes of the text in GBK: a Chinese character counts 2

} // namespace text
