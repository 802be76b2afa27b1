#pragma once
// "赠品促销方案": the enabled promotion plans in a list, the current plan's terms on the page of its
// kind (单品促销 or 组合促销) below it.
#include "masterdata/forms/MasterList.h"

#include <QList>
#include <utility>

class QLabel;
class QLineEdit;
class QTabWidget;

class PlanList : public MasterList {
    Q_OBJECT
public:
    explicit PlanList(QWidget *parent);

    QTabWidget *pages() const { return PC; }
    QString pageTitle() const; // "促销方案定义(" + the plan's name + ")"
    QLineEdit *fieldEdit(const QString &field) const;
    // The gift goods from the goods picker (one item); 清空: the terms after the question.
    void chooseGiftGoods();
    void clearTerms();

protected:
    bool openNode(QTreeWidgetItem *) override { return true; }
    void setNewRowDefaults(const QString &proposal) override;
    bool deleteRefused(const QString &) override { return false; }
    bool saveRows() override;

private:
    QWidget *singleItemPage();
    QWidget *combinationPage();
    QLineEdit *addFieldEdit(const QString &field, bool readOnly = false);
    void showCurrentPlan();

    QLabel *Label_Title;
    QTabWidget *PC;
    QList<std::pair<QString, QLineEdit *>> m_fieldEdits;
};

class TFormZL_ZPCX : public MasterListDialog {
    Q_OBJECT
public:
    explicit TFormZL_ZPCX(QWidget *parent = nullptr);
    PlanList *plans() const { return m_plans; }

private:
    PlanList *m_plans;
};
