#pragma once
// The stock-document window: the loss report (TFormKC_BSD, "报损单") and, on the same frame, the
// overflow report (TFormKC_BYD), the other receipt (TFormKC_ORD) and the other issue (TFormKC_OCD).
// Header boxes (partner and type in ORD/OCD), the line grid, the barcode box and the approval
// footer over the kind's two tables; the rules are inventory/StockDocuments.h.
#include "core/forms/DocumentFrame.h"
#include "inventory/StockDocuments.h"
#include "platform/db/Dataset.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

class TFormKC_BSD : public QWidget, public DocumentFrame {
    Q_OBJECT
public:
    explicit TFormKC_BSD(QWidget *owner, const StockDocKind &kind = LossKind());
    ~TFormKC_BSD() override;

    void Edit_IDChange() override;
    bool SaveDocument(bool silent) override;
    void tbDeleteClick() override;
    void btTSClick() override;
    void PartnerTyped(const QString &text);
    void Edit_CodebarKeyPress();
    // Looks the text up and puts the goods on a line; exact: a code chosen or found by extra barcode.
    void FillLineGoods(const QString &text, bool exact, bool fromBarcode);
    void ReasonTyped(const QString &text);
    void RunHotKey(int action) override;
    // The type chosen in RadioGroup1: 0 or 1.
    int typeIndex() const;

    QComboBox *DBLookupComboboxEh_CK = nullptr;
    QGroupBox *RadioGroup1 = nullptr;
    QRadioButton *RadioType[2] = {nullptr, nullptr};
    QCheckBox *CheckBox_AddUp = nullptr;

    db::Dataset SQL_ZB, SQL_MX;
    db::Dataset SQL_BM_BM, SQL_BM_CK, SQL_BM_YG, SQL_BM_WLDW, SQL_SP, SQL_KEY_HOT;

protected:
    struct DeferSetUp {};
    // For a window that overrides the building hooks: it calls setUp() once its own members exist.
    TFormKC_BSD(QWidget *owner, const StockDocKind &kind, DeferSetUp);
    void setUp();
    void closeEvent(QCloseEvent *event) override;

    // --- what a kind of its own (the count sheet) overrides ---
    virtual void buildGrid();
    virtual QWidget *buildCodebarStrip(); // none: no barcode path
    virtual void addHeaderOptions(QGridLayout *, int /*row*/) {}
    virtual void addFooterPanels(QHBoxLayout *) {}
    virtual void hookLineFields();
    // The goods row SQL_SP stands on onto the current line (in edit), priced.
    virtual void putGoodsOnLine(const QString &warehouse);
    virtual bool linesReady(bool silent);
    virtual void warehouseChanged() {}

    bool requireDeptAndWarehouse();
    void appendLine();
    void refreshTotals() override;
    Outcome postDocument(bool approving) override;
    const StockDocKind &m_kind;

private:
    void buildControls();
    QWidget *buildHeader();
    QWidget *buildFooter();
    void connectControls();
    void hookFields();
    void openDocument(const QString &id) override;
    void startNewDocument(const QString &id) override;
    void showLoadedDocument() override;
    void departmentChanged();
    void applyPartner();
    void chooseGoods() override;
    void chooseReason();
    void showHeader() override;
    void ShowApprovalState() override;
    // Refused once vouchered, for the kinds that are.
    bool reversalRefused() override;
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
