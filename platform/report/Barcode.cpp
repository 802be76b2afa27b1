/*
 * Encodes a string with libzint into a list of rectangles and strings in the library's own units,
 * then scales these to the target rectangle and paints them. Input that cannot be encoded takes
 * another path, which paints an outlined box with the reason in it. Text on both paths goes
 * through drawNotedText, so the PDF text layer learns of it.
 */
#include "platform/report/Barcode.h"
#include "platform/report/PdfText.h"
#include "platform/loader/Libzint.h"

#include <QPainter>
#include <memory>

namespace report {

namespace {

int zintSymbology(Symbology symbology)
{
    switch (symbology) {
    case Symbology::Ean13: return BARCODE_EANX;
    case Symbology::Code128: return BARCODE_CODE128;
    case Symbology::QrCode: return BARCODE_QRCODE;
    }
    // Reached only by a value outside the enum; a new symbology needs its own case or it is drawn
    // as Code 128.
    return BARCODE_CODE128;
}

struct SymbolDeleter {
    void operator()(zint_symbol *symbol) const { libzint::ZBarcode_Delete(symbol); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

void drawFailure(QPainter &painter, const QRectF &rect, const QString &reason, const QFont &font)
{
    painter.save();
    // Set before drawNotedText, which notes the text with the painter's current font.
    painter.setFont(font);
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
    drawNotedText(painter, rect, Qt::AlignCenter | Qt::TextWordWrap, reason);
    painter.restore();
}

void drawStrings(QPainter &painter, const zint_vector &vector, const QFont &font, double sx, double sy)
{
    for (const zint_vector_string *s = vector.strings; s; s = s->next) {
        QFont f = font;
        // The smaller scale keeps the digits within both directions, and the floor of 1 is there
        // because Qt rejects a pixel size of 0.
        f.setPixelSize(qMax(1, int(s->fsize * std::min(sx, sy))));
        painter.setFont(f);
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(s->text), s->length);
        const QFontMetricsF metrics(f, painter.device());
        const double width = metrics.horizontalAdvance(text);
        const double x = s->x * sx;
        // With x = 50 and a text 20 wide, the left edge is 50 for halign 1, 30 for 2 and 40
        // (centred) otherwise.
        const double left = s->halign == 1 ? x : s->halign == 2 ? x - width : x - width / 2;
        drawNotedText(painter, QPointF(left, s->y * sy), text);
    }
}

} // namespace

bool drawBarcode(QPainter &painter, const QRectF &rect, Symbology symbology, const QString &data, bool showText,
                 const QFont &font, QString *error)
{
    Symbol symbol(libzint::ZBarcode_Create());
    symbol->symbology = zintSymbology(symbology);
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = showText ? 1 : 0;
    const QByteArray utf8 = data.trimmed().toUtf8();
    // Blank data never reaches zint, so errtxt is empty then and the reason below is chosen by the
    // same test.
    const int status = utf8.isEmpty()
        ? ZINT_ERROR_INVALID_DATA
        : libzint::ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char *>(utf8.constData()),
                                            int(utf8.size()), 0);
    // Codes below ZINT_ERROR are warnings, and their symbol is still drawn.
    if (status >= ZINT_ERROR || !symbol->vector) {
        const QString reason = QStringLiteral("条码无效：") + (utf8.isEmpty() ? QStringLiteral("没有数据")
                                                                              : QString::fromUtf8(symbol->errtxt));
        drawFailure(painter, rect, reason, font);
        if (error)
            *error = reason;
        return false;
    }
    const zint_vector &vector = *symbol->vector;
    double sx = rect.width() / vector.width;
    double sy = rect.height() / vector.height;
    QPointF origin = rect.topLeft();
    if (symbology == Symbology::QrCode) {
        // A 100 x 100 symbol in a 200 x 300 rectangle gets scale 2 both ways and moves down by
        // (300 - 200) / 2 = 50.
        sx = sy = std::min(sx, sy);
        origin += QPointF((rect.width() - vector.width * sx) / 2, (rect.height() - vector.height * sy) / 2);
    }
    painter.save();
    painter.translate(origin);
    // An outline would widen the bars and narrow the gaps between them; the pen comes back below
    // because text is drawn with it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const zint_vector_rect *r = vector.rectangles; r; r = r->next)
        painter.drawRect(QRectF(r->x * sx, r->y * sy, r->width * sx, r->height * sy));
    painter.setPen(Qt::black);
    drawStrings(painter, vector, font, sx, sy);
    painter.restore();
    return true;
}

} // namespace report
