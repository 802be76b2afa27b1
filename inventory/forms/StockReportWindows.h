#pragma once
// The stock lists: "商品库存明细表" (the stock rows one by one) and "商品库存汇总表" (summed by goods).
// Besides the category tree and the department and warehouse boxes both have the display type,
// the supplier box, the local goods filter, 台帐, 补货, the deletion of empty stock rows and the
// per-goods windows of the pop-up menu.
#include "inventory/StockReports.h"
#include "inventory/forms/StockTreeReport.h"
#include "masterdata/forms/FormCX_RKJL.h"

#include <utility>

class QAction;
class QLabel;
class QMenu;
class QPushButton;

class StockReportWindow : public StockTreeReport {
    Q_OBJECT
public:
    void tbTZClick();     // 台帐[&T]
    void tbBHClick();     // 补货[&B]
    void tbDeleteClick(); // 删除[&D]
    void Edit_GHSBMExit();
    void btChoiceGHSClick();
    QAction *popupItem(const char *name) const;

    QComboBox *ComboBox_FilterItems = nullptr;
    QLineEdit *Edit_GHSBM = nullptr, *Edit_FilterContent = nullptr;
    QPushButton *btChoiceGHS = nullptr;
    QLabel *stGHSMC = nullptr;
    QToolButton *tbTZ = nullptr, *tbBH = nullptr, *tbDelete = nullptr;
    QMenu *PopupMenu1 = nullptr;

protected:
    StockReportWindow(QWidget *owner, const ReportDesign &design, const QString &baseTitle);

    // The rows of the scope into ClientDataSet1 and their totals.
    virtual Outcome fillStock(const StockScope &scope) = 0;
    virtual StockTotals totalsOf() = 0;
    // The footers besides the quantities and the stock value.
    virtual void showValueFooters() = 0;
    // The place the per-goods windows get for the current row.
    virtual GoodsHistoryPlace placeOfRow() = 0;
    // The department and warehouse the ledger opens on.
    virtual std::pair<QString, QString> ledgerPlace() const = 0;

    Outcome fillReport(const ReportRun &run) override;
    void reportShown() override;
    QString memberVariable(const QString &name) const override;
    QString printTitle() const override { return m_title; }

    void setFooter(const char *field, const QString &text);
    void setSumFooter(const char *field, int decimals, double value);
    StockScope lastScope() const { return m_scope; }
    QString lastDeptName() const { return m_deptName; }
    QString lastWarehouseName() const { return m_warehouseName; }
    const StockTotals &totals() const { return m_totals; }
    void addPopupItem(const char *name, const QString &caption, const std::function<void()> &open);

private:
    void buildFilters();
    void buildPopupMenu();
    void openGoodsWindow(const std::function<void(const GoodsHistoryPlace &)> &open);

    QString m_baseTitle;
    QString m_title;
    StockScope m_scope;
    QString m_deptName, m_warehouseName;
    StockTotals m_totals;
};

class TFormKc001 : public StockReportWindow {
    Q_OBJECT
public:
    explicit TFormKc001(QWidget *owner);

protected:
    Outcome fillStock(const StockScope &scope) override;
    StockTotals totalsOf() override;
    void showValueFooters() override;
    GoodsHistoryPlace placeOfRow() override;
    std::pair<QString, QString> ledgerPlace() const override;

private:
    int m_goodsCount = 0;
};

class TFormKc002 : public StockReportWindow {
    Q_OBJECT
public:
    explicit TFormKc002(QWidget *owner);

protected:
    Outcome fillStock(const StockScope &scope) override;
    StockTotals totalsOf() override;
    void showValueFooters() override;
    GoodsHistoryPlace placeOfRow() override;
    std::pair<QString, QString> ledgerPlace() const override;
};
