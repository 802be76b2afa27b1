/*
 * Searches documents of the kind on the current row of the left-hand list. The constructor builds
 * the condition boxes, puts the offered kinds into SQL_DJ and ties its row change to
 * SQL_DJAfterScroll, which enables the boxes that suit the kind and shapes ClientDataSet1 for it.
 * fillReport turns the boxes into a FinderQuery and fills the same ClientDataSet1, and reportShown
 * then sets up its dates and footer. currentKind() links these steps: each asks it again for the
 * kind and does without one when the list is empty.
 */
#include "queries/forms/FormCX_FindDJ.h"

#include "core/DataModule.h"
#include "core/DocumentOpener.h"
#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "core/Periods.h"
#include "core/Rights.h"
#include "queries/forms/DocumentQueryBoxes.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QTimeEdit>

namespace {

ReportDesign finderDesign()
{
    ReportDesign design;
    design.objectName = QStringLiteral("FormCX_FindDJ");
    design.caption = QStringLiteral("业务单据查找");
    design.keyField = QStringLiteral("ID");
    design.rangeCaption = QStringLiteral("开单日期：");
    design.timeBoxes = true;
    design.resultConditions = true;
    design.landscape = true;
    design.gridName = QStringLiteral("DBGridEh2");
    return design;
}

const QString TransferOutLabel = QStringLiteral("调出部门：");
const QString DepartmentLabel = QStringLiteral("部    门：");

} // namespace

TFormCX_FindDJ::TFormCX_FindDJ(QWidget *owner) : ReportFrame(owner, finderDesign()), SQL_DJ(&FormDM->MainConnection)
{
    DBGridEh1->setToolTip(QStringLiteral("双击 － 打开单据"));
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, &TFormCX_FindDJ::DBGridEh2DblClick);
    // Must precede SQL_DJAfterScroll(), which uses the boxes created here without testing them for
    // null.
    buildConditions();

    KindGrid = new grid::DataGrid(this);
    KindGrid->setObjectName(QStringLiteral("DBGridEh1"));
    KindGrid->setReadOnly(true);
    KindGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    KindGrid->setToolTip(QStringLiteral("双击 － 汇总"));
    KindGrid->setMaximumWidth(200);
    // TableName has no title and width 0: it carries the key by which currentKind() finds the
    // FinderKind, while BillName is the text to read.
    DeclareReportFields(SQL_DJ, {{"TableName", {}, 0, 50, ReportText, false}, {"BillName", QStringLiteral("单据类型"), 20, 50, ReportText}});
    // A failed read is reported and leaves the list empty; currentKind() then gives nullptr and
    // the handlers stop early.
    if (const Result<QList<OfferedKind>> offered = OfferedFinderKinds(FormDM->MainConnection); !offered)
        ui::ShowError(this, QStringLiteral("读取数据失败！"), offered.message());
    else {
        std::vector<QList<QVariant>> rows;
        for (const OfferedKind &kind : offered.value())
            rows.push_back({kind.table, kind.billName});
        (void)SQL_DJ.appendRows(std::move(rows));
    }
    KindGrid->setDataset(&SQL_DJ);
    addLeftPane(KindGrid);
    // Connected after the rows are in, so that filling the list does not reshape the window along
    // the way.
    connect(&SQL_DJ, &db::Dataset::currentChanged, this, &TFormCX_FindDJ::SQL_DJAfterScroll);
    connect(KindGrid, &QAbstractItemView::doubleClicked, this, &ReportFrame::tbHZClick);
    (void)SQL_DJ.first();
    // Called directly so that the starting kind is applied whether or not first() signalled a row
    // change.
    SQL_DJAfterScroll();
    finishSetup();
}

void TFormCX_FindDJ::buildConditions()
{
    QGridLayout *grid = filterGrid();
    lbDRBM = new QLabel(QStringLiteral("调入部门："), Panel1);
    DBLookupComboboxEh_DRBM = new QComboBox(Panel1);
    DBLookupComboboxEh_DRBM->setObjectName(QStringLiteral("DBLookupComboboxEh_DRBM"));
    // If the list cannot be filled the box stays empty, and currentQuery() then sends AllCode for
    // it.
    if (FillDeptList(SQL_DRBM, false, true, true))
        fillCodeBox(DBLookupComboboxEh_DRBM, SQL_DRBM);
    grid->addWidget(lbDRBM, 1, 2);
    grid->addWidget(DBLookupComboboxEh_DRBM, 1, 3);

    DBLookupComboboxEh_SPLB = new QComboBox(Panel1);
    DBLookupComboboxEh_SPLB->setObjectName(QStringLiteral("DBLookupComboboxEh_SPLB"));
    SQL_BM_LB.setConnection(&FormDM->MainConnection);
    SQL_BM_LB.setSql(QStringLiteral("select * from BM_SPLB where QY_FLAG='T' order by BM"));
    if (IndentTreeList(SQL_BM_LB, true))
        fillCodeBox(DBLookupComboboxEh_SPLB, SQL_BM_LB);
    Goods = new CodeNameBox(Panel1, CodeNameBox::Kind::Goods, PartnerTextMatch::CodeOrContacts, {});
    Goods->place(grid, QStringLiteral("商品名称："), 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("商品类别："), Panel1), 2, 4);
    grid->addWidget(DBLookupComboboxEh_SPLB, 2, 5);
    Partner = new CodeNameBox(Panel1, CodeNameBox::Kind::Partner, PartnerTextMatch::CodeOrContacts, QStringLiteral("GHS"));
    Partner->place(grid, QStringLiteral("往来单位："), 3, 0);
    ComboBox_SH = new QComboBox(Panel1);
    ComboBox_SH->setObjectName(QStringLiteral("ComboBox_SH"));
    ComboBox_SH->addItems({QStringLiteral("全部"), QStringLiteral("已审核"), QStringLiteral("待审核")});
    grid->addWidget(new QLabel(QStringLiteral("单据状态"), Panel1), 3, 4);
    grid->addWidget(ComboBox_SH, 3, 5);
}

const FinderKind *TFormCX_FindDJ::currentKind() const
{
    // The test comes before the field is read, since an empty list has no current row to read
    // from.
    if (!SQL_DJ.isActive() || SQL_DJ.isEmpty())
        return nullptr;
    // The cast is needed because this method is const and the field access is not; the value is
    // just read.
    return FinderKindOf(const_cast<db::Dataset &>(SQL_DJ)[QStringLiteral("TableName")].asString());
}

// Adapts the window to the chosen kind. Conditions are cleared first, even when there is no kind.
// A box the kind cannot use is reset before it is disabled, so that no leftover value stays on
// view in a box the user can no longer change.
void TFormCX_FindDJ::SQL_DJAfterScroll()
{
    clearConditions();
    const FinderKind *kind = currentKind();
    if (!kind)
        return;
    const bool transfer = kind->transfer();
    lbBM->setText(transfer ? TransferOutLabel : DepartmentLabel);
    lbDRBM->setVisible(transfer);
    DBLookupComboboxEh_DRBM->setVisible(transfer);
    // A transfer keeps the department box as its sending side, whatever its columns; other kinds
    // need a BMMC column for it.
    const bool departments = transfer || kind->has(QStringLiteral("BMMC"));
    // findData gives -1 when the code is not listed; max turns that into the first entry instead
    // of a blank box.
    if (!departments)
        DBLookupComboboxEh_BM->setCurrentIndex(std::max(0, DBLookupComboboxEh_BM->findData(AllCode)));
    DBLookupComboboxEh_BM->setEnabled(departments);
    if (kind->money) {
        Goods->clear();
        DBLookupComboboxEh_SPLB->setCurrentIndex(std::max(0, DBLookupComboboxEh_SPLB->findData(AllCode)));
    }
    Goods->setEnabled(!kind->money);
    DBLookupComboboxEh_SPLB->setEnabled(!kind->money);
    const bool partners = kind->has(QStringLiteral("DWMC"));
    if (!partners)
        Partner->clear();
    Partner->setEnabled(partners);
    // The grid lets go of the result set while its fields are replaced, and gets it back below
    // even if shaping failed.
    DBGridEh1->setDataset(nullptr);
    if (const Outcome shaped = FindDocuments(FormDM->MainConnection, ClientDataSet1, *kind, {}, true); !shaped)
        ui::ShowError(this, QStringLiteral("查询数据失败！"), shaped.message());
    DBGridEh1->setDataset(&ClientDataSet1);
    (void)ApplyGridLayout(*DBGridEh1, {}, extraCostFields());
    ShowFinderDates(ClientDataSet1, *kind);
}

// Collects the conditions for one run. Period, department and free conditions come from the run;
// the rest is read from the boxes, where a disabled goods or partner box counts as empty and a
// disabled category box as AllCode.
FinderQuery TFormCX_FindDJ::currentQuery(const ReportRun &run) const
{
    FinderQuery query;
    const db::Params period = run.period.params();
    query.from = period.value(QStringLiteral("rq1")).toDateTime();
    query.to = period.value(QStringLiteral("rq2")).toDateTime();
    query.dept = run.dept;
    query.inDept = DBLookupComboboxEh_DRBM->currentData().toString();
    if (query.inDept.isEmpty())
        query.inDept = AllCode;
    query.deptEnabled = DBLookupComboboxEh_BM->isEnabled();
    query.goods = Goods->edit->isEnabled() ? Goods->code() : QString();
    query.category = DBLookupComboboxEh_SPLB->isEnabled() ? DBLookupComboboxEh_SPLB->currentData().toString() : AllCode;
    query.partner = Partner->edit->isEnabled() ? Partner->code() : QString();
    // The entry's position is cast to ApprovalChoice, so the order of the entries in
    // buildConditions() must match that enum. No selection (-1) counts as entry 0, 全部.
    query.approval = ApprovalChoice(std::max(0, ComboBox_SH->currentIndex()));
    query.extra = run.extra;
    query.maker = FinderMakerLimit();
    return query;
}

Outcome TFormCX_FindDJ::fillReport(const ReportRun &run)
{
    const FinderKind *kind = currentKind();
    // Without a kind or the See right the run ends here with a default Outcome, and ClientDataSet1
    // is left untouched.
    if (!kind || DocRightDenied(kind->table, QStringLiteral("See")))
        return {};
    Outcome found = FindDocuments(FormDM->MainConnection, ClientDataSet1, *kind, currentQuery(run));
    // After a failure the set is shaped again as on choosing the kind, so the grid keeps its
    // columns. The result of that call is dropped; the caller gets the first error.
    if (!found)
        (void)FindDocuments(FormDM->MainConnection, ClientDataSet1, *kind, {}, true);
    return found;
}

void TFormCX_FindDJ::reportShown()
{
    const FinderKind *kind = currentKind();
    if (!kind)
        return;
    ShowFinderDates(ClientDataSet1, *kind);
    SetupGridFooter(*DBGridEh1, QStringLiteral("ID"), FinderFooterSums(*kind));
}

QString TFormCX_FindDJ::extraCostFields() const
{
    const FinderKind *kind = currentKind();
    if (!kind)
        return {};
    QString fields;
    // Each name gets its own brackets, so the columns A and B give "[A][B]".
    for (const QString &field : FinderCostColumns(*kind))
        fields += QLatin1Char('[') + field + QLatin1Char(']');
    return fields;
}

bool TFormCX_FindDJ::outputRefused(const QString &action)
{
    const FinderKind *kind = currentKind();
    // With no kind there is no table to check the right against, so output is refused.
    return !kind || DocRightDenied(kind->table, action);
}

void TFormCX_FindDJ::DBGridEh2DblClick()
{
    const FinderKind *kind = currentKind();
    if (!kind || !ClientDataSet1.isActive() || ClientDataSet1.isEmpty())
        return;
    // The kind supplies the table and the row the ID, so ClientDataSet1 must still belong to the
    // kind now chosen; SQL_DJAfterScroll sees to that by reshaping it on each change.
    OpenDocument(kind->table, ClientDataSet1[QStringLiteral("ID")].asString());
}
