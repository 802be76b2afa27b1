#pragma once
// "定价管理": the sale prices of a category's goods edited in the grid or computed from a base
// price by percentages, saved as the goods' own prices (department "全部") or as a department's.
#include "core/Paging.h"
#include "platform/db/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QWidget>
#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class TFormPriceManager : public QWidget {
    Q_OBJECT
public:
    explicit TFormPriceManager(QWidget *parent = nullptr);
    ~TFormPriceManager() override;

    grid::DataGrid *grid() const { return m_grid; }
    db::Dataset &rows() { return m_rows; }

    QTreeWidget *tv_lb = nullptr;
    QComboBox *DBLookupComboboxEh_BM = nullptr;
    QComboBox *ComboBox_JZJ = nullptr;
    std::array<QLineEdit *, 8> percentEdits{}; // Edit_PFJ .. Edit_P5
    std::array<QComboBox *, 3> conditionFields{};
    std::array<QComboBox *, 3> conditionOperators{};
    std::array<QLineEdit *, 3> conditionValues{};
    QComboBox *filterField = nullptr;
    QLineEdit *filterText = nullptr;
    QLineEdit *Edit_PageSize = nullptr;
    PagingBar *Panel_Page = nullptr;

    void list();   // 汇总: page 1 of the category, conditions and department
    void adjust(); // 调价
    void save();   // 保存

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool mayDropEdits();
    void setPage(int page);
    void loadPage();
    void applyFilter();
    QString department() const;
    QStringList priceChoices() const; // the nine, without 进价 while costs are hidden

    db::Dataset m_rows;
    PageState m_paging;
    db::Dataset m_departments;
    grid::DataGrid *m_grid = nullptr;
};
