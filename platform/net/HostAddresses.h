#pragma once
// This computer's name and interface addresses, and numeric addresses as text, on the system's
// own calls: the start needs them for the operation log, before anything loads Qt Network.
#include <QList>
#include <QString>

namespace net {

struct InterfaceAddress {
    QString text; // numeric form, "192.168.1.5" or "fe80::1"
    bool ipv4 = false;
    bool loopback = false;
};

QString LocalHostName();
// The addresses of this computer's interfaces that are up, in the order the system lists them.
QList<InterfaceAddress> LocalAddresses();

// Whether the text is an IPv4 (dotted quad) or IPv6 address; an IPv6 scope ("%eth0") is allowed.
bool IsNumericAddress(const QString &text);
// 127.0.0.0/8, ::1 and IPv4-mapped 127.x; false for anything that is not an address.
bool IsLoopbackAddress(const QString &text);
// A loopback address or one of this computer's (the same family and bytes).
bool IsLocalAddress(const QString &text);

} // namespace net
