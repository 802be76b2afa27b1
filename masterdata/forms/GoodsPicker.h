#pragma once
// What the two goods pickers share on top of the paged frame: the goods category tree, the goods
// filter fields, the choice column with 全选 and 全撤, the single-choice mode, choosing and the
// popup menu of the per-goods windows.
#include "core/Pickers.h"
#include "masterdata/forms/PagedPicker.h"

class QMenu;

// A grid column of a goods list; the choice mark XZ comes first as a check box the layout editor skips.
void AddGoodsColumn(QList<grid::GridColumn> &columns, const char *field, bool visible = true,
                    grid::CellKind kind = grid::CellKind::Text);
void AddChoiceMarkColumn(QList<grid::GridColumn> &columns);
// The goods lists' columns from the code to the lowest price (ZDJ), in the order they show them.
void AddGoodsLeadingColumns(QList<grid::GridColumn> &columns);

class GoodsPicker : public PagedPicker {
    Q_OBJECT
public:
    GoodsPicker(QWidget *parent, const QString &formName, bool singleChoice);

    const QStringList &chosenCodes() const { return m_chosen; }
    bool singleChoice() const { return m_singleChoice; }
    QMenu *gridMenu() const { return m_menu; }
    void toggleCurrentRow();
    void chooseAllLoaded(bool chosen); // 全选 / 全撤

protected:
    // Adds the current row's code when nothing is ticked; ends with OK once a code is chosen.
    void chooseCurrent() override;
    bool expandCategory(QTreeWidgetItem *node) override;
    void afterLayout() override;
    // The choice mark XZ of every loaded row: "T" exactly when its code is chosen.
    void markLoadedRows();
    // Builds the category tree and loads the first page of its root; the subclass's list and grid
    // must be set up.
    void showFirstPage();

private:
    void openGoodsWindow(const PickerKey<Confirmed, GoodsWindowQuery> &window, bool costRight);

    QStringList m_chosen;
    bool m_singleChoice;
    QMenu *m_menu;
};
