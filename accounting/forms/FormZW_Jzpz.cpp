#include "accounting/forms/FormZW_Jzpz.h"

#include "core/WindowRegistry.h"

#include <QCloseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace {
const QString Caption = QStringLiteral("登记记帐凭证(单)");
}

TFormZW_Jzpz::TFormZW_Jzpz(QWidget *owner) : QWidget(owner), VoucherFrame(this, false)
{
    setObjectName(QStringLiteral("FormZW_Jzpz"));
    setWindowTitle(Caption);
    BuildVoucherControls(new QVBoxLayout(this), QStringLiteral("双击 = > 选择科目"));
}

TFormZW_Jzpz *TFormZW_Jzpz::CreateForDoc(QWidget *, const QString &id)
{
    auto *window = qobject_cast<TFormZW_Jzpz *>(ShowChildWindow(QStringLiteral("TFormZW_Jzpz")));
    if (window)
        window->showDocumentNumber(id);
    return window;
}

void TFormZW_Jzpz::closeEvent(QCloseEvent *event)
{
    (void)AcceptClose(event);
}

TFormZW_JzpzShow::TFormZW_JzpzShow(QWidget *owner, const QString &id) : QDialog(owner), VoucherFrame(this, true)
{
    setObjectName(QStringLiteral("FormZW_JzpzShow"));
    setWindowTitle(Caption);
    BuildVoucherControls(new QVBoxLayout(this), QStringLiteral("双击 => 选择科目"));
    resize(800, 480);
    showDocumentNumber(id);
}

TFormZW_JzpzShow *TFormZW_JzpzShow::CreateForDoc(QWidget *owner, const QString &id)
{
    return new TFormZW_JzpzShow(owner, id);
}

void TFormZW_JzpzShow::closeEvent(QCloseEvent *event)
{
    (void)AcceptClose(event);
}

void TFormZW_JzpzShow::reject()
{
    if (FormCloseQuery(approved()))
        QDialog::reject();
}
