/*
 * Adds a category tree and a warehouse box to the report frame and turns their state into the
 * scope of a run. A department change refills the warehouse box; a category change is stored in
 * m_category and starts the report at once. scopeOf and titleOf read the boxes when called, so
 * they belong at the start of a run.
 */
#include "inventory/forms/StockTreeReport.h"

#include "core/CategoryTree.h"
#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "core/forms/DocumentControls.h"
#include "platform/ui/Messages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>

StockTreeReport::StockTreeReport(QWidget *owner, const ReportDesign &design)
    : ReportFrame(owner, design), SQL_CK(&FormDM->MainConnection)
{
    tbBL = addToolButton("tbBL", QStringLiteral("表栏[&B]"), tbExit);
    connect(tbBL, &QToolButton::clicked, this, &StockTreeReport::tbBLClick);
    DBLookupComboboxEh_CK = document_form::comboBox(Panel1, QStringLiteral("DBLookupComboboxEh_CK"), 0);
    filterGrid()->addWidget(new QLabel(QStringLiteral("仓库："), Panel1), 1, 2);
    filterGrid()->addWidget(DBLookupComboboxEh_CK, 1, 3);
    connect(DBLookupComboboxEh_BM, &QComboBox::currentIndexChanged, this, &StockTreeReport::departmentChanged);
    // Called once by hand so that the warehouse box has an entry before the first change signal.
    departmentChanged();

    tv_lb = new QTreeWidget(this);
    tv_lb->setObjectName(QStringLiteral("tv_lb"));
    tv_lb->setHeaderHidden(true);
    tv_lb->setMaximumWidth(200);
    if (!LoadCategoryTree(*tv_lb, AllCode, QStringLiteral("商品类别"), {}, QStringLiteral("BM_SPLB"), false, true))
        ui::ShowMsg(this, QStringLiteral("读取商品类别失败！"), ui::DefaultCaption, ui::IconWarning);
    // Connected after the tree is loaded, so that loading it cannot start a report.
    connect(tv_lb, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) { categoryChosen(node); });
    connect(tv_lb, &QTreeWidget::itemExpanded, this,
            [](QTreeWidgetItem *node) { (void)ExpandCategory(node, false, {}, QStringLiteral("BM_SPLB"), true); });
    addLeftPane(tv_lb);
}

void StockTreeReport::departmentChanged()
{
    const QString dept = DBLookupComboboxEh_BM->currentData().toString();
    const bool chosen = !dept.isEmpty() && dept != AllCode;
    DBLookupComboboxEh_CK->clear();
    if (chosen && FillWarehouseList(SQL_CK, dept, true))
        document_form::fillCombo(DBLookupComboboxEh_CK, SQL_CK);
    // Covers both no chosen department and a failed warehouse read: the box still gets the all
    // entry, which the next line selects.
    if (DBLookupComboboxEh_CK->count() == 0)
        DBLookupComboboxEh_CK->addItem(AllName, AllCode);
    DBLookupComboboxEh_CK->setCurrentIndex(DBLookupComboboxEh_CK->findData(AllCode));
    DBLookupComboboxEh_CK->setEnabled(chosen);
}

void StockTreeReport::categoryChosen(QTreeWidgetItem *node)
{
    if (!node)
        return;
    const QString category = CategoryNodeData(node);
    // These two nodes are commands, not categories; storing their data would make it the filter of
    // the next run.
    if (category == AddNewCodeNode || category == RefreshTreeNode)
        return;
    m_category = category;
    (void)ExpandCategory(node, false, {}, QStringLiteral("BM_SPLB"), true);
    tbHZClick();
}

StockScope StockTreeReport::scopeOf(const ReportRun &run) const
{
    const QString warehouse = DBLookupComboboxEh_CK->currentData().toString();
    // A warehouse is kept only under a chosen department. The supplier and display type are
    // placeholders for the caller to fill.
    return {run.dept, run.dept == AllCode || warehouse.isEmpty() ? AllCode : warehouse, m_category, {}, 0};
}

QString StockTreeReport::titleOf(const QString &base, const StockScope &scope) const
{
    // The lists indent their names by level; the title takes the name alone.
    return StockReportTitle(base, scope, DBLookupComboboxEh_BM->currentText().trimmed(),
                            DBLookupComboboxEh_CK->currentText().trimmed());
}

void StockTreeReport::tbBLClick()
{
    ShowDisplayStyle(*DBGridEh1, design().layoutName, extraCostFields());
}
