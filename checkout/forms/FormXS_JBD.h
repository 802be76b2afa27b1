#pragma once
// The shift handover 交(接)班单: the shift's totals per document kind and settlement method, the
// cash to hand in, the successor and his password; the handover stamps the shift, moves the float,
// saves itself, prints after its commit, and on closing the program goes on as the successor.
#include "checkout/ShiftHandover.h"
#include "core/CounterWindows.h"
#include "platform/db/Dataset.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
namespace grid {
class DataGrid;
}

// The handover records of the shift lists.
inline const CounterWindowKey ShiftRecordsWindow{"TFormXS201"};

class TFormXS_JBD : public QDialog {
    Q_OBJECT
public:
    // role: "后台" in the back office, "前台" at the counter; used in the two log texts.
    static TFormXS_JBD *CreateForRole(QWidget *owner, const QString &role);
    TFormXS_JBD(QWidget *owner, const QString &role);

    // Wrong successor passwords before the window closes itself.
    static constexpr int PasswordAttempts = 3;

    void btJBClick();
    void btPrintClick();
    void btSCGDClick();
    bool handedOver() const { return !m_savedId.isEmpty(); }

    db::Dataset SQL_GK;  // 开单情况, in memory
    db::Dataset SQL_MX;  // 结算情况, in memory
    db::Dataset SQL_JBD_ZB, SQL_JBD_MX; // the saved handover, for printing
    QLineEdit *Edit_ID = nullptr, *DBEdit_RQ = nullptr, *DBEdit_BZ = nullptr;
    grid::DataGrid *DBGridEh1 = nullptr, *DBGridEh2 = nullptr;
    QLineEdit *DBEdit_CSJE = nullptr, *DBEdit_YYJE = nullptr, *DBEdit_QXJE = nullptr, *DBEdit_LCXJ = nullptr;
    QComboBox *DBLookupComboboxEh_GBR = nullptr;
    QLineEdit *DBEdit_GBR = nullptr, *Edit_Password = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *btJB = nullptr, *btPrint = nullptr, *btJBJL = nullptr, *btDJMX = nullptr, *btSPMX = nullptr,
                *btSCGD = nullptr, *btGS = nullptr, *btTC = nullptr;

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildControls();
    void loadShift();
    void fillOverview();
    void fillMethodLines();
    void initialCashTyped();
    std::optional<double> typedAmount(QLineEdit *edit, const QString &label, bool *ok);
    void loadPrintFormat();
    void printHandover();

    QString m_role;
    ShiftTotals m_shift;
    QList<Successor> m_successors;
    QString m_proposedId, m_savedId, m_typedPassword;
    int m_successorIndex = -1;
    int m_wrongPasswords = 0;
    double m_initialCash = 0;
    QString m_printFile;
    bool m_preview = false;
};
