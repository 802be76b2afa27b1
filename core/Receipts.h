#pragma once
// Receipt formats and receipt printing. A receipt format (extension ".qmx" by convention) is a
// settings-file text: section Public with the port and the blank lines, and the lines of the
// sections Title (T0, T1 ...), Data (D0 ..., printed for every document line) and Footer
// (F0 ...), each with its Count. Lines hold variables between the separators of the settings,
// "[name]" or "[name,width]", the width counted in bytes of the system code page.
//
// A receipt goes to the printer as raw ESC/POS bytes: the port names "LPT1" ... and "COM1" ...
// lead where the installation's "Default.ini" section Ports says (LPT1=/dev/usb/lp0,
// COM1=serial:/dev/ttyUSB0,9600, LPT2=queue:POS58; see devices::PortTarget), by default LPTn to
// /dev/lp(n-1) and COMn to the serial port /dev/ttyS(n-1); "驱动" is the print queue named by
// XPPrinter (the default queue when it is empty or unknown), fed in raw mode.
#include "platform/Outcome.h"
#include "platform/db/Dataset.h"
#include "platform/devices/RawPort.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class IniFile;

inline const QString ReceiptDriverPort = QStringLiteral("驱动");
inline const QString DefaultReceiptPort = QStringLiteral("LPT1");

// The line with every variable replaced: a text value is left-aligned in its width (a double-byte
// character that the width would cut becomes a blank), a number right-aligned, with fewer decimals
// when it is too wide and never cut (a header's zero reads 0.00, a line's is blank); a name that
// is no variable stands for itself. Fails when a width is not a number.
Result<QString> FillReceiptLine(db::Dataset &header, db::Dataset &line, const QString &text);

// The whole receipt as the printer takes it. Title lines are filled on the line where the line
// dataset stands, data lines on each line in turn, footer lines on the first line; the dataset is
// left where it stood. Fails when a line cannot be filled.
Result<QByteArray> BuildReceipt(db::Dataset &header, db::Dataset &lines, const IniFile &format);

QString ReceiptPortName(const IniFile &format); // XPPort, "LPT1" when missing
// Where a port name leads; an unknown name leads nowhere (a device target without an address).
devices::PortTarget DevicePortTarget(const QString &portName);
devices::PortTarget ReceiptPortTarget(const IniFile &format);
// Why a send to the named port failed, as the operator reads it: "未能打开LPT1端口！" (or
// "未能写入…", or "没有正确安装打印机驱动程序！" for a print queue), then the system's words.
QString PortFailureText(const QString &port, const devices::PortTarget &target, const devices::SendResult &result);

// Sends one receipt to its port: built whole first, so that a receipt that cannot be built prints
// nothing. The failure's message is the reason ("未能打开LPT1端口！" and the system's words).
Outcome SendReceipt(db::Dataset &header, db::Dataset &lines, const IniFile &format);
// SendReceipt for the windows that print: a failure shows "打印失败！原因：" with the reason
// (caption "提示") and gives false.
bool PrintReceipt(db::Dataset &header, db::Dataset &lines, const IniFile &format);

// A receipt format as its designer edits it.
struct ReceiptFormatText {
    QString port = DefaultReceiptPort;
    QString blankLinesBefore = QStringLiteral("0"); // KH_BT, as typed
    QString blankLinesAfter = QStringLiteral("0");  // KH_BW, as typed
    bool autoCut = false;                           // QZ_Auto
    QStringList title, data, footer;
};
ReceiptFormatText ReadReceiptFormat(const IniFile &format);
// Rewrites the four sections (XPPrinter, which the designer does not show, is kept); fails when
// the file could not be written.
Outcome WriteReceiptFormat(IniFile &format, const ReceiptFormatText &text);

struct ReceiptVariableInfo {
    QString name;
    QString meaning;
};
// Every receipt variable with its meaning, in the order the designer's help lists them.
QList<ReceiptVariableInfo> ReceiptVariables();
