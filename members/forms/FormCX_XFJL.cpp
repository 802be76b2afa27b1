#include "members/forms/FormCX_XFJL.h"

#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/Numbering.h"
#include "members/ConsumptionHistory.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

const QString LineColumns = QStringLiteral("XH,SPBM,SPMC,SX01,SX02,JLDW,SL,YJ,ZK,DJ,JE,SE,HJ");

QPlainTextEdit *memo(QWidget *parent, const QString &name)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setMaximumHeight(76);
    return edit;
}

} // namespace

TFormCX_XFJL::TFormCX_XFJL(QWidget *owner, const QString &customerCode)
    : QDialog(owner), rows(&FormDM->MainConnection), SQL_MX(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormCX_XFJL"));
    setWindowTitle(QStringLiteral("客户消费记录"));
    auto *layout = new QVBoxLayout(this);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    DBGridEh1 = new grid::DataGrid(splitter);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh2 = new grid::DataGrid(splitter);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    layout->addWidget(splitter, 1);
    lbLJXF = new QLabel(this);
    lbLJXF->setObjectName(QStringLiteral("lbLJXF"));
    layout->addWidget(lbLJXF);
    auto *memos = new QHBoxLayout;
    Memo1 = memo(this, QStringLiteral("Memo1"));
    Memo2 = memo(this, QStringLiteral("Memo2"));
    lbLJXF->setFont(QFont(QStringLiteral("monospace")));
    for (QPlainTextEdit *edit : {Memo1, Memo2}) {
        edit->setFont(lbLJXF->font());
        memos->addWidget(edit);
    }
    layout->addLayout(memos);
    resize(980, 600);

    const QDate today = ServerToday.isValid() ? ServerToday : QDate::currentDate();
    const Result<ConsumptionSummary> summary = LoadConsumptionHistory(FormDM->MainConnection, customerCode, today, rows);
    if (!summary) {
        ui::ShowError(this, QStringLiteral("打开失败！"), summary.message());
        return;
    }
    lbLJXF->setText(summary->consumption);
    Memo1->setPlainText(summary->points);
    Memo2->setPlainText(summary->storedValue);
    DBGridEh1->setDataset(&rows);
    // An unsettled document is drawn in red; the totals row never is.
    const int open = rows.fieldIndex(QStringLiteral("WJS")), sort = rows.fieldIndex(QStringLiteral("SORT"));
    DBGridEh1->setRowForeground([this, open, sort](int row) {
        return !rows.valueAt(row, sort).isNull() && rows.numberAt(row, open) != 0 ? QColor(Qt::red) : QColor();
    });
    (void)ApplyGridLayout(*DBGridEh1, objectName());
    connect(&rows, &db::Dataset::currentChanged, this, [this] { showLines(); });
    showLines();
}

void TFormCX_XFJL::showLines()
{
    const QString table = rows.isEmpty() ? QString() : HistoryLineTable(rows[QStringLiteral("SORT")].asInteger());
    if (table.isEmpty()) {
        SQL_MX.close();
        DBGridEh2->setDataset(nullptr);
        return;
    }
    if (!SQL_MX.open(QStringLiteral("select ") + LineColumns + QStringLiteral(" from ") + table + QStringLiteral(" where ID=:ID order by XH"),
                     {{QStringLiteral("ID"), rows[QStringLiteral("ID")].value()}})) {
        ui::ShowMsg(this, SQL_MX.lastError());
        return;
    }
    (void)ApplyFieldFormats(SQL_MX);
    for (const char *field : {"YJ", "DJ", "JE", "SE", "HJ"})
        SQL_MX.fieldInfo(SQL_MX.fieldIndex(QLatin1String(field))).displayFormat = QStringLiteral("0.00");
    for (auto [field, label] : {std::pair{"XH", "序号"}, {"SPBM", "商品编码"}, {"SPMC", "商品名称"}, {"JLDW", "单位"}, {"SL", "数量"},
                                {"YJ", "原价"}, {"ZK", "折扣(%)"}, {"DJ", "单价"}, {"JE", "金额"}, {"SE", "税额"}, {"HJ", "价税合计"}})
        SQL_MX.fieldInfo(SQL_MX.fieldIndex(QLatin1String(field))).displayLabel = QString::fromUtf8(label);
    DBGridEh2->setDataset(&SQL_MX);
    (void)ApplyGridLayout(*DBGridEh2, objectName() + QStringLiteral("_MX"));
}
