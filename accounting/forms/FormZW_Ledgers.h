#pragma once
// The ledgers of one account on the report frame: "总账" (the approved lines summed per day) and
// "明细账" (every approved line, opening its voucher or source document), with the account tree
// and the choice of one auxiliary item.
#include "accounting/Ledgers.h"
#include "core/forms/ReportFrame.h"

class AccountTree;
class QLabel;
class QProgressBar;

class LedgerWindow : public ReportFrame {
    Q_OBJECT
public:
    LedgerWindow(QWidget *owner, LedgerKind kind);

    void tbFzhsClick(); // also the tree's double click
    void tv_kmChange();
    QString outputTitle() const override; // the last run's title

    QToolButton *tbFzhs = nullptr;
    AccountTree *tv_km = nullptr;
    QLabel *lbKMMC = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

protected:
    Outcome runAccepted(const ReportRun &run) override;
    Outcome fillReport(const ReportRun &run) override;
    QString memberVariable(const QString &name) const override;

private:
    LedgerKind m_kind;
    QString m_itemCode;
    QString m_itemName;
    QString m_name;  // of the last run: the account's full name (and the item's)
    QString m_title; // of the last run
};

class TFormZW_ZZ : public LedgerWindow {
    Q_OBJECT
public:
    explicit TFormZW_ZZ(QWidget *owner);
};

class TFormZW_MXZ : public LedgerWindow {
    Q_OBJECT
public:
    explicit TFormZW_MXZ(QWidget *owner);

    void DBGridEh1DblClick(); // the row's source document
    void OpenJZPZ();          // the row's voucher
};
