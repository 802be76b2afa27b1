/*
 * Keeps the prices, tax and amounts of a document line consistent after an edit, splits quantities
 * into packs, and looks up prices and bins in the database. A recalculation wraps the line in a
 * PricedLine, derives the prices from the edited field first and the amounts from those prices
 * second. Each result is written to the dataset at once and read back by the next step, so later
 * steps work on rounded values. Those writes can re-enter the code through field-change handlers,
 * which the caller's guard flag stops for prices and a per-thread set of busy datasets stops for
 * pack quantities.
 */
#include "core/LineArithmetic.h"
#include "core/Lookups.h"
#include "core/Rounding.h"
#include "core/Settings.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <cmath>

namespace {

// The value SH must have for a document to count in the price lookups.
const QString Yes = QStringLiteral("T");

// Decimals at which a quotient is taken as exact before its whole part is cut: far below the
// four decimals of quantities, far above the binary noise of a double.

// The names of the price types with cost, and the goods' price fields in the same order.
const QStringList PriceTypes = {
    QStringLiteral("成本价"), QStringLiteral("批发价"), QStringLiteral("零售价"), QStringLiteral("会员价"), QStringLiteral("售价一"),
    QStringLiteral("售价二"), QStringLiteral("售价三"), QStringLiteral("售价四"), QStringLiteral("售价五"),
};
// Paired with PriceTypes by index, so an entry added to one list needs its partner at the same
// place in the other: 售价三 and P3 are both at index 6.
const QStringList PriceFields = {
    QStringLiteral("CBJJ"), QStringLiteral("PFJ"), QStringLiteral("LSJ"), QStringLiteral("HYJ"), QStringLiteral("P1"),
    QStringLiteral("P2"),   QStringLiteral("P3"),  QStringLiteral("P4"),  QStringLiteral("P5"),
};

// The prices copied from the last document of a partner, in the order they are written.
const QStringList CopiedPrices = {QStringLiteral("YJ"), QStringLiteral("YJ_HS"), QStringLiteral("ZK"),
                                  QStringLiteral("DJ"), QStringLiteral("DJ_HS"), QStringLiteral("RT")};

// Fields whose edit leaves the amounts to the operator.
const QStringList AmountFields = {QStringLiteral("JE"), QStringLiteral("SE"), QStringLiteral("HJ")};
// Fields from which the other prices can be derived.
const QStringList DrivingPrices = {QStringLiteral("YJ"), QStringLiteral("DJ"), QStringLiteral("YJ_HS"), QStringLiteral("DJ_HS")};

// The label a rounding of the field shows in its out-of-range message.
QString labelOf(const QString &field)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("YJ"), QStringLiteral("原价")},     {QStringLiteral("YJ_HS"), QStringLiteral("含税原价")},
        {QStringLiteral("DJ"), QStringLiteral("单价")},     {QStringLiteral("DJ_HS"), QStringLiteral("含税单价")},
        {QStringLiteral("ZK"), QStringLiteral("折扣")},     {QStringLiteral("JE"), QStringLiteral("金额")},
        {QStringLiteral("SE"), QStringLiteral("税额")},     {QStringLiteral("HJ"), QStringLiteral("价税合计")},
    };
    return labels.value(field);
}

// Column names written into SQL text come from the program, never from input; this keeps it so.
bool isPlainName(const QString &name)
{
    // "P1" passes; "1P", "M.P1" and an empty name do not. A column name cannot be bound as a
    // parameter, hence the test before it goes into the text.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

double refusedName(db::Connection &connection, const QString &name)
{
    // The 0 returned looks like a lookup that found nothing; only the connection's last error
    // tells the two apart.
    connection.setLastError(QStringLiteral("字段名[%1]不合法").arg(name));
    return 0;
}

// One priced line with the roundings of its side.
class PricedLine {
public:
    // Keeps a reference to the dataset, which must outlive this object, and works on its current
    // record.
    PricedLine(db::Dataset &line, LineSide side) : m_line(line), m_side(side) {}

    double operator()(const QString &field) { return m_line[field].asFloat(); }
    // RT is a percentage: 13 gives 1.13, and 0 gives 1, which leaves prices with and without tax
    // equal.
    double taxFactor() { return 1 + (*this)(QStringLiteral("RT")) / 100; }

    void setPrice(const QString &field, double value) { set(field, RoundValue(PriceDecimals, labelOf(field), value)); }
    // Used for the tax and also for a discount worked back from two prices.
    void setMoney(const QString &field, double value) { set(field, RoundMoney(labelOf(field), value)); }
    void setAmount(const QString &field, double value)
    {
        const int decimals = m_side == LineSide::Purchase ? 2 : SalesAmountDecimals;
        set(field, RoundValue(decimals, labelOf(field), value));
    }
    // Stores the value without rounding; the other setters round first and then end here.
    void set(const QString &field, double value) { m_line[field].setValue(value); }

    void derivePrices(const QString &edited);
    void deriveAmounts(const QString &edited);

private:
    // The field is tested for before it is read, so a sales dataset without ZP is priced as
    // ordinary lines.
    bool isGift() { return m_side == LineSide::Sales && m_line.hasField(QStringLiteral("ZP")) && m_line[QStringLiteral("ZP")].asBool(); }
    void lineAmounts();

    db::Dataset &m_line;
    LineSide m_side;
};

// The prices (and the order quantities) that follow the edited field; each step uses the values
// already updated by the steps before it.
void PricedLine::derivePrices(const QString &edited)
{
    auto &v = *this;
    // Taken once for all steps; this holds because no branch below writes RT.
    const double f = taxFactor();
    // With ZK 90 and RT 13, a YJ of 100 gives YJ_HS 113, DJ 90 and DJ_HS 101.7.
    if (edited == QLatin1String("YJ")) {
        setPrice("YJ_HS", v("YJ") * f);
        setPrice("DJ", v("ZK") * v("YJ") / 100);
        setPrice("DJ_HS", f * v("DJ"));
    } else if (edited == QLatin1String("DJ")) {
        setPrice("DJ_HS", f * v("DJ"));
        // A known list price stays and the discount gives way: DJ 80 against YJ 100 makes ZK 80.
        // With no list price the discount stays and YJ is worked back from it. With both at 0
        // neither can be derived, and the tests avoid a division by zero.
        if (v("YJ") != 0)
            setMoney("ZK", v("DJ") / v("YJ") * 100);
        else if (v("ZK") > 0)
            setPrice("YJ", v("DJ") / v("ZK") * 100);
        setPrice("YJ_HS", f * v("YJ"));
    } else if (edited == QLatin1String("YJ_HS")) {
        // Starting from a price with tax, the discount is applied on the taxed side and the tax
        // taken out last, so DJ follows the rounded DJ_HS.
        setPrice("YJ", v("YJ_HS") / f);
        setPrice("DJ_HS", v("ZK") * v("YJ_HS") / 100);
        setPrice("DJ", v("DJ_HS") / f);
    } else if (edited == QLatin1String("DJ_HS")) {
        setPrice("DJ", v("DJ_HS") / f);
        // The same choice as for DJ, made on the taxed prices; YJ then follows from YJ_HS.
        if (v("YJ_HS") != 0)
            setMoney("ZK", v("DJ_HS") / v("YJ_HS") * 100);
        else if (v("ZK") > 0)
            setPrice("YJ_HS", v("DJ_HS") / v("ZK") * 100);
        setPrice("YJ", v("YJ_HS") / f);
    } else if (edited == QLatin1String("ZK")) {
        // The list prices do not depend on the discount, so YJ and YJ_HS stay.
        setPrice("DJ", v("ZK") * v("YJ") / 100);
        setPrice("DJ_HS", f * v("DJ"));
    } else if (edited == QLatin1String("RT")) {
        // A new rate keeps the prices without tax and moves those with tax.
        setPrice("YJ_HS", f * v("YJ"));
        setPrice("DJ_HS", f * v("DJ"));
    } else if (edited == QLatin1String("HJ")) {
        // A total of 226 for 2 units at RT 13 gives DJ_HS 113 and DJ 100. At quantity 0 the unit
        // price stays as it was, while the total is still split below.
        if (v("SL") != 0)
            setPrice("DJ_HS", v("HJ") / v("SL"));
        setPrice("DJ", v("DJ_HS") / f);
        // Here the discount is kept and the list price follows, unlike after an edit of DJ_HS:
        // DJ_HS 113 at ZK 80 gives YJ_HS 141.25 and YJ 125.
        if (v("ZK") != 0)
            setPrice("YJ_HS", v("DJ_HS") / v("ZK") * 100);
        setPrice("YJ", v("YJ_HS") / f);
        // Split from the typed total, not from price times quantity, so that the total stays as
        // entered: 226 becomes JE 200 and SE 26.
        setAmount("JE", v("HJ") / f);
        setMoney("SE", v("HJ") - v("JE"));
    } else if (edited == QLatin1String("SL_DH")) {
        set("WDSL", RoundStored(v("SL") - v("YDSL")));
    } else if (edited == QLatin1String("SL_XD")) {
        set("WFSL", v("SL"));
    }
}

void PricedLine::lineAmounts()
{
    auto &v = *this;
    // Only the amounts of a gift become 0; its prices and quantity stay on the line.
    if (isGift()) {
        set("JE", 0);
        set("SE", 0);
        set("HJ", 0);
        return;
    }
    // JE and HJ are each rounded from their own unit price, and the tax takes up the difference: 3
    // units at 10 and 11.3 give 30, 33.9 and a tax of 3.9.
    setAmount("JE", v("DJ") * v("SL"));
    setAmount("HJ", v("DJ_HS") * v("SL"));
    setMoney("SE", v("HJ") - v("JE"));
}

// The amounts after the edit: from the prices, except that an edited amount is kept (the total
// follows an edited JE or SE, and an edited HJ has set its parts already).
void PricedLine::deriveAmounts(const QString &edited)
{
    // An edited quantity has no branch in derivePrices and takes effect here alone. An edited JE
    // or SE leaves the prices untouched: JE 100 with SE 13 makes HJ 113.
    if (!AmountFields.contains(edited))
        lineAmounts();
    else if (edited != QLatin1String("HJ"))
        setMoney("HJ", (*this)("JE") + (*this)("SE"));
}

// Holds a flag off for a scope and sets it again at the end.
class HeldOff {
public:
    explicit HeldOff(bool &flag) : m_flag(flag) { m_flag = false; }
    // Sets true whatever the flag was before, so an object may only be made while the flag is
    // true. Being a destructor, it also runs when the scope is left early.
    ~HeldOff() { m_flag = true; }

private:
    bool &m_flag;
};

double lastPrice(const QString &kind, const QString &priceRule, db::Dataset &header, db::Dataset &line,
                 db::Connection &connection)
{
    // The kind is the prefix of both table names, header and detail, and comes from the two fixed
    // callers below. Newest date first, so limiting the result to one row picks the latest
    // document.
    const QString sql = QStringLiteral("select M.YJ,M.YJ_HS,M.DJ,M.DJ_HS,M.ZK,M.RT from %1_ZB Z,%1_MX M where Z.ID=M.ID"
                                       " and Z.DWBM=:dwbm and M.SPBM=:spbm and Z.SH=:sh order by Z.RQ desc")
                            .arg(kind);
    db::Dataset found(&connection);
    const db::Params params{{QStringLiteral("dwbm"), header[QStringLiteral("DWBM")].asString()},
                            {QStringLiteral("spbm"), line[QStringLiteral("SPBM")].asString()},
                            {QStringLiteral("sh"), Yes}};
    // A failed query and an empty result both end here, before anything is written to the line.
    if (!found.open(connection.limitSql(sql, 1), params) || found.isEmpty())
        return 0;
    // Copied as stored, without rounding or recalculation; the amounts of the line are not
    // touched.
    for (const QString &field : CopiedPrices)
        line[field].setValue(found[field].asFloat());
    // A price rule that names a field outside the select list returns 0, although the prices have
    // been copied.
    return found.hasField(priceRule) ? found[priceRule].asFloat() : 0;
}

} // namespace

void CalcDocLine(const QString &field, db::Dataset &line, bool &guard, LineSide side)
{
    // True means free to calculate. A handler that calls back with the same flag during the writes
    // below finds it false and returns here.
    if (!guard)
        return;
    HeldOff busy(guard);
    PricedLine priced(line, side);
    // Prices come first because the amounts are multiplied from them.
    priced.derivePrices(field);
    priced.deriveAmounts(field);
}

void ApplyPriceRule(const QString &rule, db::Dataset &line, bool setDiscountAndTax, double taxRate, double discount)
{
    const bool sales = rule == QLatin1String("SJ") || rule == QLatin1String("ZK_XS");
    PricedLine priced(line, sales ? LineSide::Sales : LineSide::Purchase);
    if (setDiscountAndTax) {
        priced.set(QStringLiteral("ZK"), discount);
        // A rate of 0 or less keeps the line's own RT. Both values must be in place before the
        // prices are derived, since the derivation reads them.
        if (taxRate > 0)
            priced.set(QStringLiteral("RT"), taxRate);
    }
    const QString driving = rule == QLatin1String("JJ") ? PurchasePriceRule : rule == QLatin1String("SJ") ? SalePriceRule : QString();
    // A configured rule that is not one of the four driving prices falls through to the discount
    // branch. There a ZK of 0 is skipped, because deriving from it would set DJ and DJ_HS to 0.
    if (DrivingPrices.contains(driving))
        priced.derivePrices(driving);
    else if (priced(QStringLiteral("ZK")) != 0)
        priced.derivePrices(QStringLiteral("ZK"));
    // Passing SL, which is not an amount field, makes all three amounts follow the prices.
    priced.deriveAmounts(QStringLiteral("SL"));
}

void SyncPackQuantities(const QString &field, db::Dataset &line)
{
    // Re-entered through the fields' change handlers while it writes: those writes are its own. A
    // set rather than a dynamic property, whose every change sends an event: lines are filled by
    // the ten thousand.
    static thread_local QSet<const db::Dataset *> busy;
    // Keyed by the dataset's address, so work on another dataset within a handler still goes
    // through.
    if (busy.contains(&line))
        return;
    // Must be paired with the removal at the end; a return added in between would leave this
    // dataset ignored on this thread.
    busy.insert(&line);
    db::Field sl = line[QStringLiteral("SL")], js = line[QStringLiteral("JS")], ss = line[QStringLiteral("SS")];
    const double perPack = line[QStringLiteral("MJSL")].asFloat();
    if (field == QLatin1String("SL")) {
        // With 10 per pack, 25.5 gives 2 packs and 5 loose, and SL keeps its 25.5. Without a pack
        // size there are 0 packs and the whole quantity is loose.
        const double packs = perPack != 0 ? WholePart(sl.asFloat() / perPack) : 0;
        js.setValue(packs);
        ss.setValue(perPack != 0 ? WholePart(sl.asFloat() - perPack * packs) : sl.asFloat());
    } else if (field == QLatin1String("JS")) {
        // Without a positive pack size a pack count says nothing about the quantity, so SS and SL
        // stay.
        if (perPack > 0) {
            // Entering packs drops the loose units: from 2 packs and 5 loose, a change to 3 packs
            // gives 30, not 35.
            ss.setValue(0.0);
            sl.setValue(RoundValue(QtyDecimals, QString(), perPack * js.asFloat()));
        }
    } else if (field == QLatin1String("SS")) {
        // Loose units are not carried over into packs: 2 packs of 10 with 12 loose give 32 and JS
        // stays 2. With MJSL 0 the quantity is just the loose units.
        sl.setValue(RoundValue(QtyDecimals, QString(), ss.asFloat() + perPack * js.asFloat()));
    }
    busy.remove(&line);
}

PackSplit SplitIntoPacks(db::Dataset &line, db::Connection &connection)
{
    const double quantity = line[QStringLiteral("SL")].asFloat();
    // The pack size comes from the goods record, not from the MJSL on the line.
    const double perPack = ProductFieldValue(QStringLiteral("MJSL"), line[QStringLiteral("SPBM")].asString(), connection);
    // No goods row, a failed query or no pack size all leave the whole quantity loose.
    if (perPack <= 0)
        return {0, quantity};
    const double whole = WholePart(quantity / perPack);
    // Keeps the fraction: 25.5 at 10 per pack gives 2 and 5.5, where SyncPackQuantities would
    // store 5.
    return {whole, RoundStored(quantity - perPack * whole)};
}

double LastPurchasePrice(db::Dataset &header, db::Dataset &line, db::Connection &connection)
{
    return lastPrice(QStringLiteral("RKD"), PurchasePriceRule, header, line, connection);
}

double LastSalePrice(db::Dataset &header, db::Dataset &line, db::Connection &connection)
{
    return lastPrice(QStringLiteral("XSD"), SalePriceRule, header, line, connection);
}

double ProductFieldValue(const QString &field, const QString &goods, db::Connection &connection)
{
    if (!isPlainName(field))
        return refusedName(connection, field);
    return connection.scalar(QStringLiteral("select %1 from BM_SP where BM=:bm").arg(field), {{QStringLiteral("bm"), goods}}).toDouble();
}

double PromotionPrice(const QString &dept, const QString &goods, const QString &priceField, const QDate &date,
                      db::Connection &connection)
{
    if (!isPlainName(priceField))
        return refusedName(connection, priceField);
    const QString sql = QStringLiteral("select M.%1 from TJD_ZB Z,TJD_MX M where Z.ID=M.ID and M.SPBM=?"
                                       " and ? between Z.SSSJ1 and Z.SSSJ2 and Z.SH=?"
                                       " and (Z.BMBM like ? or Z.BMBM=?) order by Z.RQ desc")
                            .arg(priceField);
    // The values are positional and must keep the order of the question marks above. Department 01
    // becomes the pattern "01%", while the last "%" is compared literally, for documents that
    // apply everywhere. No row gives empty text, which converts to 0.
    return FirstTextOf(connection, connection.limitSql(sql, 1),
                       {goods, date, Yes, QString(dept + QLatin1Char('%')), QStringLiteral("%")})
        .toDouble();
}

double DeptPrice(const QString &dept, const QString &goods, const QString &priceField, db::Connection &connection)
{
    if (!isPlainName(priceField))
        return refusedName(connection, priceField);
    // The department must match exactly here, with no prefix match as for promotions.
    return FirstTextOf(connection, QStringLiteral("select %1 from SP_PRICE where BMBM=? and SPBM=?").arg(priceField), {dept, goods})
        .toDouble();
}

QString BinNumber(const QString &dept, const QString &warehouse, const QString &goods, const QString &defaultBin,
                  db::Connection &connection)
{
    const QString bin = FirstTextOf(connection, QStringLiteral("select HWBH from SP_HWBH where BMBM=? and CKBM=? and SPBM=?"),
                                    {dept, warehouse, goods});
    // A row whose bin is blank counts the same as no row.
    return bin.isEmpty() ? defaultBin : bin;
}

QString PriceTypeNames(bool includeCost)
{
    // Leaving out the first entry removes the cost price only as long as it stays first in the
    // list.
    return (includeCost ? PriceTypes : PriceTypes.mid(1)).join(QLatin1Char(','));
}

QString PriceFieldOfName(const QString &name, const QString &defaultField)
{
    // Only an exact match counts; an unknown or empty name gives -1 and goes to the default.
    const int at = PriceTypes.indexOf(name);
    if (at >= 0)
        return PriceFields.at(at);
    return defaultField.isEmpty() ? QStringLiteral("LSJ") : defaultField;
}
