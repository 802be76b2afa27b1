#pragma once
// The order-suggestion windows the purchase order's 智能订货 opens: by stock limits
// (TFormCG_DHD_ReferKC), by the last days' sales (TFormCG_DHD_ReferXS) and by the model
// (TFormCG_DHD_ReferMX). Each is modal, fills ClientDataSet1 on 生成 and hands its rows over on
// 确定. The generators are purchasing/OrderSuggestions.h.
#include "platform/db/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "purchasing/OrderRules.h"
#include "purchasing/OrderSuggestions.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLineEdit;
class QToolButton;

class OrderSuggestionWindow : public QDialog {
    Q_OBJECT
public:
    // A result field of one window: its label and the term of the suggested row it shows.
    struct Term {
        const char *name;
        QString label;
        int width;
        double SuggestedGoods::*value;
    };

    void tbGenerateClick();
    void tbOKClick() { accept(); }
    void tbExitClick() { reject(); }
    // The rows of ClientDataSet1 from the first, as the order takes them.
    QList<SuggestedLine> suggestedLines();

    QComboBox *DBLookupComboboxEh_BM = nullptr, *DBLookupComboboxEh_LB = nullptr;
    QToolButton *tbGenerate = nullptr, *tbOK = nullptr, *tbExit = nullptr;
    grid::DataGrid *DBGridEh1 = nullptr;
    db::Dataset ClientDataSet1, SQL_BM_BM, SQL_BM_LB;

protected:
    struct Design {
        const char *objectName;
        QString caption;
        QString deptLabel;
        QList<Term> terms;  // between the goods' fields and the suggestion
        bool priceAlwaysShown; // else hidden for CostHidden
        QString statusText;
    };
    OrderSuggestionWindow(QWidget *owner, const QString &supplier, const QString &stockDept, const Design &design);
    SuggestionFilter filter() const;
    QHBoxLayout *filterRow() const { return m_filterRow; }
    virtual Outcome generate(const SuggestionFilter &filter, SuggestedRows &rows) = 0;
    virtual void saveSettings() {}
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildResultSet();
    void fillResultSet(const SuggestedRows &rows);

    QString m_supplier;
    QList<Term> m_terms;
    bool m_priceAlwaysShown;
    QHBoxLayout *m_filterRow = nullptr;
};

class TFormCG_DHD_ReferKC : public OrderSuggestionWindow {
    Q_OBJECT
public:
    static TFormCG_DHD_ReferKC *CreateForOrder(QWidget *owner, const QString &supplier, const QString &stockDept);

protected:
    Outcome generate(const SuggestionFilter &filter, SuggestedRows &rows) override;

private:
    TFormCG_DHD_ReferKC(QWidget *owner, const QString &supplier, const QString &stockDept);
};

class TFormCG_DHD_ReferXS : public OrderSuggestionWindow {
    Q_OBJECT
public:
    static TFormCG_DHD_ReferXS *CreateForOrder(QWidget *owner, const QString &supplier, const QString &stockDept);

    QLineEdit *Edit_Days = nullptr, *Edit_KCSL = nullptr;

protected:
    Outcome generate(const SuggestionFilter &filter, SuggestedRows &rows) override;
    void saveSettings() override;

private:
    TFormCG_DHD_ReferXS(QWidget *owner, const QString &supplier, const QString &stockDept);
};

class TFormCG_DHD_ReferMX : public OrderSuggestionWindow {
    Q_OBJECT
public:
    static TFormCG_DHD_ReferMX *CreateForOrder(QWidget *owner, const QString &supplier, const QString &stockDept);

    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    QComboBox *ComboBox_sd = nullptr;
    QLineEdit *Edit1 = nullptr;

protected:
    Outcome generate(const SuggestionFilter &filter, SuggestedRows &rows) override;
    void saveSettings() override;

private:
    TFormCG_DHD_ReferMX(QWidget *owner, const QString &supplier, const QString &stockDept);
};

// The window of the source ("KC", "XS" or "MX") shown modally; its rows on 确定.
std::optional<QList<SuggestedLine>> RunOrderSuggestions(QWidget *owner, const OrderSuggestionQuery &query);
