#pragma once
// The body of the counter program: start-up, the login with the counter caption, the front desk
// (modal: the program lives as long as it is open) and the shutdown.
#include <QString>

// `programFolder` is the folder of the program file. Returns the process exit code.
int RunPointOfSale(const QString &programFolder);
