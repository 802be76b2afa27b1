#pragma once
#include <QChar>
#include <QString>

// The MD5 digest of the text's GBK bytes as 32 upper-case hexadecimal digits; with the flag
// 'Q' as a quoted SQL literal instead.
QString MD5HexUpper(const QString &text, QChar flag = QChar());
