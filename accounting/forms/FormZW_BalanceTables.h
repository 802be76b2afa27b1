#pragma once
// The chart's balances on the report frame: "科目余额表" (every enabled account of levels 1 to 3,
// shown by class or account and level) and "科目试算平衡表" (the level-1 accounts and their totals).
#include "core/forms/ReportFrame.h"

class AccountTree;

class TFormZW_KMYEB : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormZW_KMYEB(QWidget *owner);

    void applyFilter(); // the tree's node and the level box (ComboBox1, "科目级别")

    AccountTree *tv_km = nullptr;

protected:
    Outcome runAccepted(const ReportRun &run) override;
    Outcome fillReport(const ReportRun &run) override;
};

class TFormZW_KMSSPHB : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormZW_KMSSPHB(QWidget *owner);

protected:
    Outcome runAccepted(const ReportRun &run) override;
    Outcome fillReport(const ReportRun &run) override;
};
