#pragma once
// 凭证查询: the vouchers of a date range, word and approval state; a voucher opened by its number,
// a source document by a double click; the listed vouchers printed one after another from the
// current row; the list exported.
#include "accounting/VoucherQuery.h"
#include "platform/db/Dataset.h"
#include "platform/report/ReportEngine.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QRadioButton;
class QToolButton;
namespace grid {
class DataGrid;
}

class TFormZW_JzpzQuery : public QWidget {
    Q_OBJECT
public:
    explicit TFormZW_JzpzQuery(QWidget *owner);

    void tbHZClick();
    void tbPrintClick();
    void tbPrintFormatClick();
    void tbDCClick();

    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    QComboBox *ComboBox_SD = nullptr, *ComboBox_PZZ = nullptr;
    QRadioButton *RadioState[3] = {nullptr, nullptr, nullptr}; // 全部, 已审核, 未审核
    QToolButton *tbHZ = nullptr, *tbDC = nullptr, *tbPrint = nullptr, *tbPrintFormat = nullptr, *tbExit = nullptr;
    grid::DataGrid *DBGridEh1 = nullptr;
    db::Dataset SQL_JZPZ_ZB, SQL_ZB, SQL_MX;
    report::ReportEngine frReport1;

private:
    QWidget *buildConditions();
    void buildGrid();
    void loadPrintFormat();
    VoucherListFilter filter() const;
    bool printVoucher(const QString &id);

    bool m_preview = false;
};
