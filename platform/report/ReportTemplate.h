#pragma once
// A report template: page setup and bands holding objects, as one readable JSON file.
//
// Geometry is in millimetres, fonts in points. Object positions are relative to their band's
// top-left corner. Texts may hold expressions in square brackets, for example
// "第[PAGE#]页", "[SQL_MX.\"SPMC\"]" or "合计：[SUM(SQL_MX.\"JE\")]" (see ReportExpression.h).
//
// With more than one label per page (labels.columns x labels.rows > 1) the master-data band is
// the label: each row of its dataset fills the next cell, left to right and top to bottom, and
// the other bands are not printed.
#include "platform/Outcome.h"

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace report {

inline constexpr int TemplateVersion = 1;

enum class BandKind { ReportTitle, PageHeader, GroupHeader, MasterData, GroupFooter, PageFooter, Summary };
enum class ObjectKind { Text, Line, Frame, Picture, Barcode };
enum class Symbology { Ean13, Code128, QrCode };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

struct FontSpec {
    QString family = QStringLiteral("Noto Sans CJK SC");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const FontSpec &) const = default;
};

// Which sides of a text object's rectangle are drawn.
struct Borders {
    bool left = false, top = false, right = false, bottom = false;

    bool any() const { return left || top || right || bottom; }
    static Borders all() { return {true, true, true, true}; }
    bool operator==(const Borders &) const = default;
};

struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QString name;            // shown by the designer; free text
    QRectF rect;             // mm, relative to the band; a line runs from topLeft to bottomRight
    // Text: the text with [expressions]. Barcode: its data. Picture: a file path, or an
    // expression in brackets whose value is a file path or the image bytes (a blob field).
    QString text;
    FontSpec font;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Center;
    bool wordWrap = false;
    QString format;          // number or date format of the values: "0.00", "#,##0.00", "yyyy-mm-dd"
    Borders borders;         // text objects
    double lineWidth = 0.2;  // mm, for lines, frames and borders
    QColor color = Qt::black;
    Symbology symbology = Symbology::Ean13;
    bool showText = true;    // barcodes: the human-readable digits under the bars
    bool keepAspect = true;  // pictures

    bool operator==(const ReportObject &) const = default;
};

struct Band {
    BandKind kind = BandKind::MasterData;
    double height = 10;      // mm
    QString dataset;         // master data: the dataset's name as the report knows it
    QString group;           // group header and footer: the expression whose change starts a group
    bool stretch = false;    // grows to fit word-wrapped texts
    QList<ReportObject> objects;

    bool operator==(const Band &) const = default;
};

struct LabelGrid {
    int columns = 1;
    int rows = 1;
    QSizeF size;             // one label, mm; empty = the printable area divided evenly
    double spacingX = 0;     // between labels, mm
    double spacingY = 0;

    bool isLabels() const { return columns * rows > 1; }
    bool operator==(const LabelGrid &) const = default;
};

struct PageSetup {
    QSizeF paper = QSizeF(210, 297); // mm, as in portrait
    bool landscape = false;
    QMarginsF margins = QMarginsF(10, 10, 10, 10); // mm
    LabelGrid labels;

    QSizeF size() const { return landscape ? paper.transposed() : paper; }
    QRectF printable() const { return QRectF(QPointF(0, 0), size()).marginsRemoved(margins); }
    // One label: its given size, or the printable area shared out; empty without labels.
    QSizeF labelSize() const;
    bool operator==(const PageSetup &) const = default;
};

struct ReportTemplate {
    QString title;
    PageSetup page;
    QList<Band> bands;

    const Band *band(BandKind kind) const; // the first of that kind
    bool operator==(const ReportTemplate &) const = default;
};

// Reading and writing. Errors name the file and what is wrong.
QByteArray toJson(const ReportTemplate &report);
Result<ReportTemplate> fromJson(const QByteArray &json);
Result<ReportTemplate> loadTemplate(const QString &path);
Outcome saveTemplate(const QString &path, const ReportTemplate &report);

// Names used in the file, also shown by the designer.
QString bandKindName(BandKind kind);
QString objectKindName(ObjectKind kind);
QString symbologyName(Symbology symbology);
QList<BandKind> allBandKinds();

} // namespace report
