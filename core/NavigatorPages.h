#pragma once
// The pages of the back office's start page, made by the program itself as plain rich text (no
// frames, no scripts): the section menu with the contact block, and one page per business area
// whose pictures link to the main-menu items. A link "ShowForm" + four digits carries a command
// code that the start page hands to the main window's menu handler.
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The menu item a command code stands for; empty for a code outside the command table.
QString NavigatorMenuItem(int code);
// Every code of the command table, ascending.
QList<int> NavigatorCommandCodes();

// The command code of a link address that contains "ShowForm": its last four characters as a
// number, 0 when they are none. Nothing for any other address.
std::optional<int> NavigatorLinkCode(const QString &address);

// The sections of the start page, in menu order.
int NavigatorSectionCount();
QString NavigatorSectionTitle(int section);   // "采购管理" ...
QString NavigatorSectionAddress(int section); // "cggl.htm" ...
int NavigatorSectionOf(const QString &address); // -1 for an address that is no section page
inline constexpr int NavigatorFirstSection = 1; // the page shown first: 销售管理
// The command codes a section page links, in page order.
QList<int> NavigatorSectionCodes(int section);
QString NavigatorSectionHtml(int section);

// "Default.ini" OEM/QQ: the contact list, items "number|name" separated by ",", in random order
// and trimmed; empty items and items without a number are left out.
QStringList ShuffleContacts(const QString &list, QRandomGenerator &random);
inline constexpr int ShownContactCount = 5;
// The first number of a phone text whose numbers are joined by "、".
QString FirstPhone(const QString &phones);

struct ContactBlock {
    QStringList contacts;  // shuffled; the first ShownContactCount are shown
    bool online = false;   // contacts show only while the computer is online
    QString chatAddress;   // the web-chat page a contact link opens
    QString website;
    QString phones;
};
// The contact block below the section menu: the SMS link, the online contacts, the web site and
// the first phone number. Every text is escaped, so settings cannot add markup or links.
QString ContactBlockHtml(const ContactBlock &block);
// The section menu with the current section marked, and the contact block below it.
QString NavigatorMenuHtml(int currentSection, const QString &contactBlock);
// The style sheet of the pages.
QString NavigatorStyleSheet();
// The picture of a contact link ("images/kefu.gif").
inline const QString ContactPictureName = QStringLiteral("images/kefu.gif");

// Whether the computer reaches the internet. The system's network information decides; when it
// cannot tell, the computer counts as offline. Tests replace it.
bool SystemInternetConnected();
inline std::function<bool()> InternetConnected = SystemInternetConnected;

// The contact block of this installation: OEM/QQ, the chat address OEM/QQChat, the vendor's web
// site and phones, and the internet state now.
ContactBlock InstalledContactBlock(QRandomGenerator &random);
