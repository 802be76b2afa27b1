#pragma once
#include <QStyledItemDelegate>

namespace grid {

class DataGrid;

// Paints and edits the cells by their column's kind: a centred check box toggled by a click or
// the space bar, a drop-down list of choices, and a cell with a small button at its right end.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(DataGrid *grid);

    // Where a button cell shows its button, and where a check box is drawn.
    static QRect buttonRect(const QRect &cell);
    static QRect checkRect(const QStyleOptionViewItem &option, const QWidget *widget);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

Q_SIGNALS:
    void buttonClicked(int column);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    void paintCheckBox(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    bool toggle(QAbstractItemModel *model, const QModelIndex &index) const;
    DataGrid *m_grid;
};

} // namespace grid
