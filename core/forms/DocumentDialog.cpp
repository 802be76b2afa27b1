#include "core/forms/DocumentDialog.h"

#include "core/DataModule.h"
#include "core/forms/DocumentControls.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

DocumentDialog::DocumentDialog(QWidget *owner, const QString &kindCode, const QString &title)
    : QDialog(owner), DocumentFrame(this, kindCode, title, SQL_ZB, SQL_MX), SQL_ZB(&FormDM->MainConnection),
      SQL_MX(&FormDM->MainConnection), SQL_KEY_HOT(&FormDM->MainConnection), SQL_SP(&FormDM->MainConnection), m_kindCode(kindCode)
{
    setWindowTitle(title);
}

DocumentDialog::~DocumentDialog()
{
    DetachControls();
}

void DocumentDialog::Edit_IDChange()
{
    SQL_ZB.close();
    SQL_MX.close();
    m_idChanged = true;
    refreshTotals();
    ShowApprovalState();
}

void DocumentDialog::openDocument(const QString &id)
{
    const db::Params params{{QStringLiteral("ID"), id}};
    if (!SQL_ZB.open(QStringLiteral("select * from ") + m_kindCode + QStringLiteral("_ZB where ID=:ID"), params)
        || !SQL_MX.open(QStringLiteral("select * from ") + m_kindCode + QStringLiteral("_MX where ID=:ID order by XH"), params)) {
        ui::ShowMsg(this, SQL_ZB.lastError() + SQL_MX.lastError());
        return;
    }
    if (!id.isEmpty() && SQL_ZB.isEmpty())
        (void)AppendNewHeader(id);
}

QWidget *DocumentDialog::BuildApprovalFooter(QHBoxLayout *&row)
{
    auto *panel = new QWidget(this);
    row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    DBEdit_ZDR = document_form::box(panel, QStringLiteral("DBEdit_ZDR"), true);
    DBEdit_SHR = document_form::box(panel, QStringLiteral("DBEdit_SHR"), true);
    row->addWidget(new QLabel(QStringLiteral("制 单 人："), panel));
    row->addWidget(DBEdit_ZDR);
    row->addWidget(new QLabel(QStringLiteral("审核人："), panel));
    row->addWidget(DBEdit_SHR);
    btOK = ui::PushButton("btOK", QStringLiteral("审核通过(&T)"), panel);
    btNotOK = ui::PushButton("btNotOK", QStringLiteral("取消审核(&Q)"), panel);
    row->addWidget(btOK);
    row->addWidget(btNotOK);
    return panel;
}

void DocumentDialog::ShowMakerAndApprover()
{
    const bool open = documentOpen();
    DBEdit_ZDR->setText(open ? SQL_ZB[QStringLiteral("ZDR")].asString() : QString());
    DBEdit_SHR->setText(open ? SQL_ZB[QStringLiteral("SHR")].asString() : QString());
}

void DocumentDialog::ShowApprovalState()
{
    (void)ShowApprovalControls(btOK, {btNotOK});
}

void DocumentDialog::closeEvent(QCloseEvent *event)
{
    (void)AcceptClose(event);
}

void DocumentDialog::reject()
{
    if (FormCloseQuery(approved()))
        QDialog::reject();
}
