#pragma once
// The text layer of the PDF files the report engine writes.
//
// Qt's PDF writer names, in each embedded font's ToUnicode map, the lowest code point of the
// BMP that the font maps to a glyph, and nothing for a glyph no code point maps to. A CJK font
// that draws an ideograph and its radical with one glyph (页 and ⻚, 金 and ⾦) then reads back
// as the radical, a space as a tab, and a digit that shaping replaced by a language variant
// (the digits of "SP0001" in Noto Sans CJK) not at all. Printed texts are therefore drawn
// unshaped (every glyph is one the font's character map names), and a PdfTextLayer notes the
// characters drawn on its device and afterwards rewrites the maps to name those characters.
#include "platform/report/ReportTemplate.h"

#include <QFont>
#include <QHash>
#include <QList>

class QPainter;
class QPaintDevice;
class QRawFont;

namespace report {

// The font every printed text is drawn and measured with.
QFont printFont(const FontSpec &spec);

class PdfTextLayer {
public:
    explicit PdfTextLayer(QPaintDevice *device); // notes what is drawn on device while it lives
    ~PdfTextLayer();
    PdfTextLayer(const PdfTextLayer &) = delete;
    PdfTextLayer &operator=(const PdfTextLayer &) = delete;

    // Rewrites the ToUnicode maps of the finished file; false with the reason when the file
    // cannot be read, parsed or written (it is then left as it was).
    bool repair(const QString &pdfPath, QString *error = nullptr) const;

    void note(const QFont &font, const QString &text);

private:
    const QList<char16_t> &lowestCodePoints(const QRawFont &face);

    QPaintDevice *m_device;
    QHash<QString, QList<char16_t>> m_lowest; // per face: glyph -> lowest code point mapped to it
    QHash<char16_t, char16_t> m_drawn;        // the code point Qt names -> the character drawn
};

// Draws text as QPainter::drawText does, noting it for the device's PdfTextLayer if one lives.
void drawNotedText(QPainter &painter, const QRectF &rect, int flags, const QString &text);
void drawNotedText(QPainter &painter, const QPointF &baseline, const QString &text);

} // namespace report
