/*
 * Drives the customer display through a serial line that this object owns. open() resolves the
 * port and keeps the line once it works, SendToDisplay() turns an amount into the model's bytes
 * and writes them, and close() or destruction drops the line. Sending checks isOpen() first, so
 * the sale can call it with or without a display.
 */
#include "checkout/CustomerDisplay.h"

#include "core/Receipts.h"
#include "core/Settings.h"
#include "platform/devices/CustomerDisplay.h"
#include "platform/devices/SerialLine.h"
#include "platform/ui/Messages.h"


namespace {

// A display's commands are a few bytes: a write that has not gone out by then is given up.
constexpr int WriteTimeoutMs = 1000;

} // namespace

CustomerDisplay::CustomerDisplay() = default;

CustomerDisplay::~CustomerDisplay()
{
    close();
}

Outcome CustomerDisplay::open(const QString &model, const QString &port)
{
    if (isOpen() || m_tried)
        return {};
    const int baud = devices::CustomerDisplayBaud(model);
    if (model.isEmpty() || port.trimmed().isEmpty() || baud == 0)
        return {};
    // Set after the configuration checks, so missing settings do not use up the one attempt. It is
    // set on success too, and close() leaves it set.
    m_tried = true;
    const devices::PortTarget target = DevicePortTarget(port.trimmed());
    auto serial = std::make_unique<devices::SerialLine>();
    if (target.kind != devices::PortTarget::Kind::Serial || target.address.isEmpty() || !serial->open(target.address, baud))
        return Outcome::failure(QStringLiteral("打开") + port + QStringLiteral("端口(顾显)失败！"));
    // The model is kept because SendToDisplay() needs it to choose the bytes.
    m_model = model;
    m_port = std::move(serial);
    return {};
}

void CustomerDisplay::OpenDisplay(QWidget *parent)
{
    if (const Outcome opened = open(DisplayModel, DisplayPort); !opened)
        ui::ShowMsg(parent, opened.message(), ui::DefaultCaption, ui::IconWarning);
}

void CustomerDisplay::SendToDisplay(int kind, double amount)
{
    if (!isOpen())
        return;
    const QByteArray bytes = devices::CustomerDisplayBytes(m_model, kind, amount);
    if (bytes.isEmpty())
        return;
    // A failed write is logged and not returned, so it does not hold up the sale.
    if (!m_port->write(bytes, WriteTimeoutMs))
        qWarning("the customer display on %s took no command: %s", qPrintable(m_port->portName()),
                 qPrintable(m_port->errorString()));
}

void CustomerDisplay::close()
{
    m_port.reset();
}

bool CustomerDisplay::isOpen() const
{
    return m_port && m_port->isOpen();
}

int CustomerDisplay::baudRate() const
{
    return isOpen() ? m_port->baudRate() : 0;
}
