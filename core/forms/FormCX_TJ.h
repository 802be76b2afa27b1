#pragma once
// The query-condition dialog "设置查询.检索.汇总条件": the operator picks an item of the report,
// enters its value on the item's page and adds the condition; at OK the conditions are stored for
// the operator and report (when "自动保存查询条件" is ticked) and handed to the caller.
#include "core/QueryConditions.h"
#include "platform/db/Dataset.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QToolButton;
namespace grid { class DataGrid; }

class TFormCX_TJ : public QDialog {
    Q_OBJECT
public:
    // The items of the report code's GG_CXXM rows, or, with a dataset, those of its fields that
    // the general catalogue ("PUBLIC") names. Without a report code the conditions are never kept.
    TFormCX_TJ(QWidget *owner, const QString &report, db::Dataset *dataset = nullptr);
    static TFormCX_TJ *CreateForReport(QWidget *owner, const QString &report, db::Dataset *dataset = nullptr);

    // After OK: the conditions as shown, joined with " and " (empty when there are none) ...
    QString ConditionText() const;
    // ... and as they run, with their values as parameters :cx1, :cx2 ...
    ConditionSql ConditionQuery() const;

    QList<ConditionItem> Items;   // the items offered, in order
    QList<Condition> Conditions;  // the conditions set
    db::Dataset SQL_TJ;           // the conditions as the grid shows them

public Q_SLOTS:
    void accept() override; // 确定: stores or removes the operator's conditions

private:
    QWidget *createValuePages();
    void loadItems(db::Dataset *dataset);
    void loadStoredConditions();
    void showItem(int index);
    void fillValueList(const ConditionItem &item);
    void addCondition();
    void removeCondition();
    void showConditions();
    Outcome storeConditions();
    // The goods or partner of the typed code or initials into the code box and the name beside it;
    // several are offered in the match list, and when it is cancelled the box stays as typed.
    void lookUp(bool goods);
    // The picker of the code box's button.
    void choose(bool goods);
    static QString masterTable(bool goods);
    // The code and name of the rows' current row into the page's boxes; both empty without a row.
    void takeRow(db::Dataset &rows, bool goods);
    const ConditionItem *currentItem() const;

    QString m_report;
    QListWidget *lbItems = nullptr;
    QLabel *lbItem = nullptr;
    QStackedWidget *Pages = nullptr;
    QComboBox *cbList = nullptr;
    QLineEdit *edPartner = nullptr;
    QLabel *lbPartnerName = nullptr;
    QToolButton *btPartner = nullptr;
    QLineEdit *edGoods = nullptr;
    QLabel *lbGoodsName = nullptr;
    QToolButton *btGoods = nullptr;
    QComboBox *cbOperator = nullptr;
    QLineEdit *edNumber = nullptr;
    QLineEdit *edText = nullptr;
    QComboBox *cbPeriod = nullptr;
    QDateEdit *dtFrom = nullptr;
    QDateEdit *dtTo = nullptr;
    grid::DataGrid *Grid = nullptr;
    QPushButton *btAdd = nullptr;
    QPushButton *btRemove = nullptr;
    QPushButton *btClear = nullptr;
    QPushButton *btOk = nullptr;
    QPushButton *btCancel = nullptr;
    QCheckBox *cbAutoSave = nullptr;
};
