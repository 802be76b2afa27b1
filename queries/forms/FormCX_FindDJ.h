#pragma once
// 业务单据查找: the headers of one document kind matching the period with its times, the
// departments, goods, category, partner, approval state and free conditions; a double click opens
// the document. The kinds are listed left; choosing one shapes the conditions and the columns.
#include "core/forms/ReportFrame.h"
#include "queries/DocumentFinder.h"

class CodeNameBox;
class QComboBox;

class TFormCX_FindDJ : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormCX_FindDJ(QWidget *owner);

    // The kind of the kind list's current row; nullptr while there is none.
    const FinderKind *currentKind() const;
    void SQL_DJAfterScroll();     // a kind chosen
    void DBGridEh2DblClick();     // the current result's document opened

    grid::DataGrid *KindGrid = nullptr; // DBGridEh1, hint "双击 － 汇总"
    QComboBox *DBLookupComboboxEh_DRBM = nullptr;
    QComboBox *DBLookupComboboxEh_SPLB = nullptr;
    QComboBox *ComboBox_SH = nullptr;
    CodeNameBox *Goods = nullptr;
    CodeNameBox *Partner = nullptr;
    db::Dataset SQL_DJ;
    db::Dataset SQL_DRBM;

protected:
    Outcome fillReport(const ReportRun &run) override;
    QString extraCostFields() const override;
    bool outputRefused(const QString &action) override;
    void reportShown() override;

private:
    void buildConditions();
    FinderQuery currentQuery(const ReportRun &run) const;

    QLabel *lbDRBM = nullptr;
};
