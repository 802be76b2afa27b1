#pragma once
// The customer displays (顾显) a counter drives over a serial port: the baud rate and the command
// bytes of each supported model. What is shown is chosen by a kind: 2 the amount due, 3 the amount
// received, 4 the change, 5 clear.
#include <QByteArray>
#include <QString>

namespace devices {

enum CustomerDisplayKind { DisplayDue = 2, DisplayReceived = 3, DisplayChange = 4, DisplayClear = 5 };

// 2400 or 9600 for the models known by that speed; 0 for any other model.
int CustomerDisplayBaud(const QString &model);

// The bytes that show the amount (2 decimals, its last 8 characters) on the model; empty for a
// model the program does not know.
QByteArray CustomerDisplayBytes(const QString &model, int kind, double amount);

} // namespace devices
