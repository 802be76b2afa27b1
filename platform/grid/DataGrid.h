#pragma once
// The data grid of every window: a QTableView over a dataset with the features the windows
// rely on — a footer row of sums and counts, two-level titles ("上级|下级"), frozen leading
// columns, title-click sorting with a marker, check-box, drop-down and button cells, coloured
// titles (blue marks the editable columns) and a current row kept in step with the dataset's.
// Cells are painted by delegates, never by per-row widgets, so long lists stay fast.
#include "platform/db/DatasetModel.h"

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <vector>

namespace grid {

class GridHeader;
class GridModel;
class GridFooter;

enum class CellKind { Text, CheckBox, DropDown, Button };

// A column as the window designs it. Width and visibility live in the view once the column is
// added (columnWidth, isColumnVisible); the rest stays here.
struct GridColumn {
    QString fieldName;
    QString title;          // empty: the field's label; "上级|下级" gives a two-level title
    int width = 0;          // pixels; 0 keeps the default width
    bool visible = true;
    bool readOnly = false;
    QColor titleColor;      // invalid: the palette's text colour
    Qt::Alignment titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    CellKind kind = CellKind::Text;
    QStringList pickList;   // the choices of a drop-down cell
    int dropDownRows = 0;   // rows a drop-down shows before it scrolls; 0 keeps the style's
    // A text cell's edit mask in the classic form "mask;keep literals;blank" ("9999/99/99;1;_":
    // 0 a digit required, 9 a digit allowed, L/l a letter, A/a a letter or digit, C/c any
    // character; others stand as they are). The editor starts from the cell's shown text.
    QString editMask;
    // The stored values of a ticked and an unticked check-box cell; two columns over one field
    // with each other's values act as a pair of choices.
    QString checkedValue = QStringLiteral("T");
    QString uncheckedValue = QStringLiteral("F");
    bool sortable = true;   // false for calculated columns: title clicks leave them alone
    int tag = 0;            // free for the window (the layout editor skips tag 1)
};

class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    // The grid shows the dataset through a model it owns; the dataset stays the caller's.
    void setDataset(db::Dataset *dataset);
    db::Dataset *dataset() const;
    db::DatasetModel *datasetModel() const;

    // --- columns, in design order; a column's index is its model column ---------------------
    // Without declared columns the grid takes every field of the dataset when it first has fields.
    int addColumn(const GridColumn &column);
    int addColumn(const QString &fieldName, const QString &title = {}, int width = 0);
    void clearColumns();
    int gridColumnCount() const { return int(m_columns.size()); }
    const GridColumn &gridColumn(int column) const { return m_columns.at(size_t(column)); }
    int columnOf(const QString &fieldName) const; // case-insensitive; -1 when missing
    QString fieldName(int column) const;
    QString columnTitle(int column) const;        // as shown, the field's label when none is set

    void setColumnTitle(int column, const QString &title);
    void setColumnVisible(int column, bool visible);
    bool isColumnVisible(int column) const { return !isColumnHidden(column); }
    void setColumnReadOnly(int column, bool readOnly);
    bool isColumnReadOnly(int column) const;
    void setColumnTitleColor(int column, const QColor &color);
    QColor columnTitleColor(int column) const;
    void setColumnTitleAlignment(int column, Qt::Alignment alignment);
    void setColumnKind(int column, CellKind kind, const QStringList &pickList = {});
    static QColor editableTitleColor() { return QColor(Qt::blue); }

    // The whole grid read-only (every column keeps its own flag for later).
    void setReadOnly(bool readOnly);
    // The text colour of a shown row (an invalid colour keeps the palette's), e.g. disabled rows grey.
    using RowColor = std::function<QColor(int row)>;
    void setRowForeground(RowColor color);
    const RowColor &rowForeground() const { return m_rowForeground; }
    bool isReadOnly() const { return m_readOnly; }

    // --- frozen leading columns: they stay in place while the grid scrolls sideways ----------
    void setFrozenColumns(int count);
    int frozenColumns() const { return m_frozenCount; }
    QTableView *frozenView() const { return m_frozenView; }

    // --- footer row -----------------------------------------------------------------------
    void setFooterVisible(bool visible);
    bool isFooterVisible() const { return m_footerVisible; }
    void setFooterFont(const QFont &font);
    // Lines of the footer row: a footer text holds one line per row, separated by '\n'.
    void setFooterLines(int lines);
    int footerLines() const { return m_footerLines; }
    QString footerText(int column) const;
    QWidget *footerWidget() const;

    // --- sorting by title ---------------------------------------------------------------
    // A click on a sortable title sorts the dataset by that field, ascending, or descending
    // when the marker already shows ascending.
    void sortByTitle(int column);
    void setTitleSortEnabled(bool enabled) { m_titleSort = enabled; }
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

Q_SIGNALS:
    void titleClicked(int column);
    void cellButtonClicked(int column); // the button of a button cell, on the dataset's current row

protected:
    void updateGeometries() override;
    void resizeEvent(QResizeEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class GridModel;
    friend class FrozenView;
    void commitHoldingRow(const std::function<void()> &commit);
    void closeFollowingRow(QAbstractItemDelegate::EndEditHint hint,
                           const std::function<void(QAbstractItemDelegate::EndEditHint)> &close);
    void onLayoutReset();
    void onDatasetCurrentChanged(int row);
    void applyColumn(int column);
    void takeFieldsAsColumns();
    void syncFrozenView();
    void attachFrozenModel();
    void placeFrozenView();
    void placeFooter();
    int frozenWidth() const;
    void showSortMarker();
    void onTitleClicked(int logicalIndex);
    void setupFrozenView();

    QPointer<db::Dataset> m_dataset;
    GridModel *m_model = nullptr;
    std::vector<GridColumn> m_columns;
    bool m_autoColumns = false;
    bool m_sectionsMade = false; // the model's columns are the grid's, with their widths applied
    bool m_readOnly = false;
    bool m_titleSort = true;
    RowColor m_rowForeground;
    bool m_syncingRow = false;
    bool m_holdingRow = false;          // a cell's commit is running: the dataset's moves wait
    bool m_rowMovedByCommit = false;    // the commit left the dataset on another row
    bool m_syncingFrozen = false;
    int m_frozenCount = 0;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_footerVisible = false;
    int m_footerLines = 1;
    QTableView *m_frozenView = nullptr;
    GridFooter *m_footer = nullptr;
};

} // namespace grid
