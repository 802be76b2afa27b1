#pragma once
// The line grid of a window that sells (the sales delivery, the counter sale) as the operator
// works it: goods typed into the goods-code cell, picked in the goods picker or scanned, a typed
// discount or warehouse code, the warehouse button, and the message of an entry that added nothing.
// The window says whether its document takes edits and shows its totals after each entry.
#include "platform/db/Dataset.h"
#include "sales/DeliveryLines.h"

#include <QString>
#include <functional>

class QWidget;
namespace grid {
class DataGrid;
}

class DeliveryLineEntry {
public:
    struct Window {
        QWidget *window = nullptr;
        grid::DataGrid *grid = nullptr;
        QWidget *departmentBox = nullptr;     // gets the focus when the department is missing
        std::function<bool()> editable;       // an open document that is not approved
        std::function<void()> totalsShown;    // after every entry: footers and header boxes
    };
    DeliveryLineEntry(DeliveryLines &rules, db::Dataset &header, db::Dataset &lines, const DeliveryState &state, Window window);

    // The rules' handlers and the typed goods code, discount and warehouse code; other typed
    // numbers pass SetDecimalFieldText.
    void hookFields();
    void enterGoods(const QString &text, LineEntryMode mode);
    // Shows why an entry added nothing; true when it did not.
    bool showEntryFailure(const LineEntry &entry);
    // The goods picker of the stock department: the first code onto the current line, each further
    // one onto a line of its own.
    void pickGoods(const QString &docKind);
    void chooseWarehouse();
    // 拆零: the pack split of the current line's goods (a pending header edit posted, the department
    // required first); the first part it hands back goes onto the line holding the pack, an empty
    // current line or a new one, priced as the sale prices it; the grid's cursor then on 数量.
    void splitPack();
    void warehouseTyped(const QString &code);
    void goToGoodsColumn();

private:
    void discountTyped(db::Field &field, const QString &text);
    void goToColumn(const QString &field);

    DeliveryLines &m_rules;
    db::Dataset &m_header;
    db::Dataset &m_lines;
    const DeliveryState &m_state;
    Window m_window;
};
