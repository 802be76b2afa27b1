/*
 * Shows the ledger of one account as a report, summed or in detail depending on the LedgerKind
 * given to the shared window. The report frame drives a run: runAccepted may refuse it, and
 * fillReport then loads the account, fixes the name and title and fills ClientDataSet1. The
 * account comes from the tree, and an auxiliary item chosen for it stays in force until another
 * account is picked. The detail ledger adds ways to open a row's voucher and its source document.
 */
#include "accounting/forms/FormZW_Ledgers.h"

#include "accounting/VoucherEntry.h"
#include "accounting/forms/AccountTree.h"
#include "accounting/forms/BooksReportDesign.h"
#include "core/DataModule.h"
#include "core/DocumentOpener.h"
#include "core/Pickers.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace {

// Kept apart from the label widget because each run rebuilds the whole caption as this prefix plus
// the account name.
const QString AccountLabel = QStringLiteral("会计科目：");

// A free function rather than a method, since its result goes to the ReportFrame constructor,
// before any member of LedgerWindow exists.
ReportDesign ledgerDesign(LedgerKind kind)
{
    const bool general = kind == LedgerKind::General;
    ReportDesign design = BooksReportDesign(general ? "FormZW_ZZ" : "FormZW_MXZ", general ? QStringLiteral("总账") : QStringLiteral("明细账"),
                                            general ? QStringLiteral("ZW101") : QStringLiteral("ZW102"));
    design.rangeLabel = QStringLiteral("日期:");
    design.footerLabel = QStringLiteral("打印日期：");
    return design;
}

// The balance side's column shows centred.
class CentredDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call fills in the alignment from the model, so the centring has to come after
        // it or it would be overwritten.
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignCenter;
    }
};

} // namespace

// Keep the order of the last steps: the fields are declared in ClientDataSet1 and given their
// format, then finishSetup runs, and only then is the FX column looked up by name for its
// delegate.
LedgerWindow::LedgerWindow(QWidget *owner, LedgerKind kind) : ReportFrame(owner, ledgerDesign(kind)), m_kind(kind)
{
    tbFzhs = addToolButton("tbFzhs", QStringLiteral("辅助核算[&F]"), tbDC);
    lbKMMC = new QLabel(AccountLabel, Panel1);
    lbKMMC->setObjectName(QStringLiteral("lbKMMC"));
    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // FillLedger reports its progress as plain step numbers that go straight to the bar, so this
    // range has to match the steps it counts.
    ProgressBar1->setRange(0, 3);
    ProgressBar1->setValue(0);
    filterGrid()->addWidget(lbKMMC, 1, 0, 1, 4);
    filterGrid()->addWidget(ProgressBar1, 1, 4, 1, 2);
    tv_km = new AccountTree(FormDM->MainConnection, false, this);
    tv_km->setToolTip(QStringLiteral("双击 => 选择辅助核算"));
    tv_km->setMaximumWidth(260);
    addLeftPane(tv_km);
    connect(tv_km, &AccountTree::nodeChosen, this, &LedgerWindow::tv_kmChange);
    connect(tv_km, &QTreeWidget::itemDoubleClicked, this, &LedgerWindow::tbFzhsClick);
    connect(tbFzhs, &QToolButton::clicked, this, &LedgerWindow::tbFzhsClick);
    DeclareLedgerFields(ClientDataSet1, kind);
    ClientDataSet1.fieldInfo(ClientDataSet1.fieldIndex(QStringLiteral("RQ"))).displayFormat = QStringLiteral("yyyy-mm-dd");
    finishSetup();
    DBGridEh1->setItemDelegateForColumn(DBGridEh1->columnOf(QStringLiteral("FX")), new CentredDelegate(DBGridEh1));
}

// An auxiliary item belongs to the account it was chosen for; keeping it would narrow the next
// account's ledger by a foreign item.
void LedgerWindow::tv_kmChange()
{
    m_itemCode.clear();
    m_itemName.clear();
}

// Offers the auxiliary items of the kind the chosen account uses. An account without such a kind,
// or a tree node that is no account, ends quietly.
void LedgerWindow::tbFzhsClick()
{
    if (!tv_km->accountChosen())
        return;
    const Result<LedgerAccount> account = LoadLedgerAccount(FormDM->MainConnection, tv_km->currentCode());
    if (!account) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), account.message());
        return;
    }
    if (account.value().aux == AuxKind::None)
        return;
    // The picker works on a copy, so cancelling leaves the earlier choice in place.
    QString code = m_itemCode;
    QString name;
    if (ChooseAuxItem(code, name, {m_itemCode, AuxKindCode(account.value().aux)}, this)) {
        m_itemCode = code;
        m_itemName = name;
    }
}

// Refuses a run before any data is read, either for want of an account or because PeriodWithinYear
// turns the period down.
Outcome LedgerWindow::runAccepted(const ReportRun &run)
{
    if (!tv_km->accountChosen())
        return Outcome::failure(QStringLiteral("请选择科目！"));
    return PeriodWithinYear(run.period);
}

// Reads the account afresh and combines it with the chosen item and the period. An empty item code
// means that no item was chosen. Name and title are stored before the filling starts and stay
// until the next run, so a later click in the tree does not change what the printed report is
// called.
Outcome LedgerWindow::fillReport(const ReportRun &run)
{
    db::Connection &connection = FormDM->MainConnection;
    const Result<LedgerAccount> account = LoadLedgerAccount(connection, tv_km->currentCode());
    if (!account)
        return account.outcome();
    const LedgerSelection selection{account.value(), m_itemCode, m_itemName, run.period};
    m_name = selection.name();
    m_title = LedgerTitle(m_kind, m_name);
    lbKMMC->setText(AccountLabel + m_name);
    ProgressBar1->setValue(0);
    return FillLedger(connection, ClientDataSet1, m_kind, selection, [this](int step) { ProgressBar1->setValue(step); });
}

// Supplies the account name to the report; other variables are left to the frame. Before the first
// run it is empty.
QString LedgerWindow::memberVariable(const QString &name) const
{
    return name == QStringLiteral("会计科目") ? m_name : ReportFrame::memberVariable(name);
}

// Until a run has set a title, the frame's own is used.
QString LedgerWindow::outputTitle() const
{
    return m_title.isEmpty() ? ReportFrame::outputTitle() : m_title;
}

TFormZW_ZZ::TFormZW_ZZ(QWidget *owner) : LedgerWindow(owner, LedgerKind::General) {}

// The base constructor has finished the grid by now, so the PZH column can be found by name and
// turned into a button.
TFormZW_MXZ::TFormZW_MXZ(QWidget *owner) : LedgerWindow(owner, LedgerKind::Detail)
{
    const int number = DBGridEh1->columnOf(QStringLiteral("PZH"));
    DBGridEh1->setColumnKind(number, grid::CellKind::Button);
    DBGridEh1->setToolTip(QStringLiteral("双击 － 打开原始单据"));
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, &TFormZW_MXZ::DBGridEh1DblClick);
    connect(DBGridEh1, &grid::DataGrid::cellButtonClicked, this, [this, number](int column) {
        // The signal carries the clicked column, and only the voucher number's index, captured at
        // construction, opens a voucher.
        if (column == number)
            OpenJZPZ();
    });
}

void TFormZW_MXZ::DBGridEh1DblClick()
{
    // An empty ledger has no current row to read the document from. OpenJZPZ keeps the same rule.
    if (!ClientDataSet1.isEmpty())
        OpenDocument(ClientDataSet1[QStringLiteral("DJMC")].asString(), ClientDataSet1[QStringLiteral("DJID")].asString());
}

void TFormZW_MXZ::OpenJZPZ()
{
    if (!ClientDataSet1.isEmpty())
        OpenDocument(QStringLiteral("记帐凭证"), ClientDataSet1[QStringLiteral("PZH")].asString());
}
