#pragma once
// The pickers of the organisation tables: a department, a warehouse of a department, a warehouse
// by its stock, an employee and an auxiliary-accounting item. Read-only lists without paging.
#include "masterdata/PickerRules.h"
#include "masterdata/forms/LocalFilterPicker.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// "<<部门>>选择窗口": the enabled departments within the operator's scope, names indented by level;
// the choice is the code and the plain name.
std::optional<CodeChoice> RunDepartmentPicker(QWidget *parent, const NoQuery &query);
// "<<仓库>>选择窗口": the department's enabled warehouses.
std::optional<CodeChoice> RunWarehousePicker(QWidget *parent, const WarehouseQuery &query);
// "<<仓库>>选择": the caller's stock rows (CKBM, CKMC, KYSL) with a count and sum footer; the caller's
// query is left on the row current when the dialog ends, however it ends.
std::optional<Confirmed> RunStockWarehousePicker(QWidget *parent, const DatasetQuery &query);

// "<<title>>选择": enabled employees (of the department and its sub-departments while
// LimitEmployeesByDept is on), filtered locally by 全部, 编码, 名称 or 登录名称.
class TFormChoiceYG : public LocalFilterPicker {
    Q_OBJECT
public:
    TFormChoiceYG(QWidget *parent, const EmployeeQuery &query);

protected:
    db::Dataset::RowFilter filterFor(const QString &choice, const QString &text) const override;
    bool enterPressed(QObject *watched) override;
};

// "辅助核算": one department, employee or partner, typed by its code or picked with "...".
class TFormChoiceFzhs : public QDialog {
    Q_OBJECT
public:
    TFormChoiceFzhs(QWidget *parent, const AuxItemQuery &query);

    QLineEdit *codeBox() const { return Edit_BM; }
    QLabel *nameLabel() const { return stMC; }
    QPushButton *selectButton() const { return btSelect; }
    QPushButton *okButton() const { return btOK; }
    const CodeChoice &choice() const { return m_choice; }

private:
    // The code box's item looked up; a typed code that is not found is reported.
    void lookUp(bool typed);
    void select();

    AuxItemKind m_kind;
    QString m_kindCode;
    QLabel *lbXM;
    QLineEdit *Edit_BM;
    QLabel *stMC;
    QPushButton *btSelect;
    QPushButton *btOK;
    CodeChoice m_choice;
};
