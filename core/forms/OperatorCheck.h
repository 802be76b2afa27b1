#pragma once
// How the dialogs that check an operator (login, re-login, account-set switch) answer
// CheckOperator: the refusal shown, wrong passwords counted.
#include "core/Login.h"

#include <functional>

class QWidget;

// True when the operator was accepted. A wrong password counts; the one that brings the count to
// `limit` runs `atLimit` instead of the message.
bool AcceptOperator(QWidget *dialog, LoginResult result, const QString &message, int &wrongPasswords, int limit,
                    const std::function<void()> &atLimit);
