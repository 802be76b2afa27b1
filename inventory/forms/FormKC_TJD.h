#pragma once
// The price adjustment (promotion) window (TFormKC_TJD, "调价(促销)单"): new sale prices of goods
// for one department or all ("%") during a validity period; the goods come by code, barcode,
// picker or extraction by category, and the markup generator prices them from the purchase price.
// Approval only marks the document; the rules are inventory/Adjustments.h.
#include "inventory/forms/StockDocumentWindow.h"

class QDateEdit;
class QLineEdit;
class QPushButton;
class QTimeEdit;

class TFormKC_TJD : public StockDocumentWindow {
    Q_OBJECT
public:
    explicit TFormKC_TJD(QWidget *owner);

    bool SaveDocument(bool silent) override;
    // Both approval buttons save first; the right is asked after the save.
    void ApproveDocument() override;
    void RunHotKey(int action) override;
    void Edit_CodebarKeyPress() override;
    // Looks the text up in the goods and puts the one found or picked on a line: the current one,
    // or from the barcode box a new one when the current line holds goods.
    void FillLineGoods(const QString &text, bool exact, bool fromBarcode) override;
    void BitBtn1Click(); // 提取: every discountable goods item of the category
    void BitBtn2Click(); // 执行: the markup generator

    QDateEdit *DateTimePicker11 = nullptr, *DateTimePicker21 = nullptr;
    QTimeEdit *DateTimePicker12 = nullptr, *DateTimePicker22 = nullptr;
    QComboBox *DBLookupComboboxEh_LB = nullptr, *ComboBox_ZK = nullptr;
    QLineEdit *Edit_ZK = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;
    db::Dataset SQL_BM_BM, SQL_BM_YG, SQL_SPLB;

private:
    QWidget *buildHeader();
    QWidget *buildToolPanel();
    void buildGrid();
    void connectControls();
    void hookFields();
    void startNewDocument(const QString &id) override;
    void showLoadedDocument() override;
    void departmentChanged();
    void chooseGoods() override;
    void appendLine() override;
    void refreshTotals() override { showHeader(); } // no totals
    void ShowApprovalState() override;
};
