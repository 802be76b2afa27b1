#pragma once
// 编制记帐凭证: approved documents of the ticked kinds become machine vouchers; 反编制 removes the
// document vouchers of the last compile date again.
#include "accounting/VoucherRun.h"
#include "platform/db/Dataset.h"

#include <QDialog>
#include <optional>

class QDateEdit;
class QLabel;
class QPushButton;
namespace grid {
class DataGrid;
}

class TFormZW_MakeJzpz : public QDialog {
    Q_OBJECT
public:
    explicit TFormZW_MakeJzpz(QWidget *parent = nullptr);

    void btJGClick();   // 编制
    void btFJGClick();  // 反编制
    void setAllTicks(bool ticked); // 全选 / 全撤
    void ShowLastCompileDate();

    QDateEdit *DateTimePicker_rq1 = nullptr; // 编制日期
    QDateEdit *DateTimePicker_rq2 = nullptr; // 上次编制日期
    grid::DataGrid *DBGridEh1 = nullptr;
    QLabel *lbTS = nullptr;

private:
    void buildControls();
    void openKindList();
    QList<VoucherKindRow> tickedKinds();
    bool insidePeriod(const QDate &date, const QString &dateName);
    void setBusy(bool busy);

    db::Dataset m_kinds; // ShortName, FullName, IsMake
    VoucherAccountCodes m_codes;
    std::optional<AccountingPeriod> m_period;
    QList<QPushButton *> m_buttons;
};
