#pragma once
// The count sheet window (TFormKC_PDD, "盘点单") on the stock-document window: lines generated from
// the warehouse's preparation sheet or from its book stock, counts typed, only the selected lines
// kept by the silent save and posted by their gain or loss; the rules are inventory/Stocktaking.h.
#include "inventory/forms/FormKC_BSD.h"
#include "inventory/Stocktaking.h"

class QLineEdit;

class TFormKC_PDD : public TFormKC_BSD {
    Q_OBJECT
public:
    explicit TFormKC_PDD(QWidget *owner);

    void Choice(bool selected); // 全选 / 全撤
    void btPdzbbClick();
    void btGenerate1Click();
    void btGenerate2Click();
    void sbLPSPClick();
    void FillLineGoods(const QString &text, bool exact, bool fromBarcode) override;
    void RunHotKey(int action) override;

    QCheckBox *CheckBox_Veryfy = nullptr;
    QCheckBox *CheckBox1 = nullptr; // 含负库存商品
    QComboBox *DBLookupComboboxEh_LB = nullptr;
    QLineEdit *LabeledEdit1 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *btPdzbb = nullptr, *btGenerate1 = nullptr, *btGenerate2 = nullptr;
    QToolButton *sbLPSP = nullptr;

    db::Dataset SQL_LB;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildGrid() override;
    bool scansBarcodes() const override { return false; }
    void addHeaderOptions(QGridLayout *grid, int row) override;
    void addFooterPanels(QHBoxLayout *row) override;
    void hookLineFields() override;
    bool linesReady(bool silent) override;
    void warehouseChanged() override;
    Outcome postDocument(bool approving) override;
    bool generationAllowed();
    void generate(Result<int> (*lines)(db::Dataset &, const CountLineSource &), bool fromSheet);
    CountLineSource lineSource();

    const QString m_priceField; // fixed when the window is made
};
