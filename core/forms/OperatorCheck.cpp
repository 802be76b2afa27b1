/*
 * Turns a login result into the dialog's reply and loads the account-set box; the wrong-password
 * count belongs to the caller, so it lasts across attempts.
 */
#include "core/forms/OperatorCheck.h"
#include "platform/ui/Messages.h"

#include <QComboBox>
#include <QSignalBlocker>

bool AcceptOperator(QWidget *dialog, LoginResult result, const QString &message, int &wrongPasswords, int limit,
                    const std::function<void()> &atLimit)
{
    const QString caption = QStringLiteral("提示");
    switch (result) {
    case LoginResult::Ok:
        return true;
    case LoginResult::WrongPassword:
        // Counted before the comparison: with a limit of 3 and a count of 2, this attempt makes 3
        // and runs atLimit.
        if (++wrongPasswords >= limit)
            atLimit();
        else
            ui::ShowMsg(dialog, QStringLiteral("[登录密码]不正确,请重新填写!"), caption, ui::IconWarning);
        return false;
    case LoginResult::DatabaseError:
        ui::ShowMsg(dialog, message, caption, ui::IconError);
        return false;
    default:
        ui::ShowMsg(dialog, message, caption, ui::IconWarning);
        return false;
    }
}

void ShowAccountSets(QComboBox *box, const QList<AccountSetRow> &sets)
{
    // Without the blocker, clear(), the first addItem() and setCurrentIndex() could signal index
    // changes.
    const QSignalBlocker block(box);
    box->clear();
    for (const AccountSetRow &row : sets)
        box->addItem(row.name);
    if (!sets.isEmpty())
        box->setCurrentIndex(PreselectedAccountSet(sets));
}
