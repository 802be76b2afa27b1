/*
 * Shows one page's exchange tables in a grid over a dataset the window owns, and stores the
 * operator's ticks through it. The constructor ties row changes and the tick-all box to the
 * dataset, list() swaps in another page's rows, and tickedTables() reads the choice back. The
 * outcome of each write goes to warnIfNotStored, which speaks up only on failure.
 */
#include "posapp/forms/ExchangeTableList.h"

#include "core/DataModule.h"
#include "core/StockPosting.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "posapp/ExchangeListing.h"

#include <QCheckBox>
#include <QVBoxLayout>

ExchangeTableList::ExchangeTableList(db::Dataset &listing, QWidget *parent) : QGroupBox(parent), m_listing(listing)
{
    CheckBox1 = new QCheckBox(QStringLiteral("选中"), this);
    DBGridEh1 = new grid::DataGrid(this);
    for (const auto &[field, title, width] : {std::tuple{"TableName", "表名", 90}, std::tuple{"DisplayName", "说明", 110}}) {
        const int column = DBGridEh1->addColumn(QString::fromUtf8(field), QString::fromUtf8(title), width);
        DBGridEh1->setColumnReadOnly(column, true);
    }
    const int tick = DBGridEh1->addColumn(QStringLiteral("IsExecute"), QStringLiteral("选中"), 40);
    DBGridEh1->setColumnKind(tick, grid::CellKind::CheckBox);
    DBGridEh1->setDataset(&m_listing);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(CheckBox1);
    layout->addWidget(DBGridEh1);
    connect(CheckBox1, &QCheckBox::clicked, this, [this] {
        warnIfNotStored(TickAllListed(m_listing, CheckBox1->isChecked()));
        DBGridEh1->viewport()->update();
    });
    connect(&m_listing, &db::Dataset::currentChanged, this, [this] { saveEdit(); });
}

void ExchangeTableList::list(const QString &pageCaption, const QString &condition, const db::Params &params)
{
    // A tick still pending belongs to the page being left, so it is written before open() replaces
    // those rows.
    saveEdit();
    setTitle(QStringLiteral("<<") + pageCaption + QStringLiteral(">>功能相关表："));
    // condition follows "where" directly, so it must be a non-empty boolean expression, with its
    // markers filled from params.
    if (!m_listing.open(QStringLiteral("select * from GG_TB_ZB where\n") + condition + QStringLiteral(" order by ID"), params)) {
        ui::ShowError(this, QStringLiteral("读取数据表字典失败！"), m_listing.lastError(), ui::IconWarning);
        return;
    }
    warnIfNotStored(StoreListingDefaults(m_listing));
    QSignalBlocker silent(CheckBox1);
    CheckBox1->setChecked(true);
}

void ExchangeTableList::saveEdit()
{
    // Tested left to right: a listing not yet opened, or one with nothing pending, counts as
    // stored, so the first list() call gives no warning here.
    warnIfNotStored(!m_listing.isActive() || !m_listing.hasUnsavedChanges() || PostAndWriteBatch(m_listing));
}

QStringList ExchangeTableList::tickedTables() const
{
    QStringList tables;
    for (int row = 0; row < m_listing.recordCount(); ++row) {
        const db::RowView view(m_listing, row);
        if (view.string(QStringLiteral("IsExecute")) == QStringLiteral("T"))
            tables << view.string(QStringLiteral("TableName"));
    }
    return tables;
}

void ExchangeTableList::warnIfNotStored(bool stored)
{
    if (!stored)
        ui::ShowError(this, QStringLiteral("保存选择失败！"), FormDM->MainConnection.lastError(), ui::IconWarning);
}
