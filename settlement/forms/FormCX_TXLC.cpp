/*
 * Shows a read-only grid of the amortisations booked against one deferred-expense line. The
 * constructor does the work: it builds the grid, binds it to the dialog's own dataset and then
 * opens that dataset with keys taken from the line. The line is read only during construction, so
 * the caller's dataset may move on afterwards.
 */
#include "settlement/forms/FormCX_TXLC.h"

#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "settlement/DeferredExpenses.h"

#include <QPushButton>
#include <QVBoxLayout>

TFormCX_TXLC *TFormCX_TXLC::CreateForLine(QWidget *owner, db::Dataset &line)
{
    return new TFormCX_TXLC(owner, line);
}

TFormCX_TXLC::TFormCX_TXLC(QWidget *owner, db::Dataset &line) : QDialog(owner), SQL_TXLC(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormCX_TXLC"));
    setWindowTitle(QStringLiteral("摊销历程"));
    resize(560, 320);
    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setReadOnly(true);
    for (auto [field, title] : {std::pair{"RQ", "开单日期"}, std::pair{"ID", "单据编号"}, std::pair{"XTX", "本次摊销"},
                                std::pair{"JBRMC", "经办人"}, std::pair{"BZ", "备注"}})
        DBGridEh1->addColumn(QLatin1String(field), QString::fromUtf8(title));
    DBGridEh1->setDataset(&SQL_TXLC);
    auto *close = new QPushButton(QStringLiteral("退出[&E]"), this);
    close->setObjectName(QStringLiteral("btClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(close, 0, Qt::AlignRight);
    // ID alone would name the whole document; the three account codes narrow the history to this
    // line.
    const auto text = [&line](const char *field) { return line[QLatin1String(field)].asString(); };
    // On failure the dialog still exists, and the early return skips the format settings, which
    // need the fields of an opened dataset.
    if (!OpenAmortisationHistory(SQL_TXLC, text("ID"), text("KM1BM"), text("KM2BM"), text("KM3BM"))) {
        ui::ShowError(this, QStringLiteral("打开失败！"), SQL_TXLC.lastError());
        return;
    }
    (void)ApplyGridLayout(*DBGridEh1); // the display decimals first; the history's own date form after
    SQL_TXLC.fieldInfo(SQL_TXLC.fieldIndex(QStringLiteral("RQ"))).displayFormat = QStringLiteral("yyyy/MM/dd");
    SQL_TXLC.fieldInfo(SQL_TXLC.fieldIndex(QStringLiteral("XTX"))).displayFormat = QStringLiteral("0.00");
}
