#pragma once
// The replenishment request window (TFormXS_BHD, "销售补货单"), always modal: opened by the document
// opener on a number, by the sales order on the request it generated (or to generate one), and by
// the sale windows and stock lists on the request last shown. The rules are sales/Replenishment.h.
#include "core/forms/DocumentDialog.h"
#include "sales/SaleDialogs.h"

class TFormXS_BHD : public DocumentDialog {
    Q_OBJECT
public:
    // The request of that number (loaded at once), or with a sales order and no number a new
    // request generated from the order; the order's department is the stock department.
    TFormXS_BHD(QWidget *owner, const QString &id, const QString &salesOrderId = {});

    // The number of the request shown last (empty once it was deleted).
    QString shownNumber() const { return m_shownId; }

    bool SaveDocument(bool silent) override;
    void tbDeleteClick() override;
    void RunHotKey(int action) override;
    // The goods the text names onto a line; exact: a code chosen or found by extra barcode.
    void FillLineGoods(const QString &text, bool exact, bool fromBarcode);

    db::Dataset SQL_BM_BM, SQL_BM_YG;

private:
    QWidget *buildHeader();
    void buildGrid();
    void connectControls();
    void hookFields();
    void startNewDocument(const QString &id) override;
    void showLoadedDocument() override;
    void documentShown() override { m_shownId = Edit_ID->text().trimmed(); }
    void showHeader() override;
    void refreshTotals() override;
    void chooseGoods() override;
    Outcome postDocument(bool approving) override;
    void departmentChanged();
    void appendLine();
    void codebarEntered();

    QString m_orderId; // the sales order to generate from, forgotten once generated
    QString m_shownId;
};

// The registered form of the window (ReplenishmentRequestWindow): run modally on the query, the
// number it showed last comes back.
std::optional<ReplenishmentShown> RunReplenishmentRequest(QWidget *parent, const ReplenishmentQuery &query);
