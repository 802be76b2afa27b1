#pragma once
// 未结清业务单据清册: the open items of one balance kind up to a closing date, for a partner and a
// department, receivables and payables optionally only where due; a double click opens the document.
#include "core/forms/ReportFrame.h"
#include "queries/UnsettledDocuments.h"

class CodeNameBox;
class QButtonGroup;
class QCheckBox;

class TFormJS108 : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormJS108(QWidget *owner);

    OpenItemKind chosenKind() const;
    void RadioGroup1Click();
    void DBGridEh1DblClick();
    QString outputTitle() const override;

    QGroupBox *RadioGroupKind = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    CodeNameBox *Partner = nullptr;

protected:
    Outcome fillReport(const ReportRun &run) override;

private:
    QButtonGroup *m_kinds = nullptr;
};
