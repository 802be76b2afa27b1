/*
 * Turns a document frame's number box into a drop-down of stored numbers while the frame keeps
 * doing the loading. Picking an entry and calling show both end in the frame's Edit_IDExit.
 * Changes to the list itself pass through changeKeepingShown, so fill, add and remove do not
 * trigger a load.
 */
#include "settlement/forms/DocumentNumberList.h"

#include "core/forms/DocumentFrame.h"
#include "platform/db/Connection.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>

DocumentNumberList::DocumentNumberList(DocumentFrame &frame, QHBoxLayout *numberBar, const QString &headerTable,
                                       const QString &order)
    : QObject(frame.Edit_ID->parentWidget()), m_frame(frame), m_box(new QComboBox(frame.Edit_ID->parentWidget())),
      m_sql(QStringLiteral("select ID from ") + headerTable + QStringLiteral(" order by ") + order)
{
    m_box->setObjectName(QStringLiteral("ComboBox1"));
    m_box->setEditable(true);
    // A typed number is loaded as typed: never completed to a listed one, nor added by Enter.
    m_box->setInsertPolicy(QComboBox::NoInsert);
    QLineEdit *number = frame.Edit_ID;
    const int width = number->minimumWidth();
    // replaceWidget hands back the old layout item, which the caller owns; the line edit itself
    // lives on inside the combo box.
    delete numberBar->replaceWidget(number, m_box);
    m_box->setLineEdit(number);
    m_box->setCompleter(nullptr);
    m_box->setMinimumWidth(qMax(width, number->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 18));
    // activated fires for a user's choice but not for setCurrentIndex, which is why show calls
    // Edit_IDExit itself.
    connect(m_box, &QComboBox::activated, this, [this] { m_frame.Edit_IDExit(); });
}

// The list changed under the shown number, which stays in the box (listed or not) without a
// change reaching the frame.
void DocumentNumberList::changeKeepingShown(const std::function<void()> &change)
{
    const QSignalBlocker blocker(m_box);
    const QSignalBlocker numberBlocker(m_frame.Edit_ID);
    const QString shown = m_box->currentText();
    change();
    // For an unlisted number findText gives -1, and selecting that clears the text, so the text is
    // put back last.
    m_box->setCurrentIndex(m_box->findText(shown));
    m_box->setEditText(shown);
}

Outcome DocumentNumberList::fill(db::Connection &connection)
{
    // Collected before the box is touched, so a failed query leaves the old list in place.
    QStringList numbers;
    if (!connection.forEachRow(m_sql, {}, [&](const db::Row &row) { numbers << row.value(0).toString(); }))
        return Outcome::failure(connection.lastError());
    changeKeepingShown([&] {
        m_box->clear();
        m_box->addItems(numbers);
    });
    return {};
}

void DocumentNumberList::showLatest()
{
    if (m_box->count() > 0)
        show(m_box->itemText(m_box->count() - 1));
}

void DocumentNumberList::show(const QString &number)
{
    if (const int listed = m_box->findText(number); listed >= 0)
        m_box->setCurrentIndex(listed);
    else
        m_box->setEditText(number);
    m_frame.Edit_IDExit();
}

void DocumentNumberList::add(const QString &number)
{
    // A new number goes to the end whatever the list's order, so showLatest picks it until the
    // next fill.
    if (m_box->findText(number) < 0)
        changeKeepingShown([&] { m_box->addItem(number); });
}

void DocumentNumberList::remove(const QString &number)
{
    if (const int listed = m_box->findText(number); listed >= 0)
        changeKeepingShown([&] { m_box->removeItem(listed); });
}
