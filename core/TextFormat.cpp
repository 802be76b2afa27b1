/*
 * Turns numbers and texts into strings for fixed-width output. PadText splits a text into glyphs
 * that carry their byte width, then takes whole glyphs from the start or the end until the next
 * one would overflow, and fills the rest with blanks. No state is kept between calls.
 */
#include "core/TextFormat.h"
#include "platform/text/TextCodec.h"

#include <QList>

namespace {

// The characters of the text, a surrogate pair kept together, each with its code-page width.
struct Glyph {
    QString text;
    int bytes;
};

QList<Glyph> glyphsOf(const QString &text)
{
    QList<Glyph> glyphs;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate at the very end of the text has no partner and is taken alone.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString piece = text.mid(i, length);
        glyphs.append({piece, piece.at(0).unicode() < 0x80 ? 1 : text::gbkLength(piece)});
        i += length - 1;
    }
    return glyphs;
}

// The longest run of glyphs from one end that fits in `width` bytes, topped up with blanks.
QString fitFromStart(const QList<Glyph> &glyphs, int width)
{
    QString out;
    int used = 0;
    for (const Glyph &glyph : glyphs) {
        if (used + glyph.bytes > width)
            break;
        out += glyph.text;
        used += glyph.bytes;
    }
    // Width 5 with three 2-byte glyphs takes two of them, so used is 4 and one blank is added.
    return out + QString(width - used, QLatin1Char(' '));
}

QString fitFromEnd(const QList<Glyph> &glyphs, int width)
{
    QString out;
    int used = 0;
    // Walks backwards but prepends, so the kept glyphs stay in reading order.
    for (auto it = glyphs.crbegin(); it != glyphs.crend(); ++it) {
        if (used + it->bytes > width)
            break;
        out.prepend(it->text);
        used += it->bytes;
    }
    return QString(width - used, QLatin1Char(' ')) + out;
}

} // namespace

QString FormatNumber(int decimals, bool showZero, double value)
{
    // The zero test looks at the unrounded value: 0.001 with 2 decimals still gives "0.00".
    return value != 0 || showZero ? QString::number(value, 'f', qMax(decimals, 0)) : QString();
}

QString PadText(const QString &text, int width, const QString &alignment)
{
    if (width <= 0)
        return text;
    const QList<Glyph> glyphs = glyphsOf(text);
    return alignment == QLatin1String("L") ? fitFromStart(glyphs, width) : fitFromEnd(glyphs, width);
}

QString IfThenStr(bool flag, const QString &whenTrue, const QString &whenFalse)
{
    return flag ? whenTrue : whenFalse;
}
