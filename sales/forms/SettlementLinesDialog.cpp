/*
 * Runs the dialog that spreads a sale's amount due over its settlement lines, working directly on
 * the caller's datasets. The first show reads the header, makes lines if there are none, locks the
 * line set and changes field formats and text handlers; a particular kind of dialog adds its
 * columns, totals and refusals through hooks such as showEditable, computeTotals and okRefusal. OK
 * keeps the paid lines and may set the header's method, while another way of closing an editable
 * sale removes the lines. Either way releaseLines puts the borrowed fields back, since the
 * datasets outlive the dialog.
 */
#include "sales/forms/SettlementLinesDialog.h"

#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

SettlementLinesDialog::SettlementLinesDialog(QWidget *owner, db::Dataset &header, db::Dataset &lines, db::Dataset &methods)
    : QDialog(owner), m_header(header), m_lines(lines), m_methods(methods)
{
    setWindowTitle(QStringLiteral("结算金额分配"));
    m_layout = new QVBoxLayout(this);
    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setTitleSortEnabled(false);
    DBGridEh1->setDataset(&m_lines);
    m_layout->addWidget(DBGridEh1, 1);

    m_buttons = new QWidget(this);
    auto *row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    btOK = new QPushButton(QStringLiteral("确定(F1或+)"), m_buttons);
    btOK->setObjectName(QStringLiteral("btOK"));
    btReset = new QPushButton(QStringLiteral("重置(F2)"), m_buttons);
    btReset->setObjectName(QStringLiteral("btReset"));
    btReset->hide();
    // Buttons in a dialog are auto-default unless told otherwise, and Enter in the grid would then
    // press one of them instead of moving on to the next line.
    btOK->setAutoDefault(false);
    btReset->setAutoDefault(false);
    row->addWidget(btOK);
    row->addWidget(btReset);
    m_layout->addWidget(m_buttons);
    connect(btOK, &QPushButton::clicked, this, &SettlementLinesDialog::btOKClick);
    connect(btReset, &QPushButton::clicked, this, &SettlementLinesDialog::btResetClick);
    resize(640, 360);
}

SettlementLinesDialog::~SettlementLinesDialog()
{
    // Covers a dialog destroyed without being closed through done; after a normal close this does
    // nothing.
    releaseLines();
}

// The setup waits for the first show, when the whole object is built and its hooks can be called.
// It must run once: a second pass would save the already changed formats as the originals.
void SettlementLinesDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    qApp->installEventFilter(this);
    showLines();
}

void SettlementLinesDialog::showLines()
{
    m_due = m_header[QStringLiteral("YJS")].asFloat();
    m_id = m_header[QStringLiteral("ID")].asString();
    m_headerMethod = m_header[QStringLiteral("JSFSBM")].asString();
    // A sale that is approved or just shown leaves before lines are made, locked or hooked, so
    // such a dialog changes nothing in the datasets.
    m_approved = m_showOnly || m_header[QStringLiteral("SH")].asString() == QLatin1String("T");
    if (m_approved) {
        DBGridEh1->setReadOnly(true);
        showApproved();
        return;
    }
    m_multi = MultiAccountMethod(m_methods);
    // Lines that exist already keep their amounts and position; only a freshly made set is placed
    // on the header's method. Creating comes before the lock, which is for the time the operator
    // works in the grid.
    const bool created = m_lines.isEmpty();
    if (created)
        createLines();
    SetSettlementLinesLocked(m_lines, true);
    if (created)
        PositionOnHeaderMethod(m_lines, m_headerMethod, m_multi);
    // The original handler and format of the Float fields are kept for releaseLines, then amounts
    // show two decimals, 12.5 as 12.50. This runs before showEditable, so a hook set there finds
    // the original already saved.
    for (int field = 0; field < m_lines.fieldCount(); ++field) {
        db::FieldInfo &info = m_lines.fieldInfo(field);
        if (info.type != db::FieldType::Float)
            continue;
        m_saved.push_back({field, info.onSetText, info.displayFormat});
        info.displayFormat = QStringLiteral("0.00");
    }
    showEditable();
    recompute();
    btReset->show();
    focusAmount();
}

void SettlementLinesDialog::hookText(const QString &name, std::function<void(db::Field &, const QString &)> handler)
{
    const int field = m_lines.fieldIndex(name);
    db::FieldInfo &info = m_lines.fieldInfo(field);
    // The original is saved once per field. Saving again on a second hook would store the first
    // hook as the original and leave it on the dataset after the dialog is gone.
    const auto saved = std::find_if(m_saved.begin(), m_saved.end(), [&](const SavedField &s) { return s.field == field; });
    if (saved == m_saved.end())
        m_saved.push_back({field, info.onSetText, info.displayFormat});
    info.onSetText = std::move(handler);
}

void SettlementLinesDialog::releaseLines()
{
    if (m_released)
        return;
    m_released = true;
    qApp->removeEventFilter(this);
    SetSettlementLinesLocked(m_lines, false);
    // If the dataset has lost its fields in the meantime, the saved indexes point at nothing and
    // there is nothing to restore.
    if (m_lines.fieldCount() == 0)
        return;
    for (const SavedField &saved : m_saved) {
        db::FieldInfo &info = m_lines.fieldInfo(saved.field);
        info.onSetText = saved.onSetText;
        info.displayFormat = saved.displayFormat;
    }
    m_saved.clear();
}

// Accepting, rejecting and closing the window all end here. Unless OK set m_confirmed first, the
// lines of an editable sale are removed, whether they were made here or existed before;
// closeRefusal can stop this and keep the dialog open.
void SettlementLinesDialog::done(int result)
{
    if (!m_confirmed && !m_approved && m_shown && !m_released) {
        commitGridEdit();
        if (const QString refused = closeRefusal(); !refused.isEmpty()) {
            warn(refused);
            return;
        }
        SetSettlementLinesLocked(m_lines, false);
        // The grid is unbound first so it does not follow the rows as they vanish; the recompute
        // afterwards therefore runs without a bound grid, which setFooterTexts allows for.
        DBGridEh1->setDataset(nullptr);
        RemoveAllLines(m_lines);
        recompute();
    }
    releaseLines();
    QDialog::done(result);
}

void SettlementLinesDialog::btOKClick()
{
    if (m_approved) {
        m_confirmed = true;
        accept();
        return;
    }
    // The text still in the cell editor is taken over and the row posted before the check, so
    // okRefusal judges what the operator sees. On a refusal the lines stay locked and the dialog
    // open.
    commitGridEdit();
    m_lines.post();
    if (const QString refused = okRefusal(); !refused.isEmpty()) {
        warn(refused);
        DBGridEh1->setFocus();
        return;
    }
    SetSettlementLinesLocked(m_lines, false);
    // Unpaid lines go first, so the header's method is worked out from the lines that remain.
    DropUnpaidLines(m_lines, amountField());
    if (setsHeaderMethod())
        SetSettledMethod(m_header, m_lines, m_methods, m_multi);
    // Set before accept, because done would otherwise treat the close as a cancel and remove the
    // lines.
    m_confirmed = true;
    accept();
}

void SettlementLinesDialog::btResetClick()
{
    if (m_approved || !btReset->isVisible())
        return;
    // Closes the cell editor before its row is removed. The lock is then lifted just for the
    // rebuild and set again before the operator continues.
    commitGridEdit();
    SetSettlementLinesLocked(m_lines, false);
    remakeLines();
    SetSettlementLinesLocked(m_lines, true);
    PositionOnHeaderMethod(m_lines, m_headerMethod, m_multi);
    recompute();
    DBGridEh1->setFocus();
}

// The caller must have lifted the line lock, as rows are both removed and added.
void SettlementLinesDialog::remakeLines()
{
    RemoveAllLines(m_lines);
    createLines();
}

QWidget *SettlementLinesDialog::openEditor() const
{
    // A cell editor is a child of the grid's viewport.
    QWidget *editor = QApplication::focusWidget();
    return editor && editor != DBGridEh1->viewport() && DBGridEh1->viewport()->isAncestorOf(editor) ? editor : nullptr;
}

void SettlementLinesDialog::commitGridEdit()
{
    if (QWidget *editor = openEditor()) {
        // These slots are protected in Qt's item view, so they are called by name. The commit must
        // precede the close, which by itself would drop the typed text.
        QMetaObject::invokeMethod(DBGridEh1, "commitData", Q_ARG(QWidget *, editor));
        QMetaObject::invokeMethod(DBGridEh1, "closeEditor", Q_ARG(QWidget *, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
    // A waiting recompute is done at once, so callers check totals that include the last entry.
    if (m_recomputeDue)
        recompute();
}

void SettlementLinesDialog::recompute()
{
    // Cleared first, so a change made while computing can ask for another round and an already
    // queued call finds nothing to do.
    m_recomputeDue = false;
    computeTotals();
}

// Several changes in one pass of the event loop lead to a single recompute: three calls set the
// flag once and queue one call, which runs after the current change is finished. The queued call
// is dropped if the dialog is destroyed, and skipped if a cancel has unbound the grid.
void SettlementLinesDialog::scheduleRecompute()
{
    if (m_recomputeDue)
        return;
    m_recomputeDue = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_recomputeDue && DBGridEh1->dataset())
                recompute();
        },
        Qt::QueuedConnection);
}

void SettlementLinesDialog::focusAmount()
{
    DBGridEh1->setFocus();
    // Record numbers count from 1 and model rows from 0: record 3 is row 2, and 0, no current
    // record, also gives row 0.
    const int row = std::max(m_lines.recNo() - 1, 0);
    DBGridEh1->setCurrentIndex(DBGridEh1->model()->index(row, DBGridEh1->columnOf(amountField())));
}

void SettlementLinesDialog::addLineColumn(const QString &field, const QString &title, int width, bool editable)
{
    grid::GridColumn column;
    column.fieldName = field;
    column.title = title;
    column.width = width;
    column.readOnly = !editable;
    column.sortable = false;
    if (editable)
        column.titleColor = grid::DataGrid::editableTitleColor();
    DBGridEh1->addColumn(column);
}

void SettlementLinesDialog::setFooterTexts(const QList<std::pair<QString, QString>> &texts)
{
    if (!DBGridEh1->datasetModel()) // unbound on cancel
        return;
    for (const auto &[field, text] : texts)
        DBGridEh1->datasetModel()->setFooter(field, db::FooterKind::Text, text);
}

void SettlementLinesDialog::warn(const QString &text)
{
    ui::ShowMsg(this, text, ui::DefaultCaption, ui::IconWarning);
}

void SettlementLinesDialog::enterInGrid()
{
    // This may arrive as a queued call after a cancel has unbound the grid.
    if (!DBGridEh1->dataset())
        return;
    // While an editor is open the step is put off to a later pass of the event loop, so the move
    // does not overtake the entry.
    if (openEditor()) { // its delegate has not posted it yet
        QMetaObject::invokeMethod(this, &SettlementLinesDialog::enterInGrid, Qt::QueuedConnection);
        return;
    }
    commitGridEdit();
    if (enterGoesToOk() && DBGridEh1->currentIndex().column() == DBGridEh1->columnOf(amountField())) {
        btOK->setFocus();
        return;
    }
    const QModelIndex current = DBGridEh1->currentIndex();
    const int rows = DBGridEh1->model()->rowCount();
    if (rows == 0)
        return;
    // Wraps around: with 3 rows, row 1 leads to 2 and row 2 back to 0. Without a current cell, row
    // and column are -1 and the first cell is taken.
    const int next = current.row() + 1 < rows ? current.row() + 1 : 0;
    DBGridEh1->setCurrentIndex(DBGridEh1->model()->index(next, std::max(current.column(), 0)));
}

bool SettlementLinesDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // The filter sits on the whole application, so keys for other windows are passed through
    // untouched.
    if (!widget || widget->window() != this || !isVisible())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Escape:
        // Taken before a cell editor sees it, so Escape closes the dialog and not just the editor.
        reject();
        return true;
    case Qt::Key_F1:
    case Qt::Key_Plus:
        btOKClick();
        return true;
    case Qt::Key_F2:
        if (btReset->isVisible())
            btResetClick();
        // Swallowed even while the button is hidden, since F2 would otherwise start editing in an
        // item view.
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Enter outside the grid, on a button for instance, keeps its usual meaning.
        if (widget != DBGridEh1 && !DBGridEh1->isAncestorOf(widget))
            return false;
        QWidget *focus = QApplication::focusWidget();
        // An ignored key travels up from the editor to its parents and meets this filter again at
        // each one. It is stopped at the grid, or one Enter would be handled twice.
        if (widget != focus) // passed on from the cell editor: the grid does nothing more with it
            return widget == DBGridEh1;
        if (focus == DBGridEh1) {
            enterInGrid();
            return true;
        }
        // The cell editor's delegate posts the text on a later pass of the event loop.
        QMetaObject::invokeMethod(this, &SettlementLinesDialog::enterInGrid, Qt::QueuedConnection);
        return false;
    }
    default:
        return previewKey(key);
    }
}

std::optional<Confirmed> RunModal(SettlementLinesDialog &dialog)
{
    dialog.exec();
    // The answer comes from the confirmed flag and not from the result of exec.
    return dialog.confirmed() ? std::optional<Confirmed>(Confirmed{}) : std::nullopt;
}
