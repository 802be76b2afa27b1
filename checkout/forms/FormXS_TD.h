#pragma once
// The held-sales window TFormXS_TD "提单": the unposted sales of a period, limited to the
// operator's own and his department's by two remembered boxes, filtered on the loaded rows; the
// chosen sale's number is the modal result.
#include "core/Pickers.h"
#include "platform/db/Dataset.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QToolButton;
namespace grid { class DataGrid; }

class TFormXS_TD : public QDialog {
    Q_OBJECT
public:
    explicit TFormXS_TD(QWidget *parent = nullptr);

    QString ChosenId() const { return m_chosen; }

    void tbHZClick();     // 汇总: the list read again
    void tbChoiceClick(); // 选中: the current row's number, OK

    db::Dataset SQL_TD;
    QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr;
    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    QComboBox *ComboBox_sd = nullptr, *ComboBox_FilterItems = nullptr;
    QLineEdit *Edit_FilterContent = nullptr;
    QToolButton *tbHZ = nullptr, *tbChoice = nullptr, *tbSZBL = nullptr, *tbExit = nullptr;
    grid::DataGrid *DBGridEh1 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    QWidget *createToolBar();
    QWidget *createConditions();
    void setupGrid();
    void applyFilter();

    QString m_chosen;
};

// The registered form of the window (HeldSalesWindow).
std::optional<QString> RunHeldSales(QWidget *parent, const NoQuery &);
