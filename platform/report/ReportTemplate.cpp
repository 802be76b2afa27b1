/*
 * Converts report templates to and from JSON, in memory and as files. Writing walks page, bands
 * and objects and leaves out many values that equal their defaults; reading starts from
 * default-constructed structs and overwrites what the file gives, so the two sides must agree on
 * defaults. The name tables serve both directions. Reader stops at the first fault, and each level
 * it returns through puts its position in front of the message, with loadTemplate adding the path.
 */
#include "platform/report/ReportTemplate.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace report {

namespace {

// Written by toJson and compared exactly by Reader, so changing it makes every saved template
// unreadable.
const QString FormatTag = QStringLiteral("kavrel-report");

// Pairs each enum value with its name in the file. Lookups scan the list in both directions, so
// values and names must each be unique.
template <typename Enum> struct NameTable {
    QList<std::pair<Enum, QString>> entries;

    QString nameOf(Enum value) const
    {
        for (const auto &[e, name] : entries)
            if (e == value)
                return name;
        // A value without an entry gives an empty name, which valueOf takes as missing: it would
        // be saved and read back as the default with no error. A new enum value therefore needs
        // its entry here.
        return {};
    }
    // The default when the name is missing; false when it is present but unknown.
    bool valueOf(const QString &name, Enum &value) const
    {
        // The default is whatever the caller's variable already holds; it is left untouched here
        // and also when the name is unknown.
        if (name.isEmpty())
            return true;
        for (const auto &[e, n] : entries)
            if (n == name) {
                value = e;
                return true;
            }
        return false;
    }
};

// The names are part of the file format: renaming one makes files that use the old name fail to
// load. The order is also the order allBandKinds returns.
const NameTable<BandKind> BandKinds{{{BandKind::ReportTitle, "reportTitle"},
                                     {BandKind::PageHeader, "pageHeader"},
                                     {BandKind::GroupHeader, "groupHeader"},
                                     {BandKind::MasterData, "masterData"},
                                     {BandKind::GroupFooter, "groupFooter"},
                                     {BandKind::PageFooter, "pageFooter"},
                                     {BandKind::Summary, "summary"}}};
const NameTable<ObjectKind> ObjectKinds{{{ObjectKind::Text, "text"},
                                         {ObjectKind::Line, "line"},
                                         {ObjectKind::Frame, "frame"},
                                         {ObjectKind::Picture, "picture"},
                                         {ObjectKind::Barcode, "barcode"}}};
const NameTable<Symbology> Symbologies{
    {{Symbology::Ean13, "EAN13"}, {Symbology::Code128, "CODE128"}, {Symbology::QrCode, "QR"}}};
const NameTable<HAlign> HAligns{{{HAlign::Left, "left"}, {HAlign::Center, "center"}, {HAlign::Right, "right"}}};
const NameTable<VAlign> VAligns{{{VAlign::Top, "top"}, {VAlign::Center, "center"}, {VAlign::Bottom, "bottom"}}};

QJsonArray numbers(std::initializer_list<double> values)
{
    QJsonArray array;
    for (double v : values)
        array.append(v);
    return array;
}

// One letter per drawn side: left and bottom give "lb", no sides give an empty text.
QString bordersText(const Borders &b)
{
    QString text;
    if (b.left)
        text += QLatin1Char('l');
    if (b.top)
        text += QLatin1Char('t');
    if (b.right)
        text += QLatin1Char('r');
    if (b.bottom)
        text += QLatin1Char('b');
    return text;
}

// Looks only for the four letters, so their order does not matter and other characters are
// ignored. The results fill Borders by position: left, top, right, bottom.
Borders bordersOf(const QString &text)
{
    return {text.contains(QLatin1Char('l')), text.contains(QLatin1Char('t')), text.contains(QLatin1Char('r')),
            text.contains(QLatin1Char('b'))};
}

// Only what differs from a default object is written, so files stay short and readable.
QJsonObject objectJson(const ReportObject &o)
{
    // The yardstick for what can be left out. Changing a default in ReportObject or FontSpec also
    // changes how saved files that omit the key are read.
    const ReportObject d;
    QJsonObject json;
    json["type"] = ObjectKinds.nameOf(o.kind);
    if (!o.name.isEmpty())
        json["name"] = o.name;
    // Written even when empty, because readObject refuses an object without four numbers here.
    json["rect"] = numbers({o.rect.x(), o.rect.y(), o.rect.width(), o.rect.height()});
    if (!o.text.isEmpty())
        json["text"] = o.text;
    // Only objects that print text store a font; on any other kind it reads back as the default
    // font.
    if (o.kind == ObjectKind::Text || (o.kind == ObjectKind::Barcode && o.showText)) {
        QJsonObject font;
        if (o.font.family != d.font.family)
            font["family"] = o.font.family;
        font["size"] = o.font.pointSize;
        if (o.font.bold)
            font["bold"] = true;
        if (o.font.italic)
            font["italic"] = true;
        if (o.font.underline)
            font["underline"] = true;
        json["font"] = font;
    }
    if (o.align != d.align)
        json["align"] = HAligns.nameOf(o.align);
    if (o.valign != d.valign)
        json["valign"] = VAligns.nameOf(o.valign);
    if (o.wordWrap)
        json["wordWrap"] = true;
    if (!o.format.isEmpty())
        json["format"] = o.format;
    if (o.borders.any())
        json["borders"] = bordersText(o.borders);
    if (o.lineWidth != d.lineWidth)
        json["lineWidth"] = o.lineWidth;
    // name() gives "#rrggbb", for example "#ff0000" for red; an alpha value is not stored.
    if (o.color != d.color)
        json["color"] = o.color.name();
    if (o.kind == ObjectKind::Barcode) {
        json["symbology"] = Symbologies.nameOf(o.symbology);
        // Written for either value, since a missing key reads as true and false would otherwise be
        // lost. The same holds for keepAspect below.
        json["showText"] = o.showText;
    }
    if (o.kind == ObjectKind::Picture)
        json["keepAspect"] = o.keepAspect;
    return json;
}

QJsonObject bandJson(const Band &b)
{
    QJsonObject json;
    json["kind"] = BandKinds.nameOf(b.kind);
    json["height"] = b.height;
    if (!b.dataset.isEmpty())
        json["dataset"] = b.dataset;
    if (!b.group.isEmpty())
        json["group"] = b.group;
    if (b.stretch)
        json["stretch"] = true;
    QJsonArray objects;
    for (const ReportObject &o : b.objects)
        objects.append(objectJson(o));
    json["objects"] = objects;
    return json;
}

QJsonObject pageJson(const PageSetup &p)
{
    QJsonObject json;
    // The paper is stored as in portrait and turned only by PageSetup::size(), so landscape A4 is
    // written as 210 by 297 with "landscape". Swapping the sides here as well would turn it twice.
    json["width"] = p.paper.width();
    json["height"] = p.paper.height();
    json["orientation"] = p.landscape ? "landscape" : "portrait";
    json["margins"] = numbers({p.margins.left(), p.margins.top(), p.margins.right(), p.margins.bottom()});
    // A grid of one column and one row is not a label page, so its size and spacing are not
    // written.
    if (p.labels.isLabels()) {
        QJsonObject labels;
        labels["columns"] = p.labels.columns;
        labels["rows"] = p.labels.rows;
        // Left out when the labels share the printable area; the missing numbers read back as 0,
        // which isEmpty() treats the same way.
        if (!p.labels.size.isEmpty()) {
            labels["width"] = p.labels.size.width();
            labels["height"] = p.labels.size.height();
        }
        labels["spacingX"] = p.labels.spacingX;
        labels["spacingY"] = p.labels.spacingY;
        json["labels"] = labels;
    }
    return json;
}

// Reading: every step names the place of a fault.
class Reader {
public:
    // Holds the innermost reason first; readBand and read then replace it with their position plus
    // the old text. A bad rect in the third object of the second band ends as
    // "第2个区：第3个对象：位置应为四个数".
    QString error;

    bool read(const QJsonObject &root, ReportTemplate &r)
    {
        if (root.value("format").toString() != FormatTag)
            return fail(QStringLiteral("不是报表格式文件"));
        // A missing or non-numeric version becomes 0 and is refused. The tag and version are
        // checked before anything else is read.
        const int version = root.value("version").toInt();
        if (version < 1 || version > TemplateVersion)
            return fail(QStringLiteral("不支持的格式版本 %1").arg(version));
        r.title = root.value("title").toString();
        if (!readPage(root.value("page").toObject(), r.page))
            return false;
        const QJsonArray bands = root.value("bands").toArray();
        for (qsizetype i = 0; i < bands.size(); ++i) {
            // A new Band for each entry, so that a missing key gets the default and not the
            // previous band's value.
            Band band;
            if (!readBand(bands.at(i).toObject(), band))
                return fail(QStringLiteral("第%1个区：").arg(i + 1) + error);
            r.bands.append(band);
        }
        return true;
    }

private:
    // Returns false so that callers can record the reason and leave in one statement.
    bool fail(const QString &text)
    {
        error = text;
        return false;
    }

    // Strict about the count, so a missing value fails as an empty array, but an element that is
    // not a number counts as 0. The rect is unchanged on failure.
    static bool rectOf(const QJsonValue &value, QRectF &rect)
    {
        const QJsonArray a = value.toArray();
        if (a.size() != 4)
            return false;
        rect = QRectF(a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble());
        return true;
    }

    bool readPage(const QJsonObject &json, PageSetup &p)
    {
        // The fallbacks also make a file with no page entry valid: it gets portrait A4 with the
        // default margins.
        p.paper = QSizeF(json.value("width").toDouble(210), json.value("height").toDouble(297));
        if (p.paper.width() <= 0 || p.paper.height() <= 0)
            return fail(QStringLiteral("纸张大小无效"));
        // Any other text, or none, means portrait.
        p.landscape = json.value("orientation").toString() == QLatin1String("landscape");
        // Only a carrier for four numbers: x, y, width and height stand for the left, top, right
        // and bottom margins, in the order pageJson writes them.
        QRectF m;
        // Tells missing margins, which keep the 10 mm default, from malformed ones, which are an
        // error.
        if (json.contains("margins")) {
            if (!rectOf(json.value("margins"), m))
                return fail(QStringLiteral("页边距应为四个数"));
            p.margins = QMarginsF(m.x(), m.y(), m.width(), m.height());
        }
        const QJsonObject labels = json.value("labels").toObject();
        // Counts below 1 are raised to 1, which keeps labelSize from dividing by zero.
        p.labels.columns = qMax(1, labels.value("columns").toInt(1));
        p.labels.rows = qMax(1, labels.value("rows").toInt(1));
        p.labels.size = QSizeF(labels.value("width").toDouble(), labels.value("height").toDouble());
        p.labels.spacingX = labels.value("spacingX").toDouble();
        p.labels.spacingY = labels.value("spacingY").toDouble();
        return true;
    }

    bool readBand(const QJsonObject &json, Band &b)
    {
        if (!BandKinds.valueOf(json.value("kind").toString(), b.kind))
            return fail(QStringLiteral("未知的区类型 ") + json.value("kind").toString());
        // Passing the current value as the fallback keeps the struct's own default, so it is
        // defined in one place. The font and line width below are read the same way.
        b.height = json.value("height").toDouble(b.height);
        b.dataset = json.value("dataset").toString();
        b.group = json.value("group").toString();
        b.stretch = json.value("stretch").toBool();
        const QJsonArray objects = json.value("objects").toArray();
        for (qsizetype i = 0; i < objects.size(); ++i) {
            ReportObject o;
            if (!readObject(objects.at(i).toObject(), o))
                return fail(QStringLiteral("第%1个对象：").arg(i + 1) + error);
            b.objects.append(o);
        }
        return true;
    }

    bool readObject(const QJsonObject &json, ReportObject &o)
    {
        if (!ObjectKinds.valueOf(json.value("type").toString(), o.kind))
            return fail(QStringLiteral("未知的对象类型 ") + json.value("type").toString());
        // The one key an object must have; a missing type, for example, reads as a text object.
        if (!rectOf(json.value("rect"), o.rect))
            return fail(QStringLiteral("位置应为四个数"));
        o.name = json.value("name").toString();
        o.text = json.value("text").toString();
        const QJsonObject font = json.value("font").toObject();
        o.font.family = font.value("family").toString(o.font.family);
        o.font.pointSize = font.value("size").toDouble(o.font.pointSize);
        o.font.bold = font.value("bold").toBool();
        o.font.italic = font.value("italic").toBool();
        o.font.underline = font.value("underline").toBool();
        if (!HAligns.valueOf(json.value("align").toString(), o.align) ||
            !VAligns.valueOf(json.value("valign").toString(), o.valign))
            return fail(QStringLiteral("未知的对齐方式"));
        o.wordWrap = json.value("wordWrap").toBool();
        o.format = json.value("format").toString();
        o.borders = bordersOf(json.value("borders").toString());
        o.lineWidth = json.value("lineWidth").toDouble(o.lineWidth);
        // Without this test a missing colour would replace the default black with an invalid
        // QColor.
        if (json.contains("color"))
            o.color = QColor(json.value("color").toString());
        // Checked for every kind of object, although objectJson writes it for barcodes only.
        if (!Symbologies.valueOf(json.value("symbology").toString(), o.symbology))
            return fail(QStringLiteral("未知的条码类型 ") + json.value("symbology").toString());
        o.showText = json.value("showText").toBool(true);
        o.keepAspect = json.value("keepAspect").toBool(true);
        return true;
    }
};

} // namespace

QSizeF PageSetup::labelSize() const
{
    if (!labels.isLabels())
        return {};
    // isEmpty() is true when either side is zero or less, so a grid with only a width given is
    // shared out in both directions.
    if (!labels.size.isEmpty())
        return labels.size;
    // Only the gaps between labels are subtracted, one fewer than the labels. A4 with 10 mm
    // margins leaves 190 by 277: three columns with 2 mm spacing are (190 - 4) / 3 = 62 wide, and
    // eight rows with 1 mm are (277 - 7) / 8 = 33.75 high.
    const QRectF area = printable();
    return QSizeF((area.width() - (labels.columns - 1) * labels.spacingX) / labels.columns,
                  (area.height() - (labels.rows - 1) * labels.spacingY) / labels.rows);
}

// The pointer leads into bands, so it must not be kept across a change to that list. It is nullptr
// when the template has no such band.
const Band *ReportTemplate::band(BandKind kind) const
{
    for (const Band &b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

QByteArray toJson(const ReportTemplate &report)
{
    QJsonObject root;
    root["format"] = FormatTag;
    root["version"] = TemplateVersion;
    if (!report.title.isEmpty())
        root["title"] = report.title;
    root["page"] = pageJson(report.page);
    QJsonArray bands;
    for (const Band &b : report.bands)
        bands.append(bandJson(b));
    // An array keeps the bands in template order, whereas QJsonObject sorts its keys, so the order
    // of the assignments above does not show in the file.
    root["bands"] = bands;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

Result<ReportTemplate> fromJson(const QByteArray &json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // Text that cannot be parsed gives a null document, so this one test refuses both broken JSON
    // and a top level that is not an object.
    if (!document.isObject())
        return Outcome::failure(QStringLiteral("不是报表格式文件：") + parseError.errorString());
    Reader reader;
    // Filled step by step and dropped on failure, so callers never receive a half-read template.
    ReportTemplate read;
    if (!reader.read(document.object(), read))
        return Outcome::failure(reader.error);
    return read;
}

Result<ReportTemplate> loadTemplate(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Outcome::failure(path + QStringLiteral("：") + file.errorString());
    Result<ReportTemplate> read = fromJson(file.readAll());
    // fromJson knows no file name, so the path is put in front of its message here.
    if (!read)
        return Outcome::failure(path + QStringLiteral("：") + read.message());
    return read;
}

Outcome saveTemplate(const QString &path, const ReportTemplate &report)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(). If opening,
    // writing or committing fails, an existing template keeps its old content.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(toJson(report)) >= 0 && file.commit())
        return {};
    return Outcome::failure(path + QStringLiteral("：") + file.errorString());
}

QString bandKindName(BandKind kind) { return BandKinds.nameOf(kind); }
QString objectKindName(ObjectKind kind) { return ObjectKinds.nameOf(kind); }
QString symbologyName(Symbology symbology) { return Symbologies.nameOf(symbology); }

// Takes the kinds from the name table, so a kind without an entry there is not listed.
QList<BandKind> allBandKinds()
{
    QList<BandKind> kinds;
    for (const auto &[kind, name] : BandKinds.entries)
        kinds << kind;
    return kinds;
}

} // namespace report
