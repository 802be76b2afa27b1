#pragma once
// "应收应付账款分析表": a partner's statement on the report frame, with the partner box, the rows
// of documents still open drawn in red and a double click opening the row's document.
#include "core/forms/ReportFrame.h"

class QLabel;
class QLineEdit;
class QToolButton;

class TFormJS106 : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormJS106(QWidget *owner);

    // The partner balance list's way in: the window brought up (a new one on 本月), the partner
    // put into the box and the statement run.
    static TFormJS106 *ShowForPartner(const QString &code, const QString &name);

    void Edit_WLDWExit();
    void btWLDWClick();
    void DBGridEh1DblClick();

    QLineEdit *Edit_WLDW = nullptr;
    QLabel *stWLDW = nullptr;
    QToolButton *btWLDW = nullptr;

protected:
    Outcome runAccepted(const ReportRun &run) override;
    Outcome fillReport(const ReportRun &run) override;
    QString memberVariable(const QString &name) const override;

private:
    void setPartner(const QString &code, const QString &name);
    double m_netBalance = 0;
};
