#pragma once
// The stock-document window: the loss report (TFormKC_BSD, "报损单") and, on the same frame, the
// overflow report (TFormKC_BYD), the other receipt (TFormKC_ORD) and the other issue (TFormKC_OCD).
// Header boxes (partner and type in ORD/OCD), the line grid, the barcode box and the approval
// footer over the kind's two tables; the rules are inventory/StockDocuments.h.
#include "inventory/forms/StockDocumentWindow.h"

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

class TFormKC_BSD : public StockDocumentWindow {
    Q_OBJECT
public:
    explicit TFormKC_BSD(QWidget *owner, const StockDocKind &kind = LossKind());

    bool SaveDocument(bool silent) override;
    void btTSClick() override;
    void PartnerTyped(const QString &text);
    void FillLineGoods(const QString &text, bool exact, bool fromBarcode) override;
    void ReasonTyped(const QString &text);
    void RunHotKey(int action) override;
    // The type chosen in RadioGroup1: 0 or 1.
    int typeIndex() const;

    QGroupBox *RadioGroup1 = nullptr;
    QRadioButton *RadioType[2] = {nullptr, nullptr};

    db::Dataset SQL_BM_BM, SQL_BM_CK, SQL_BM_YG, SQL_BM_WLDW;

protected:
    struct DeferSetUp {};
    // For a window that overrides the building hooks: it calls setUp() once its own members exist.
    TFormKC_BSD(QWidget *owner, const StockDocKind &kind, DeferSetUp);
    void setUp();

    // --- what a kind of its own (the count sheet) overrides ---
    virtual void buildGrid();
    virtual void addHeaderOptions(QGridLayout *, int /*row*/) {}
    virtual void hookLineFields();
    virtual void warehouseChanged() {}

    void refreshTotals() override;

private:
    QWidget *buildHeader();
    void connectControls();
    void hookFields();
    void startNewDocument(const QString &id) override;
    void showLoadedDocument() override;
    void departmentChanged();
    void applyPartner();
    void chooseGoods() override;
    void chooseReason();
    void appendLine() override;
    void ShowApprovalState() override;
    bool lossReport() const { return m_kind.code == QLatin1String("BSD"); }

    QString m_lastReason; // the loss reason last entered, for the next new line
};

class TFormKC_BYD : public TFormKC_BSD {
    Q_OBJECT
public:
    explicit TFormKC_BYD(QWidget *owner) : TFormKC_BSD(owner, OverflowKind()) {}
};

class TFormKC_ORD : public TFormKC_BSD {
    Q_OBJECT
public:
    explicit TFormKC_ORD(QWidget *owner) : TFormKC_BSD(owner, OtherReceiptKind()) {}
};

class TFormKC_OCD : public TFormKC_BSD {
    Q_OBJECT
public:
    explicit TFormKC_OCD(QWidget *owner) : TFormKC_BSD(owner, OtherIssueKind()) {}
};
