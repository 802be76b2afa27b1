/*
 * Makes text copied or searched from a printed PDF match the characters that were drawn. While a
 * PdfTextLayer lives, drawNotedText looks it up by the painter's device and hands it each text
 * before drawing; the layer records where Qt would name another code point for the same glyph.
 * Once the file is finished, repair parses its cross-reference table and each ToUnicode map,
 * replaces the wrongly named characters, shifts the stored offsets and saves the result. The layer
 * must therefore exist before drawing starts, and repair must wait until the painter has closed
 * the file.
 */
#include "platform/report/PdfText.h"

#include <QFile>
#include <QGlyphRun>
#include <QMap>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextLayout>

namespace report {

namespace {

// Process-wide, one layer to a device: inserting a second for the same device replaces the first.
// A function-local static, so it exists by the first use whatever the initialization order.
QHash<const QPaintDevice *, PdfTextLayer *> &layers()
{
    static QHash<const QPaintDevice *, PdfTextLayer *> byDevice;
    return byDevice;
}

// A compatibility ideograph (U+F98A 力) is the same character as its unified twin (U+529B);
// where both are drawn with one glyph, the glyph names the unified one.
bool isCanonical(QChar c)
{
    // U+F98A normalizes to U+529B and so is not canonical, while U+529B stays itself and is.
    return QString(c).normalized(QString::NormalizationForm_C) == QString(c);
}

void note(QPainter &painter, const QString &text)
{
    // Without a layer, as when printing on paper, value() gives null and the text is simply drawn.
    if (PdfTextLayer *layer = layers().value(painter.device()))
        layer->note(painter.font(), text);
}

// --- ToUnicode maps -------------------------------------------------------------------------

using UnicodeMap = QMap<uint, QString>; // character id -> the text it stands for

QString fromHex(const QByteArray &hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    QString text;
    // Two bytes make one UTF-16 unit, high byte first: "529B" gives U+529B. An odd last byte is
    // dropped.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text += QChar(char16_t(uchar(bytes[i]) << 8 | uchar(bytes[i + 1])));
    return text;
}

QByteArray toHex(const QString &text)
{
    QByteArray hex;
    // Four digits per UTF-16 unit, so a character outside the BMP is written as its surrogate
    // pair: "A" gives <0041>.
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return '<' + hex + '>';
}

// Reads the bfchar and bfrange sections of a CMap; false when it holds anything else there.
bool parseCMap(const QByteArray &cmap, UnicodeMap &out)
{
    // Group 1 is a hex string, groups 2 and 3 split words such as beginbfchar. The dictionary's
    // "<<" does not match, as no hex digits and ">" follow it.
    static const QRegularExpression token(QStringLiteral(R"(<([0-9A-Fa-f]*)>|\[|\]|\b(begin|end)bf(char|range)\b)"));
    enum class Section { None, Char, Range } section = Section::None;
    QList<QByteArray> codes; // the hex codes read so far in the current entry
    bool inArray = false;
    QList<QByteArray> array;
    for (auto it = token.globalMatch(QString::fromLatin1(cmap)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(2).isEmpty()) {
            // A section may not begin or end in the middle of an entry.
            if (!codes.isEmpty() || inArray)
                return false;
            section = m.captured(2) == u"end" ? Section::None : m.captured(3) == u"char" ? Section::Char : Section::Range;
            continue;
        }
        if (section == Section::None)
            continue; // the code space range
        if (m.captured(0) == u"[") {
            // An array may stand only in third place, after the first and last id of a range.
            if (section != Section::Range || codes.size() != 2 || inArray)
                return false;
            inArray = true;
            continue;
        }
        const uint first = codes.value(0).toUInt(nullptr, 16);
        if (m.captured(0) == u"]") {
            // The array must hold one text per id: <0003> <0005> needs 5 - 3 + 1 = 3 entries.
            if (!inArray || qsizetype(codes[1].toUInt(nullptr, 16) - first + 1) != array.size())
                return false;
            for (qsizetype i = 0; i < array.size(); ++i)
                out.insert(first + uint(i), fromHex(array[i]));
            codes.clear();
            array.clear();
            inArray = false;
            continue;
        }
        if (inArray) {
            array << m.captured(1).toLatin1();
            continue;
        }
        codes << m.captured(1).toLatin1();
        if (section == Section::Char && codes.size() == 2) {
            out.insert(first, fromHex(codes[1]));
            codes.clear();
        } else if (section == Section::Range && codes.size() == 3) {
            const uint last = codes[1].toUInt(nullptr, 16);
            QString text = fromHex(codes[2]);
            if (text.isEmpty() || last < first)
                return false;
            // A single text counts upwards in its last unit: <0003> <0005> <0041> gives 3 = A, 4 =
            // B and 5 = C.
            for (uint code = first; code <= last; ++code) {
                out.insert(code, text);
                text.back() = QChar(char16_t(text.back().unicode() + 1));
            }
            codes.clear();
        }
    }
    // A map cut off inside a section or an entry is refused, so that no half-read map is written
    // back.
    return section == Section::None && codes.isEmpty() && !inArray;
}

// A CMap of runs of consecutive ids, at most 100 to a section and never across a change of
// the high byte, as PDF readers require.
QByteArray writeCMap(const UnicodeMap &map)
{
    QList<QByteArray> runs;
    for (auto it = map.begin(); it != map.end();) {
        const uint first = it.key();
        QByteArray texts;
        uint code = first;
        // The test on code == first lets a run begin at a multiple of 256 but not cross one: ids
        // 254 to 257 become 254-255 and 256-257.
        for (; it != map.end() && it.key() == code && (code == first || code % 256 != 0); ++it, ++code)
            texts += (texts.isEmpty() ? "" : " ") + toHex(it.value());
        runs << toHex(QString(QChar(char16_t(first)))) + ' ' + toHex(QString(QChar(char16_t(code - 1)))) + " [" + texts + ']';
    }
    QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // 250 runs give sections of 100, 100 and 50.
    for (qsizetype i = 0; i < runs.size(); i += 100) {
        const QList<QByteArray> section = runs.mid(i, 100);
        cmap += QByteArray::number(section.size()) + " beginbfrange\n" + section.join('\n') + "\nendbfrange\n";
    }
    return cmap + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// --- the file -------------------------------------------------------------------------------

// The classic cross-reference table Qt writes: one offset per object number.
struct CrossReference {
    qsizetype tableAt = -1;
    QList<qsizetype> offsets;
    QByteArray trailer; // the trailer dictionary that follows the table
};

bool readCrossReference(const QByteArray &pdf, CrossReference &xref)
{
    static const QRegularExpression startxref(QStringLiteral(R"(startxref\s+(\d+)\s+%%EOF\s*$)"));
    // The file's tail gives the table's position. Latin-1 maps each byte to one character, so
    // lengths matched in the string are also byte counts.
    const QRegularExpressionMatch end = startxref.match(QString::fromLatin1(pdf.right(64)));
    if (!end.hasMatch())
        return false;
    xref.tableAt = end.captured(1).toLongLong();
    static const QRegularExpression header(QStringLiteral(R"(^xref\s+0\s+(\d+)\s+)"));
    const QRegularExpressionMatch h = header.match(QString::fromLatin1(pdf.mid(xref.tableAt, 32)));
    if (!h.hasMatch())
        return false;
    const qsizetype count = h.captured(1).toLongLong();
    // Entries are 20 bytes each, the offset in the first 10. After "xref\n0 12\n", which is 10
    // bytes, object 3's entry begins at tableAt + 10 + 60.
    const qsizetype entries = xref.tableAt + h.capturedLength(0);
    if (entries + count * 20 > pdf.size())
        return false;
    for (qsizetype i = 0; i < count; ++i)
        xref.offsets << pdf.mid(entries + i * 20, 10).toLongLong();
    xref.trailer = pdf.mid(entries + count * 20);
    const qsizetype startAt = xref.trailer.lastIndexOf("startxref");
    // The trailer is kept as text up to startxref, because writeCrossReference writes the new
    // position itself.
    if (!xref.trailer.startsWith("trailer") || startAt < 0)
        return false;
    xref.trailer.truncate(startAt);
    return true;
}

QByteArray writeCrossReference(const CrossReference &xref)
{
    QByteArray table = "xref\n0 " + QByteArray::number(xref.offsets.size()) + '\n';
    // Ten digits and a ten-byte tail keep each entry at 20 bytes. Object 0 heads the free list;
    // the others are written as in use.
    for (qsizetype i = 0; i < xref.offsets.size(); ++i)
        table += QByteArray::number(xref.offsets[i]).rightJustified(10, '0') + (i == 0 ? " 65535 f \n" : " 00000 n \n");
    return table + xref.trailer + "startxref\n" + QByteArray::number(xref.tableAt) + "\n%%EOF\n";
}

} // namespace

QFont printFont(const FontSpec &spec)
{
    QFont font(spec.family);
    // Qt needs a size above 0, so an unset or negative one becomes 10 points.
    font.setPointSizeF(spec.pointSize > 0 ? spec.pointSize : 10);
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

PdfTextLayer::PdfTextLayer(QPaintDevice *device) : m_device(device)
{
    layers().insert(device, this);
}

PdfTextLayer::~PdfTextLayer()
{
    layers().remove(m_device);
}

// The code point Qt's writer names for each glyph of the face, found the way it finds it.
const QList<char16_t> &PdfTextLayer::lowestCodePoints(const QRawFont &face)
{
    // The size is left out of the key, since the glyph numbers of a face do not depend on it; one
    // table serves all sizes.
    const QString key = face.familyName() + u'|' + face.styleName() + u'|' + QString::number(face.weight());
    auto found = m_lowest.find(key);
    if (found != m_lowest.end())
        return *found;
    QList<QChar> chars(0x10000);
    // Surrogates are blanked because 0xDBFF beside 0xDC00 would read as one pair and shift the
    // later glyphs against their code points.
    for (int code = 0; code < 0x10000; ++code)
        chars[code] = QChar::isSurrogate(char32_t(code)) ? QChar() : QChar(char16_t(code));
    QList<quint32> glyphs(chars.size());
    int count = int(glyphs.size());
    face.glyphIndexesForChars(chars.constData(), int(chars.size()), glyphs.data(), &count);
    QList<char16_t> lowest;
    // Starts at 1, as 0 in the table means that no code point leads to the glyph.
    for (int code = 1; code < count; ++code) {
        const quint32 glyph = glyphs[code];
        if (glyph == 0)
            continue;
        if (glyph >= quint32(lowest.size()))
            lowest.resize(glyph + 1);
        // Codes rise, so the first to reach a glyph is the lowest and later ones must not replace
        // it.
        if (lowest[glyph] == 0)
            lowest[glyph] = char16_t(code);
    }
    return *m_lowest.insert(key, lowest);
}

void PdfTextLayer::note(const QFont &font, const QString &text)
{
    // The layout serves only to find which faces, fallback fonts included, Qt picks for this text.
    // Each character is then looked up in each of these faces, and those a face lacks are skipped.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QRawFont face = run.rawFont();
        const QList<char16_t> &lowest = lowestCodePoints(face);
        for (const QChar c : text) {
            quint32 glyph = 0;
            int one = 1;
            if (c.isSurrogate() || !face.glyphIndexesForChars(&c, 1, &glyph, &one) || glyph == 0)
                continue;
            const char16_t named = glyph < quint32(lowest.size()) ? lowest[glyph] : 0;
            // Drawing 页 (U+9875) stores U+2EDA -> U+9875 when the font shares that glyph. If
            // several drawn characters compete for one glyph, a later one replaces the entry only
            // when it is canonical.
            if (named != 0 && named != c.unicode() && (!m_drawn.contains(named) || isCanonical(c)))
                m_drawn.insert(named, c.unicode());
        }
    }
}

bool PdfTextLayer::repair(const QString &pdfPath, QString *error) const
{
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = pdfPath + QStringLiteral("：") + reason;
        return false;
    };
    if (m_drawn.isEmpty())
        return true; // every glyph drawn already names its character
    QFile in(pdfPath);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法读取"));
    QByteArray pdf = in.readAll();
    in.close();
    CrossReference xref;
    if (!readCrossReference(pdf, xref))
        return fail(QStringLiteral("无法识别文件的交叉引用表"));

    // Rewritten from the last object to the first, so the offsets still to be used stay valid.
    static const QRegularExpression reference(QStringLiteral(R"(/ToUnicode (\d+) 0 R)"));
    QList<int> maps;
    for (auto it = reference.globalMatch(QString::fromLatin1(pdf)); it.hasNext();)
        maps << it.next().captured(1).toInt();
    std::sort(maps.begin(), maps.end(), [&](int a, int b) { return xref.offsets.value(a) > xref.offsets.value(b); });
    int rewritten = 0;
    for (const int object : maps) {
        // The searches run forward from the object's own offset, and -1 passes down the chain, so
        // one missing marker ends in the failure below.
        const qsizetype start = xref.offsets.value(object, -1);
        const qsizetype stream = start < 0 ? -1 : pdf.indexOf("stream\n", start);
        const qsizetype streamEnd = stream < 0 ? -1 : pdf.indexOf("endstream", stream);
        const qsizetype end = streamEnd < 0 ? -1 : pdf.indexOf("endobj\n", streamEnd);
        UnicodeMap map;
        if (end < 0 || !parseCMap(pdf.mid(stream, streamEnd - stream), map))
            return fail(QStringLiteral("无法识别字体的字符映射"));
        bool changed = false;
        for (QString &text : map)
            if (text.size() == 1 && m_drawn.contains(text[0].unicode())) {
                text = QChar(m_drawn.value(text[0].unicode()));
                changed = true;
            }
        if (!changed)
            continue;
        const QByteArray cmap = writeCMap(map);
        // The object is written anew with its own number and the new length, so references to it
        // stay valid.
        const QByteArray replacement = QByteArray::number(object) + " 0 obj\n<< /Length " + QByteArray::number(cmap.size())
            + " >>\nstream\n" + cmap + "endstream\nendobj\n";
        // The 7 is the length of "endobj\n", which the replacement brings along again.
        const qsizetype oldLength = end + 7 - start;
        pdf.replace(start, oldLength, replacement);
        const qsizetype shift = replacement.size() - oldLength;
        // If object 9 at 1200 grows by 40, object 12 at 1500 moves to 1540 while object 9 stays.
        // The free entry's 0 is never above start.
        for (qsizetype &offset : xref.offsets)
            if (offset > start)
                offset += shift;
        xref.tableAt += shift;
        ++rewritten;
    }
    if (rewritten == 0)
        return true;
    // The old table and all that follows it go; the new table starts at this very position, which
    // is also what startxref names.
    pdf.truncate(xref.tableAt);
    pdf += writeCrossReference(xref);
    // QSaveFile writes beside the target and replaces it on commit, so a failed write leaves the
    // old file in place.
    QSaveFile out(pdfPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size() || !out.commit())
        return fail(QStringLiteral("无法写入"));
    return true;
}

void drawNotedText(QPainter &painter, const QRectF &rect, int flags, const QString &text)
{
    // Noted before drawing, with the font set at this moment, so callers set the painter's font
    // first.
    note(painter, text);
    painter.drawText(rect, flags, text);
}

void drawNotedText(QPainter &painter, const QPointF &baseline, const QString &text)
{
    note(painter, text);
    painter.drawText(baseline, text);
}

} // namespace report
