#pragma once
// Acting on the logged-in operator without leaving the program: handing it over to another
// operator, changing one's own password, and the screen lock's password test.
#include "core/Login.h"
#include "platform/Outcome.h"

// Hands the running program to the operator of the typed name and password, checked as at login
// (CheckOperator). Only on Ok is the login state changed: "退出系统(后台)" is logged for the
// operator leaving, the new one applied (the administrator as "000" without rights), CostHidden
// set from his rights and "进入系统(后台)" logged.
LoginResult HandOverOperator(db::Connection &account, const QString &loginName, const QString &password,
                             QString &message);

// Changes the logged-in operator's own password after the old one matched the stored one (the
// administrator's empty AdminPassword stands for the initial password). The new one is stored
// protected and becomes the login state's password. A password the registry remembers for the
// operator's login is replaced by the new one (dropped when it cannot be protected), whether or
// not the registry is open.
Outcome ChangeOwnPassword(db::Connection &account, const QString &oldTyped, const QString &newTyped,
                          const QString &verify);

// The administrator has never chosen a password: the initial password of the installation
// still applies.
bool AdministratorUsesInitialPassword(db::Connection &account);

// The screen lock's test: the typed password against the login state's digest.
bool CurrentPasswordMatches(const QString &typed);
