#pragma once
// The cash drawer: the ESC/POS pulse that the settings choose (DrawerCommand) sent to the
// drawer's port (DrawerPort). Ports lead where the receipt printer's do (Receipts.h), plus:
//   "USBn"  the device path of "Default.ini" section Ports, by default /dev/usb/lp(n-1); the
//           printer is on line when that device exists and opens for writing
//   "COMn"  a serial port (section Ports, by default /dev/ttyS(n-1)) at DrawerBaud, kept open
//   "驱动"   the default print queue, fed in raw mode
//   "指令"   DrawerCommand run as a program, without a shell and without arguments
// Any other port, an empty one included, does nothing.
#include "platform/Outcome.h"

#include <QByteArray>
#include <QString>

inline const QString DrawerProgramPort = QStringLiteral("指令");

// The pulse chosen by the first two characters of the command choice read as a number
// ("03:Chr(27)+..."): seven known pulses; any other number, or none, gives the fourth.
QByteArray DrawerPulseBytes(const QString &commandChoice);

// Opens the drawer by the settings. The failure's message is the whole text the operator reads:
// "弹出钱箱失败！原因：" with the reason, or the on-line messages of a USB printer.
Outcome SendDrawerPulse();

// SendDrawerPulse for the counter screens and the settings dialog: a failure is shown (caption
// "提示").
void OpenCashDrawer();
