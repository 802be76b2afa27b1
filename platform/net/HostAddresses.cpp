/*
 * Reduces addresses, whether typed as text or listed by the system, to a family and its raw bytes,
 * and answers the public questions on that form. Different spellings of one address thus compare
 * equal, as "::1" and "0:0:0:0:0:0:0:1" do.
 */
#include "platform/net/HostAddresses.h"

#include <QSysInfo>
#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <optional>

namespace net {

namespace {

// An address in binary form, the family's bytes only.
struct Binary {
    int family = AF_UNSPEC;
    // The zero fill matters: an IPv4 address uses four bytes, yet the comparison covers all 16.
    unsigned char bytes[16] = {};
    bool operator==(const Binary &other) const
    {
        return family == other.family && std::memcmp(bytes, other.bytes, sizeof bytes) == 0;
    }
};

std::optional<Binary> parse(const QString &text)
{
    // Drops the scope, so "fe80::1%eth0" is parsed as "fe80::1" and the interface plays no part in
    // comparisons.
    const QByteArray plain = text.section(QLatin1Char('%'), 0, 0).toLatin1();
    Binary address;
    for (const int family : {AF_INET, AF_INET6})
        if (inet_pton(family, plain.constData(), address.bytes) == 1) {
            address.family = family;
            return address;
        }
    return std::nullopt;
}

std::optional<Binary> fromSocket(const sockaddr *socket)
{
    Binary address;
    // getifaddrs may list entries with no address or with another family, such as link-layer ones;
    // these are skipped.
    if (!socket || (socket->sa_family != AF_INET && socket->sa_family != AF_INET6))
        return std::nullopt;
    address.family = socket->sa_family;
    if (address.family == AF_INET)
        std::memcpy(address.bytes, &reinterpret_cast<const sockaddr_in *>(socket)->sin_addr, 4);
    else
        std::memcpy(address.bytes, &reinterpret_cast<const sockaddr_in6 *>(socket)->sin6_addr, 16);
    return address;
}

bool isLoopback(const Binary &address)
{
    static const unsigned char v6Loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static const unsigned char v4Mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (address.family == AF_INET)
        return address.bytes[0] == 127;
    return std::memcmp(address.bytes, v6Loopback, 16) == 0
           || (std::memcmp(address.bytes, v4Mapped, 12) == 0 && address.bytes[12] == 127);
}

QString textOf(const Binary &address)
{
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(address.family, address.bytes, text, sizeof text);
    return QString::fromLatin1(text);
}

QList<Binary> interfaceAddresses()
{
    QList<Binary> found;
    ifaddrs *list = nullptr;
    // On failure the list is empty, and IsLocalAddress then recognises loopback addresses only.
    if (getifaddrs(&list) != 0)
        return found;
    for (const ifaddrs *entry = list; entry; entry = entry->ifa_next)
        if (entry->ifa_flags & IFF_UP)
            if (const std::optional<Binary> address = fromSocket(entry->ifa_addr))
                found << *address;
    // The entries were copied into found, so the system's list can be released here.
    freeifaddrs(list);
    return found;
}

} // namespace

QString LocalHostName()
{
    return QSysInfo::machineHostName();
}

QList<InterfaceAddress> LocalAddresses()
{
    QList<InterfaceAddress> addresses;
    for (const Binary &address : interfaceAddresses())
        addresses << InterfaceAddress{textOf(address), address.family == AF_INET, isLoopback(address)};
    return addresses;
}

bool IsNumericAddress(const QString &text)
{
    return parse(text).has_value();
}

bool IsLoopbackAddress(const QString &text)
{
    const std::optional<Binary> address = parse(text);
    return address && isLoopback(*address);
}

bool IsLocalAddress(const QString &text)
{
    const std::optional<Binary> address = parse(text);
    return address && (isLoopback(*address) || interfaceAddresses().contains(*address));
}

} // namespace net
