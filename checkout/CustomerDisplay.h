#pragma once
// The customer display (顾显) of the counter: opened once on the serial port of "Default.ini"
// Public GXPort at the speed of the model GXType, then sent the amount due, received, the change
// or a clear (platform/devices/CustomerDisplay.h has the models' bytes). A port name "COMn" leads
// where section Ports says, by default /dev/ttyS(n-1), whatever the number of digits. A model the
// program does not know opens no port and shows nothing.
#include "platform/Outcome.h"

#include <QString>
#include <memory>

class QWidget;
namespace devices {
class SerialLine;
}

class CustomerDisplay {
public:
    CustomerDisplay();
    ~CustomerDisplay(); // releases the port
    CustomerDisplay(const CustomerDisplay &) = delete;
    CustomerDisplay &operator=(const CustomerDisplay &) = delete;

    // Nothing without a model or a port, or for an unknown model (success, nothing opened).
    // A port that does not open fails with "打开" + port + "端口(顾显)失败！"; the display then
    // stays silent for the run. An open display is not opened again.
    Outcome open(const QString &model, const QString &port);
    // open() with the login state's DisplayModel and DisplayPort; the failure is shown once
    // (caption "提示：", warning) and the screen goes on without the display.
    void OpenDisplay(QWidget *parent);
    // The amount of the kind (devices::CustomerDisplayKind); nothing unless the display is open.
    void SendToDisplay(int kind, double amount);
    void close();

    bool isOpen() const;
    int baudRate() const; // of the open port; 0 when closed

private:
    QString m_model;
    std::unique_ptr<devices::SerialLine> m_port;
    bool m_tried = false; // a failed opening is not retried
};
