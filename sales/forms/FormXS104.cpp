/*
 * Builds a report window that needs a supplier picked from a searchable list beside the result.
 * The constructor creates the list and the extra filter controls, declares the result fields,
 * finishes the frame and then runs the first search. A run is refused without a supplier;
 * otherwise fillReport passes the supplier and the settlement method to the analysis. The check
 * box works on the rows already loaded, through a dataset filter.
 */
#include "sales/forms/FormXS104.h"

#include "core/DataModule.h"
#include "core/ListFillers.h"
#include "core/Paging.h"
#include "masterdata/ProductRules.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "sales/SalesReports.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// Passed to SearchPartners so that the list offers suppliers.
const int SupplierKind = 1;

ReportDesign windowDesign()
{
    ReportDesign design;
    design.objectName = QStringLiteral("FormXS104");
    design.caption = QStringLiteral("供货商销售分析表");
    design.printCode = QStringLiteral("XS104");
    design.keyField = QStringLiteral("SPBM");
    design.rankings = SupplierAnalysisRankings();
    design.rangeLabel = QStringLiteral("销售日期:");
    design.landscape = true;
    design.fromNewYear = true;
    design.pictureWindow = &GoodsPictureWindow;
    return design;
}

} // namespace

TFormXS104::TFormXS104(QWidget *owner) : ReportFrame(owner, windowDesign())
{
    createSupplierList();
    createMethodAndFilter();
    DeclareSupplierAnalysisFields(ClientDataSet1);
    finishSetup();
    // Comes last because the search reads the filter boxes that createSupplierList makes.
    searchSuppliers();
}

void TFormXS104::createSupplierList()
{
    // The lambda runs the same search as the constructor, so the first list and the later ones are
    // built alike.
    const SearchList list = addSearchList(QStringLiteral("过    滤："), QStringLiteral("DBGridEh_Left"), QStringLiteral("双击汇总"),
                                          SQL_BM_WLDW, [this] { searchSuppliers(); });
    ComboBox_FilterItems = list.choices;
    Edit_FilterContent = list.text;
    DBGridEh_Left = list.grid;
    FillPartnerSearchFields(*ComboBox_FilterItems, 0);
    DBGridEh_Left->addColumn(QStringLiteral("BM"), QStringLiteral("编码"), 80);
    DBGridEh_Left->addColumn(QStringLiteral("MC"), QStringLiteral("名称"), 160);
}

void TFormXS104::createMethodAndFilter()
{
    DBLookupComboBox_JSFS = new QComboBox(Panel1);
    DBLookupComboBox_JSFS->setObjectName(QStringLiteral("DBLookupComboBox_JSFS"));
    // The first item added to an empty combo box becomes the current one, so AllCode is what
    // fillReport passes until the user picks a method.
    DBLookupComboBox_JSFS->addItem(AllName, AllCode);
    SQL_BM_JSFS.setConnection(&FormDM->MainConnection);
    // Fills the box with the enabled methods by code. If the query fails, the box keeps just the
    // entry for all methods and the report can still be run.
    if (SQL_BM_JSFS.open(QStringLiteral("select * from BM_JSFS where QY_FLAG='T' order by BM")))
        for (bool more = SQL_BM_JSFS.first(); more; more = SQL_BM_JSFS.next())
            DBLookupComboBox_JSFS->addItem(SQL_BM_JSFS[QStringLiteral("MC")].asString(), SQL_BM_JSFS[QStringLiteral("BM")].asString());
    CheckBox1 = new QCheckBox(QStringLiteral("不显示销售数量零的商品"), Panel1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    filterGrid()->addWidget(new QLabel(QStringLiteral("结算方式："), Panel1), 2, 0);
    filterGrid()->addWidget(DBLookupComboBox_JSFS, 2, 1);
    filterGrid()->addWidget(CheckBox1, 2, 2, 1, 2);
    connect(CheckBox1, &QCheckBox::toggled, this, &TFormXS104::CheckBox1Click);
}

void TFormXS104::searchSuppliers()
{
    if (!SearchPartners(ComboBox_FilterItems->currentText(), Edit_FilterContent->text(), SQL_BM_WLDW, SupplierKind))
        ui::ShowError(this, QStringLiteral("读取数据失败！"), SQL_BM_WLDW.lastError());
}

QString TFormXS104::currentSupplier()
{
    // An unopened or empty list gives an empty string, which runAccepted turns into the message
    // asking for a supplier. isActive() is tested first so that isEmpty() is not asked of a closed
    // dataset.
    return SQL_BM_WLDW.isActive() && !SQL_BM_WLDW.isEmpty()
               ? SQL_BM_WLDW[QStringLiteral("BM")].asString()
               : QString();
}

Outcome TFormXS104::runAccepted(const ReportRun &)
{
    if (currentSupplier().isEmpty())
        return Outcome::failure(QStringLiteral("请选择供货商！"));
    return {};
}

Outcome TFormXS104::fillReport(const ReportRun &run)
{
    // Kept from the run because the user may move to another supplier in the list afterwards; the
    // printed name must still belong to the rows shown.
    m_supplierName = SQL_BM_WLDW[QStringLiteral("MC")].asString();
    const Outcome filled = FillSupplierAnalysis(FormDM->MainConnection, ClientDataSet1, run, currentSupplier(),
                                                DBLookupComboBox_JSFS->currentData().toString());
    // Sets the filter again after the fill, successful or not, so that the visible rows agree with
    // the check box.
    CheckBox1Click();
    return filled;
}

void TFormXS104::CheckBox1Click()
{
    // Hides or shows rows without a new run; the rows filtered out stay in the dataset.
    if (CheckBox1->isChecked())
        ClientDataSet1.setFilter(SoldGoodsRow);
    else
        ClientDataSet1.clearFilter();
}

QString TFormXS104::memberVariable(const QString &name) const
{
    // Answers the one variable this report adds and leaves the other names to the base frame.
    return name == QStringLiteral("供货商") ? m_supplierName : ReportFrame::memberVariable(name);
}
