/*
 * Turns a template's bands into pages of placed objects and draws those pages on a paint device.
 * Layouter carries the state of one layout run: it moves the master dataset from row to row,
 * expands the texts of each band through its own resolve(), and appends the objects to the
 * PreparedReport at page coordinates. ReportEngine keeps that result, so prepare() has to run
 * before renderPage() or pageImage() has anything to draw; paint() and exportPdf() call it
 * themselves. Layout works in millimetres, and only the drawing functions scale to device units,
 * by the factor k.
 */
#include "platform/report/ReportEngine.h"
#include "platform/report/Barcode.h"
#include "platform/report/PdfText.h"
#include "platform/report/ReportOutput.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <optional>

namespace report {

namespace {

// Stands for the page count until the last page is known.
const QString TotalPagesMark = QStringLiteral("\u0001TOTALPAGES\u0001");
constexpr double TextPadding = 0.5;   // mm left and right of a text
constexpr double MeasureDpi = 300;    // resolution at which stretched texts are measured
constexpr double MmPerInch = 25.4;

int textFlags(const ReportObject &o)
{
    int flags = o.align == HAlign::Left ? Qt::AlignLeft : o.align == HAlign::Center ? Qt::AlignHCenter : Qt::AlignRight;
    flags |= o.valign == VAlign::Top ? Qt::AlignTop : o.valign == VAlign::Center ? Qt::AlignVCenter : Qt::AlignBottom;
    if (o.wordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

// A one-pixel image that serves only to give font metrics a fixed resolution, so line breaks and
// heights do not depend on the screen or printer in use. It is built once, on the first call; 300
// dpi becomes 11811 dots per metre.
const QImage &measureDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(int(MeasureDpi / MmPerInch * 1000));
        image.setDotsPerMeterY(int(MeasureDpi / MmPerInch * 1000));
        return image;
    }();
    return device;
}

// Height in mm that the object's text needs at its width.
double neededHeight(const ReportObject &o)
{
    const double k = MeasureDpi / MmPerInch;
    const QFontMetricsF metrics(printFont(o.font), &measureDevice());
    // The box is practically endless downwards, so only the width limits the text. A 50 mm object
    // measures (50 - 1) * 11.81, about 579 dots; the lower bound of 1 keeps the width positive
    // when the padding uses up a very narrow object.
    const QRectF box(0, 0, qMax(1.0, (o.rect.width() - 2 * TextPadding) * k), 1e7);
    return metrics.boundingRect(box, textFlags(o), o.text).height() / k + TextPadding;
}

// A band filled for one scope of rows. The rectangles stay relative to the band's top-left corner
// until commit() moves them, and height can exceed the template's height after stretching.
struct BandInstance {
    QList<PlacedObject> objects;
    double height = 0;
};

// Lays the bands out page by page and answers the references of their texts.
class Layouter final : public ExpressionContext {
public:
    Layouter(const ReportTemplate &report, const QString &folder, const QHash<QString, QPointer<db::Dataset>> &datasets,
             const ValueCallback &callback)
        : m_template(report), m_folder(folder), m_datasets(datasets), m_callback(callback)
    {
    }

    bool run(PreparedReport &out, QString *error)
    {
        // The result is replaced before anything can fail, so after an error it holds the page
        // setup and no pages.
        out = PreparedReport{m_template.page, {}};
        m_out = &out;
        const Band *master = m_template.band(BandKind::MasterData);
        // A master band without a dataset name is allowed: m_master stays null and the band prints
        // once. A name that is given must be found, in the upper-case form under which
        // setDataset() stores it.
        if (master && !master->dataset.isEmpty()) {
            m_master = m_datasets.value(master->dataset.toUpper());
            if (!m_master) {
                if (error)
                    *error = QStringLiteral("没有数据集：") + master->dataset;
                return false;
            }
        }
        // Layout moves the master, so its row is remembered here and set again at the end. Record
        // numbers start at 1, and 0 means there is no row to return to.
        const int keptRow = m_master ? m_master->recNo() : 0;
        m_allRows = allRows();
        if (m_template.page.labels.isLabels())
            layoutLabels(master);
        else
            layoutBands(master);
        if (m_master && keptRow > 0)
            m_master->setRecNo(keptRow);
        // This has to follow the layout, because the number of pages is known only now.
        resolveTotalPages();
        return true;
    }

    // The page, total and line counters are answered before the callback is asked, so a callback
    // cannot replace them. DATE and TIME come last, so a callback or a master field of that name
    // takes precedence. An unknown reference gives an empty Value, which prints as nothing.
    Value resolve(const QString &reference) override
    {
        const QString upper = reference.trimmed().toUpper();
        if (upper == QLatin1String("PAGE#"))
            return {m_page};
        if (upper == QLatin1String("TOTALPAGES#"))
            return {TotalPagesMark};
        if (upper == QLatin1String("LINE#"))
            return {m_line};
        if (m_callback) {
            const QString answer = m_callback(reference);
            if (answer != NoValue)
                return {answer};
        }
        if (Value value; fieldValue(reference, value))
            return value;
        if (upper == QLatin1String("DATE"))
            return {QDate::currentDate()};
        if (upper == QLatin1String("TIME"))
            return {QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))};
        return {};
    }

    // Serves the aggregates: their argument is evaluated once per row of m_scope, with the master
    // standing on that row. Without a master there is a single visit. The row is put back
    // afterwards, because references later in the same text must still read the row being printed.
    void forEachScopeRow(const std::function<void()> &visit) override
    {
        if (!m_master) {
            visit();
            return;
        }
        const int kept = m_master->recNo();
        for (int row : m_scope) {
            m_master->setRecNo(row);
            visit();
        }
        m_master->setRecNo(kept);
    }

private:
    QList<int> allRows() const
    {
        QList<int> rows;
        if (!m_master)
            return {0}; // a master band without dataset prints once
        // Record numbers run from 1 to recordCount(). An empty dataset gives an empty list, so the
        // master band does not print at all, unlike the single pass without a dataset.
        for (int row = 1; row <= m_master->recordCount(); ++row)
            rows << row;
        return rows;
    }

    // Splits a reference at its first dot: Orders."Total" reads the field Total of the dataset
    // ORDERS, while a bare Total reads the master. Returns false when the dataset or field is
    // unknown, so that resolve() can go on to its last choices.
    bool fieldValue(const QString &reference, Value &value)
    {
        const qsizetype dot = reference.indexOf(QLatin1Char('.'));
        db::Dataset *dataset = dot < 0 ? m_master.data() : m_datasets.value(reference.left(dot).trimmed().toUpper()).data();
        // Without a dot the index is -1, so mid(0) takes the whole reference as the field name.
        QString field = reference.mid(dot + 1).trimmed();
        if (field.startsWith(QLatin1Char('"')) && field.endsWith(QLatin1Char('"')) && field.size() >= 2)
            field = field.mid(1, field.size() - 2);
        if (!dataset || !dataset->hasField(field))
            return false;
        const int index = dataset->fieldIndex(field);
        value.field = dataset->fieldInfo(index);
        // A known field of an empty dataset still counts as found; its value keeps the field info
        // but has no data.
        if (!dataset->isEmpty())
            value.data = dataset->field(index).value();
        return true;
    }

    // --- bands ---------------------------------------------------------------------------
    BandInstance evaluate(const Band &band, const QList<int> &scope)
    {
        // The scope must be set before fill(), since aggregates in the texts walk it through
        // forEachScopeRow().
        m_scope = scope;
        BandInstance instance{{}, band.height};
        for (const ReportObject &object : band.objects) {
            PlacedObject placed{object, {}};
            fill(placed);
            // Measured after fill(), because the expanded text decides the height. In a band 6 mm
            // high, a text at y = 1 that needs 9 mm makes the band 10 mm high; the tallest need
            // wins, and a band never shrinks.
            if (band.stretch && object.kind == ObjectKind::Text && object.wordWrap)
                instance.height = qMax(instance.height, object.rect.y() + neededHeight(placed.object));
            instance.objects.append(placed);
        }
        // Objects that reach the band's bottom edge grow with it, so a text box from 1 to 6 mm
        // then ends at 10 and its border stays on the edge. One that ends at 4 keeps its size, as
        // do barcodes and pictures. The 0.01 mm tolerance absorbs rounding in the rectangles.
        const double growth = instance.height - band.height;
        if (growth > 0)
            for (PlacedObject &placed : instance.objects)
                if (placed.object.kind != ObjectKind::Barcode && placed.object.kind != ObjectKind::Picture &&
                    placed.object.rect.bottom() >= band.height - 0.01)
                    placed.object.rect.setBottom(placed.object.rect.bottom() + growth);
        return instance;
    }

    // Overwrites the text of the placed copy, so the template keeps its expressions for the next
    // row. Barcodes are expanded without the object's format, which leaves their content as the
    // value itself gives it.
    void fill(PlacedObject &placed)
    {
        ReportObject &o = placed.object;
        switch (o.kind) {
        case ObjectKind::Text: o.text = expandText(o.text, *this, o.format); break;
        case ObjectKind::Barcode: o.text = expandText(o.text, *this); break;
        case ObjectKind::Picture: placed.image = pictureBytes(o.text); break;
        case ObjectKind::Line:
        case ObjectKind::Frame: break;
        }
    }

    // The source is either one bracket or a plain path. A bracket that yields bytes is the picture
    // itself; any other valid value is read as a path, and without a valid value the source text
    // is the path.
    QByteArray pictureBytes(const QString &source)
    {
        const QVariant value = bracketValue(source, *this);
        if (value.typeId() == QMetaType::QByteArray)
            return value.toByteArray();
        const QString path = value.isValid() ? value.toString() : source.trimmed();
        if (path.isEmpty())
            return {};
        // Relative paths count from the folder of the template file.
        const QString full = QFileInfo(path).isAbsolute() ? path : m_folder + QLatin1Char('/') + path;
        // Each file is read at most once per run, even when its picture repeats on every row. A
        // file that cannot be opened is remembered as empty bytes, so it is not tried again
        // either.
        if (!m_pictures.contains(full)) {
            QFile file(full);
            m_pictures.insert(full, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        }
        return m_pictures.value(full);
    }

    // Shifts band coordinates to page coordinates and adds the objects to the last page, so a page
    // must have been appended before. The loop copies each object, leaving the instance unchanged.
    void commit(const BandInstance &instance, const QPointF &origin)
    {
        for (PlacedObject placed : instance.objects) {
            placed.object.rect.translate(origin);
            m_out->pages.last().objects.append(placed);
        }
    }

    void startPage()
    {
        m_out->pages.append(PreparedPage());
        // Counted before any band is evaluated, so that PAGE# in the title and header already
        // gives the new page.
        ++m_page;
        m_y = m_template.page.printable().top();
        if (m_page == 1)
            placeFixed(m_template.band(BandKind::ReportTitle), m_allRows);
        placeFixed(m_template.band(BandKind::PageHeader), m_allRows);
        // Marks where the body starts, below title and header. placeFlowing() compares m_y with it
        // to tell whether the page has any flowing band yet.
        m_bodyTop = m_y;
    }

    // Places a band at m_y without checking for room. A page break is not possible here, because
    // startPage() itself uses this method.
    void placeFixed(const Band *band, const QList<int> &scope)
    {
        if (!band)
            return;
        const BandInstance instance = evaluate(*band, scope);
        commit(instance, QPointF(m_template.page.printable().left(), m_y));
        m_y += instance.height;
    }

    void finishPage()
    {
        if (const Band *footer = m_template.band(BandKind::PageFooter)) {
            // The footer's aggregates cover just the rows printed on this page. The list is
            // cleared below so that the next page's totals start from nothing.
            const BandInstance instance = evaluate(*footer, m_pageRows);
            const QRectF printable = m_template.page.printable();
            commit(instance, QPointF(printable.left(), printable.bottom() - instance.height));
        }
        m_pageRows.clear();
    }

    // The lower limit for flowing bands: with a printable bottom at 287 mm and a footer of 10 mm,
    // the body ends at 277.
    double bodyBottom() const
    {
        const Band *footer = m_template.band(BandKind::PageFooter);
        return m_template.page.printable().bottom() - (footer ? footer->height : 0);
    }

    // A band of the flow: on the next page when it does not fit below what is there.
    void placeFlowing(const Band *band, const QList<int> &scope)
    {
        if (!band)
            return;
        BandInstance instance = evaluate(*band, scope);
        // With the body ending at 277, a band of 8 mm at y = 270 would reach 278 and moves to the
        // next page. The second condition lets a band taller than the whole body print on an empty
        // page; without it such a band would cause a useless break that gains no room.
        if (m_y + instance.height > bodyBottom() + 0.01 && m_y > m_bodyTop) {
            finishPage();
            startPage();
            // Evaluated again because PAGE# has changed with the break, and a text containing it
            // may need another height.
            instance = evaluate(*band, scope);
        }
        commit(instance, QPointF(m_template.page.printable().left(), m_y));
        m_y += instance.height;
    }

    // --- groups --------------------------------------------------------------------------
    struct Group {
        // Both pointers refer to bands inside m_template, which must stay unchanged while the
        // groups are in use.
        const Band *header = nullptr;
        const Band *footer = nullptr;
        // The group expression's text for the open group; a row whose text differs starts a new
        // group.
        QString key;
        // The rows since the last header, which form the scope of the footer's aggregates.
        QList<int> rows;
    };

    // Lists the groups from outermost to innermost, in the order of their headers in the template.
    // A footer belongs to the headers with exactly the same group text, and the first matching
    // footer is kept.
    QList<Group> groups() const
    {
        QList<Group> list;
        for (const Band &band : m_template.bands)
            if (band.kind == BandKind::GroupHeader)
                list.append({&band, nullptr, {}, {}});
        for (const Band &band : m_template.bands)
            if (band.kind == BandKind::GroupFooter)
                for (Group &group : list)
                    if (!group.footer && group.header->group == band.group)
                        group.footer = &band;
        return list;
    }

    // Reads the key at the master's current row, so the caller must position the master first. The
    // expression may be written with or without brackets: City is evaluated as [City]. The scope
    // is narrowed to this row, so an aggregate here does not see rows of an earlier band.
    QString groupKey(const Group &group)
    {
        const QString expression = group.header->group.trimmed();
        m_scope = {m_master ? m_master->recNo() : 0};
        return expandText(expression.startsWith(QLatin1Char('[')) ? expression : QLatin1Char('[') + expression + QLatin1Char(']'),
                          *this);
    }

    // Closes inner groups before outer ones. With three groups and from = 1, the footers of groups
    // 2 and 1 print and group 0 stays open.
    void closeGroups(QList<Group> &list, qsizetype from)
    {
        for (qsizetype i = list.size() - 1; i >= from; --i)
            placeFlowing(list[i].footer, list[i].rows);
    }

    void layoutBands(const Band *master)
    {
        startPage();
        QList<Group> list = groups();
        for (qsizetype index = 0; index < m_allRows.size() && master; ++index) {
            const int row = m_allRows[index];
            if (m_master)
                m_master->setRecNo(row);
            // Finds the outermost group whose key differs. All groups inside it restart too, even
            // if their own keys are the same, and the first row opens every group.
            qsizetype changed = -1;
            for (qsizetype i = 0; i < list.size() && changed < 0; ++i)
                if (index == 0 || groupKey(list[i]) != list[i].key)
                    changed = i;
            if (changed >= 0) {
                if (index > 0) {
                    // Steps back one row so that fields in the footers show the last record of the
                    // closing group, not the first of the next. A second index exists only with a
                    // dataset, so m_master is set here.
                    m_master->setRecNo(m_allRows[index - 1]);
                    closeGroups(list, changed);
                    m_master->setRecNo(row);
                }
                // Runs after the footers, which still needed the old rows. A header's scope is
                // only the first row of its group, as the later ones have not been reached.
                for (qsizetype i = changed; i < list.size(); ++i) {
                    list[i].key = groupKey(list[i]);
                    list[i].rows.clear();
                    placeFlowing(list[i].header, {row});
                }
            }
            // Counts from 1 through the whole report and does not restart with a page or group.
            m_line = int(index) + 1;
            for (Group &group : list)
                group.rows.append(row);
            placeFlowing(master, {row});
            // Added only after the band is placed: if placing it broke the page, the old page's
            // footer must not count this row, which belongs to the new page.
            m_pageRows.append(row);
        }
        // The remaining group footers and the summary read their plain fields from the last row.
        if (m_master && !m_allRows.isEmpty())
            m_master->setRecNo(m_allRows.last());
        closeGroups(list, 0);
        placeFlowing(m_template.band(BandKind::Summary), m_allRows);
        finishPage();
    }

    // Prints only the master band, once per cell, filling each line of the grid from left to
    // right; no other band takes part.
    void layoutLabels(const Band *master)
    {
        const LabelGrid &grid = m_template.page.labels;
        const QRectF printable = m_template.page.printable();
        const QSizeF cell = m_template.page.labelSize();
        const int perPage = grid.columns * grid.rows;
        for (qsizetype index = 0; index < m_allRows.size() && master; ++index) {
            // With 3 columns and 7 rows, index 23 gives slot 2: the third cell of the first line
            // on the second page. The product of columns and rows is a divisor, so neither may be
            // 0.
            const int slot = int(index % perPage);
            if (slot == 0) {
                m_out->pages.append(PreparedPage());
                ++m_page;
            }
            if (m_master)
                m_master->setRecNo(m_allRows[index]);
            m_line = int(index) + 1;
            const QPointF origin = printable.topLeft() + QPointF((slot % grid.columns) * (cell.width() + grid.spacingX),
                                                                 (slot / grid.columns) * (cell.height() + grid.spacingY));
            commit(evaluate(*master, {m_allRows[index]}), origin);
        }
        // Without rows or a master band the result is still one blank page.
        if (m_out->pages.isEmpty())
            m_out->pages.append(PreparedPage());
    }

    // Replaces the mark in texts and barcodes alike, on every page.
    void resolveTotalPages()
    {
        const QString total = QString::number(m_out->pages.size());
        for (PreparedPage &page : m_out->pages)
            for (PlacedObject &placed : page.objects)
                placed.object.text.replace(TotalPagesMark, total);
    }

    // The template, the dataset table and the callback are held by reference and must outlive the
    // Layouter; prepare() meets this by using it as a temporary for a single run.
    const ReportTemplate &m_template;
    QString m_folder;
    const QHash<QString, QPointer<db::Dataset>> &m_datasets;
    const ValueCallback &m_callback;
    QPointer<db::Dataset> m_master;
    PreparedReport *m_out = nullptr;
    QList<int> m_allRows;
    // The rows that aggregates cover at the moment; each evaluate() and groupKey() replaces it.
    QList<int> m_scope;
    QList<int> m_pageRows;
    QHash<QString, QByteArray> m_pictures;
    int m_page = 0;
    int m_line = 0;
    // Where the next band goes, in millimetres from the top of the paper.
    double m_y = 0;
    double m_bodyTop = 0;
};

// --- drawing ---------------------------------------------------------------------------------

QPen penOf(const ReportObject &o, double k)
{
    // Line widths are millimetres, but never thinner than one device unit: 0.05 mm at 96 dpi would
    // be 0.19 and becomes 1. The flat cap ends lines exactly at their end points.
    QPen pen(o.color, qMax(o.lineWidth * k, 1.0));
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void drawBorders(QPainter &painter, const ReportObject &o, const QRectF &r, double k)
{
    if (!o.borders.any())
        return;
    painter.setPen(penOf(o, k));
    if (o.borders.left)
        painter.drawLine(r.topLeft(), r.bottomLeft());
    if (o.borders.top)
        painter.drawLine(r.topLeft(), r.topRight());
    if (o.borders.right)
        painter.drawLine(r.topRight(), r.bottomRight());
    if (o.borders.bottom)
        painter.drawLine(r.bottomLeft(), r.bottomRight());
}

void drawText(QPainter &painter, const ReportObject &o, const QRectF &r, double k)
{
    // Drawn before the clip is set, because the pen is centred on the edge and clipping would cut
    // off its outer half.
    drawBorders(painter, o, r, k);
    painter.save();
    painter.setClipRect(r);
    painter.setFont(printFont(o.font));
    painter.setPen(o.color);
    // The side padding equals the one neededHeight() subtracts, so a text has the same width when
    // drawn as when its band was measured.
    drawNotedText(painter, r.adjusted(TextPadding * k, 0, -TextPadding * k, 0), textFlags(o), o.text);
    painter.restore();
}

void drawPicture(QPainter &painter, const PlacedObject &placed, const QRectF &r)
{
    QImage image;
    // Missing bytes, or bytes that are no readable image, leave the area blank.
    if (placed.image.isEmpty() || !image.loadFromData(placed.image))
        return;
    QRectF target = r;
    if (placed.object.keepAspect) {
        // A 200 x 100 image in a 50 x 50 box becomes 50 x 25, centred. Without keepAspect the
        // image fills the whole box.
        const QSizeF size = QSizeF(image.size()).scaled(r.size(), Qt::KeepAspectRatio);
        target = QRectF(r.center() - QPointF(size.width() / 2, size.height() / 2), size);
    }
    painter.drawImage(target, image);
}

void drawObject(QPainter &painter, const PlacedObject &placed, double k)
{
    const ReportObject &o = placed.object;
    const QRectF r(o.rect.x() * k, o.rect.y() * k, o.rect.width() * k, o.rect.height() * k);
    // Saved and restored around each object, so that pen, brush and clip do not carry over to the
    // next one.
    painter.save();
    switch (o.kind) {
    case ObjectKind::Text: drawText(painter, o, r, k); break;
    case ObjectKind::Line:
        painter.setPen(penOf(o, k));
        // A line is the diagonal of its rectangle, so zero height gives a horizontal line and zero
        // width a vertical one.
        painter.drawLine(r.topLeft(), r.bottomRight());
        break;
    case ObjectKind::Frame:
        painter.setPen(penOf(o, k));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
        break;
    case ObjectKind::Picture: drawPicture(painter, placed, r); break;
    case ObjectKind::Barcode: drawBarcode(painter, r, o.symbology, o.text, o.showText, printFont(o.font)); break;
    }
    painter.restore();
}

} // namespace

QStringList PreparedReport::pageTexts(int page) const
{
    QStringList texts;
    // A page number out of range yields an empty default page and so an empty list.
    for (const PlacedObject &placed : pages.value(page).objects)
        if (placed.object.kind == ObjectKind::Text || placed.object.kind == ObjectKind::Barcode)
            texts << placed.object.text;
    return texts;
}

ReportEngine::ReportEngine() = default;
ReportEngine::~ReportEngine() = default;

Outcome ReportEngine::loadFromFile(const QString &path)
{
    const Result<ReportTemplate> loaded = loadTemplate(path);
    if (!loaded)
        return loaded.outcome();
    // Reached only after a successful load; on failure the previous template and its pages stay in
    // place.
    setTemplate(loaded.value(), path);
    return {};
}

void ReportEngine::setTemplate(const ReportTemplate &report, const QString &fileName)
{
    m_template = report;
    m_fileName = fileName;
    // The old pages belong to the old template, so they are dropped and prepare() is needed again.
    m_prepared = {};
}

void ReportEngine::setDataset(const QString &name, db::Dataset *dataset)
{
    // Upper case makes names match regardless of their spelling in the template. Setting a name
    // again replaces its dataset.
    m_datasets.insert(name.toUpper(), dataset);
}

Outcome ReportEngine::prepare()
{
    const QString folder = m_fileName.isEmpty() ? QString() : QFileInfo(m_fileName).absolutePath();
    QString error;
    if (Layouter(m_template, folder, m_datasets, m_callback).run(m_prepared, &error))
        return {};
    return Outcome::failure(error);
}

void ReportEngine::renderPage(QPainter &painter, int page) const
{
    // Dots per millimetre of the device, about 23.6 at 600 dpi. The horizontal resolution is used
    // for both axes.
    const double k = painter.device()->logicalDpiX() / MmPerInch;
    for (const PlacedObject &placed : m_prepared.pages.value(page).objects)
        drawObject(painter, placed, k);
}

QImage ReportEngine::pageImage(int page, int dpi) const
{
    const QSizeF size = m_prepared.page.size() * (dpi / MmPerInch);
    QImage image(size.toSize(), QImage::Format_RGB32);
    // The resolution has to be set before painting, because renderPage() takes its scale from it.
    // At 96 dpi a page 210 mm wide is 794 pixels wide, with 3780 dots per metre.
    image.setDotsPerMeterX(qRound(dpi / MmPerInch * 1000));
    image.setDotsPerMeterY(qRound(dpi / MmPerInch * 1000));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderPage(painter, page);
    return image;
}

QPageLayout ReportEngine::printerLayout() const
{
    const QSizeF size = m_template.page.size();
    const bool landscape = size.width() > size.height();
    // The paper size is given upright and the orientation turns it: 297 x 210 becomes 210 x 297
    // with Landscape. The margins are zero because placed objects already count from the paper's
    // edge.
    return QPageLayout(QPageSize(landscape ? size.transposed() : size, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

bool ReportEngine::paint(QPagedPaintDevice &device, int copies, const QString &pdfPath, QString *error)
{
    // Lays the report out afresh, so the output shows the datasets as they are now, not an earlier
    // preparation.
    if (const Outcome prepared = prepare(); !prepared) {
        if (error)
            *error = prepared.message();
        return false;
    }
    return paintPrepared(device, copies, pdfPath, error);
}

bool ReportEngine::paintPrepared(QPagedPaintDevice &device, int copies, const QString &pdfPath, QString *error)
{
    std::optional<PdfTextLayer> textLayer;
    if (!pdfPath.isEmpty())
        textLayer.emplace(&device);
    const auto failed = [&] {
        // An empty pdfPath means that the device is a printer, which decides the message.
        if (error)
            *error = pdfPath.isEmpty() ? QStringLiteral("打印机无法开始打印") : pdfPath + QStringLiteral("：无法写入");
        return false;
    };
    QPainter painter;
    if (!painter.begin(&device))
        return failed();
    // Copies are whole documents one after another, and a count below 1 still prints one.
    for (int copy = 0; copy < qMax(1, copies); ++copy)
        for (int page = 0; page < pageCount(); ++page) {
            // A paint device already stands on its first page once painting begins, so a new one
            // is requested before every page but the very first.
            if (copy > 0 || page > 0)
                device.newPage();
            renderPage(painter, page);
        }
    // Painting must be finished before the text layer works on the file at pdfPath.
    if (!painter.end())
        return failed();
    return !textLayer || textLayer->repair(pdfPath, error);
}

Outcome ReportEngine::exportPdf(const QString &path)
{
    if (const Outcome prepared = prepare(); !prepared)
        return prepared;
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setTitle(m_template.title);
    writer.setCreator(QStringLiteral("Kavrel"));
    // The page's width and height are taken as they are, so a wide page stays wide under Portrait;
    // turning it here, as printerLayout() does, is not needed.
    writer.setPageLayout(QPageLayout(QPageSize(m_prepared.page.size(), QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF()));
    QString error;
    if (paintPrepared(writer, 1, path, &error))
        return {};
    return Outcome::failure(error);
}

void ReportEngine::preview(QWidget *parent)
{
    currentOutput().preview(*this, parent);
}

Outcome ReportEngine::print(int copies, QWidget *parent)
{
    QString error;
    // The output receives this engine as its PrintJob and can call back into paint() and
    // printerLayout().
    if (currentOutput().print(*this, copies, parent, &error))
        return {};
    return Outcome::failure(error);
}

} // namespace report
