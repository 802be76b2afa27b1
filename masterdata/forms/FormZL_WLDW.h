/*
 * Declares a window built around one dataset, SQL_WLDW, which callers can also reach directly. The
 * type in m_type, the category picked in the tree, the filter and the page state together decide
 * which rows LoadPartnerList loads. Detail editors are tied to dataset fields by name through
 * FieldEditor pairs kept in m_editors. The getters hand out the window's own widgets, which are
 * null until the window has built them.
 */
#pragma once
// The partners window "往来单位": the partners of one type (BM_WLDW.DWLX) listed by category,
// searched, paged, added, edited, deleted, imported, exported and printed. The balances are
// shown, never moved here except by the administrator's logged corrections.
#include "masterdata/PartnerRules.h"
#include "masterdata/PickerRules.h"
#include "platform/db/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QWidget>
#include <array>

// Pointers to these classes are enough for the declarations and inline getters below. Code that
// calls into a returned widget has to include that widget's own header.
class PagingBar;
class PartnerTreeList;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFormZL_WLDW : public QWidget {
    Q_OBJECT
public:
    explicit TFormZL_WLDW(QWidget *parent = nullptr);
    ~TFormZL_WLDW() override;

    // As a value member it is destroyed before QWidget's destructor deletes the child widgets, so
    // a child's destructor must not reach for it.
    db::Dataset SQL_WLDW; // the list of the current type and category

    int partnerType() const { return m_type; }
    QString currentCategory() const;
    const PageState &paging() const;
    // The type must be 1 to 4, as it is turned into an array index without a range check: type 1
    // reads slot 0 and type 4 reads slot 3.
    QRadioButton *typeButton(int type) const { return m_typeButtons[size_t(type - 1)]; }
    grid::DataGrid *grid() const { return DBGrid1; }
    QTreeWidget *tree() const;
    QComboBox *filterItems() const;
    QLineEdit *filterContent() const;
    QLineEdit *pageSizeEdit() const { return Edit_PageSize; }
    PagingBar *pagingBar() const { return m_pagingBar; }
    QCheckBox *showSumBox() const { return CheckBox1; }
    QCheckBox *morePropertyBox() const { return CheckBox2; }
    QTabWidget *detailPages() const { return PC; }
    QWidget *companyPage() const { return tsCompany; }
    QWidget *memberPage() const { return tsMember; }
    QToolButton *button(const QString &objectName) const;

    // Loads the list of the current type, category, search and page (LoadPartnerList).
    void LoadPartnerList();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The widget is held as a plain QWidget, so code that needs its text or tick has to find out
    // first which kind of editor it is.
    struct FieldEditor {
        QWidget *widget;
        QString field;
    };

    QWidget *createToolBar();
    QWidget *createTypeButtons();
    QWidget *createDetailPages();
    QWidget *createCompanyPage();
    QWidget *createMemberPage();
    QWidget *createFooter();
    void setUpList();
    void setUpGrid();
    QLineEdit *bindLineEdit(const char *name, const char *field);
    QComboBox *bindComboBox(const char *name, const char *field, db::Dataset *choices);
    QCheckBox *bindCheckBox(const char *name, const char *field, const QString &text);
    void refreshEditors();
    void writeEditor(const FieldEditor &editor);
    void fillCodeCombo(QComboBox *combo, db::Dataset &choices);
    void fillEmployees(const QString &dept);

    void setPartnerType(int type);
    void loadCategoryTree();
    void setPage(int page);
    bool rowsEditable() const;
    bool saveList(bool silent);
    void insertRow();
    void deleteRow();
    void importRows();
    QString listTitle() const;

    int m_type = CustomerType;
    PartnerTreeList *m_list = nullptr;
    // A reference, not a copy: the constructor's initialiser list has to bind it, and the object
    // it names must live as long as it is used here. Members are initialised in the order
    // declared, so m_type and m_list are set before it.
    PageState &m_paging;
    MemberLevelDefaults m_memberLevel;
    db::Dataset m_departments;
    db::Dataset m_employees;
    QList<FieldEditor> m_editors;
    bool m_refreshingEditors = false;

    std::array<QRadioButton *, 4> m_typeButtons{};
    grid::DataGrid *DBGrid1 = nullptr;
    QLineEdit *Edit_PageSize = nullptr;
    PagingBar *m_pagingBar = nullptr;
    QCheckBox *CheckBox1 = nullptr; // 显示合计
    QCheckBox *CheckBox2 = nullptr; // 显示更多属性
    QTabWidget *PC = nullptr;
    QWidget *tsCompany = nullptr;
    QWidget *tsMember = nullptr;
    QComboBox *DBComboBox_LLBM = nullptr;
    QComboBox *DBComboBox_LLR_Company = nullptr;
    QComboBox *DBComboBox_LLR_Member = nullptr;
    QCheckBox *DBCheckBox_SJ = nullptr;
    QCheckBox *DBCheckBox_SB = nullptr;
};
