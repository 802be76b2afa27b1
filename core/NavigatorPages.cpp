/*
 * Generates the HTML of the navigator: section pages with links to menu items, the section menu,
 * and the contact block. A link to a command is CommandPrefix plus a four-digit code;
 * NavigatorLinkCode reads the code back and NavigatorMenuItem turns it into a menu item name.
 * Links between sections carry a page address instead, which NavigatorSectionOf maps to the
 * section's number. The tables are built on first use and never changed. InstalledContactBlock
 * gathers the contact data that ContactBlockHtml renders, and NavigatorMenuHtml puts the result
 * below the menu.
 */
#include "core/NavigatorPages.h"
#include "core/DataModule.h"
#include "core/MenuTable.h"
#include "platform/net/Http.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Written into links by commandLink and ContactBlockHtml and searched for by NavigatorLinkCode, so
// all three have to share it.
const QString CommandPrefix = QStringLiteral("ShowForm");
// Used when the settings hold no chat address.
const QString DefaultChatAddress = QStringLiteral("https://wpa.qq.com/msgrd");

// Codes need exactly four digits, because NavigatorLinkCode reads the last four characters of a
// link. Several codes may open the same item: 2203 and 4101 both lead to JS_SKD. The names have to
// exist in MenuTable, or the link gets an empty caption.
const QHash<int, QString> &commandTable()
{
    static const QHash<int, QString> table = {
        {1101, "CG_DHD"}, {1102, "CG_RKD"}, {1201, "CG_THD"}, {1203, "JS_FKD"},
        {1801, "CG_DD_HZB"}, {1802, "CG_DD_MXB"}, {1803, "CG_KD_HZB"}, {1804, "CG_KD_MXB"}, {1805, "CG_JJFX"},
        {1806, "CX_LSZ_CG"},
        {2101, "XS_DHD"}, {2102, "XS_XSD"}, {2103, "FZ_SH"}, {2201, "XS_THD"}, {2203, "JS_SKD"},
        {2801, "XS_DD_HZB"}, {2802, "XS_DD_MXB"}, {2803, "XS_KD_HZB"}, {2804, "XS_KD_MXB"}, {2805, "XS_KD_RBB"},
        {2806, "XS_SK_MXB"}, {2807, "XS_TC"}, {2808, "CX_LSZ_XS"}, {2809, "XS_KLFXB"},
        {3101, "KC_DBD"}, {3102, "KC_BSD"}, {3103, "KC_BYD"}, {3201, "KC_TJD"}, {3202, "KC_TZD"}, {3203, "KC_PDD"},
        {3801, "KC_KCBJ"}, {3802, "KC_ZJBDB"}, {3803, "KC_TZ"}, {3804, "KC_DBMXB"}, {3805, "KC_JRMXB"}, {3806, "KC_JCMXB"},
        {4101, "JS_SKD"}, {4102, "JS_FKD"}, {4103, "JS_HXD"},
        {4801, "JS_SFKHZB"}, {4802, "JS_SFKMXB"}, {4803, "JS_SFKFXB"}, {4804, "JS_YSYFKMXB"}, {4805, "JS_YSYFKFXB"},
        {5101, "JS_SRD"}, {5102, "JS_ZCD"}, {5103, "JS_ZZD"}, {5201, "JS_FSD"}, {5202, "JS_TXD"},
        {6101, "ZW_MakeJzpz"}, {6102, "ZW_JZPZ"}, {6103, "ZW_JZ"},
        {6801, "ZW_PZCX"}, {6802, "ZW_ZZ"}, {6803, "ZW_MXZ"}, {6804, "ZW_KMYEB"}, {6805, "ZW_KMSSPHB"}, {6806, "ZW_LRB"},
        {6807, "ZW_ZCFZB"},
        {7101, "FZ_XS"}, {7102, "FZ_JB"}, {7103, "FZ_TH"}, {7201, "FZ_HY"}, {7202, "FZ_GZ"}, {7203, "FA_List"},
        {7204, "FZ_PriceManager"},
        {8101, "XT_Option"}, {8102, "XT_ChangeZT"}, {8103, "XT_UpdateDB"}, {8201, "XT_DJGS"}, {8202, "XT_InOut"},
        {8203, "XT_JK"}, {8301, "XT_QX"}, {8302, "XT_ChangePass"}, {8303, "XT_ReLogin"},
        {9100, "ZL_BM"}, {9101, "ZL_CK"}, {9102, "ZL_YG"}, {9201, "ZL_DWLB"}, {9202, "ZL_WLDW"}, {9301, "ZL_SPLB"},
        {9302, "ZL_SPZL"}, {9401, "ZL_KM"}, {9402, "ZL_JSFS"},
        {9901, "CX_FindDJ"}, {9902, "KC_KCHZB"}, {9903, "KC_KCMXB"}, {9904, "KC_KCFX"}, {9999, "FZ_SendSMS"},
    };
    return table;
}

// A group of pictures on a section page; a flow shows arrows between its documents.
struct PageGroup {
    QString title;
    QList<int> codes;
    bool flow = false;
};

struct Section {
    QString title;
    // Serves as link target in NavigatorMenuHtml and as key in NavigatorSectionOf, so it must be
    // unique among the sections.
    QString address;
    bool accountsBar; // the master-data bar links the accounts (9401) instead of the goods categories
    QList<PageGroup> groups;
};

// Both ends are included: range(1801, 1806) gives six codes. The caller must make sure that each
// code between them exists in commandTable.
QList<int> range(int first, int last)
{
    QList<int> codes;
    for (int code = first; code <= last; ++code)
        codes << code;
    return codes;
}

// A section's number is its position here, so inserting or moving one renumbers those after it. A
// code may stand in more than one group: 9902 is both in the purchase flow and in that page's
// queries.
const QList<Section> &sections()
{
    static const QList<Section> table = {
        {"采购管理", "cggl.htm", false,
         {{"采购业务流程", {1101, 1102, 1201, 9902, 1203}, true}, {"采购报表", range(1801, 1806)},
          {"查询", range(9901, 9904)}, {"往来报表", range(4801, 4805)}}},
        {"销售管理", "xsgl.htm", false,
         {{"销售业务流程", {2101, 2102, 2103, 2201, 9902, 2203}, true}, {"销售报表", range(2801, 2809)},
          {"查询", range(9901, 9904)}, {"往来报表", {4802, 4804, 4805}}}},
        {"仓库管理", "ckgl.htm", false,
         {{"库存业务", range(3101, 3103), true}, {"库存调整", range(3201, 3203), true}, {"库存查询", range(9902, 9904)},
          {"库存报表", range(3801, 3806)}, {"查询", {9901}}}},
        {"收款付款", "skfk.htm", true,
         {{"收款付款业务", range(4101, 4103), true}, {"往来报表", range(4801, 4805)}, {"查询", {9901}}}},
        {"收入支出", "srzc.htm", true,
         {{"收入支出业务", range(5101, 5103), true}, {"待摊费用", range(5201, 5202), true}, {"往来报表", range(4801, 4805)},
          {"查询", {9901}}}},
        {"帐务管理", "zwgl.htm", true,
         {{"帐务处理流程", range(6101, 6103), true}, {"帐簿报表", range(6801, 6807)}, {"查询", {9901}}}},
        {"辅助功能", "fzgn.htm", false, {{"前台", range(7101, 7103)}, {"其他功能", range(7201, 7204)}}},
        {"系统维护", "xtwh.htm", false,
         {{"帐套", range(8101, 8103)}, {"单据与数据", range(8201, 8203)}, {"权限与用户", range(8301, 8303)}}},
    };
    return table;
}

QList<int> masterDataBar(bool accounts)
{
    return {9100, 9101, 9102, 9201, 9202, accounts ? 9401 : 9301, 9302, 9402};
}

// The one range check for section numbers from outside; nullptr lets the callers return empty
// results, also for the -1 of NavigatorSectionOf.
const Section *sectionAt(int section)
{
    return section >= 0 && section < sections().size() ? &sections()[section] : nullptr;
}

// The caption of the command's menu item without its accelerator.
QString commandCaption(int code)
{
    // Takes out "(&R)" with its brackets, or a lone "&": "采购入库单(&R)" becomes "采购入库单".
    static const QRegularExpression accelerator(QStringLiteral("\\(&.\\)|&"));
    const MenuItemDef *item = FindMenuItem(NavigatorMenuItem(code));
    // The removal works on a copy, as the item belongs to the shared menu list.
    return item ? QString(item->caption).remove(accelerator) : QString();
}

QString commandLink(int code, const QString &cellClass)
{
    // One arg call with all four values fills the places in a single pass, so a "%1" inside a
    // caption would not be taken for a placeholder.
    return QStringLiteral("<td class=\"%1\"><a href=\"%2%3\">%4</a></td>")
        .arg(cellClass, CommandPrefix, QString::number(code), commandCaption(code).toHtmlEscaped());
}

QString groupHtml(const PageGroup &group)
{
    constexpr int PerRow = 5;
    QString html = QStringLiteral("<p class=\"GroupTitle\">") + group.title.toHtmlEscaped() +
                   QStringLiteral("</p><table cellspacing=\"6\" cellpadding=\"10\"><tr>");
    for (int i = 0; i < group.codes.size(); ++i) {
        // The flow test comes first, so a flow stays on one row however long it is. Other groups
        // break before every sixth cell: the codes 2801 to 2809 make rows of five and four.
        if (i > 0 && group.flow)
            html += QStringLiteral("<td class=\"Arrow\">&rarr;</td>");
        else if (i > 0 && i % PerRow == 0)
            html += QStringLiteral("</tr><tr>");
        html += commandLink(group.codes[i], group.flow ? QStringLiteral("Document") : QStringLiteral("Report"));
    }
    return html + QStringLiteral("</tr></table>");
}

QString webLink(const QString &address, const QString &shown)
{
    // fromUserInput adds http to a bare host name, so an address without a scheme still becomes a
    // link; other schemes do not.
    const QUrl url = QUrl::fromUserInput(address);
    if (address.isEmpty() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return shown.toHtmlEscaped();
    // The address is URL-encoded and then HTML-escaped, which turns the "&" between query
    // parameters into "&amp;" as the attribute requires. The shown part goes in as finished HTML.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), shown);
}

// A contact is "number|name". The name runs from the first "|" to the end, and only its first
// character is shown: "12345|Support" gives the number 12345 and "(S)". Without a "|" the name is
// empty and the bracket is left out.
QString contactLink(const QString &chatAddress, const QString &contact)
{
    const QString number = contact.section(QLatin1Char('|'), 0, 0).trimmed();
    const QString name = contact.section(QLatin1Char('|'), 1).trimmed();
    QUrl chat = QUrl::fromUserInput(chatAddress);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("v"), QStringLiteral("3"));
    query.addQueryItem(QStringLiteral("uin"), number);
    query.addQueryItem(QStringLiteral("site"), QStringLiteral("qq"));
    query.addQueryItem(QStringLiteral("menu"), QStringLiteral("yes"));
    // Replaces any query that the configured address already had.
    chat.setQuery(query);
    QString shown = QStringLiteral("<img src=\"%1\" alt=\"%2\">").arg(ContactPictureName, number.toHtmlEscaped());
    if (!name.isEmpty())
        shown += QStringLiteral("<span style=\"line-height:22px\">(%1)</span>").arg(name.left(1).toHtmlEscaped());
    return webLink(chat.toString(), shown);
}

// The title is inserted unescaped; the callers pass fixed texts.
QString titleRow(const QString &title)
{
    return QStringLiteral("<tr><td class=\"TD_Help_Title\">&lt;&lt;%1&gt;&gt;</td></tr>").arg(title);
}

// Takes finished HTML, so plain text has to be escaped by the caller.
QString listRow(const QString &content)
{
    return QStringLiteral("<tr><td class=\"TD_Help_List\">%1</td></tr>").arg(content);
}

} // namespace

QString NavigatorMenuItem(int code)
{
    // An unknown code gives an empty name.
    return commandTable().value(code);
}

QList<int> NavigatorCommandCodes()
{
    QList<int> codes = commandTable().keys();
    // A hash has no dependable order, so the keys are sorted to make the result repeatable.
    std::sort(codes.begin(), codes.end());
    return codes;
}

// Tells three cases apart: nullopt is no command link, 0 is a command link without a readable
// code, and anything else is the code. "ShowForm1101" gives 1101; "ShowForm12" ends in "rm12",
// which is not a number, and gives 0. No menu item has code 0. The prefix may stand anywhere, so
// text in front of it does no harm.
std::optional<int> NavigatorLinkCode(const QString &address)
{
    if (!address.contains(CommandPrefix))
        return std::nullopt;
    bool number = false;
    const int code = address.right(4).toInt(&number);
    return number && code >= 0 ? code : 0;
}

int NavigatorSectionCount()
{
    return int(sections().size());
}

QString NavigatorSectionTitle(int section)
{
    const Section *found = sectionAt(section);
    return found ? found->title : QString();
}

QString NavigatorSectionAddress(int section)
{
    const Section *found = sectionAt(section);
    return found ? found->address : QString();
}

int NavigatorSectionOf(const QString &address)
{
    // The whole address has to match, ignoring case; anything around the page name leads to -1.
    for (int section = 0; section < NavigatorSectionCount(); ++section)
        if (address.compare(sections()[section].address, Qt::CaseInsensitive) == 0)
            return section;
    return -1;
}

QList<int> NavigatorSectionCodes(int section)
{
    const Section *found = sectionAt(section);
    if (!found)
        return {};
    // Follows the order of NavigatorSectionHtml, bar first and then the groups, and keeps repeated
    // codes. A change to the layout there belongs here too.
    QList<int> codes = masterDataBar(found->accountsBar);
    for (const PageGroup &group : found->groups)
        codes += group.codes;
    return codes;
}

QString NavigatorSectionHtml(int section)
{
    const Section *found = sectionAt(section);
    if (!found)
        return {};
    QString html = QStringLiteral("<p class=\"SectionTitle\">") + found->title.toHtmlEscaped() +
                   QStringLiteral("</p><table class=\"Bar\" width=\"100%\" cellspacing=\"4\" cellpadding=\"6\"><tr>"
                                  "<td class=\"BarTitle\">基础资料</td>");
    for (const int code : masterDataBar(found->accountsBar))
        html += commandLink(code, QStringLiteral("BarItem"));
    html += QStringLiteral("</tr></table>");
    for (const PageGroup &group : found->groups)
        html += groupHtml(group);
    return html;
}

// Entries without a number before the "|" are dropped, which also covers an empty list, as split
// then yields one empty entry. The generator comes from the caller, so a seeded one gives a
// repeatable order. The bound i + 1 is exclusive, so an item may also stay in its place.
QStringList ShuffleContacts(const QString &list, QRandomGenerator &random)
{
    QStringList items;
    for (const QString &item : list.split(QLatin1Char(',')))
        if (!item.section(QLatin1Char('|'), 0, 0).trimmed().isEmpty())
            items << item.trimmed();
    // Fisher-Yates: every order equally likely.
    for (qsizetype i = items.size() - 1; i > 0; --i)
        items.swapItemsAt(i, qsizetype(random.bounded(quint64(i + 1))));
    return items;
}

QString FirstPhone(const QString &phones)
{
    // Without the separator "、" the whole text is returned.
    return phones.section(QStringLiteral("、"), 0, 0);
}

QString ContactBlockHtml(const ContactBlock &block)
{
    QString html = QStringLiteral("<table style=\"width:100%\" width=\"100%\">");
    html += listRow(QStringLiteral("<a href=\"%1%2\">&lt;&lt;短信群发&gt;&gt;</a>").arg(CommandPrefix).arg(9999));
    // The service rows need both a connection and at least one contact; the website and phone rows
    // are written in either case.
    if (block.online && !block.contacts.isEmpty()) {
        html += titleRow(QStringLiteral("在线客服"));
        QString contacts;
        // As InstalledContactBlock shuffles the list, taking the first few shows different
        // contacts from time to time.
        for (const QString &contact : block.contacts.mid(0, ShownContactCount))
            contacts += contactLink(block.chatAddress, contact) + QLatin1Char(' ');
        html += listRow(contacts);
    }
    html += titleRow(QStringLiteral("公司网站")) + listRow(webLink(block.website, block.website.toHtmlEscaped()));
    html += titleRow(QStringLiteral("联系电话")) + listRow(FirstPhone(block.phones).toHtmlEscaped());
    return html + QStringLiteral("</table>");
}

// A currentSection outside the table, such as -1, highlights no entry. The contact block is
// appended as it is and must be finished HTML.
QString NavigatorMenuHtml(int currentSection, const QString &contactBlock)
{
    QString html = QStringLiteral("<table class=\"Menu\" width=\"100%\" cellspacing=\"2\" cellpadding=\"8\">");
    for (int section = 0; section < NavigatorSectionCount(); ++section)
        html += QStringLiteral("<tr><td class=\"%1\"><a href=\"%2\">%3</a></td></tr>")
                    .arg(section == currentSection ? QStringLiteral("MenuCurrent") : QStringLiteral("MenuItem"),
                         sections()[section].address, sections()[section].title);
    return html + QStringLiteral("</table><br>") + contactBlock;
}

QString NavigatorStyleSheet()
{
    // The class names have to match those written by the HTML functions above; a renamed class
    // would lose its look without any error.
    return QStringLiteral(
        "a { color: #1b4f8a; text-decoration: none; }"
        ".SectionTitle { font-size: 16pt; font-weight: bold; color: #1b4f8a; }"
        ".GroupTitle { font-size: 11pt; font-weight: bold; color: #555555; }"
        ".Bar { background-color: #e6eef8; }"
        ".BarTitle { font-weight: bold; color: #1b4f8a; }"
        ".BarItem { background-color: #ffffff; }"
        ".Document { background-color: #fff3d6; border: 1px solid #d9a441; }"
        ".Report { background-color: #e9f5e1; border: 1px solid #7fb35d; }"
        ".Arrow { font-size: 16pt; color: #d9a441; }"
        ".MenuItem { background-color: #dbe7f5; font-weight: bold; }"
        ".MenuCurrent { background-color: #1b4f8a; font-weight: bold; }"
        ".MenuCurrent a { color: #ffffff; }"
        ".TD_Help_Title { font-weight: bold; color: #555555; }"
        ".TD_Help_List { padding-left: 4px; }");
}

bool SystemInternetConnected()
{
    return net::InternetReachable();
}

ContactBlock InstalledContactBlock(QRandomGenerator &random)
{
    const QString oem = QStringLiteral("OEM");
    ContactBlock block;
    // Without settings the contacts stay empty, so the block counts as offline below.
    if (DefaultIni) {
        block.contacts = ShuffleContacts(DefaultIni->readString(oem, QStringLiteral("QQ")), random);
        block.chatAddress = DefaultIni->readString(oem, QStringLiteral("QQChat"), DefaultChatAddress);
    }
    // The connection test comes last, so it is skipped when there are no contacts, and
    // InternetConnected is checked for being set before it is called.
    block.online = !block.contacts.isEmpty() && InternetConnected && InternetConnected();
    block.website = VendorWebsite;
    block.phones = VendorPhones;
    return block;
}
