#pragma once
// The base of the windows that sell (the sales delivery, the counter sale, and the sale-like
// documents after them: returns, orders, counter returns) over a sale's header, lines, settlement
// lines and customer row. It owns the datasets, the state and the line rules, and does what those
// windows do alike: the line grid's columns, the datasets' preparation, the number box's opening
// and the number drawn, a stored sale's state, the customer search with the walk-in fallback, the
// price column and stock department the header brings, the line entry (DeliveryLineEntry), the
// barcode box, line insert and delete, the totals, the whole-sale discount, the goods of the
// current line for the goods windows, the posting rules' input, the hot-key filter and the
// unsaved-data question. A window builds its controls, then BuildSaleGrid, MakeLineEntry,
// PrepareSaleDatasets and ReadSaleLookups, and overrides the hooks below for what its kind shows.
#include "core/DocumentWindow.h"
#include "core/Pickers.h"
#include "platform/db/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "sales/DeliveryCustomer.h"
#include "sales/DeliveryLines.h"
#include "sales/DeliveryPosting.h"
#include "sales/SalesDelivery.h"

#include <functional>
#include <memory>
#include <span>

class DeliveryLineEntry;
class QDateEdit;
class QEvent;
class QKeyEvent;

// A line-grid column: field, title (empty: the field's label), typed into (blue title), shown.
struct SaleLineColumn {
    const char *field;
    const char *title;
    bool editable;
    bool visible = true;
    grid::CellKind kind = grid::CellKind::Text;
};
// The columns into the grid, typed-into ones with blue titles.
void AddSaleLineColumns(grid::DataGrid &grid, std::span<const SaleLineColumn> columns);

class SaleScreen : public virtual DocumentWindow {
public:
    ~SaleScreen() override;

    // Header, lines, settlement lines; the settlement methods, the active promotions, the hot keys.
    db::Dataset SQL_ZB, SQL_MX, SQL_JS, SQL_JSFS, SQL_ZPCX, SQL_HotKey;

    bool headerOpen() const { return HeaderOpen(SQL_ZB); }
    bool approved() { return DeliveryApproved(SQL_ZB); }
    bool editable() { return headerOpen() && !approved(); }
    const DeliveryState &state() const { return m_state; }
    DeliveryLines &lines() { return m_lines; }

    // The number box's exit: the typed number opened (OpenTypedNumber), then startSale or
    // showStoredSale, the footers and the approval state.
    void Edit_IDExit() override;
    // Line inserts and deletions: refused silently while the sale is approved or closed, and a
    // deletion the window refuses (lineRemovable).
    bool InsertLine();
    bool DeleteCurrentLine();
    // The barcode box's Enter: an empty box goes to emptyBarcodeEntered; on an editable sale the
    // text is entered (a settlement-method code too, where the window takes scanned methods).
    void Edit_CodebarKeyPress();
    // The whole-sale discount ZDZK: new discountable lines take it and the lines are repriced.
    void SetWholeSaleDiscount(double discount);

protected:
    // window: the QWidget; customer: its customer row; scope: the rights, hot keys and layout of
    // the number box and grid ("XSD", "XSD_POS", "XTD"); tables: the document's tables and series.
    SaleScreen(QWidget *window, db::Dataset &customer, const QString &scope, const SaleDocTables &tables = DeliveryTables);

    // --- what a window shows ---------------------------------------------------------------
    virtual void startSale(const QString &id) = 0;   // a new number: the header begun
    virtual void showStoredSale() = 0;               // a stored number shown (ReadStoredSale first)
    virtual void showFooters() = 0;                  // the line footers of an open sale
    virtual void ShowApprovalState() = 0;
    virtual void showHeader() = 0;
    virtual void showLineTotals() = 0;               // after every entry: footers and header boxes
    virtual void emptyBarcodeEntered() = 0;          // Enter on an empty barcode box
    virtual bool lineRemovable() { return true; }    // the current line may be deleted
    // A settlement-method code scanned into the barcode box (windows that take them).
    virtual void settlementMethodScanned(const QString & /*code*/) {}

    // The columns into the grid, bound to the lines; the grid the other steps use.
    void BuildSaleGrid(grid::DataGrid *grid, std::span<const SaleLineColumn> columns);
    // The line entry over the grid; departmentBox gets the focus when the department is missing,
    // barcodeBox is the one Edit_CodebarKeyPress reads, scansMethods takes settlement-method codes.
    void MakeLineEntry(QWidget *departmentBox, QLineEdit *barcodeBox, bool scansMethods);
    // The tables' fields for the formats, the line handlers, the header's amount rule and the
    // column layout (no rows); amountDueChanged runs whenever the amount due changes.
    void PrepareSaleDatasets(const std::function<void()> &amountDueChanged = {});
    // The header's amount rule, installed once on the fields: a sale's payment (FollowAmountDueOnChange).
    virtual void followAmountDue(const std::function<void()> &changed);
    // The hot keys of the scope, the scale's barcode layout and the active promotions.
    void ReadSaleLookups();

    // A new number of the series into the number box, opened ("取单号失败！" when none).
    void DrawNewNumber();
    // The previous or next sale's number, empty when there is none.
    QString AdjacentSaleId(bool next) const;
    // What beginning a new sale or showing a stored one asks of the window: its default customer
    // set, its settlement lines rebuilt, its department's effects, its balances, and its date box.
    struct SaleOpeningSteps {
        std::function<void()> defaultCustomer, settlementLines, department, balances;
        QDateEdit *date = nullptr;
    };
    // A new number: the header begun (StartDeliveryHeader) with discount 100, the default customer,
    // the settlement lines, one empty line, the server's date, the department followed.
    void BeginSale(const QString &id, const SaleOpeningSteps &steps);
    // A stored sale: its date, its state (ReadStoredSale), customer flags, department, balances
    // and price column, the totals of its lines; settlement lines rebuilt when it has none.
    void ShowSale(const SaleOpeningSteps &steps);
    // The datasets and the customer row closed, the footers hidden and the number box marked.
    void CloseSale();
    // The number box emptied (closing what was opened) and the reason shown.
    void LoadFailed(const QString &reason);
    // A stored sale's discount, sale type and customer row: false (LoadFailed) when unreadable.
    bool ReadStoredSale();
    // The customers of the text (typed: also by initials); a silent code that found none gives the
    // walk-in customer. False when the read failed (its message shown).
    bool FindCustomer(db::Dataset &found, const QString &text, bool typed);
    // The customer entry of the back-office documents: the customers of the code (typed: with "无符合
    //条件的客户！" and the match list; a cancelled list takes the first all the same, the focus on
    // box), the header's customer defaults with the term, the customer row reopened, the discount
    // of new lines 100. False when nothing was taken (a silent code that found none, a failed read).
    bool TakeCustomer(const QString &code, bool typed, const PaymentTerm &term, QLineEdit *box);
    // The member flags of the customer row.
    void FollowCustomerRow();
    // The price column and discount new lines take for the header's customer (the store-wide rate
    // capping the discount unless m_storeRateCaps is cleared).
    void FollowPriceColumn();
    // The stock department and fixed warehouse of the header's department; the warehouse columns
    // shown where there is no fixed one.
    void FollowStockDepartment();
    // The header field set on an editable sale, not while the boxes are being filled.
    void WriteHeaderField(const QString &field, const QVariant &value);
    void RecalcTotals(bool withPromotions);
    // The "SJTZ" right, then the discount typed (starting from initial).
    void AskWholeSaleDiscount(const QString &initial);
    // The goods of the current line for the goods windows (an empty code without one).
    GoodsWindowQuery CurrentGoods();
    // The posting rules' input of the sale shown.
    DeliveryInput SaleInput(const QDate &date, int invoiceType) const;
    // The window's key filter: first may take a key (true: handled); then a hot key of the scope
    // runs (run), before the buttons' mnemonics.
    bool FilterSaleKey(QObject *watched, QEvent *event, const std::function<bool(QWidget *, QKeyEvent *, bool press)> &first,
                       const std::function<void(int)> &run);
    // True when the window may drop the sale: unsaved changes of an editable sale ask first.
    bool UnsavedSaleDropped();

    QWidget *saleWindow() const { return m_window; }

    DeliveryState m_state;
    DeliveryLines m_lines{SQL_ZB, SQL_MX, SQL_ZPCX, m_state};
    std::unique_ptr<DeliveryLineEntry> m_entry;
    bool m_showing = false; // the boxes are being filled from the header
    bool m_opening = false; // a stored sale is being shown
    bool m_storeRateCaps = true; // StoreDiscountRate lowers the customer's discount

private:
    QWidget *m_window;
    db::Dataset &m_customer;
    QString m_scope;
    SaleDocTables m_tables;
    grid::DataGrid *m_grid = nullptr;
    QLineEdit *m_barcodeBox = nullptr;
    bool m_scansMethods = false;
};
