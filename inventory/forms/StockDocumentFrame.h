#pragma once
// What the stock-document windows (loss and overflow reports, other receipts and issues, the cost
// difference adjustment and the price adjustment) share over DocumentFrame: the kind's header and
// lines opened by number, the header's department, warehouse and handler boxes with the remark,
// the approval footer, delete and approval through inventory/StockDocuments.h.
#include "core/forms/DocumentFrame.h"
#include "inventory/StockDocuments.h"

#include <functional>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QWidget;

class StockDocumentFrame : public DocumentFrame {
public:
    void tbDeleteClick() override;

protected:
    StockDocumentFrame(QWidget *window, const StockDocKind &kind, db::Dataset &header, db::Dataset &lines);

    // The number bar (BuildNumberBar), the number box 18 digits wide and the buttons showing their
    // texts only.
    QHBoxLayout *buildTextNumberBar();
    // The strip above the grid: the navigator (first, prior, next, last; with append also + by it
    // and - by hot key 801), 表栏 where withLayout, and 热键, into tbSZBL and tbHotKey.
    QHBoxLayout *buildLineStrip(const std::function<void()> &append, bool withLayout);
    // The header panel: row 0 部门, 仓库 (when warehouse is given, made into it) and 经办人 into the
    // frame's boxes, with wide labels ("部    门：") or narrow ones ("部  门："); the remark 备注 on
    // row remarkRow. The window adds its own boxes to grid.
    QWidget *buildHeaderBoxes(QComboBox **warehouse, bool wideLabels, QGridLayout *&grid, int remarkRow = 2);
    // The footer panel with 制单人, 审核人 and the approval buttons; 调阅凭证 only where vouchered.
    QWidget *buildApprovalFooter();
    // A new header's maker and unapproved state, with the operator's department and handler where
    // operatorPlace; posted.
    void startNewHeader(bool operatorPlace);
    // The header's department (none without a document) gives the stock department, the handler
    // list and, where the window has the warehouse box, the warehouse list; the header shown.
    void fillPlaceLists(db::Dataset &employees, db::Dataset *warehouses);
    // The maker, the approver, the partner's name where the kind has one, the header boxes and the
    // warehouse box.
    void showHeader() override;
    // Saving: the header values the kind needs (MissingHeaderField), else "请先填写[…]！" and the
    // focus on its box. True when all are filled.
    bool headerFilled();
    // Saving: header and lines stored (SaveStockDocument), the result shown unless silent.
    bool storeStockDocument(bool silent);
    // The kind's header and lines of the number (none for an empty one); a number not stored
    // begins a new header.
    void openDocument(const QString &id) override;
    // Refused once vouchered, for the kinds that are.
    bool reversalRefused() override;
    Outcome postDocument(bool approving) override;

    const StockDocKind &m_kind;

private:
    QWidget *m_window;
    QComboBox *m_warehouseBox = nullptr;
    db::Dataset &m_header, &m_lines;
};
