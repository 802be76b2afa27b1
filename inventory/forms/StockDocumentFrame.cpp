#include "inventory/forms/StockDocumentFrame.h"

#include "core/DataModule.h"
#include "core/EntryChecks.h"
#include "core/forms/DocumentControls.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace document_form;

StockDocumentFrame::StockDocumentFrame(QWidget *window, const StockDocKind &kind, db::Dataset &header, db::Dataset &lines)
    : DocumentFrame(window, kind.code, kind.printTitle.isEmpty() ? kind.caption : kind.printTitle, header, lines), m_kind(kind), m_window(window), m_header(header),
      m_lines(lines)
{
}

QWidget *StockDocumentFrame::buildHeaderBoxes(QComboBox **warehouse, bool wideLabels, QGridLayout *&grid, int remarkRow)
{
    auto *panel = new QWidget(m_window);
    grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    DBLookupComboboxEh_BM = comboBox(m_window, QStringLiteral("DBLookupComboboxEh_BM"), LockedTag);
    DBLookupComboboxEh_JBR = comboBox(m_window, QStringLiteral("DBLookupComboboxEh_JBR"), LockedTag);
    int column = 0;
    const auto add = [&](const QString &wide, const QString &narrow, QWidget *box) {
        grid->addWidget(new QLabel(wideLabels ? wide : narrow, m_window), 0, column++);
        grid->addWidget(box, 0, column++);
    };
    add(QStringLiteral("部    门："), QStringLiteral("部  门："), DBLookupComboboxEh_BM);
    if (warehouse) {
        *warehouse = comboBox(m_window, QStringLiteral("DBLookupComboboxEh_CK"), LockedTag);
        add(QStringLiteral("仓    库："), QStringLiteral("仓  库："), *warehouse);
    }
    add(QStringLiteral("经 办 人："), QStringLiteral("经办人："), DBLookupComboboxEh_JBR);
    DBMemo_BZ = remarkBox(m_window);
    DBMemo_BZ->setToolTip(QStringLiteral("Ctrl+Enter 换行"));
    grid->addWidget(new QLabel(QStringLiteral("备注："), m_window), remarkRow, 0);
    grid->addWidget(DBMemo_BZ, remarkRow, 1, 1, 5);
    return panel;
}

QWidget *StockDocumentFrame::buildApprovalFooter()
{
    auto *panel = new QWidget(m_window);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    DBEdit_ZDR = box(panel, QStringLiteral("DBEdit_ZDR"), true);
    DBEdit_SHR = box(panel, QStringLiteral("DBEdit_SHR"), true);
    row->addWidget(new QLabel(QStringLiteral("制 单 人："), panel));
    row->addWidget(DBEdit_ZDR);
    row->addWidget(new QLabel(QStringLiteral("审核人："), panel));
    row->addWidget(DBEdit_SHR);
    btOK = ui::PushButton("btOK", QStringLiteral("审核通过(&T)"), panel);
    btNotOK = ui::PushButton("btNotOK", QStringLiteral("取消审核(&Q)"), panel);
    btDYPZ = ui::PushButton("btDYPZ", QStringLiteral("调阅凭证(&L)"), panel);
    btDYPZ->setVisible(m_kind.vouchered);
    for (QPushButton *button : {btOK, btNotOK, btDYPZ})
        row->addWidget(button);
    row->addStretch();
    return panel;
}

void StockDocumentFrame::openDocument(const QString &id)
{
    const db::Params params{{QStringLiteral("ID"), id}};
    if (!m_header.open(QStringLiteral("select * from ") + m_kind.headerTable() + QStringLiteral(" where ID=:ID"), params)
        || !m_lines.open(QStringLiteral("select * from ") + m_kind.lineTable() + QStringLiteral(" where ID=:ID order by XH"), params)) {
        ui::ShowMsg(m_window, m_header.lastError() + m_lines.lastError());
        return;
    }
    if (!id.isEmpty() && m_header.isEmpty())
        (void)AppendNewHeader(id);
}

void StockDocumentFrame::tbDeleteClick()
{
    DeleteAsked(approved(), [this](const QString &id) { return DeleteStockDocument(FormDM->MainConnection, m_kind, id); });
}

bool StockDocumentFrame::reversalRefused()
{
    return m_kind.vouchered
        && WarnIf(m_window, !m_header[QStringLiteral("PZH")].asString().isEmpty(), QStringLiteral("该单已记帐，取消审核前，请先反记帐(编制)！"));
}

Outcome StockDocumentFrame::postDocument(bool approving)
{
    return PostStockDocument(FormDM->MainConnection, m_kind, m_header, m_lines, m_stockDept, approving);
}
