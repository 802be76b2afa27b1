/*
 * Builds two modal dialogs, each around a read-only grid bound to a dataset the dialog owns. The
 * voucher viewer looks up the IDs for a number in its constructor, and showVoucher reloads the
 * lines when another ID is chosen. The settlement dialog reads what it needs from the caller's
 * header row and loads its history once. A failed read is reported in a message while the
 * constructor still completes, so the dialog opens with whatever it has.
 */
#include "core/forms/FormDocumentHistory.h"
#include "core/DataModule.h"
#include "core/DocumentHistory.h"
#include "core/GridLayout.h"
#include "core/WindowRegistry.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int FullNameWidth = 200; // 科目全称 at least

// The grid is given the dataset's address, so callers pass a member of the dialog, not a local.
// Title sorting is off, so clicking a title does not reorder the rows.
grid::DataGrid *readOnlyGrid(QWidget *parent, db::Dataset &dataset)
{
    auto *grid = new grid::DataGrid(parent);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    grid->setDataset(&dataset);
    grid->setReadOnly(true);
    grid->setTitleSortEnabled(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return grid;
}

// Closing goes through reject, as there is nothing to confirm; the dialog owns the button as its
// parent.
QPushButton *closeButton(QDialog *dialog)
{
    auto *button = new QPushButton(QStringLiteral("退出[&E]"), dialog);
    button->setObjectName(QStringLiteral("btClose"));
    QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::reject);
    return button;
}

} // namespace

// --- the voucher viewer ----------------------------------------------------------------------

TFormCX_JZPZ *TFormCX_JZPZ::CreateForVoucher(QWidget *owner, const QString &voucherNumber)
{
    return new TFormCX_JZPZ(owner, voucherNumber);
}

TFormCX_JZPZ::TFormCX_JZPZ(QWidget *owner, const QString &voucherNumber)
    : QDialog(owner), SQL_MX(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormCX_JZPZ"));
    setWindowTitle(QStringLiteral("调阅记帐凭证"));
    resize(760, 420);
    ComboBox_ID = new QComboBox(this);
    ComboBox_ID->setObjectName(QStringLiteral("ComboBox_ID"));
    ComboBox_ID->setMinimumWidth(200);
    DBGridEh1 = readOnlyGrid(this, SQL_MX);
    DBGridEh1->addColumn(QStringLiteral("ZY"), QStringLiteral("摘要"), 200);
    DBGridEh1->addColumn(QStringLiteral("KMBM"), QStringLiteral("科目编码"), 100);
    DBGridEh1->addColumn(QStringLiteral("KMQC"), QStringLiteral("科目全称"), FullNameWidth);
    DBGridEh1->addColumn(QStringLiteral("JFJE"), QStringLiteral("借方金额"), 100);
    DBGridEh1->addColumn(QStringLiteral("DFJE"), QStringLiteral("贷方金额"), 100);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("凭证编号:"), this));
    top->addWidget(ComboBox_ID);
    top->addStretch(1);
    top->addWidget(closeButton(this));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGridEh1, 1);

    // One number can stand for several vouchers, hence a list of IDs. If the lookup fails, the
    // combo stays empty and its signal is never connected.
    const Result<QStringList> ids = VoucherIdsOf(FormDM->MainConnection, voucherNumber);
    if (!ids) {
        ui::ShowError(this, QStringLiteral("读取记帐凭证失败！"), ids.message());
        return;
    }
    ComboBox_ID->addItems(ids.value());
    // Connected after addItems, because filling an empty combo selects its first entry and emits
    // this signal; the first voucher would then load twice, once here and once by the call below.
    // With no IDs the grid simply stays empty.
    connect(ComboBox_ID, &QComboBox::currentTextChanged, this, &TFormCX_JZPZ::showVoucher);
    if (!ids->isEmpty())
        showVoucher(ids->first());
}

void TFormCX_JZPZ::showVoucher(const QString &voucherId)
{
    if (!OpenVoucherLines(SQL_MX, voucherId)) {
        ui::ShowError(this, QStringLiteral("读取记帐凭证失败！"), SQL_MX.lastError());
        return;
    }
    // The formats are set after each opening, on the fields of the result just read; an amount the
    // result lacks has a negative index and is skipped.
    for (const char *amount : {"JFJE", "DFJE"})
        if (const int field = SQL_MX.fieldIndex(QLatin1String(amount)); field >= 0)
            SQL_MX.fieldInfo(field).displayFormat = QStringLiteral("0.00");
    // A full account name of three levels is longer than the designed width: it is shown whole.
    const int fullName = DBGridEh1->columnOf(QStringLiteral("KMQC"));
    // Fitting to the contents may also shrink the column, so the designed width is put back as the
    // minimum: contents of 150 give 200, contents of 340 stay 340.
    DBGridEh1->resizeColumnToContents(fullName);
    DBGridEh1->setColumnWidth(fullName, std::max(DBGridEh1->columnWidth(fullName), FullNameWidth));
    DBGridEh1->viewport()->update();
}

// --- the settlement history ------------------------------------------------------------------

TFormCX_JSLC *TFormCX_JSLC::CreateForDoc(QWidget *owner, db::Dataset &header, const QString &kind)
{
    return new TFormCX_JSLC(owner, header, kind);
}

TFormCX_JSLC::TFormCX_JSLC(QWidget *owner, db::Dataset &header, const QString &kind) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormCX_JSLC"));
    setWindowTitle(QStringLiteral("结算历程"));
    resize(720, 360);
    DBGridEh1 = readOnlyGrid(this, History);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(closeButton(this), 0, Qt::AlignRight);

    // The values are read from the header's current row during construction, so the caller must
    // have the right row current; the dataset is neither moved nor kept.
    SettledDocument document{kind, header[QStringLiteral("ID")].asString(), header[QStringLiteral("RQ")].asDate()};
    // XJS is read just for the kinds that settle at once, since the header rows of other kinds
    // need not have that field.
    if (SettlesAtOnce(kind))
        document.settledAtOnce = header[QStringLiteral("XJS")].asFloat();
    // The outcome is held until the grid is laid out, so the message comes last. A layout failure
    // goes to the log and does not stop the dialog.
    const Outcome loaded = LoadSettlementHistory(History, FormDM->MainConnection, document);
    if (!ApplyGridLayout(*DBGridEh1))
        qWarning("settlement history: %s", qPrintable(FormDM->MainConnection.lastError()));
    if (!loaded)
        ui::ShowError(this, QStringLiteral("读取结算历程失败！"), loaded.message());
}

void ShowVoucherViewer(QWidget *owner, const QString &voucherNumber)
{
    // CreateForVoucher returns a heap object that this call hands over to be run and freed, so no
    // pointer to it may be kept.
    ExecAndFree(TFormCX_JZPZ::CreateForVoucher(owner, voucherNumber));
}

void ShowSettlementHistory(QWidget *owner, db::Dataset &header, const QString &kind)
{
    ExecAndFree(TFormCX_JSLC::CreateForDoc(owner, header, kind));
}
