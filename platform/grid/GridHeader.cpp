/*
 * Draws a grid's column titles on one or two levels and sizes the sections for them. A single
 * title with a bar makes the whole header double height; hasTwoLevels finds that out once and
 * keeps the answer until the model or its titles change. When painting, paintSection splits a
 * barred title: it works out the merged band, draws this section's slice of it, and leaves the
 * lower half to paintCell, which also draws undivided titles over the full height.
 */
#include "platform/grid/GridHeader.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace grid {
namespace {
constexpr QChar Bar = QLatin1Char('|');
} // namespace

GridHeader::GridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QString GridHeader::upperTitle(const QString &title)
{
    // Only the first bar splits, here and in lowerTitle: "a|b|c" gives "a" above and "b|c" below.
    const int bar = int(title.indexOf(Bar));
    return bar < 0 ? QString() : title.left(bar);
}

QString GridHeader::lowerTitle(const QString &title)
{
    const int bar = int(title.indexOf(Bar));
    return bar < 0 ? title : title.mid(bar + 1);
}

QString GridHeader::title(int logicalIndex) const
{
    return model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
}

bool GridHeader::hasTwoLevels() const
{
    // Zero is stored first and the loop stops at the first bar, so a header without columns or
    // bars is remembered as one-level and not searched again.
    if (m_twoLevels < 0) {
        m_twoLevels = 0;
        for (int i = 0; i < count() && !m_twoLevels; ++i)
            m_twoLevels = title(i).contains(Bar);
    }
    return m_twoLevels;
}

void GridHeader::setModel(QAbstractItemModel *model)
{
    QHeaderView::setModel(model); // a former model's signals only reset the cache: harmless
    // Forgotten after the base call, so an answer worked out during the switch of models is
    // dropped too.
    m_twoLevels = -1;
    if (!model)
        return;
    auto forget = [this] { m_twoLevels = -1; };
    connect(model, &QAbstractItemModel::headerDataChanged, this, forget);
    connect(model, &QAbstractItemModel::modelReset, this, forget);
    connect(model, &QAbstractItemModel::columnsInserted, this, forget);
    connect(model, &QAbstractItemModel::columnsRemoved, this, forget);
}

QSize GridHeader::sectionSizeFromContents(int logicalIndex) const
{
    const QString full = title(logicalIndex);
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    const int textWidth = fontMetrics().horizontalAdvance(lowerTitle(full)) + 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    // The base width would fit the whole title, bar included; only the lower part needs room,
    // since the upper one spreads over its band. The height is still the base one.
    size.setWidth(std::max(textWidth, 24));
    if (hasTwoLevels())
        size.setHeight(size.height() * 2);
    return size;
}

// The upper band spans the visible neighbours (in visual order) whose upper title is the same.
QRect GridHeader::upperBand(int section, const QRect &rect) const
{
    const QString upper = upperTitle(title(section));
    int first = visualIndex(section), last = first;
    auto sameGroup = [&](int visual) {
        const int logical = logicalIndex(visual);
        // A hidden section does not end the group: with "A|x", a hidden "B" and "A|y", both
        // visible titles share one band.
        return logical >= 0 && (isSectionHidden(logical) || upperTitle(title(logical)) == upper);
    };
    while (first > 0 && sameGroup(first - 1))
        --first;
    while (last + 1 < count() && sameGroup(last + 1))
        ++last;
    const int left = sectionViewportPosition(logicalIndex(first));
    const int right = sectionViewportPosition(logicalIndex(last)) + sectionSize(logicalIndex(last));
    // Halving rounds down: a height of 49 gives a band of 24 and leaves 25 for the lower title.
    return QRect(left, rect.top(), right - left, rect.height() / 2);
}

void GridHeader::paintCell(QPainter *painter, const QRect &cell, int logicalIndex, const QString &text, bool withSortMarker) const
{
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = cell;
    option.section = logicalIndex;
    option.text = text;
    option.textAlignment = Qt::Alignment(model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole).toInt());
    const QVariant color = model()->headerData(logicalIndex, orientation(), Qt::ForegroundRole);
    if (color.canConvert<QColor>() && color.value<QColor>().isValid())
        option.palette.setColor(QPalette::ButtonText, color.value<QColor>());
    option.sortIndicator = QStyleOptionHeader::None;
    if (withSortMarker && isSortIndicatorShown() && sortIndicatorSection() == logicalIndex)
        option.sortIndicator = sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortUp : QStyleOptionHeader::SortDown;
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid() || !model())
        return;
    const QString full = title(logicalIndex);
    if (!full.contains(Bar) || !hasTwoLevels()) {
        paintCell(painter, rect, logicalIndex, full, true);
        return;
    }
    // The band is drawn whole and clipped to this section, so neighbours join seamlessly.
    const QRect band = upperBand(logicalIndex, rect);
    painter->save();
    painter->setClipRect(QRect(rect.left(), rect.top(), rect.width(), band.height()));
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = band;
    option.text = upperTitle(full);
    option.textAlignment = Qt::AlignCenter;
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    // The clip has to go before the lower title is drawn, or it would cut that title away.
    painter->restore();
    paintCell(painter, QRect(rect.left(), band.bottom() + 1, rect.width(), rect.height() - band.height()), logicalIndex,
              lowerTitle(full), true);
}

} // namespace grid
