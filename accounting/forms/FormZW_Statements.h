#pragma once
// The statements on the report frame: "利润表" for a period within one year and "资产负债表" at a
// day, each over its user-definable lines, which 定义 edits.
#include "core/forms/ReportFrame.h"

class TFormZW_LRB : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormZW_LRB(QWidget *owner);

    void tbDefineClick();

    QToolButton *tbDefine = nullptr;

protected:
    Outcome runAccepted(const ReportRun &run) override;
    Outcome fillReport(const ReportRun &run) override;
    QString memberVariable(const QString &name) const override;
};

class TFormZW_ZCFZB : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormZW_ZCFZB(QWidget *owner);

    void tbDefineClick();
    void tbSZBLClick();

    QToolButton *tbDefine = nullptr;
    QToolButton *tbSZBL = nullptr;

protected:
    Outcome runAccepted(const ReportRun &run) override;
    Outcome fillReport(const ReportRun &run) override;
    QString memberVariable(const QString &name) const override;
};
