#pragma once
// Barcodes drawn as vectors through libzint, so they stay sharp on printers and in PDF files.
#include "platform/report/ReportTemplate.h"

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace report {

// Draws the symbol of the data into the rectangle (device units), scaled to fill it; a QR code
// keeps its square. The human-readable digits use the font's family. False with the reason
// (and an outlined rectangle with the reason drawn) when the data cannot be encoded.
bool drawBarcode(QPainter &painter, const QRectF &rect, Symbology symbology, const QString &data, bool showText,
                 const QFont &font, QString *error = nullptr);

} // namespace report
