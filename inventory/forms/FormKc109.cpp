/*
 * Reports transfers between two sides, each a department box paired with a warehouse box. The
 * constructor fills the department boxes, connects them and lets each one set up its warehouse
 * box; a later change of department refills only that side. A run turns the four boxes into codes
 * and passes them on with the run's period and category. The same boxes supply the place names for
 * printing.
 */
#include "inventory/forms/FormKc109.h"

#include "core/DataModule.h"
#include "inventory/TransferReports.h"
#include "masterdata/forms/GoodsReportDesign.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <algorithm>

namespace {

ReportDesign transferDesign()
{
    ReportDesign design = GoodsReportDesign(QStringLiteral("FormKc109"), QStringLiteral("调拨商品明细表"));
    design.printCode = QStringLiteral("KC109");
    design.departments = false; // the two sides have their own boxes
    return design;
}

// An entry without a code, or a box with nothing selected, gives an empty string here and counts
// as all, so a run gets no empty code from a box.
QString chosenCode(const QComboBox *box)
{
    const QString code = box->currentData().toString();
    return code.isEmpty() ? AllCode : code;
}

} // namespace

TFormKc109::TFormKc109(QWidget *owner) : ReportFrame(owner, transferDesign())
{
    DBLookupComboboxEh_DCBM = addSideBox("DBLookupComboboxEh_DCBM", QStringLiteral("调出部门："), 2, 0);
    DBLookupComboboxEh_DCCK = addSideBox("DBLookupComboboxEh_DCCK", QStringLiteral("调出仓库："), 2, 2);
    DBLookupComboboxEh_DRBM = addSideBox("DBLookupComboboxEh_DRBM", QStringLiteral("调入部门："), 3, 0);
    DBLookupComboboxEh_DRCK = addSideBox("DBLookupComboboxEh_DRCK", QStringLiteral("调入仓库："), 3, 2);
    // Both sides list every department: the source needs no right, the target is bounded by the run.
    for (auto [box, list] : {std::pair{DBLookupComboboxEh_DCBM, &SQL_DCBM}, std::pair{DBLookupComboboxEh_DRBM, &SQL_DRBM}})
        if (FillDeptList(*list, false, false, true))
            fillCodeBox(box, *list);
    connect(DBLookupComboboxEh_DCBM, &QComboBox::currentIndexChanged, this,
            &TFormKc109::DBLookupComboboxEh_DCBMKeyValueChanged);
    connect(DBLookupComboboxEh_DRBM, &QComboBox::currentIndexChanged, this,
            &TFormKc109::DBLookupComboboxEh_DRBMKeyValueChanged);
    // The signals are connected only after the department lists are filled, so both handlers are
    // called once by hand. Without this the warehouse boxes would stay empty until a department is
    // changed.
    DBLookupComboboxEh_DCBMKeyValueChanged();
    DBLookupComboboxEh_DRBMKeyValueChanged();
    DeclareTransferReportFields(ClientDataSet1);
    finishSetup();
}

QComboBox *TFormKc109::addSideBox(const char *name, const QString &label, int row, int column)
{
    auto *box = new QComboBox(Panel1);
    box->setObjectName(QLatin1String(name));
    filterGrid()->addWidget(new QLabel(label, Panel1), row, column);
    filterGrid()->addWidget(box, row, column + 1);
    return box;
}

// Rebuilds one side's warehouse box from its department. With all departments chosen, or when the
// list cannot be filled, the box holds just the entry for all.
void TFormKc109::showWarehouses(QComboBox *dept, QComboBox *warehouses, db::Dataset &list)
{
    warehouses->clear();
    const QString code = chosenCode(dept);
    const bool one = code != AllCode;
    warehouses->setEnabled(one);
    if (one && FillWarehouseList(list, code, true))
        fillCodeBox(warehouses, list);
    else
        warehouses->addItem(AllName, AllCode);
    // findData gives -1 when the list has no entry for all; max turns that into 0, so the first
    // warehouse is selected instead of none. If the entry stands at index 3, 3 is used.
    warehouses->setCurrentIndex(std::max(0, warehouses->findData(AllCode)));
}

void TFormKc109::DBLookupComboboxEh_DCBMKeyValueChanged()
{
    showWarehouses(DBLookupComboboxEh_DCBM, DBLookupComboboxEh_DCCK, SQL_DCCK);
}

void TFormKc109::DBLookupComboboxEh_DRBMKeyValueChanged()
{
    showWarehouses(DBLookupComboboxEh_DRBM, DBLookupComboboxEh_DRCK, SQL_DRCK);
}

Outcome TFormKc109::fillReport(const ReportRun &run)
{
    const TransferReportRun transfers{run.period,
                                      {chosenCode(DBLookupComboboxEh_DCBM), chosenCode(DBLookupComboboxEh_DCCK)},
                                      {chosenCode(DBLookupComboboxEh_DRBM), chosenCode(DBLookupComboboxEh_DRCK)},
                                      run.category};
    return FillTransferReport(FormDM->MainConnection, ClientDataSet1, transfers);
}

QString TFormKc109::extraCostFields() const
{
    return TransferCostFields;
}

// The place names are taken from what the boxes show at the time of printing. Names not handled
// here go to the base class, which must stay the last step.
QString TFormKc109::memberVariable(const QString &name) const
{
    if (name == QStringLiteral("调出部门"))
        return DBLookupComboboxEh_DCBM->currentText().trimmed();
    if (name == QStringLiteral("调入部门"))
        return DBLookupComboboxEh_DRBM->currentText().trimmed();
    if (name == QStringLiteral("调出仓库"))
        return DBLookupComboboxEh_DCCK->currentText();
    if (name == QStringLiteral("调入仓库"))
        return DBLookupComboboxEh_DRCK->currentText();
    return ReportFrame::memberVariable(name);
}
