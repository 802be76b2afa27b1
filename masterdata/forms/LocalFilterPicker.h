#pragma once
// The frame of the single-row pickers that filter their loaded rows locally (code tables,
// employees): the filter row over a read or edited grid and a status line. Changing the field
// choice empties the filter text, every change of the text filters; Up and Down in the text move
// the grid's row, "+" chooses, Esc leaves, other keys go through EnterToTab.
#include "core/Pickers.h"
#include "platform/db/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

class LocalFilterPicker : public QDialog {
    Q_OBJECT
public:
    LocalFilterPicker(QWidget *parent, const QString &title, const QStringList &filterChoices, const QString &hint);

    grid::DataGrid *grid() const { return m_grid; }
    db::Dataset &list() { return m_list; }
    QComboBox *filterItems() const { return ComboBox_FilterItems; }
    QLineEdit *filterContent() const { return Edit_FilterContent; }
    const CodeChoice &choice() const { return m_choice; }
    // Takes BM and MC of the current row; ends with OK when the code is not empty.
    void choose();

protected:
    virtual db::Dataset::RowFilter filterFor(const QString &choice, const QString &text) const = 0;
    // Enter in the filter text or the grid: true when it chose (or moved on) and is swallowed.
    virtual bool enterPressed(QObject *watched) = 0;
    virtual void beforeChoosing() {}
    void applyFilter();
    // Lays the grid under the filter row once the list is open; extra controls go above it.
    void placeGrid(QWidget *above = nullptr);
    QVBoxLayout *mainLayout() const { return m_layout; }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    db::Dataset m_list;
    grid::DataGrid *m_grid;
    QComboBox *ComboBox_FilterItems;
    QLineEdit *Edit_FilterContent;
    QVBoxLayout *m_layout;
    QLabel *m_status;
    CodeChoice m_choice;
};
