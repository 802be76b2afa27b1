#pragma once
// "商品进销存台帐": every stock movement of one goods item in a department (with its
// sub-departments) or one of its warehouses over a period, with the running balance; a double
// click opens the document. With the right KCTZ, 更新库存 rewrites the stock row from the balance
// and 重摊成本 re-costs the current row's document.
#include "core/forms/ReportFrame.h"
#include "inventory/StockLedger.h"

#include <QDate>
#include <optional>

class QLineEdit;
class QProgressBar;

class TFormCX_TZ : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormCX_TZ(QWidget *owner);

    // How the stock reports open the ledger of a goods item: silently nothing without the menu
    // right KC_TZ or a goods code; else the window (brought up or created) on the department and
    // warehouse given (AllCode keeps the window's own), the period when given, the goods found by
    // its code, and the summary run.
    static void ShowForGoods(const QString &goods, const QString &dept, const QString &warehouse,
                             std::optional<QDate> from = std::nullopt, std::optional<QDate> to = std::nullopt);

    void DBLookupComboboxEh_BMKeyValueChanged();
    void DBGridEh2DblClick();
    void tbUpdateKCClick();
    void tbUpdateCBClick();

    QComboBox *DBLookupComboboxEh_CK = nullptr;
    QComboBox *ComboBox_FilterItems = nullptr;
    QLineEdit *Edit_FilterContent = nullptr;
    grid::DataGrid *GoodsList = nullptr; // "DBGridEh1"; the ledger grid is "DBGridEh2"
    QToolButton *tbUpdateKC = nullptr, *tbUpdateCB = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    db::Dataset SQL_BM_SP;
    db::Dataset SQL_BM_CK;

    // The last summary, which the two repairs act on.
    const LedgerSummary &lastSummary() const { return m_summary; }

protected:
    Outcome runAccepted(const ReportRun &run) override;
    Outcome fillReport(const ReportRun &run) override;
    QString extraCostFields() const override { return LedgerCostFields; }
    QString printHeader() const override;
    QString printFooter() const override;

private:
    void createFilters();
    void selectGoods(const QString &goods);
    QString chosenWarehouse() const;

    LedgerSummary m_summary;
    QString m_goodsName;   // of the last summary's goods
    QDate m_countingStart; // of the run being made
};
