/*
 * Supplies the counter sale screen with its starting values: settings from the ini file, the
 * operator's rights, line options, banner, default salesperson and button layout. The functions
 * keep no sale state of their own; they turn ini entries, program globals or datasets into plain
 * values. StartCounterHeader is the one that writes to a dataset, and it takes the result of
 * DefaultSalesperson.
 */
#include "checkout/CounterSale.h"

#include "core/DataModule.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "platform/settings/IniFile.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// The colour names of the option window, by their red-green-blue values.
const QHash<QString, QRgb> &NamedColors()
{
    // Keys are in lower case because ColorOfText lowers the name before the lookup. The values
    // carry no alpha byte, and QColor built from a QRgb ignores it, so the colours are opaque.
    static const QHash<QString, QRgb> colors{
        {"clblack", 0x000000},  {"clmaroon", 0x800000}, {"clgreen", 0x008000}, {"clolive", 0x808000},
        {"clnavy", 0x000080},   {"clpurple", 0x800080}, {"clteal", 0x008080},  {"clgray", 0x808080},
        {"clsilver", 0xc0c0c0}, {"clred", 0xff0000},    {"cllime", 0x00ff00},  {"clyellow", 0xffff00},
        {"clblue", 0x0000ff},   {"clfuchsia", 0xff00ff}, {"claqua", 0x00ffff}, {"clwhite", 0xffffff}};
    return colors;
}

QString figure(db::Dataset &partner, const char *field)
{
    const double value = partner[QString::fromLatin1(field)].asFloat();
    // Zero becomes an empty string, so the screen shows a blank; 12.5 becomes "12.50".
    return value != 0 ? QString::number(value, 'f', 2) : QString();
}

} // namespace

CounterScreenSettings ReadCounterScreenSettings(const IniFile &ini, const QString &section)
{
    CounterScreenSettings settings;
    // Anything other than WholesaleSale falls back to RetailSale, so a damaged entry cannot bring
    // in an unknown type.
    settings.saleType = ini.readString(section, QStringLiteral("LX"), RetailSale) == WholesaleSale ? WholesaleSale : RetailSale;
    settings.lastPrice = ini.readBool(section, QStringLiteral("DJ"), false);
    return settings;
}

bool WriteCounterScreenSettings(IniFile &ini, const QString &section, const CounterScreenSettings &settings)
{
    // DJ is not written when writing LX fails, and the result is true only when both were stored.
    return ini.writeString(section, QStringLiteral("LX"), settings.saleType) && ini.writeBool(section, QStringLiteral("DJ"), settings.lastPrice);
}

CounterRights ReadCounterRights()
{
    const auto held = [](const char *right) { return !OtherRightDenied(nullptr, QString::fromLatin1(right)); };
    CounterRights rights;
    rights.seeStock = held("POS_SEE_KCSL");
    rights.typeCustomer = held("HY_SG");
    rights.wholesale = held("CanUsePFJ");
    rights.changeSalesman = held("POS_ChangeYYY");
    rights.changePrices = held("SJTZ");
    rights.changeGifts = held("SPTZ");
    rights.adjustAmount = held("JETJ");
    rights.lowPrice = held("CanLowPrice");
    rights.deleteGoods = held("POS_DeleteSP");
    rights.repeatPrint = held("POS_RepeatPrint");
    rights.allowArrears = held("POS_AllowArrears");
    return rights;
}

LineRulesOptions CounterLineOptions(bool searchFast, bool lastPrice, bool addUp)
{
    LineRulesOptions options;
    options.match = searchFast ? GoodsMatch::CounterQuick : GoodsMatch::CounterEndsWith;
    options.counter = true;
    options.lastPrice = lastPrice;
    options.addUp = addUp;
    return options;
}

QColor ColorOfText(const QString &text)
{
    const QString name = text.trimmed();
    if (const auto known = NamedColors().constFind(name.toLower()); known != NamedColors().constEnd())
        return QColor(known.value());
    bool number = false;
    // A leading $ means hexadecimal, otherwise the text is read as decimal: "$FF" and "255" are
    // the same number.
    const qlonglong value = name.startsWith(QLatin1Char('$')) ? name.mid(1).toLongLong(&number, 16) : name.toLongLong(&number);
    if (number)
        return value >= 0 && value <= 0xffffff ? QColor(int(value & 0xff), int((value >> 8) & 0xff), int((value >> 16) & 0xff)) : QColor();
    return name.isEmpty() ? QColor() : QColor::fromString(name);
}

Result<CounterBanner> ReadCounterBanner(db::Connection &connection)
{
    QSqlQuery row(connection.database());
    // The values are read by position below, so the column order here and the indexes 0 to 4 must
    // change together.
    if (!row.exec(connection.limitSql(QStringLiteral("select Adv_Word, Adv_FontName, Adv_FontSize, Adv_FontColor, MSG from GG_XTBL"), 1)))
        return Outcome::failure(row.lastError().text());
    if (!row.next())
        return Outcome::failure(QStringLiteral("GG_XTBL 没有数据"));
    CounterBanner banner;
    const QString word = row.value(0).toString();
    banner.title = QStringLiteral(" - ") + (word.isEmpty() ? CompanyName : word);
    banner.fontName = row.value(1).toString();
    banner.fontSize = row.value(2).toInt();
    banner.color = ColorOfText(row.value(3).toString());
    banner.message = row.value(4).toString();
    return banner;
}

QString CounterCaption(const QString &programTitle)
{
    return programTitle + QLatin1Char(' ') + ProgramVersion + QStringLiteral(" － ") + CompanyName + QStringLiteral("专用");
}

Salesperson DefaultSalesperson(db::Dataset &employees)
{
    if (!IsAdministrator())
        return {CurrentOperatorCode, CurrentOperatorName};
    // An administrator gets the first employee of the list. With no list the code stays empty, and
    // StartCounterHeader then leaves the salesperson fields alone.
    if (!employees.isActive() || employees.isEmpty())
        return {};
    return {employees.valueAt(0, employees.fieldIndex(QStringLiteral("BM"))).toString(),
            employees.valueAt(0, employees.fieldIndex(QStringLiteral("MC"))).toString()};
}

void StartCounterHeader(db::Dataset &header, const QString &id, const QString &saleType, const QString &dept,
                        const Salesperson &salesperson)
{
    // Comes first, as the department and salesperson are set on the header it starts.
    StartDeliveryHeader(header, id, saleType);
    header.edit();
    header[QStringLiteral("BMBM")].setValue(dept.isEmpty() ? CurrentOperatorDept : dept);
    if (!salesperson.code.isEmpty()) {
        header[QStringLiteral("JBRBM")].setValue(salesperson.code);
        header[QStringLiteral("JBRMC")].setValue(salesperson.name);
    }
    header.post();
}

PartnerFigures PartnerFiguresOf(db::Dataset &partner)
{
    if (!partner.isActive() || partner.isEmpty())
        return {};
    // The values fill PartnerFigures by position, so their order must follow its fields.
    return {figure(partner, "YUSYE"), figure(partner, "YINSYE"), figure(partner, "YINFYE"), figure(partner, "LJJF"),
            figure(partner, "SYJF")};
}

QList<QRect> CounterButtonRects(int panelWidth, int left, int top, int minWidth, int height)
{
    constexpr int Gap = 8;
    // The 36 covers the two gaps of 8 and leaves 20 at the right edge. A panel of 636 with left 12
    // gives (636 - 12 - 36) / 3 = 196 for each button, and the row ends at 616. On a narrow panel
    // minWidth wins, and the row may then run past the edge.
    const int width = std::max((panelWidth - left - 36) / 3, minWidth);
    QList<QRect> rects;
    // Row by row: indexes 0 to 2 are the upper row, 3 to 5 the lower.
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            rects.append(QRect(left + column * (width + Gap), top + row * (height + Gap), width, height));
    return rects;
}
