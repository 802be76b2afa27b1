/*
 * Builds a printable table report from a dataset: an optional title, a page header with the column
 * titles, one data row band and an optional footer. Visible fields become columns whose widths are
 * measured in millimetres from titles and sample values, then scaled to the printable width.
 * Header and data band both take their positions from this one column list, so titles and cells
 * line up. The data cells hold field references; the values read here serve only for measuring.
 */
#include "platform/report/PrintTable.h"
#include "platform/report/PdfText.h"
#include "platform/db/DatasetModel.h"

#include <QFontMetricsF>
#include <QImage>

namespace report {

namespace {

constexpr double RowHeight = 6;       // mm
constexpr double TitleHeight = 12;
constexpr double LineHeight = 6;
constexpr double CellPadding = 2;     // mm added to the widest text
constexpr double MinColumnWidth = 8;
constexpr double MaxColumnWidth = 80;
// Caps the measuring work on large datasets; longer texts further down do not widen a column.
constexpr int MeasuredRows = 200;
constexpr double TableFontSize = 9;

struct Column {
    // Index in the dataset, not among the columns: the two differ as soon as a field is hidden.
    int field = -1;
    QString top;     // first-level title; empty for a one-level title
    QString bottom;
    double width = 0;
    bool numeric = false;
};

// Measures with the font the report prints, on a one-pixel image that lends its resolution.
class TextWidth {
public:
    TextWidth()
    {
        m_device = QImage(1, 1, QImage::Format_RGB32);
        m_device.setDotsPerMeterX(Dpm);
        m_device.setDotsPerMeterY(Dpm);
        FontSpec spec;
        spec.pointSize = TableFontSize;
        // Built last because the metrics take the resolution from the device, which must be set by
        // then; hence the optional.
        m_metrics.emplace(printFont(spec), &m_device);
    }
    // 11.811 pixels make one millimetre, so an advance of 118 pixels is about 10 mm.
    double mm(const QString &text) const { return m_metrics->horizontalAdvance(text) / (Dpm / 1000.0); }
    double averageChar() const { return m_metrics->averageCharWidth() / (Dpm / 1000.0); }

private:
    static constexpr int Dpm = 11811; // 300 dpi
    QImage m_device;
    std::optional<QFontMetricsF> m_metrics;
};

QList<Column> columnsOf(db::Dataset &dataset)
{
    const TextWidth measure;
    QList<Column> columns;
    for (int field = 0; field < dataset.fieldCount(); ++field) {
        const db::FieldInfo &info = dataset.fieldInfo(field);
        if (!info.visible)
            continue;
        Column column;
        column.field = field;
        const QString label = info.label();
        // The first bar splits the label: "Sales|Qty" gives "Sales" above "Qty", and "A|B|C" gives
        // "A" above "B|C".
        const qsizetype bar = label.indexOf(QLatin1Char('|'));
        column.top = bar < 0 ? QString() : label.left(bar);
        column.bottom = bar < 0 ? label : label.mid(bar + 1);
        column.numeric = info.type == db::FieldType::Float || info.type == db::FieldType::Integer;
        double widest = qMax(measure.mm(column.bottom), info.displayWidth * measure.averageChar());
        const int rows = qMin(dataset.recordCount(), MeasuredRows);
        for (int row = 0; row < rows; ++row)
            widest = qMax(widest, measure.mm(db::DatasetModel::displayText(info, dataset.valueAt(row, field))));
        // A widest text of 30 mm gives 32, one of 3 mm is raised to 8 and one of 95 mm is cut to
        // 80.
        column.width = qBound(MinColumnWidth, widest + CellPadding, MaxColumnWidth);
        columns << column;
    }
    return columns;
}

void fitToWidth(QList<Column> &columns, double width)
{
    double total = 0;
    for (const Column &c : columns)
        total += c.width;
    // Without visible fields the total is 0, and the division below must not happen.
    if (total <= 0)
        return;
    for (Column &c : columns)
        c.width *= width / total;
}

ReportObject cell(const QRectF &rect, const QString &text, HAlign align, bool bold = false)
{
    ReportObject o;
    o.rect = rect;
    o.text = text;
    o.align = align;
    o.font.pointSize = TableFontSize;
    o.font.bold = bold;
    o.borders = Borders::all();
    return o;
}

ReportObject line(const QRectF &rect, const QString &text, HAlign align, double pointSize = TableFontSize,
                  bool bold = false)
{
    ReportObject o = cell(rect, text, align, bold);
    o.font.pointSize = pointSize;
    // A line is a cell without its frame.
    o.borders = {};
    return o;
}

// The column titles, one or two rows; `top` is where they begin in the band.
void addTitles(Band &band, const QList<Column> &columns, double top)
{
    // One label with a bar gives the whole header two rows; columns without an upper title then
    // span both.
    bool twoLevels = false;
    for (const Column &c : columns)
        twoLevels = twoLevels || !c.top.isEmpty();
    const double rowHeight = RowHeight;
    double x = 0;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const Column &c = columns[i];
        if (!twoLevels || c.top.isEmpty()) {
            band.objects << cell(QRectF(x, top, c.width, twoLevels ? 2 * rowHeight : rowHeight), c.bottom, HAlign::Center, true);
        } else {
            band.objects << cell(QRectF(x, top + rowHeight, c.width, rowHeight), c.bottom, HAlign::Center, true);
            // Neighbours with equal upper titles share one cell, drawn when the first is reached.
            // Equal titles with another column between them get a cell each.
            const bool startsSpan = i == 0 || columns[i - 1].top != c.top;
            if (startsSpan) {
                double span = 0;
                for (qsizetype j = i; j < columns.size() && columns[j].top == c.top; ++j)
                    span += columns[j].width;
                band.objects << cell(QRectF(x, top, span, rowHeight), c.top, HAlign::Center, true);
            }
        }
        x += c.width;
    }
    // With a 6 mm page header line above and two title rows, the band is 6 + 12 = 18 mm high.
    band.height = top + (twoLevels ? 2 : 1) * rowHeight;
}

} // namespace

ReportTemplate tableTemplate(db::Dataset &dataset, const TableOptions &options)
{
    ReportTemplate report;
    report.title = options.title;
    report.page.paper = options.paper;
    report.page.landscape = options.landscape;
    // Paper and orientation must be set before this, as the printable width follows from them.
    const double width = report.page.printable().width();
    QList<Column> columns = columnsOf(dataset);
    fitToWidth(columns, width);

    if (!options.title.isEmpty())
        report.bands << Band{BandKind::ReportTitle, TitleHeight, {}, {}, false,
                             {line(QRectF(0, 0, width, TitleHeight), options.title, options.titleAlign, 16, true)}};

    // The height stays 0 until addTitles sets it, so that call must come before the band is copied
    // into the report.
    Band header{BandKind::PageHeader, 0, {}, {}, false, {}};
    double top = 0;
    if (!options.pageHeader.isEmpty()) {
        header.objects << line(QRectF(0, 0, width, LineHeight), options.pageHeader, options.pageHeaderAlign);
        top = LineHeight;
    }
    addTitles(header, columns, top);
    report.bands << header;

    Band data{BandKind::MasterData, RowHeight, TableDataset, {}, true, {}};
    double x = 0;
    for (const Column &c : columns) {
        const QString field = dataset.fieldInfo(c.field).name;
        // A placeholder of the form [dataset."field"], naming the field and not its title, so a
        // changed label does not break it.
        ReportObject o = cell(QRectF(x, 0, c.width, RowHeight), QStringLiteral("[%1.\"%2\"]").arg(TableDataset, field),
                              c.numeric ? HAlign::Right : HAlign::Left);
        o.wordWrap = true;
        data.objects << o;
        x += c.width;
    }
    report.bands << data;

    // The band is 2 mm higher than its line, which starts at 2, leaving a gap below the table.
    if (!options.pageFooter.isEmpty())
        report.bands << Band{BandKind::PageFooter, LineHeight + 2, {}, {}, false,
                             {line(QRectF(0, 2, width, LineHeight), options.pageFooter, HAlign::Right)}};
    return report;
}

} // namespace report
