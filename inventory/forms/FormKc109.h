#pragma once
// "调拨商品明细表": the approved transfers of a period summed by goods, between a source and a
// target department and warehouse, on the report frame; its own print format "KC109".
#include "core/forms/ReportFrame.h"

class TFormKc109 : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormKc109(QWidget *owner);

    // A department chosen: its warehouses and "全部" in the warehouse box; "全部" disables it.
    void DBLookupComboboxEh_DCBMKeyValueChanged();
    void DBLookupComboboxEh_DRBMKeyValueChanged();

    QComboBox *DBLookupComboboxEh_DCBM = nullptr, *DBLookupComboboxEh_DCCK = nullptr,
              *DBLookupComboboxEh_DRBM = nullptr, *DBLookupComboboxEh_DRCK = nullptr;
    db::Dataset SQL_DCBM, SQL_DRBM, SQL_DCCK, SQL_DRCK;

protected:
    Outcome fillReport(const ReportRun &run) override;
    QString extraCostFields() const override;
    QString memberVariable(const QString &name) const override;

private:
    QComboBox *addSideBox(const char *name, const QString &label, int row, int column);
    void showWarehouses(QComboBox *dept, QComboBox *warehouses, db::Dataset &list);
};
