#pragma once
// "收款付款情况分析表": document by document, the money the approved documents took in (增加) or
// paid out (减少), for one settlement method, kind, handler, maker or approver if chosen; a
// double click opens the document.
#include "core/forms/ReportFrame.h"
#include "queries/forms/MoneyFilterBoxes.h"

class TFormJS107 : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormJS107(QWidget *owner);

    void DBGridEh1DblClick();

    QComboBox *DBLookupComboBox_JSFS = nullptr;
    QComboBox *ComboBox_DJLX = nullptr;
    MoneyEmployeeBoxes employees;
    db::Dataset SQL_BM_JSFS;

protected:
    Outcome fillReport(const ReportRun &run) override;
    QString memberVariable(const QString &name) const override;
};
