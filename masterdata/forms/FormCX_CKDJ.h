#pragma once
// "参考单据": the approved headers of one document kind over a period for a department (and
// optionally the caller's partner), or the headers found by their number; the chosen document's
// number goes back to the caller.
#include "masterdata/ReferenceDocRules.h"
#include "platform/db/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QToolButton;

class TFormCX_CKDJ : public QDialog {
    Q_OBJECT
public:
    TFormCX_CKDJ(QWidget *parent, const ReferenceDocQuery &query);

    const QString &chosenDocId() const { return m_chosenDocId; }
    grid::DataGrid *grid() const { return m_grid; }
    QLineEdit *numberBox() const { return Edit_DJBH; }
    QCheckBox *limitPartner() const { return CheckBox_LimitWldw; }
    QComboBox *departmentBox() const { return ComboBox_BM; }
    QComboBox *periodBox() const { return ComboBox_SD; }
    QDateEdit *fromDate() const { return DateEdit1; }
    QDateEdit *toDate() const { return DateEdit2; }
    QLabel *departmentLabel() const { return Label_BM; }
    QLabel *hint() const { return Label_Hint; }
    QToolButton *button(const QString &objectName) const;

    void listDocuments(); // 汇总[&H]
    void choose();        // 选中[&O], double click, Ctrl+Enter
    void done(int result) override;

private:
    void fillDepartments(const QString &department);
    void findByNumber();
    void showTotals();

    ReferenceDocQuery m_query;
    db::Dataset &m_header;
    QString m_chosenDocId;
    bool m_numberChanged = false;
    QLineEdit *Edit_DJBH;
    QLabel *Label_Hint;
    QCheckBox *CheckBox_LimitWldw;
    QDateEdit *DateEdit1;
    QDateEdit *DateEdit2;
    QComboBox *ComboBox_SD;
    QLabel *Label_BM;
    QComboBox *ComboBox_BM;
    grid::DataGrid *m_grid;
};
