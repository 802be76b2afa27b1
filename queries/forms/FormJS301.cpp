#include "queries/forms/FormJS301.h"

#include "core/DataModule.h"
#include "core/ExcelExport.h"
#include "core/GridLayout.h"
#include "core/PrintVariables.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char *const ObjectNames[] = {"FormJS301", "FormJS302", "FormJS303", "FormJS304"};

} // namespace

OpenDocumentsDialog::OpenDocumentsDialog(QWidget *owner, OpenBalance balance, const QString &partnerName)
    : QDialog(owner), m_balance(balance)
{
    const OpenDocumentsKind &kind = OpenDocumentsKindOf(balance);
    setObjectName(QLatin1String(ObjectNames[int(balance)]));
    setWindowTitle(kind.caption + QLatin1Char('-') + partnerName);
    tbDC = ui::ToolButton("tbDC", QStringLiteral("导出[&O]"), this);
    tbPrint = ui::ToolButton("tbPrint", QStringLiteral("打印[&P]"), this);
    tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ui::ToolBarRow(this, {tbDC, tbPrint, tbExit}));
    layout->addWidget(DBGridEh1, 1);
    if (kind.storedValue) {
        StatusBar1 = new QLabel(QStringLiteral("说明：预收帐款余额 ＝ 未结算 + 充值 －消费"), this);
        StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
        layout->addWidget(StatusBar1);
    }
    resize(900, 480);
    connect(tbDC, &QToolButton::clicked, this, &OpenDocumentsDialog::tbDCClick);
    connect(tbPrint, &QToolButton::clicked, this, &OpenDocumentsDialog::tbPrintClick);
    connect(tbExit, &QToolButton::clicked, this, &QDialog::reject);
}

bool OpenDocumentsDialog::fill(const QString &partnerCode)
{
    DeclareOpenDocumentFields(ClientDataSet1, m_balance);
    Outcome filled;
    {
        ui::WaitCursor wait;
        filled = FillOpenDocuments(FormDM->MainConnection, ClientDataSet1, m_balance, partnerCode, ServerToday);
        DBGridEh1->setDataset(&ClientDataSet1);
        (void)ApplyGridLayout(*DBGridEh1);
    }
    if (!filled)
        ui::ShowError(parentWidget(), QStringLiteral("读取数据失败！"), filled.message());
    return filled.ok();
}

void OpenDocumentsDialog::tbDCClick()
{
    (void)ExportToExcel(ClientDataSet1, windowTitle(), QStringLiteral("黑体"), 18, this);
}

void OpenDocumentsDialog::tbPrintClick()
{
    // The title left-aligned, A4 portrait.
    PrintGrid(windowTitle(), {}, QStringLiteral("制表日期：") + ServerToday.toString(QStringLiteral("yyyy-MM-dd")), 0, 0, 0, 9,
              ClientDataSet1, this);
}
