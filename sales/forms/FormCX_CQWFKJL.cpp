/*
 * Decides whether a sale may go on for a customer with overdue items. OverdueCheckAllowsSale
 * builds the window through CreateForCustomer, which reads the items into an in-memory dataset
 * before anything is shown, and the modal result then gives the answer. Two flags left by fill
 * steer this: a failed read refuses the sale, and an empty list lets it pass without showing the
 * window.
 */
#include "sales/forms/FormCX_CQWFKJL.h"

#include "core/GridLayout.h"
#include "core/Rights.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "sales/OverdueReceivables.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct ItemField {
    const char *name;
    const char *label;
    db::FieldType type;
    int size;
};

// The order is binding: fill declares the dataset fields from this table and uses the same index
// for labels, display formats and values. A field added, removed or moved here needs the same
// change in the values list of fill.
const ItemField ItemFields[] = {
    {"SORT", "", db::FieldType::Integer, 0},         {"RQ", "单据日期", db::FieldType::DateTime, 0},
    {"LX", "单据类型", db::FieldType::String, 16},   {"ID", "单据编号", db::FieldType::String, 16},
    {"ZY", "摘要", db::FieldType::String, 50},       {"YJS", "应结算", db::FieldType::Float, 0},
    {"EJS", "已结算", db::FieldType::Float, 0},      {"WJS", "未结算", db::FieldType::Float, 0},
    {"JSQZ", "结算期至", db::FieldType::DateTime, 0}, {"BMMC", "部门", db::FieldType::String, 50},
    {"JBRMC", "经办人", db::FieldType::String, 10},  {"BZ", "备注", db::FieldType::String, 50},
};

} // namespace

TFormCX_CQWFKJL::TFormCX_CQWFKJL(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormCX_CQWFKJL"));
    setWindowTitle(QStringLiteral("客户超期未付款记录"));
    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    btContinue = new QPushButton(QStringLiteral("继续销售(&O)"), this);
    btContinue->setObjectName(QStringLiteral("btContinue"));
    btStop = new QPushButton(QStringLiteral("停止销售(&C)"), this);
    btStop->setObjectName(QStringLiteral("btStop"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btContinue);
    buttons->addWidget(btStop);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(buttons);
    resize(860, 420);
    connect(btContinue, &QPushButton::clicked, this, &QDialog::accept);
    connect(btStop, &QPushButton::clicked, this, &QDialog::reject);
    // Stopping is the default answer, so a stray Enter does not let the sale go on unless
    // btContinue itself has the focus.
    btStop->setDefault(true);
}

std::unique_ptr<TFormCX_CQWFKJL> TFormCX_CQWFKJL::CreateForCustomer(QWidget *owner, const QString &code, const QString &name)
{
    std::unique_ptr<TFormCX_CQWFKJL> form(new TFormCX_CQWFKJL(owner));
    form->setWindowTitle(form->windowTitle() + QLatin1Char('-') + name);
    form->fill(code);
    return form;
}

void TFormCX_CQWFKJL::fill(const QString &code)
{
    const Result<QList<OverdueItem>> items = ReadOverdueReceivables(FormDM->MainConnection, code);
    if (!items) {
        m_readFailed = true;
        ui::ShowError(this, QStringLiteral("读取客户超期未付款记录失败！"), items.message());
        return;
    }
    // Leaves m_hasRows false and the dataset without fields, so the window must not be shown in
    // this case.
    if (items->isEmpty())
        return;
    for (const ItemField &field : ItemFields)
        SQL_Items.addField(QString::fromLatin1(field.name), field.type, field.size, field.type == db::FieldType::Float ? 2 : -1);
    SQL_Items.createDataset();
    for (int column = 0; column < SQL_Items.fieldCount(); ++column) {
        SQL_Items.fieldInfo(column).displayLabel = QString::fromUtf8(ItemFields[column].label);
        if (ItemFields[column].type == db::FieldType::DateTime)
            SQL_Items.fieldInfo(column).displayFormat = QStringLiteral("yyyy-mm-dd");
        else if (ItemFields[column].type == db::FieldType::Float)
            SQL_Items.fieldInfo(column).displayFormat = QStringLiteral("0.00");
    }
    for (const OverdueItem &item : items.value()) {
        SQL_Items.append();
        // Written by position in the order of ItemFields: the sixth value, item.toSettle, lands in
        // YJS and the eighth, item.open, in WJS.
        const QVariantList values{int(item.source), item.date,   item.kindName(), item.number, item.summary,
                                  item.toSettle,     item.settled, item.open,      item.due,    item.department,
                                  item.handler,      item.remark};
        for (int column = 0; column < values.size(); ++column)
            SQL_Items.field(column).setValue(values[column]);
        SQL_Items.post();
    }
    m_hasRows = true;
    // Without the right the button is hidden, and the ways left to close the window all reject,
    // which stops the sale.
    btContinue->setVisible(!OtherRightDenied(nullptr, SellToOverdueRight));
    // The appends leave the cursor on the last item; the list should open at the top.
    SQL_Items.first();
    DBGridEh1->setDataset(&SQL_Items);
    DBGridEh1->setColumnVisible(DBGridEh1->columnOf(QStringLiteral("SORT")), false);
    (void)ApplyGridLayout(*DBGridEh1);
    SetupGridFooter(*DBGridEh1, QStringLiteral("ID"), QStringLiteral("YJS,EJS,WJS"));
}

bool OverdueCheckAllowsSale(QWidget *owner, const QString &code, const QString &name)
{
    const std::unique_ptr<TFormCX_CQWFKJL> form = TFormCX_CQWFKJL::CreateForCustomer(owner, code, name);
    // Tested before HasRows, because that is also false after a failed read and would let the sale
    // through.
    if (form->readFailed())
        return false;
    // The window runs only when there are rows; otherwise the first operand already answers true.
    return !form->HasRows() || form->exec() == QDialog::Accepted;
}
