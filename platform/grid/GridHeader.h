#pragma once
#include <QHeaderView>

namespace grid {

// Column titles on one or two levels: a title "上级|下级" shows "下级" in the lower half and
// "上级" in an upper band merged over the neighbouring columns with the same upper part. Titles
// without a bar fill both levels. Colours and alignment come from the model's header data.
class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit GridHeader(QWidget *parent = nullptr);

    static QString upperTitle(const QString &title); // empty for a one-level title
    static QString lowerTitle(const QString &title);
    bool hasTwoLevels() const;
    void setModel(QAbstractItemModel *model) override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    QString title(int logicalIndex) const;
    QRect upperBand(int section, const QRect &rect) const;
    void paintCell(QPainter *painter, const QRect &cell, int logicalIndex, const QString &text, bool withSortMarker) const;
    mutable int m_twoLevels = -1; // -1 not known; reset when titles or columns change
};

} // namespace grid
