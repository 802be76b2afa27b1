/*
 * Builds the dialog behind the four analyses of a partner's balance and fills it. The constructor
 * only sets up the window; fill must follow to declare the fields and read the rows, and
 * CreateForPartner runs the two in that order.
 */
#include "queries/forms/FormJS301.h"

#include "core/DataModule.h"
#include "platform/ui/Messages.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Indexed by the numeric value of OpenBalance, so the names must stay in that enum's order.
const char *const ObjectNames[] = {"FormJS301", "FormJS302", "FormJS303", "FormJS304"};

} // namespace

OpenDocumentsDialog::OpenDocumentsDialog(QWidget *owner, OpenBalance balance, const QString &partnerName)
    : GridReportDialog(owner, QLatin1String(ObjectNames[int(balance)]),
                       OpenDocumentsKindOf(balance).caption + QLatin1Char('-') + partnerName, 0),
      m_balance(balance)
{
    if (OpenDocumentsKindOf(balance).storedValue) {
        StatusBar1 = new QLabel(QStringLiteral("说明：预收帐款余额 ＝ 未结算 + 充值 －消费"), this);
        StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
        body()->addWidget(StatusBar1);
    }
    resize(900, 480);
}

bool OpenDocumentsDialog::fill(const QString &partnerCode)
{
    DeclareOpenDocumentFields(ClientDataSet1, m_balance);
    const Outcome filled = showRows(
        [&] { return FillOpenDocuments(FormDM->MainConnection, ClientDataSet1, m_balance, partnerCode, ServerToday); });
    // The message belongs to the parent widget, because CreateForPartner discards this dialog when
    // fill returns false.
    if (!filled)
        ui::ShowError(parentWidget(), QStringLiteral("读取数据失败！"), filled.message());
    return filled.ok();
}
