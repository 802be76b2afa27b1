/*
 * Joins the shared document behaviour to a modal dialog that owns the datasets, and routes both
 * ways of leaving it, Esc and the close button, through the same question about unsaved data.
 */
#include "core/forms/DocumentDialog.h"

#include "core/DataModule.h"

#include <QCloseEvent>
#include <QPushButton>

// The frame base is constructed before the dataset members, so its constructor may only bind the
// references, not use them.
DocumentDialog::DocumentDialog(QWidget *owner, const QString &kindCode, const QString &title)
    : QDialog(owner), DocumentFrame(this, kindCode, title, SQL_ZB, SQL_MX), SQL_ZB(&FormDM->MainConnection),
      SQL_MX(&FormDM->MainConnection), SQL_KEY_HOT(&FormDM->MainConnection), SQL_SP(&FormDM->MainConnection)
{
    setWindowTitle(title);
}

DocumentDialog::~DocumentDialog()
{
    // The child controls die in the QWidget destructor, after the datasets; a late signal from
    // them would reach destroyed members.
    DetachControls();
}

void DocumentDialog::Edit_IDChange()
{
    // A changed number no longer belongs to the loaded rows, so they are closed at once;
    // m_idChanged lets Edit_IDExit load the new one.
    SQL_ZB.close();
    SQL_MX.close();
    m_idChanged = true;
    refreshTotals();
    ShowApprovalState();
}

void DocumentDialog::openDocument(const QString &id)
{
    OpenKindTables(id);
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
