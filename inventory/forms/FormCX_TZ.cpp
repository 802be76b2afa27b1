/*
 * Shows the stock ledger of one goods item and offers two repairs based on it. A run first has
 * runAccepted work out the date counting starts from, which fillReport then puts into a
 * LedgerSummary with the department, warehouse, goods and period. The summary is kept only when
 * the fill succeeds, and the print texts and both repairs read that kept copy, not the filters,
 * which the user may have changed since. ShowForGoods drives the same filters and run from
 * outside.
 */
#include "inventory/forms/FormCX_TZ.h"

#include "core/DataModule.h"
#include "core/DocumentOpener.h"
#include "core/EntryChecks.h"
#include "core/ListFillers.h"
#include "core/Rights.h"
#include "core/WindowRegistry.h"
#include "core/forms/FormSmallDialogs.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString WindowClass = QStringLiteral("TFormCX_TZ");
const QString MenuItem = QStringLiteral("KC_TZ");
const QString RepairRight = QStringLiteral("KCTZ");

ReportDesign windowDesign()
{
    ReportDesign design;
    design.objectName = QStringLiteral("FormCX_TZ");
    design.caption = QStringLiteral("商品进销存台帐");
    design.keyField = QStringLiteral("ID");
    design.fromMonthStart = true;
    design.deptSections = false;
    design.outputAfterRun = true;
    design.landscape = true;
    design.paperSize = 8;
    design.gridName = QStringLiteral("DBGridEh2");
    return design;
}

db::Connection &connection()
{
    return FormDM->MainConnection;
}

} // namespace

TFormCX_TZ::TFormCX_TZ(QWidget *owner) : ReportFrame(owner, windowDesign())
{
    createFilters();
    tbUpdateKC = addToolButton("tbUpdateKC", QStringLiteral("更新库存[&U]"), tbExit);
    tbUpdateCB = addToolButton("tbUpdateCB", QStringLiteral("重摊成本[&C]"), tbExit);
    connect(tbUpdateKC, &QToolButton::clicked, this, &TFormCX_TZ::tbUpdateKCClick);
    connect(tbUpdateCB, &QToolButton::clicked, this, &TFormCX_TZ::tbUpdateCBClick);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // One step for the start of a fill and one for each movement kind: with 12 kinds the maximum
    // is 13. fillReport sets 1, its callback adds one at a time, and the end jumps to the maximum
    // however often the callback ran.
    ProgressBar1->setRange(0, int(StockMovementKinds().size()) + 1);
    ProgressBar1->setValue(0);
    layout()->addWidget(ProgressBar1);
    DBGridEh1->setToolTip(QStringLiteral("双击 － 打开单据"));
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, &TFormCX_TZ::DBGridEh2DblClick);
    DeclareStockLedgerFields(ClientDataSet1);
    finishSetup();
}

void TFormCX_TZ::createFilters()
{
    DBLookupComboboxEh_CK = new QComboBox(Panel1);
    DBLookupComboboxEh_CK->setObjectName(QStringLiteral("DBLookupComboboxEh_CK"));
    filterGrid()->addWidget(new QLabel(QStringLiteral("仓库："), Panel1), 1, 2);
    filterGrid()->addWidget(DBLookupComboboxEh_CK, 1, 3);
    SQL_BM_CK.setConnection(&connection());
    connect(DBLookupComboboxEh_BM, &QComboBox::currentIndexChanged, this, &TFormCX_TZ::DBLookupComboboxEh_BMKeyValueChanged);
    // Called once by hand so that the warehouse box already has its entries before the first
    // department change.
    DBLookupComboboxEh_BMKeyValueChanged();

    const SearchList list = addGoodsList(SQL_BM_SP, true);
    ComboBox_FilterItems = list.choices;
    Edit_FilterContent = list.text;
    GoodsList = list.grid;
}

// Rebuilds the warehouse choices for the department. They are read only for a single department;
// otherwise the box is disabled and offers just the AllCode entry. Each rebuild drops the earlier
// choice, so code that sets both boxes must set the department first.
void TFormCX_TZ::DBLookupComboboxEh_BMKeyValueChanged()
{
    const QString dept = DBLookupComboboxEh_BM->currentData().toString();
    const bool oneDept = !dept.isEmpty() && dept != AllCode;
    DBLookupComboboxEh_CK->clear();
    DBLookupComboboxEh_CK->setEnabled(oneDept);
    if (oneDept && FillWarehouseList(SQL_BM_CK, dept, true)) {
        for (bool more = SQL_BM_CK.first(); more; more = SQL_BM_CK.next())
            DBLookupComboboxEh_CK->addItem(SQL_BM_CK[QStringLiteral("MC")].asString(), SQL_BM_CK[QStringLiteral("BM")].asString());
    }
    // Added only if the filled list did not bring an AllCode row itself, so the entry selected
    // next exists exactly when it is needed and is not doubled.
    if (DBLookupComboboxEh_CK->findData(AllCode) < 0)
        DBLookupComboboxEh_CK->insertItem(0, AllName, AllCode);
    DBLookupComboboxEh_CK->setCurrentIndex(DBLookupComboboxEh_CK->findData(AllCode));
}

QString TFormCX_TZ::chosenWarehouse() const
{
    // With nothing selected the data is an invalid QVariant, whose text is empty; that counts as
    // all warehouses.
    const QString warehouse = DBLookupComboboxEh_CK->currentData().toString();
    return warehouse.isEmpty() ? AllCode : warehouse;
}

// Must succeed before fillReport, which reads the m_countingStart set here. On failure the report
// data is started afresh and the error goes back to the caller.
Outcome TFormCX_TZ::runAccepted(const ReportRun &run)
{
    const Result<QDate> start = LedgerCountingStart(connection(), run.period.from, run.period.to);
    if (!start) {
        StartReportFill(ClientDataSet1);
        return start.outcome();
    }
    m_countingStart = start.value();
    return {};
}

Outcome TFormCX_TZ::fillReport(const ReportRun &run)
{
    // A warehouse narrows the ledger only within one department; with AllCode as department the
    // warehouse is AllCode too.
    LedgerSummary summary{run.dept, run.dept == AllCode ? AllCode : chosenWarehouse(), currentGoods(SQL_BM_SP),
                          m_countingStart, run.period.from, run.period.to};
    // No goods chosen is not an error: the run succeeds, and the emptied summary makes both repair
    // buttons return at once.
    if (summary.goods.isEmpty()) {
        StartReportFill(ClientDataSet1);
        m_summary = {};
        return {};
    }
    ProgressBar1->setValue(1);
    const Outcome filled = FillStockLedger(connection(), ClientDataSet1, summary,
                                           [this] { ProgressBar1->setValue(ProgressBar1->value() + 1); });
    // A failed fill clears the summary, so no repair can act on figures that were not completed.
    // The goods name is copied now because the current row of SQL_BM_SP can move before printing.
    m_summary = filled ? summary : LedgerSummary{};
    m_goodsName = filled ? SQL_BM_SP[QStringLiteral("MC")].asString() : QString();
    ProgressBar1->setValue(ProgressBar1->maximum());
    return filled;
}

QString TFormCX_TZ::printHeader() const
{
    return QStringLiteral("商品编码：") + m_summary.goods + QStringLiteral("  商品名称：") + m_goodsName;
}

QString TFormCX_TZ::printFooter() const
{
    return QStringLiteral("日期:") + m_summary.startText() + QStringLiteral("至") + m_summary.endText();
}

void TFormCX_TZ::DBGridEh2DblClick()
{
    // The total row stands for no document, so there is nothing to open.
    if (ClientDataSet1.isEmpty() || ClientDataSet1[QStringLiteral("SORT")].asInteger() == LedgerTotalSort)
        return;
    OpenDocument(ClientDataSet1[QStringLiteral("LX")].asString(), ClientDataSet1[QStringLiteral("ID")].asString());
}

void TFormCX_TZ::tbUpdateKCClick()
{
    if (ClientDataSet1.isEmpty() || m_summary.goods.isEmpty() || OtherRightDenied(this, RepairRight))
        return;
    // Checked before the question, so the user is not asked to confirm an update that would be
    // refused.
    if (const Outcome accepted = StockUpdateAccepted(connection(), m_summary); !accepted) {
        ui::ShowMsg(this, accepted.message(), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    if (!ui::AskYesNo(this, QStringLiteral("您确信要以台帐中的结存数量.均价.金额更新库存明细(动态)表吗?")))
        return;
    const Outcome updated = UpdateStockFromLedger(connection(), m_summary, DBLookupComboboxEh_CK->currentText().trimmed());
    if (updated)
        ui::ShowMsg(this, QStringLiteral("更新库存成功！"));
    else
        ui::ShowError(this, QStringLiteral("更新库存失败！"), updated.message(), ui::IconWarning);
}

void TFormCX_TZ::tbUpdateCBClick()
{
    if (ClientDataSet1.isEmpty() || m_summary.goods.isEmpty() || OtherRightDenied(this, RepairRight))
        return;
    // Copied before the re-costing because the run at the end refills ClientDataSet1, and both
    // values are needed to find the row again.
    const QString kindName = ClientDataSet1[QStringLiteral("LX")].asString(), id = ClientDataSet1[QStringLiteral("ID")].asString();
    const Result<QString> kind = ReapportionKind(kindName);
    // An unknown kind passes on its own message, and kind.value() is read only when there is one.
    Outcome allowed = kind ? ReapportionAllowed(connection(), kind.value(), id) : kind.outcome();
    if (!allowed) {
        ui::ShowMsg(this, allowed.message(), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    QString text = ProposedCost(ClientDataSet1);
    double cost = 0;
    // Cancelling the input or entering text that does not parse as a decimal ends here, before
    // anything is written.
    if (!InputText(QStringLiteral("重新分摊成本"), QStringLiteral("请输入新分摊的成本均价："), InputMode::Plain, text)
        || !TryParseDecimal(this, text, QStringLiteral("成本均价"), cost))
        return;
    if (const Outcome done = ReapportionCost(connection(), kind.value(), id, m_summary.goods, cost); !done) {
        ui::ShowError(this, QStringLiteral("重新分摊成本失败！"), done.message(), ui::IconWarning);
        return;
    }
    ui::ShowMsg(this, QStringLiteral("重新分摊成本成功！"));
    // Runs the summary again to show the balances after the new cost, then tries to return to the
    // same document's row.
    tbHZClick();
    (void)ClientDataSet1.locate(QStringLiteral("LX;ID"), {kindName, id});
}

// Searches by code, then moves to the row with exactly this code, since fillReport takes its goods
// from SQL_BM_SP. Without the clearing, setting a text equal to the present one would emit no
// textChanged.
void TFormCX_TZ::selectGoods(const QString &goods)
{
    ComboBox_FilterItems->setCurrentText(QStringLiteral("编码"));
    Edit_FilterContent->clear(); // the text set always searches
    Edit_FilterContent->setText(goods);
    (void)SQL_BM_SP.locate(QStringLiteral("BM"), {goods});
}

void TFormCX_TZ::ShowForGoods(const QString &goods, const QString &dept, const QString &warehouse,
                              std::optional<QDate> from, std::optional<QDate> to)
{
    if ((!IsAdministrator() && !RightHeld(MenuRights, MenuItem)) || goods.isEmpty())
        return;
    auto *window = qobject_cast<TFormCX_TZ *>(ShowChildWindow(WindowClass));
    if (!window)
        return;
    // Department before warehouse: its change signal refills the warehouse box and resets it to
    // AllCode, which would undo a warehouse set earlier. A warehouse not in the list gives index
    // -1, which chosenWarehouse turns into AllCode.
    if (dept != AllCode) {
        window->DBLookupComboboxEh_BM->setCurrentIndex(window->DBLookupComboboxEh_BM->findData(dept));
        if (warehouse != AllCode)
            window->DBLookupComboboxEh_CK->setCurrentIndex(window->DBLookupComboboxEh_CK->findData(warehouse));
    }
    // The period is taken only when both ends are given; a single date is ignored and the window
    // keeps its own.
    if (from && to) {
        window->DateTimePicker1->setDate(*from);
        window->DateTimePicker2->setDate(*to);
    }
    window->selectGoods(goods);
    window->tbHZClick();
}
