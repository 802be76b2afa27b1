#pragma once
// The goods master "商品资料": a category tree, a paged and filtered grid of BM_SP with its
// property panel, and the commands that edit, import, export, print and save the goods.
#include "masterdata/PickerRules.h"
#include "platform/db/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QVariantList>
#include <QWidget>

class PagingBar;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFormZL_SP : public QWidget {
    Q_OBJECT
public:
    explicit TFormZL_SP(QWidget *parent = nullptr);

    db::Dataset &list() { return SQL_SP; }
    grid::DataGrid *grid() const { return DBGrid1; }
    QTreeWidget *tree() const { return tv_lb; }
    QComboBox *filterItems() const { return ComboBox_FilterItems; }
    QLineEdit *filterContent() const { return Edit_FilterContent; }
    QLineEdit *pageSizeEdit() const { return Edit_PageSize; }
    PagingBar *pagingBar() const { return Panel_Footer; }
    QCheckBox *morePropertiesBox() const { return CheckBox1; }
    QCheckBox *hideDisabledBox() const { return CheckBox2; }
    QTabWidget *propertyPanel() const { return PC; }
    QLineEdit *planNameBox() const { return Edit_ZPCXMC; }
    // The property panel's edit of a column (FD_PFJ, TCL_LR, ZPCX, GHSBM, ...).
    QLineEdit *fieldEdit(const QString &field) const;
    QToolButton *button(const QString &objectName) const;
    const PageState &paging() const { return m_paging; }
    QString currentCategory() const { return m_category; }

    // Loads the page of the category, the filter and the box; unsaved rows are offered for saving.
    // False when the operator's save failed: the rows stay as they were.
    bool loadGoodsPage();
    // The main barcode the extra-barcode dialog reported becomes the current row's TM.
    void applyMainBarcode(const QString &barcode);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    QWidget *createPropertyPanel();
    QWidget *createGoodsDialogTab();
    QLineEdit *addFieldEdit(const QString &field);
    void setUpGrid();
    void loadTree();
    void onNodeChosen(QTreeWidgetItem *node, QTreeWidgetItem *previous);
    bool setPage(int page);
    void setPageSize(int pageSize);
    void insertRow();
    void deleteRow();
    bool save();
    void rebuildInitials();
    void import();
    void editLayout();
    void copyRow();
    void pasteRow();
    void showFieldEdits();
    void choosePlan();
    void chooseSupplier();
    void openGoodsSubTable(int dialog);
    void openGoodsWindow(int window);
    QString currentCode();

    db::Dataset SQL_SP;
    PageState m_paging;
    QString m_category = QStringLiteral("%");
    QVariantList m_copiedRow;
    bool m_importing = false;
    QList<std::pair<QString, QLineEdit *>> m_fieldEdits;

    grid::DataGrid *DBGrid1;
    QTreeWidget *tv_lb;
    QComboBox *ComboBox_FilterItems;
    QLineEdit *Edit_FilterContent;
    QLineEdit *Edit_PageSize;
    PagingBar *Panel_Footer;
    QCheckBox *CheckBox1;
    QCheckBox *CheckBox2;
    QTabWidget *PC;
    QLineEdit *Edit_ZPCXMC;
};
