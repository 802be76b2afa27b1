#pragma once
// What the dialogs that check an operator (login, re-login, account-set switch) share: how they
// answer CheckOperator (the refusal shown, wrong passwords counted) and their account-set box.
#include "core/Login.h"

#include <functional>

class QComboBox;
class QWidget;

// True when the operator was accepted. A wrong password counts; the one that brings the count to
// `limit` runs `atLimit` instead of the message.
bool AcceptOperator(QWidget *dialog, LoginResult result, const QString &message, int &wrongPasswords, int limit,
                    const std::function<void()> &atLimit);

// Fills the box with the account sets' names, the preselected one current, without signals.
void ShowAccountSets(QComboBox *box, const QList<AccountSetRow> &sets);
