#pragma once
// The missed-goods list (TFormKC_LPMX, "漏盘商品明细表"): the goods with a stock row in the
// department and warehouse of a stocktake that its stored preparation sheet or count sheet does
// not hold, listed on "汇总[&H]". Modal; the rules are inventory/Stocktaking.h.
#include "inventory/Stocktaking.h"
#include "platform/db/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QToolButton;

// PrintGrid of a stocktake list: the footer "制表日期：" + ServerToday, A4.
void PrintStocktakeList(const QString &title, int titleAlign, int orientation, db::Dataset &rows, QWidget *parent);

class TFormKC_LPMX : public QDialog {
    Q_OBJECT
public:
    // mode 1 against the warehouse's preparation sheet, 0 against the lines of the count sheet.
    static TFormKC_LPMX *CreateForStocktake(QWidget *owner, int mode, const QString &warehouse, const QString &stockDept,
                                            const QString &countSheet);

    void tbHZClick();
    void tbDCClick();
    void tbPrintClick();

    QComboBox *DBLookupComboboxEh_LB = nullptr;
    QLineEdit *LabeledEdit1 = nullptr;
    QToolButton *tbHZ = nullptr, *tbDC = nullptr, *tbPrint = nullptr, *tbExit = nullptr;
    grid::DataGrid *DBGridEh1 = nullptr;
    db::Dataset SQL_LPMX, SQL_LB;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void done(int result) override;

private:
    TFormKC_LPMX(QWidget *owner, const MissedGoodsQuery &query);
    void buildControls();

    MissedGoodsQuery m_query;
};
