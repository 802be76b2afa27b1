/*
 * Declares a window that keeps one PayrollSheet as its working state and a set of widgets that
 * mirror it. The public methods let other code rebuild the columns, open the month in the boxes,
 * refresh the buttons and save; the private ones answer the window's own controls. The widget
 * pointers are filled by the build methods during construction, so the other methods can rely on
 * them.
 */
#pragma once
// "工资管理": the payroll sheet of one year and month, computed with the income tax, saved, audited,
// printed as the salary roll and exported.
#include "assets_hr/Payroll.h"
#include "assets_hr/PayrollVouchers.h"

#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QToolButton;
namespace grid { class DataGrid; }

class TFormGZ_Main : public QWidget {
    Q_OBJECT
public:
    explicit TFormGZ_Main(QWidget *parent = nullptr);

    // The reference is writable and changes made through it don't refresh the window; SetState has
    // to be called for the buttons to follow.
    PayrollSheet &sheet() { return m_sheet; }

    void ShowDBGrid(); // the columns of the items as they stand
    void ShowGZ();     // the month of the boxes
    void SetState();
    // Returns false when the row check or the storing fails; the user has been told by then, even
    // with silent set.
    bool Save(bool silent);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildToolBar();
    QWidget *buildMonthRow();
    QWidget *buildMorePanel();
    void buildGridMenu();
    void compute();
    void approve(bool approving);
    void insertRow();
    void deleteRow();
    void copyMonth();
    void pasteMonth();
    void clearAmounts();
    void clearRows();
    void clearUnaudited();
    void takeEmployees();
    void refreshFooter();
    void printRoll();
    void exportRoll();
    void openItems();
    void openBrackets();
    void fillPaymentAccounts();
    int sheetYear() const;
    int sheetMonth() const;
    void showVoucherOutcome(const Outcome &outcome, const QString &success);
    void makeVoucher(PayrollVoucherKind kind);
    void deleteVoucher(PayrollVoucherKind kind);
    void viewVoucher(PayrollVoucherKind kind);
    bool warnIfFailed(const Outcome &outcome);
    bool refusedWhileAudited();

    PayrollSheet m_sheet;
    grid::DataGrid *DBGridEh1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QSpinBox *Edit2 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QCheckBox *CheckBox2 = nullptr;
    QWidget *m_morePanel = nullptr;
    QComboBox *DBLookupComboboxEh_ZH = nullptr;
    QLineEdit *m_maker = nullptr, *m_approver = nullptr, *m_accrualVoucher = nullptr, *m_paymentVoucher = nullptr;
    QToolButton *tbSave = nullptr, *tbJS = nullptr;
    QToolButton *btOK = nullptr, *btNotOK = nullptr, *btJT = nullptr, *btNotJT = nullptr, *btDYJT = nullptr;
    QToolButton *btZF = nullptr, *btNotZF = nullptr, *btDYZF = nullptr;
    QAction *m_paste = nullptr;
    QList<PaymentAccount> m_paymentAccounts;
    // Both are empty until copyMonth runs; m_paste stays disabled for as long.
    QString m_copiedYear, m_copiedMonth;
    QString m_printFormat;
    bool m_printPreview = false;
};
