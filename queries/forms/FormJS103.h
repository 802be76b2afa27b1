#pragma once
// "应收应付账款明细表": every partner's stored balances page by page, filtered by partner type, by
// who owes whom and by a search text; from the current partner its statement (double click) or
// one of the four analyses of its balances.
#include "core/Paging.h"
#include "platform/db/Dataset.h"
#include "platform/report/ReportEngine.h"
#include "queries/PartnerBalances.h"

#include <QWidget>

class PagingBar;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
namespace grid { class DataGrid; }

class TFormJS103 : public QWidget {
    Q_OBJECT
public:
    explicit TFormJS103(QWidget *owner);

    void LoadBalanceList(bool fullTotals);
    void Edit_PageSizeExit();
    void DBGridEh1DblClick();
    void tbDCClick();
    void tbPrintClick();
    void tbPrintFormatClick();
    // The shown row's 合计 is in brackets (we owe, under 全部) and drawn in red.
    bool netInRed(int row) const;

    QToolButton *tbDC = nullptr, *tbPrint = nullptr, *tbPrintFormat = nullptr, *tbExit = nullptr;
    QRadioButton *RB10 = nullptr, *RB11 = nullptr, *RB12 = nullptr, *RB13 = nullptr, *RB14 = nullptr;
    QRadioButton *RB20 = nullptr, *RB21 = nullptr, *RB22 = nullptr, *RB23 = nullptr;
    QComboBox *ComboBox_FilterItems = nullptr;
    QLineEdit *Edit_FilterContent = nullptr;
    QLineEdit *Edit_PageSize = nullptr;
    PagingBar *Panel_Page = nullptr;
    grid::DataGrid *DBGridEh1 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn4 = nullptr;
    db::Dataset SQL_ZB;
    report::ReportEngine frReport1;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *createFilters();
    void createGrid();
    QWidget *createFooter();
    void reload();          // page 1, the page's sums
    void showPage(int page); // the page, every match's sums
    BalanceListFilter filter() const;
    void showTotals(const BalanceTotals &totals);
    // The current row's partner, for the analyses; false when it has no code.
    bool currentPartner(QString &code, QString &name);
    template <class Dialog>
    void showAnalysis();

    QButtonGroup *m_types = nullptr;
    QButtonGroup *m_debts = nullptr;
    PartnerTypeRights m_rights;
    PageState m_paging;
    QString m_printFile;
    bool m_preview = false;
};
