#pragma once
// What the stock-document windows (loss and overflow reports, other receipts and issues, the
// transfer, the cost difference and the price adjustments) have alike on DocumentFrame: the layout
// around the kind's header panel (number bar, line strip with navigator, 表栏 and 热键, the line
// grid, the barcode strip with 相同商品自动累加, the maker, approver and approval buttons), the
// department, warehouse and handler boxes, the kind's two tables, the required header values, the
// goods a barcode names, the adding up of scanned goods, save, delete, approval and the voucher
// refusal of a reversal.
#include "core/forms/DocumentControls.h"
#include "core/forms/DocumentFrame.h"
#include "inventory/StockDocuments.h"
#include "platform/db/Dataset.h"

#include <QWidget>
#include <functional>
#include <map>
#include <span>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;

class StockDocumentWindow : public QWidget, public DocumentFrame {
    Q_OBJECT
public:
    // costColumns: the line columns hidden from who may not see costs ("[DJ][JE]").
    StockDocumentWindow(QWidget *owner, const StockDocKind &kind, const QString &costColumns);
    ~StockDocumentWindow() override;

    void Edit_IDChange() override;
    void tbDeleteClick() override;
    virtual void Edit_CodebarKeyPress();
    // Looks the text up and puts the goods on a line; exact: a code chosen or found by extra barcode.
    virtual void FillLineGoods(const QString &text, bool exact, bool fromBarcode) = 0;

    QCheckBox *CheckBox_AddUp = nullptr;
    QComboBox *DBLookupComboboxEh_CK = nullptr; // where the window has the warehouse box
    db::Dataset SQL_ZB, SQL_MX, SQL_KEY_HOT, SQL_SP;

protected:
    // The window's layout with the kind's header panel and line grid, built in their place (the
    // tab order follows); the line strip and the barcode strip are left in lineStrip and
    // codebarRow for what the window adds to them. Without handEntered the lines come only from
    // the window's fill: no +/-, 表栏 or barcode strip.
    void BuildStockLayout(const std::function<QWidget *()> &header, const std::function<void()> &grid, bool handEntered = true);
    // The header panel: row 0 部门, 仓库 (withWarehouse, into DBLookupComboboxEh_CK) and 经办人, with
    // wide labels ("部    门：") or narrow ones ("部  门："), or the kind's own handler label. The
    // window adds its own boxes and the remark (AddRemarkRow) to grid.
    QWidget *BuildPlaceBoxes(bool withWarehouse, bool wideLabels, QGridLayout *&grid, const QString &handlerLabel = {});
    // The line grid of the designed columns (button cells on buttonFields), laid out as the
    // operator set it.
    void BuildStockGrid(std::span<const document_form::ColumnDesign> columns, const QStringList &buttonFields);
    // 备注 (DBMemo_BZ) in the header grid's row, across its columns.
    void AddRemarkRow(QGridLayout *grid, int row);
    // The number bar, 导出, 打印, 表栏, 热键, the approval buttons, the handler box, the remark and
    // the grid's double-click (the goods window) connected.
    void ConnectStockCommands();
    // A new header's maker and unapproved state, with the operator's department and handler where
    // operatorPlace; posted.
    void StartNewHeader(bool operatorPlace);
    // The header's department (none without a document) gives the stock department, the handler
    // list and, where the window has the warehouse box, the warehouse list; the header shown.
    void FillPlaceLists(db::Dataset &employees, db::Dataset *warehouses);
    // BMBM's change (HookDepartmentFields): departmentChanged, then the stock department's one
    // warehouse into the header when it has just one; CKBM's change: its name CKMC from warehouses,
    // then warehouseChanged.
    void HookPlaceFields(db::Dataset &departments, db::Dataset &warehouses, const std::function<void()> &departmentChanged,
                         const std::function<void()> &warehouseChanged = {});
    // The maker, the approver, the partner's name where the kind has one, the header boxes and the
    // warehouse box.
    void showHeader() override;
    // The header and lines of the number (an empty number: none), a new header when not stored.
    void openDocument(const QString &id) override;
    // The kind's required header values filled; else "请先填写[label]！" and the focus on its box.
    bool HeaderComplete(const std::map<QString, QWidget *> &boxes);
    // The same with the partner, department, warehouse and handler boxes.
    bool HeaderComplete();
    // The department and then the warehouse filled, else "请先填写[部门]！" or "请先填写[仓库]！" and
    // the focus on its box.
    bool requireDeptAndWarehouse();
    // Header and lines stored (SaveStockDocument), the result shown unless silent.
    bool StoreStockDocument(bool silent);
    // The goods the text names in the warehouse (OpenStockDocGoods) onto the line they go to, left
    // in edit with the line arithmetic off: its goods fields and SL 1, the goods row in SQL_SP for
    // the window's prices. False when nothing is left to fill: none found ("无符合条件的商品！",
    // a code typed into the grid sends the user back), the match list (priceField shown)
    // cancelled, or a scanned goods added up on its line (相同商品自动累加).
    bool StartGoodsLine(const QString &text, bool exact, bool fromBarcode, const QString &warehouse, const QString &priceField);
    // The line started so posted, its goods name shown and the totals refreshed.
    void FinishGoodsLine();
    // The goods chosen in the picker, the first on the current line, each further one on a new line.
    void FillChosenGoods(const QStringList &codes);
    virtual void appendLine();
    // The lines fit to store (CheckStockLines); silent: the save before printing or approval.
    virtual bool linesReady(bool silent);
    // A kind's own panels in the footer row, after the approval buttons.
    virtual void addFooterPanels(QHBoxLayout *) {}
    // False: a kind typed by hand but not scanned, without the barcode strip.
    virtual bool scansBarcodes() const { return true; }
    bool reversalRefused() override;
    Outcome postDocument(bool approving) override;
    void closeEvent(QCloseEvent *event) override;

    const StockDocKind &m_kind;
    const QString m_costColumns;
    QHBoxLayout *lineStrip = nullptr, *codebarRow = nullptr;

private:
    QWidget *buildCodebar();
    QWidget *buildFooter();
};
