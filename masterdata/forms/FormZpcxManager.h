#pragma once
// "赠品促销管理": for the chosen plan, the goods of a category that carry it or that can be added,
// narrowed by three price conditions and a search text; a double click or 全部添加/全部移出 moves
// goods into or out of the plan.
#include "masterdata/PromotionRules.h"
#include "platform/db/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QWidget>
#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;

class TFormZpcxManager : public QWidget {
    Q_OBJECT
public:
    explicit TFormZpcxManager(QWidget *parent = nullptr);

    QComboBox *planBox() const { return DBLookupComboboxEh_FA; }
    QTabBar *tabs() const { return TC; }
    QTreeWidget *tree() const { return tv_lb; }
    grid::DataGrid *grid() const { return m_grid; }
    QComboBox *priceTypeBox(int condition) const { return m_priceTypes[size_t(condition)]; }
    QLineEdit *priceBox(int condition) const { return m_prices[size_t(condition)]; }
    QLineEdit *filterBox() const { return Edit_Filter; }
    QPushButton *button(const QString &objectName) const;

    void btHZClick();           // lists the goods
    void moveCurrentGoods();    // the double click
    void moveAllGoods();        // 全部添加 / 全部移出
    void editPlans();           // the plan editor, then the plan list again

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void loadPlans();
    void showTab();
    void applyFilter();
    PlanGoodsTab currentTab() const;
    QString currentPlan() const;
    bool movePlanOf(const QStringList &codes);

    bool m_layoutApplied = false; // the operator's layout, once the goods have their fields
    db::Dataset m_plans;
    db::Dataset m_goods;
    QComboBox *DBLookupComboboxEh_FA;
    QTabBar *TC;
    QTreeWidget *tv_lb;
    std::array<QComboBox *, 3> m_priceTypes{};
    std::array<QLineEdit *, 3> m_prices{};
    QComboBox *ComboBox_FilterItems;
    QLineEdit *Edit_Filter;
    QPushButton *btAddOrMoveAll;
    grid::DataGrid *m_grid;
};
