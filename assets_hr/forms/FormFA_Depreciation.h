#pragma once
// "固定资产折旧": the month's depreciation rows of the register, generated, deleted, audited into
// the register and back, and booked by one voucher.
#include "platform/Outcome.h"
#include "platform/db/Dataset.h"

#include <QWidget>

namespace grid {
class DataGrid;
}

class TFormFA_Depreciation : public QWidget {
    Q_OBJECT
public:
    explicit TFormFA_Depreciation(QWidget *parent = nullptr);

    db::Dataset &rows() { return m_rows; }
    QString period() const;
    void loadPeriod();

    void tbGenerateClick();
    void tbDeleteClick();
    void tbAduitClick();
    void tbNotAuditClick();
    void btCreateClick();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildToolBar();
    void deleteRow();
    void showVoucher();
    bool periodGiven();
    QString listTitle() const;
    // The step's outcome shown as a warning; true when it succeeded (the month is reloaded).
    bool done(const Outcome &outcome);

    db::Dataset m_rows;
    grid::DataGrid *m_grid = nullptr;
    class DepreciationPeriodRow *m_period = nullptr;
};
