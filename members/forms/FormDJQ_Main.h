#pragma once
// "代金券管理": the voucher batches issued in a period, the vouchers of the current batch (all,
// unused or used, with the sale that used each), new and edited batches (TFormDJQ_Add), the
// deletion of an unused batch, and the voucher promotion rules of the counter, saved at close.
#include "masterdata/PickerRules.h"
#include "members/Vouchers.h"
#include "platform/db/Dataset.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class ListPagingRow;
namespace grid { class DataGrid; }

class TFormDJQ_Main : public QWidget {
    Q_OBJECT
public:
    explicit TFormDJQ_Main(QWidget *owner = nullptr);

    db::Dataset SQL_ZB; // batches
    db::Dataset SQL_MX; // vouchers of the current batch

    QDateEdit *DateTimePicker1 = nullptr;
    QDateEdit *DateTimePicker2 = nullptr;
    QComboBox *ComboBox_sd = nullptr;
    QRadioButton *rb_all = nullptr;
    QRadioButton *rb0 = nullptr;
    QRadioButton *rb1 = nullptr;
    QLabel *lbTotal = nullptr;
    QToolButton *tbHZ = nullptr;
    QToolButton *tbAdd = nullptr;
    QToolButton *tbEdit = nullptr;
    QToolButton *tbDel = nullptr;
    QToolButton *tbDC = nullptr;
    QToolButton *tbPrint = nullptr;
    QToolButton *tbExit = nullptr;
    grid::DataGrid *DBGridEh1 = nullptr;
    grid::DataGrid *DBGridEh2 = nullptr;
    ListPagingRow *VoucherPages = nullptr; // the voucher list's page size and paging bar
    QCheckBox *cb_QY = nullptr;
    QCheckBox *cb_DZ = nullptr;
    QCheckBox *cb_HY = nullptr;
    QCheckBox *cb_JF = nullptr;
    QCheckBox *cb_BH = nullptr;
    QLineEdit *Edit_MZJE = nullptr;
    QLineEdit *Edit_DKJE = nullptr;

    void listBatches(); // 汇总
    void showVouchers(); // the current batch's vouchers of the chosen kind, from the first page
    void showVoucherPage(int page);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *createToolBar();
    QWidget *createConditions();
    QWidget *createRulePanel();
    void setUpGrids();
    void addBatch();
    void editBatch();
    void deleteBatch();
    void exportBatches();
    void printBatches();
    void showPromotion(const VoucherPromotion &promotion);
    VoucherPromotion shownPromotion() const;
    bool savePromotion();

    PageState m_voucherPaging;
    VoucherPromotion m_loadedPromotion;
    bool m_promotionLoaded = false;
};
