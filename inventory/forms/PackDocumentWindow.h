#pragma once
// What the pack split (TFormKC_CLD) and the assembly (TFormKC_ZZD) have alike on the stock-document
// window: under the department, warehouse and handler boxes a header naming one goods item (its
// code box DBEdit_BM with the picker btTS, its name, attributes, unit and quantity DBEdit_SL), the
// definition button 定义[&C] beside 表栏 and 热键, the print variable "SP" and the approval through
// the kind's own posting. The rules are inventory/SplitAssembly.h.
#include "core/Pickers.h"
#include "core/forms/DocumentControls.h"
#include "inventory/forms/StockDocumentWindow.h"

#include <functional>
#include <span>

class QLabel;
class QLineEdit;
class QToolButton;

// The split lines' columns, the counter's split window's too: read-only but for DJ and JE.
std::span<const document_form::ColumnDesign> SplitLineColumns();
// The split's footers: the lines' quantity sum and the header's split amount.
void ShowSplitFooters(grid::DataGrid &grid, db::Dataset &header, db::Dataset &lines);
// The split lines' typed decimals checked, a unit price (with calc on) valuing its line and an
// amount balancing the lines, each followed by refresh; a refusal goes to refused.
void HookSplitLineFields(db::Dataset &header, db::Dataset &lines, const bool &calc,
                         const std::function<void(const Outcome &)> &refused, const std::function<void()> &refresh);
// A split quantity typed into its box: the decimal checks, a value above 0, then applied
// (ApplySplitQuantity); a refusal shown with the focus on the box, the header unchanged.
void SplitQuantityTyped(QWidget *window, db::Dataset &header, db::Dataset &lines, const QString &text, QWidget *box);
// A refusal shown as a warning and the focus to its box (none: where it is); nothing for a success.
void ShowRefusal(QWidget *window, const Outcome &outcome, QWidget *focus);

class PackDocumentWindow : public StockDocumentWindow {
    Q_OBJECT
public:
    // What the kind's header and keys say.
    struct Design {
        QString goodsLabel, quantityLabel, handlerLabel; // "拆零商品：", "拆零数量：", "拆 零 人："
        QString defineButton;                            // "tbCL"
        int attributes = 2;                              // SX01.. shown in the header
        bool handEntered = false;                        // lines typed and scanned besides the recipe's
        PickerKey<Confirmed, GoodsWindowQuery> definition; // 定义's window
        QString (*printGoods)(db::Dataset &header, const QString &caption1, const QString &caption2) = nullptr;
        int goodsKey = 0, quantityKey = 0;               // the hot keys of the goods and quantity boxes
    };

    PackDocumentWindow(QWidget *owner, const StockDocKind &kind, const Design &design);

    void btTSClick() override;
    void RunHotKey(int action) override;
    // The goods the text names (exact: its code) into the header, and the lines after it: the
    // department and warehouse required, the matches (openGoods), "无符合条件的商品！" or the match
    // list, then takeGoods.
    void GoodsTyped(const QString &text, bool exact);
    void tbDefineClick();

    QLineEdit *DBEdit_BM = nullptr, *DBEdit_MC = nullptr, *DBEdit_JLDW = nullptr, *DBEdit_SL = nullptr;
    QLineEdit *DBEdit_SX[3] = {nullptr, nullptr, nullptr};
    QLabel *lbSX[3] = {nullptr, nullptr, nullptr};
    QToolButton *tbDefine = nullptr; // tbCL, tbZZ
    db::Dataset SQL_BM_BM, SQL_BM_CK, SQL_BM_YG;

protected:
    // Called by the kind's constructor once its own members exist.
    void setUp();
    virtual void buildGrid() = 0;
    // The kind's own header boxes from the grid's row on; the remark follows them.
    virtual int addHeaderBoxes(QGridLayout *, int row) { return row; }
    virtual void hookLineFields() = 0;
    // The goods picker's codes (one chosen), empty when cancelled.
    virtual QStringList pickGoods() = 0;
    // The goods the text names into SQL_SP; false on a database error.
    virtual bool openGoods(const QString &text, bool exact) = 0;
    // The goods SQL_SP stands on into the header, and the lines after it.
    virtual Outcome takeGoods() = 0;
    virtual void quantityTyped(const QString &text) = 0;
    virtual bool postPacked(db::Connection &connection, bool approving) = 0;
    // The header boxes the save names when empty, by their labels.
    virtual std::map<QString, QWidget *> requiredBoxes() const = 0;

    // Every line removed with the arithmetic off, as the choice of another goods item begins.
    void removeLines();
    void refused(const Outcome &outcome, QWidget *focus) { ShowRefusal(this, outcome, focus); }
    bool headerComplete() { return HeaderComplete(requiredBoxes()); }
    void showHeader() override;
    Outcome postDocument(bool approving) override;
    void ShowApprovalState() override;

    const Design m_design;

private:
    QWidget *buildHeader();
    void connectControls();
    void hookFields();
    void departmentChanged();
    void startNewDocument(const QString &id) override;
    void showLoadedDocument() override;
};
