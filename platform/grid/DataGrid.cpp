/*
 * Shows a db::Dataset in a table view with a footer row and optional frozen leading columns. The
 * grid holds the column descriptions, and GridModel maps them to the dataset's fields;
 * onLayoutReset brings the two into line whenever the dataset's layout changes. The frozen columns
 * are a second view laid over the first with the same model and selection, so scroll positions,
 * widths and focus are passed between the two, with flags that stop echoes. The current row is
 * also kept equal in grid and dataset in both directions, except while an editor commits: the row
 * is then held and caught up when the editor closes.
 */
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridDelegate.h"
#include "platform/grid/GridHeader.h"
#include "platform/grid/GridModel.h"

#include <QPainter>
#include <QScrollBar>

namespace grid {

// The footer row sits in the bottom margin of the viewport, above the horizontal scroll bar,
// and paints one cell per visible column at the column's current position.
class GridFooter : public QWidget {
public:
    explicit GridFooter(DataGrid *grid) : QWidget(grid), m_grid(grid)
    {
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
    }
    // The height for the set number of text lines plus 6 pixels of padding: a 16 pixel font and
    // two lines give 38. The grid uses it for the scroll range as well as for placing the footer.
    int rowHeight() const { return fontMetrics().height() * m_grid->footerLines() + 6; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Column positions count from the viewport, but the footer begins at the left edge of the
        // row header, so the header's width is added.
        const int offset = m_grid->verticalHeader()->isVisible() ? m_grid->verticalHeader()->width() : 0;
        const int frozen = m_grid->frozenColumns();
        // Scrolling columns first, then the frozen ones on top at their fixed place.
        for (int c = frozen; c < m_grid->gridColumnCount(); ++c)
            paintCell(painter, c, offset + m_grid->columnViewportPosition(c));
        // Frozen cells are lined up from the left edge by their widths, because their viewport
        // positions move with the horizontal scroll.
        int x = offset;
        // The frozen count can exceed the number of columns after columns have been removed, hence
        // the smaller of the two.
        for (int c = 0; c < std::min(frozen, m_grid->gridColumnCount()); ++c) {
            if (m_grid->isColumnHidden(c))
                continue;
            paintCell(painter, c, x);
            x += m_grid->columnWidth(c);
        }
    }

private:
    void paintCell(QPainter &painter, int column, int x)
    {
        if (m_grid->isColumnHidden(column))
            return;
        const QRect cell(x, 0, m_grid->columnWidth(column), height());
        if (cell.right() < 0 || cell.left() > width())
            return;
        // The opaque background is what lets a frozen cell cover the scrolled cells painted before
        // it.
        painter.fillRect(cell, palette().button());
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::ButtonText));
        // The footer follows the alignment of the column's cells, asked for at row 0; whatever is
        // not right-aligned is drawn to the left.
        const Qt::Alignment align = Qt::Alignment(
            m_grid->model()->data(m_grid->model()->index(0, column), Qt::TextAlignmentRole).toInt());
        const Qt::Alignment horizontal = align & Qt::AlignRight ? Qt::AlignRight : Qt::AlignLeft;
        painter.drawText(cell.adjusted(3, 0, -3, 0), int(horizontal | Qt::AlignVCenter), m_grid->footerText(column));
    }

    DataGrid *m_grid;
};

// The frozen part: an overlay view over the grid's leading columns, sharing its model and
// selection, scrolled vertically with it (its range is the grid's, footer rows included).
class FrozenView : public QTableView {
public:
    explicit FrozenView(DataGrid *grid) : QTableView(grid), m_grid(grid) {}

protected:
    void updateGeometries() override
    {
        // The base class works out the range from the overlay's own size, so the grid's values are
        // put back afterwards. The maximum goes first, since a scroll bar limits its value to the
        // current range.
        QTableView::updateGeometries();
        verticalScrollBar()->setMaximum(m_grid->verticalScrollBar()->maximum());
        verticalScrollBar()->setValue(m_grid->verticalScrollBar()->value());
    }
    void commitData(QWidget *editor) override
    {
        // Going through the grid means that an edit in the overlay holds the row just as one in
        // the grid does.
        m_grid->commitHoldingRow([&] { QTableView::commitData(editor); });
    }
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        m_grid->closeFollowingRow(hint, [&](QAbstractItemDelegate::EndEditHint h) { QTableView::closeEditor(editor, h); });
    }

private:
    DataGrid *m_grid;
};

DataGrid::DataGrid(QWidget *parent) : QTableView(parent)
{
    setHorizontalHeader(new GridHeader(this));
    horizontalHeader()->setSortIndicatorShown(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel); // lets the last rows scroll above the footer
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setWordWrap(false);
    setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
    auto *delegate = new GridDelegate(this);
    setItemDelegate(delegate);
    connect(delegate, &GridDelegate::buttonClicked, this, &DataGrid::cellButtonClicked);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::onTitleClicked);
    // The footer has to exist before setupFrozenView(), which connects signals to it.
    m_footer = new GridFooter(this);
    m_footer->hide();
    setupFrozenView();
}

// The model reads the columns, which go before the base classes: it must go first.
DataGrid::~DataGrid()
{
    // Both views let go of the model before it is deleted.
    m_frozenView->setModel(nullptr);
    setModel(nullptr);
    delete m_model;
}

void DataGrid::setupFrozenView()
{
    m_frozenView = new FrozenView(this);
    m_frozenView->setHorizontalHeader(new GridHeader(m_frozenView));
    m_frozenView->verticalHeader()->hide();
    m_frozenView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_frozenView->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    m_frozenView->setFrameShape(QFrame::NoFrame);
    m_frozenView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozenView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozenView->setHorizontalScrollMode(ScrollPerPixel);
    m_frozenView->setVerticalScrollMode(ScrollPerPixel);
    m_frozenView->setSelectionMode(SingleSelection);
    m_frozenView->setWordWrap(false);
    m_frozenView->setEditTriggers(editTriggers());
    auto *delegate = new GridDelegate(this); // a delegate serves one view: it signals commits to all of them
    m_frozenView->setItemDelegate(delegate);
    connect(delegate, &GridDelegate::buttonClicked, this, &DataGrid::cellButtonClicked);
    m_frozenView->hide();
    connect(m_frozenView->horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::onTitleClicked);
    // The two scroll bars drive each other. This comes to rest because setting a value a scroll
    // bar already has emits no signal.
    connect(m_frozenView->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(), &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozenView->verticalScrollBar(), &QAbstractSlider::setValue);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        // A width changed in the grid is copied to the overlay, which then has to be placed again
        // as its total width has changed.
        if (column < m_frozenCount) {
            m_frozenView->setColumnWidth(column, size);
            placeFrozenView();
        }
        m_footer->update();
    });
    connect(m_frozenView->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        // While syncFrozenView() is copying widths from the grid, the flag keeps them from being
        // sent back.
        if (!m_syncingFrozen && column < m_frozenCount) // widths dragged in the frozen part
            setColumnWidth(column, size);
    });
    connect(horizontalScrollBar(), &QAbstractSlider::valueChanged, m_footer, qOverload<>(&QWidget::update));
}

// --- dataset and model ---------------------------------------------------------------------

void DataGrid::setDataset(db::Dataset *dataset)
{
    // The old model is kept until both views have moved to the new one, and is deleted only then.
    GridModel *old = m_model;
    m_dataset = dataset;
    m_model = dataset ? new GridModel(dataset, this) : nullptr;
    setModel(m_model);
    m_frozenView->setModel(nullptr);
    attachFrozenModel();
    delete old;
    m_sortColumn = -1;
    if (!dataset)
        return;
    connect(dataset, &db::Dataset::layoutReset, this, &DataGrid::onLayoutReset);
    connect(dataset, &db::Dataset::currentChanged, this, &DataGrid::onDatasetCurrentChanged);
    connect(m_model, &db::DatasetModel::footerChanged, m_footer, qOverload<>(&QWidget::update));
    // Forces the sections to be made again even if the new dataset has the same fields as the old
    // one.
    m_sectionsMade = false;
    onLayoutReset();
}

db::Dataset *DataGrid::dataset() const
{
    return m_dataset;
}

db::DatasetModel *DataGrid::datasetModel() const
{
    return m_model;
}

// Titles stay empty here, so columnTitle() falls back to the label of the field.
void DataGrid::takeFieldsAsColumns()
{
    m_columns.clear();
    for (int i = 0; i < m_dataset->fieldCount(); ++i) {
        GridColumn column;
        column.fieldName = m_dataset->fieldInfo(i).name;
        column.visible = m_dataset->fieldInfo(i).visible;
        m_columns.push_back(column);
    }
    m_autoColumns = true;
}

// The model shows exactly the grid's columns. The sections are re-made only when the mapping
// changes, so a requery keeps the widths the operator dragged.
void DataGrid::onLayoutReset()
{
    if (!m_dataset || !m_model)
        return;
    // Fields become columns only if none were set, or if the present ones were made the same way.
    // The lists are compared in order, so a mere requery leaves the columns and their widths
    // alone.
    if (m_dataset->fieldCount() > 0 && (m_columns.empty() || m_autoColumns)) {
        QStringList fields = m_dataset->fieldNames();
        QStringList current;
        for (const GridColumn &c : m_columns)
            current << c.fieldName;
        if (fields != current)
            takeFieldsAsColumns();
    }
    std::erase_if(m_columns, [this](const GridColumn &c) {
        // With no fields at all nothing counts as missing; otherwise a dataset without a layout
        // would wipe out the columns that were set up.
        const bool missing = m_dataset->fieldCount() > 0 && !m_dataset->hasField(c.fieldName);
        if (missing)
            qWarning("grid column without field: %s", qPrintable(c.fieldName));
        return missing;
    });
    // The mapping is unchanged if the sections were made before, the counts agree and each model
    // column still reads the field that the grid column names. A dataset without fields passes the
    // count test, so its sections are kept for now.
    bool same = m_sectionsMade && (m_model->columnCount() == gridColumnCount() || m_dataset->fieldCount() == 0);
    for (int i = 0; same && i < m_model->columnCount(); ++i)
        same = m_model->fieldAt(i) == m_dataset->fieldIndex(m_columns[size_t(i)].fieldName);
    if (!same) {
        QStringList names;
        for (const GridColumn &c : m_columns)
            names << c.fieldName;
        m_model->setColumns(names);
        for (int i = 0; i < m_model->columnCount(); ++i)
            applyColumn(i);
        // Sections made without fields do not count as made, so the first layout that has fields
        // builds them properly.
        m_sectionsMade = m_dataset->fieldCount() > 0;
        syncFrozenView();
    }
    // recNo() counts from 1 and the rows of the model from 0.
    onDatasetCurrentChanged(m_dataset->recNo() - 1);
    m_footer->update();
}

void DataGrid::applyColumn(int column)
{
    const GridColumn &c = m_columns[size_t(column)];
    setColumnHidden(column, !c.visible);
    // A width of 0 means that none was set, and the section keeps the size it has.
    if (c.width > 0)
        setColumnWidth(column, c.width);
}

// --- columns ---------------------------------------------------------------------------------

int DataGrid::addColumn(const GridColumn &column)
{
    // The first column added by hand replaces those taken from the fields instead of joining them.
    if (m_autoColumns) {
        m_columns.clear();
        m_autoColumns = false;
    }
    m_columns.push_back(column);
    // Without fields the column is only stored; the mapping is made when setDataset() or a layout
    // reset reaches onLayoutReset().
    if (m_dataset && m_dataset->fieldCount() > 0)
        onLayoutReset();
    return gridColumnCount() - 1;
}

int DataGrid::addColumn(const QString &fieldName, const QString &title, int width)
{
    GridColumn column;
    column.fieldName = fieldName;
    column.title = title;
    column.width = width;
    return addColumn(column);
}

// An empty list also makes the next onLayoutReset() take the dataset's fields as columns, unless
// columns are added before that.
void DataGrid::clearColumns()
{
    m_columns.clear();
    m_autoColumns = false;
    if (m_model)
        m_model->setColumns({});
}

// Case does not matter, the first match wins, and -1 means that no column shows the field.
int DataGrid::columnOf(const QString &fieldName) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString DataGrid::fieldName(int column) const
{
    return column >= 0 && column < gridColumnCount() ? m_columns[size_t(column)].fieldName : QString();
}

QString DataGrid::columnTitle(int column) const
{
    // The title set on the column comes first, then the label of the field, then the bare field
    // name. at() throws for a column out of range.
    const GridColumn &c = m_columns.at(size_t(column));
    if (!c.title.isEmpty())
        return c.title;
    const int field = m_dataset ? m_dataset->fieldIndex(c.fieldName) : -1;
    return field >= 0 ? m_dataset->fieldInfo(field).label() : c.fieldName;
}

void DataGrid::setColumnTitle(int column, const QString &title)
{
    m_columns.at(size_t(column)).title = title;
    if (m_model)
        m_model->columnsChanged(column, column);
}

void DataGrid::setColumnVisible(int column, bool visible)
{
    m_columns.at(size_t(column)).visible = visible;
    setColumnHidden(column, !visible);
    syncFrozenView();
    m_footer->update();
}

void DataGrid::setColumnReadOnly(int column, bool readOnly)
{
    m_columns.at(size_t(column)).readOnly = readOnly;
    if (m_model)
        m_model->columnsChanged(column, column);
}

bool DataGrid::isColumnReadOnly(int column) const
{
    // A column outside the grid counts as read-only. Only the column's own flag is looked at, not
    // the one set by setReadOnly().
    return column < 0 || column >= gridColumnCount() || m_columns[size_t(column)].readOnly;
}

void DataGrid::setColumnTitleColor(int column, const QColor &color)
{
    m_columns.at(size_t(column)).titleColor = color;
    if (m_model)
        m_model->columnsChanged(column, column);
}

QColor DataGrid::columnTitleColor(int column) const
{
    const QColor color = m_columns.at(size_t(column)).titleColor;
    // An invalid colour means that none was set, and the palette's button text colour is used.
    return color.isValid() ? color : palette().color(QPalette::ButtonText);
}

void DataGrid::setColumnTitleAlignment(int column, Qt::Alignment alignment)
{
    m_columns.at(size_t(column)).titleAlignment = alignment;
    if (m_model)
        m_model->columnsChanged(column, column);
}

void DataGrid::setColumnKind(int column, CellKind kind, const QStringList &pickList)
{
    GridColumn &c = m_columns.at(size_t(column));
    c.kind = kind;
    c.pickList = pickList;
    if (m_model)
        m_model->columnsChanged(column, column);
}

void DataGrid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // The flag applies to the whole grid, so all columns are reported as changed, from 0 to the
    // last.
    if (m_model && gridColumnCount() > 0)
        m_model->columnsChanged(0, gridColumnCount() - 1);
}

void DataGrid::setRowForeground(RowColor color)
{
    m_rowForeground = std::move(color);
    viewport()->update();
}

// --- frozen columns ------------------------------------------------------------------------

void DataGrid::setFrozenColumns(int count)
{
    // The count is limited to the columns present at the time of the call, so columns must be
    // added first: with none, it becomes 0.
    m_frozenCount = std::clamp(count, 0, gridColumnCount());
    syncFrozenView();
}

// Brings the overlay into line with the grid after a change of columns, visibility or frozen
// count. The model goes in first, because without it the overlay has no sections to hide or size.
void DataGrid::syncFrozenView()
{
    if (!m_model)
        return;
    attachFrozenModel();
    m_syncingFrozen = true;
    m_frozenView->setVisible(m_frozenCount > 0);
    // The overlay has all columns of the model and hides the ones that are not frozen. With a
    // frozen count of 0 it has no model, and the loop does not run.
    for (int c = 0; m_frozenCount > 0 && c < m_model->columnCount(); ++c) {
        const bool shown = c < m_frozenCount && !isColumnHidden(c);
        m_frozenView->setColumnHidden(c, !shown);
        if (shown)
            m_frozenView->setColumnWidth(c, columnWidth(c));
    }
    m_syncingFrozen = false;
    placeFrozenView();
    m_footer->update();
}

// The overlay reads the model only while columns are frozen: otherwise its header and rows
// would follow every reset of the model for nothing.
void DataGrid::attachFrozenModel()
{
    QAbstractItemModel *wanted = m_frozenCount > 0 ? m_model : nullptr;
    if (m_frozenView->model() == wanted)
        return;
    m_frozenView->setModel(wanted);
    // setModel() gives a view a selection model of its own, so the shared one has to be set again
    // after each change of model.
    if (wanted)
        m_frozenView->setSelectionModel(selectionModel());
}

int DataGrid::frozenWidth() const
{
    int width = 0;
    // Hidden columns take no room, and the frozen count may be larger than the number of columns
    // left.
    for (int c = 0; c < std::min(m_frozenCount, gridColumnCount()); ++c)
        if (!isColumnHidden(c))
            width += columnWidth(c);
    return width;
}

void DataGrid::placeFrozenView()
{
    if (m_frozenCount == 0)
        return;
    const QRect header = horizontalHeader()->geometry();
    // Equal header heights keep the rows of the overlay level with those of the grid.
    m_frozenView->horizontalHeader()->setFixedHeight(header.height());
    m_frozenView->setGeometry(viewport()->geometry().left(), header.top(), frozenWidth(),
                              header.height() + viewport()->height());
    // The overlay reaches down to the bottom of the viewport, so the footer is raised after it to
    // stay on top.
    m_frozenView->raise();
    m_footer->raise();
}

// Frozen cells are shown by the overlay: keyboard moves and scrolling keep the current cell of
// the scrolling part to the right of it.
QModelIndex DataGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = QTableView::moveCursor(cursorAction, modifiers);
    if (m_frozenCount > 0 && current.column() >= m_frozenCount) {
        const int left = visualRect(current).left();
        // A cell starting at 80 under a frozen part 200 wide changes the scroll value by -120,
        // which moves the cell right to 200, just beside the overlay.
        if (left < frozenWidth())
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + left - frozenWidth());
    }
    return current;
}

void DataGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // Remembered because the base class may scroll sideways to a frozen column, which the overlay
    // shows anyway; the position is put back below.
    const int horizontal = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (m_footerVisible && index.isValid()) {
        // The part of the row hidden by the footer: with a viewport of 400, a footer of 24 and a
        // row ending at 390, that is 390 - 376 = 14 pixels to scroll on.
        const int below = visualRect(index).bottom() - (viewport()->height() - m_footer->rowHeight());
        if (below > 0)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + below);
    }
    if (m_frozenCount == 0 || !index.isValid())
        return;
    if (index.column() < m_frozenCount) {
        horizontalScrollBar()->setValue(horizontal);
        return;
    }
    const int left = visualRect(index).left();
    if (left < frozenWidth())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + left - frozenWidth());
}

// --- geometry --------------------------------------------------------------------------------

// The footer lies over the bottom of the viewport, above the horizontal scroll bar; the
// vertical range grows by the height it covers so that the last rows can be scrolled above it.
// (The base class owns the viewport margins and resets them on every layout.)
void DataGrid::updateGeometries()
{
    QTableView::updateGeometries();
    if (!m_footer || !m_frozenView) // called while the base class is being set up
        return;
    if (m_footerVisible) {
        // Rows of 1000 pixels in a viewport of 300 with a footer of 24 need a maximum of 724,
        // where the viewport height alone would give 700.
        const int hidden = verticalHeader()->length() - (viewport()->height() - m_footer->rowHeight());
        if (hidden > 0)
            verticalScrollBar()->setMaximum(hidden);
    }
    m_frozenView->verticalScrollBar()->setMaximum(verticalScrollBar()->maximum());
    placeFooter();
    placeFrozenView();
}

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    updateGeometries();
}

void DataGrid::placeFooter()
{
    m_footer->setVisible(m_footerVisible);
    if (!m_footerVisible)
        return;
    const QRect area = viewport()->geometry();
    // The footer starts at the row header when there is one, matching the offset that GridFooter
    // adds when painting.
    const int left = verticalHeader()->isVisible() ? verticalHeader()->geometry().left() : area.left();
    const int height = m_footer->rowHeight();
    // QRect::bottom() is the last pixel inside the rectangle, hence the + 1. An area ending at 429
    // and a height of 24 put the top at 406, and the footer ends at 429 too.
    m_footer->setGeometry(left, area.bottom() + 1 - height, area.right() - left + 1, height);
    m_footer->raise();
    m_footer->update();
}

void DataGrid::setFooterLines(int lines)
{
    // At least one line, so the height never falls to the bare padding.
    m_footerLines = std::max(lines, 1);
    updateGeometries();
}

void DataGrid::setFooterVisible(bool visible)
{
    m_footerVisible = visible;
    updateGeometries();
}

void DataGrid::setFooterFont(const QFont &font)
{
    m_footer->setFont(font);
    // The height of the footer depends on its font, so the scroll range and the placement are
    // worked out again.
    updateGeometries();
}

QString DataGrid::footerText(int column) const
{
    return m_model ? m_model->footerText(column) : QString();
}

QWidget *DataGrid::footerWidget() const
{
    return m_footer;
}

// --- current row -------------------------------------------------------------------------

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (!current.isValid())
        return;
    // Editing happens in the view that shows the cell.
    if (current.column() < m_frozenCount && hasFocus())
        m_frozenView->setFocus();
    else if (current.column() >= m_frozenCount && m_frozenView->hasFocus())
        setFocus();
    // Nothing to pass on if the dataset itself caused the move, or if only the column changed
    // within the same row.
    if (m_syncingRow || !m_dataset || current.row() == m_dataset->recNo() - 1)
        return;
    if (!m_dataset->setRecNo(current.row() + 1)) // a pending edit refused to post: stay on its row
        onDatasetCurrentChanged(m_dataset->recNo() - 1);
}

// A commit may walk the rows and come back (a document's totals, a lookup). Following each move
// would set the current cell elsewhere, and that closes the editor under its delegate, which then
// closes it again and loses the key's step to the next cell. The grid follows once the edit ends.
void DataGrid::commitData(QWidget *editor)
{
    commitHoldingRow([&] { QTableView::commitData(editor); });
}

void DataGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    closeFollowingRow(hint, [&](QAbstractItemDelegate::EndEditHint h) { QTableView::closeEditor(editor, h); });
}

// Runs a commit with the grid's row held still, for both views. It notes whether the dataset ended
// on another row, and closeFollowingRow() uses that when the editor closes.
void DataGrid::commitHoldingRow(const std::function<void()> &commit)
{
    // A commit inside another one just runs: the outer one holds the row and compares the position
    // at the end.
    if (m_holdingRow || !m_dataset) {
        commit();
        return;
    }
    const int row = m_dataset->recNo();
    m_holdingRow = true;
    commit();
    m_holdingRow = false;
    // The dataset is tested again because the commit may have run code that took it away from the
    // grid.
    m_rowMovedByCommit = m_dataset && m_dataset->recNo() != row;
}

// A commit that left the dataset on another row ends the edit there, not at the next cell.
void DataGrid::closeFollowingRow(QAbstractItemDelegate::EndEditHint hint,
                                 const std::function<void(QAbstractItemDelegate::EndEditHint)> &close)
{
    // Read and cleared at once, so that one commit affects one closing only.
    const bool moved = std::exchange(m_rowMovedByCommit, false);
    const bool stepping = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
    // Tab after a commit that went from row 3 to row 5 would otherwise open an editor at the next
    // cell of the old row; without the hint the editor just closes.
    close(moved && stepping ? QAbstractItemDelegate::NoHint : hint);
    // Moves reported during the commit were ignored, so the grid now catches up with the row the
    // dataset is on.
    if (moved && m_dataset)
        onDatasetCurrentChanged(m_dataset->recNo() - 1);
}

void DataGrid::onDatasetCurrentChanged(int row)
{
    // Ignored while this method is already moving the cell, while a commit holds the row, and for
    // rows the model does not have, such as -1 from a record number of 0.
    if (m_syncingRow || m_holdingRow || !m_model || row < 0 || row >= m_model->rowCount())
        return;
    m_syncingRow = true;
    // The current column is kept. Without a current cell the first visible column is taken, and if
    // every column is hidden nothing is selected.
    int column = currentIndex().isValid() ? currentIndex().column() : -1;
    for (int c = 0; column < 0 && c < m_model->columnCount(); ++c)
        if (!isColumnHidden(c))
            column = c;
    if (column >= 0 && currentIndex().row() != row) {
        const QModelIndex index = m_model->index(row, column);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        scrollTo(index);
    }
    // Cleared last: setCurrentIndex() calls currentChanged(), which must not send the move back to
    // the dataset.
    m_syncingRow = false;
}

// --- sorting -------------------------------------------------------------------------------

void DataGrid::onTitleClicked(int logicalIndex)
{
    // Listeners hear of the click before the sort changes, and they hear of it whether or not
    // sorting by title is on.
    Q_EMIT titleClicked(logicalIndex);
    if (m_titleSort)
        sortByTitle(logicalIndex);
    showSortMarker(); // the header flips its own marker on a click; ours is the one that counts
}

void DataGrid::sortByTitle(int column)
{
    if (!m_dataset || !m_dataset->isActive() || column < 0 || column >= gridColumnCount() || !m_columns[size_t(column)].sortable)
        return;
    // Clicks on one title alternate: BM, then BM DESC, then BM again. Another column starts
    // ascending.
    const bool descending = m_sortColumn == column && m_sortOrder == Qt::AscendingOrder;
    const QString field = m_columns[size_t(column)].fieldName;
    m_dataset->setSort(descending ? field + QStringLiteral(" DESC") : field);
    m_sortColumn = column;
    m_sortOrder = descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    showSortMarker();
}

void DataGrid::showSortMarker()
{
    // Both headers get the same marker, since a frozen title is shown by the overlay's header.
    // With no sorted column, -1, the marker is hidden.
    for (QHeaderView *header : {horizontalHeader(), m_frozenView->horizontalHeader()}) {
        header->setSortIndicatorShown(m_sortColumn >= 0);
        header->setSortIndicator(m_sortColumn, m_sortOrder);
    }
}

} // namespace grid
