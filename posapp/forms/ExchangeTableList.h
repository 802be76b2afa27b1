#pragma once
// The left panel of both exchange windows (the counter's and the back office's): the shown page's
// tables of GG_TB_ZB (表名, 说明, 选中) under "<<" + the page's caption + ">>功能相关表：", and the
// box 选中 that ticks or clears them all. The ticks (IsExecute) are the tables the page's buttons
// work on; they are stored as the operator moves on, and by saveEdit.
#include "platform/db/Dataset.h"

#include <QGroupBox>

class QCheckBox;
namespace grid {
class DataGrid;
}

class ExchangeTableList : public QGroupBox {
    Q_OBJECT
public:
    // listing: the window's dataset of the listed rows.
    ExchangeTableList(db::Dataset &listing, QWidget *parent = nullptr);

    QCheckBox *CheckBox1 = nullptr; // 选中
    grid::DataGrid *DBGridEh1 = nullptr;

    // Lists the rows of the condition for the page, gives them their defaults (StoreListingDefaults)
    // and shows 选中 ticked without touching them.
    void list(const QString &pageCaption, const QString &condition, const db::Params &params);
    // Writes a row still being edited.
    void saveEdit();
    // The TableName of every ticked row, in list order.
    QStringList tickedTables() const;

private:
    void warnIfNotStored(bool stored);

    db::Dataset &m_listing;
};
