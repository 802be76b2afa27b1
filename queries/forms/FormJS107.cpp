/*
 * Lists money documents on the report frame, narrowed by a settlement method, a document kind and
 * three employee boxes. On a run the employee boxes turn the frame's choices into a selection, the
 * window adds method and kind, and FillMoneyDocuments fills the grid's dataset from it. The same
 * boxes supply the print template's variables.
 */
#include "queries/forms/FormJS107.h"

#include "core/DataModule.h"
#include "core/DocumentOpener.h"
#include "core/ListFillers.h"
#include "platform/grid/DataGrid.h"
#include "queries/MoneyKinds.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace {

ReportDesign windowDesign()
{
    ReportDesign design;
    design.objectName = QStringLiteral("FormJS107");
    design.caption = QStringLiteral("收款付款情况分析表");
    design.printCode = QStringLiteral("JS107");
    design.keyField = QStringLiteral("ID");
    design.rangeWithTimes = false;
    design.landscape = true;
    design.paperSize = 8; // A3
    return design;
}

// The filter grid's row for the employee boxes; the method and kind boxes take row 1, so the two
// groups do not overlap.
const int EmployeeRow = 2;

} // namespace

// The employee boxes are built in the initializer list because they need the frame's filter grid
// and department box, which exist once the base class is constructed.
TFormJS107::TFormJS107(QWidget *owner)
    : ReportFrame(owner, windowDesign()), employees(filterGrid(), EmployeeRow, 0, DBLookupComboboxEh_BM)
{
    DBLookupComboBox_JSFS = new QComboBox(Panel1);
    DBLookupComboBox_JSFS->setObjectName(QStringLiteral("DBLookupComboBox_JSFS"));
    SQL_BM_JSFS.setConnection(&FormDM->MainConnection);
    // Multi-account methods (LX 9 and above) settle nothing of their own.
    if (SQL_BM_JSFS.open(QStringLiteral("select * from BM_JSFS where QY_FLAG='T' and LX<9 order by BM")))
        for (bool more = SQL_BM_JSFS.first(); more; more = SQL_BM_JSFS.next())
            DBLookupComboBox_JSFS->addItem(SQL_BM_JSFS[QStringLiteral("MC")].asString(), SQL_BM_JSFS[QStringLiteral("BM")].asString());
    // 全部 lives in the box only, never in the table.
    DBLookupComboBox_JSFS->insertItem(0, AllName, AllCode);
    // Putting 全部 in front moves an already selected first method to index 1, so the choice has to
    // be set back to 0. If the methods could not be read, 全部 is the only entry.
    DBLookupComboBox_JSFS->setCurrentIndex(0);
    ComboBox_DJLX = new QComboBox(Panel1);
    ComboBox_DJLX->setObjectName(QStringLiteral("ComboBox_DJLX"));
    ComboBox_DJLX->addItems(MoneyTypeChoices());
    QGridLayout *grid = filterGrid();
    grid->addWidget(new QLabel(QStringLiteral("结算方式："), Panel1), 1, 2);
    grid->addWidget(DBLookupComboBox_JSFS, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("单据类型："), Panel1), 1, 4);
    grid->addWidget(ComboBox_DJLX, 1, 5);

    DeclareMoneyDocumentFields(ClientDataSet1);
    DBGridEh1->setToolTip(QStringLiteral("双击－打开单据"));
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, &TFormJS107::DBGridEh1DblClick);
    finishSetup();
}

// The method is passed as its code, AllCode for 全部, while the kind is passed as the text shown in
// its box.
Outcome TFormJS107::fillReport(const ReportRun &run)
{
    MoneySelection selection = employees.selectionOf(run);
    selection.method = DBLookupComboBox_JSFS->currentData().toString();
    selection.kindName = ComboBox_DJLX->currentText();
    return FillMoneyDocuments(FormDM->MainConnection, ClientDataSet1, selection);
}

void TFormJS107::DBGridEh1DblClick()
{
    // A closed dataset is ruled out before its rows are asked about, so a double click without a
    // loaded report does nothing.
    if (!ClientDataSet1.isActive() || ClientDataSet1.isEmpty())
        return;
    // The totals row has no number and opens nothing.
    OpenDocument(ClientDataSet1[QStringLiteral("LX")].asString(), ClientDataSet1[QStringLiteral("ID")].asString());
}

QString TFormJS107::memberVariable(const QString &name) const
{
    // The template gets the texts the user sees, not the codes behind them, so an unrestricted
    // method prints as 全部.
    if (name == QStringLiteral("单据类型"))
        return ComboBox_DJLX->currentText();
    if (name == QStringLiteral("结算方式"))
        return DBLookupComboBox_JSFS->currentText();
    return employees.variable(name);
}
