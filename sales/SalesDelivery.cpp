/*
 * Supplies the rules behind the delivery window: its settings and rights, opening and starting
 * documents, customer and promotion lookups, and the hot keys. Settings read from the file are
 * first brought into range and then narrowed by the operator's rights in AllowedSettings. A
 * document lives in three datasets owned by the caller, which OpenDeliveryDatasets opens together;
 * a new document then gets its header from StartDeliveryHeader and its lines from
 * AppendDeliveryLine. Whether a hot key acts follows from a fixed table combined with the open and
 * approved state of the header.
 */
#include "sales/SalesDelivery.h"

#include "core/DataModule.h"
#include "core/ListFillers.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/EntryChecks.h"
#include "platform/settings/IniFile.h"

#include <QHash>

namespace {

const QString IdParam = QStringLiteral("ID");

// A table name cannot be a bound parameter, so it is joined into the text while the number stays
// bound. The order text must bring its own leading space.
QString selectOf(const QString &table, const QString &order)
{
    return QStringLiteral("select * from ") + table + QStringLiteral(" where ID=:ID") + order;
}

} // namespace

DeliverySettings ReadDeliverySettings(const IniFile &ini, const QString &section)
{
    DeliverySettings settings;
    settings.invoiceType = ini.readInteger(section, QStringLiteral("PJLX"), 0);
    // The bound is the length of the name list, so the accepted value can serve as an index into
    // it.
    if (settings.invoiceType < 0 || settings.invoiceType >= InvoiceTypeNames().size())
        settings.invoiceType = 0;
    const QString saleType = ini.readString(section, QStringLiteral("LX"), RetailSale);
    settings.saleType = saleType == WholesaleSale ? WholesaleSale : RetailSale;
    settings.lastPrice = ini.readBool(section, QStringLiteral("DJ"), false);
    settings.addUp = ini.readBool(section, QStringLiteral("AddUp"), false);
    return settings;
}

bool WriteDeliverySettings(IniFile &ini, const DeliverySettings &settings, const QString &section)
{
    // The chain stops at the first write that fails, and the keys after it are not attempted.
    return ini.writeInteger(section, QStringLiteral("PJLX"), settings.invoiceType)
        && ini.writeString(section, QStringLiteral("LX"), settings.saleType)
        && ini.writeBool(section, QStringLiteral("DJ"), settings.lastPrice)
        && ini.writeBool(section, QStringLiteral("AddUp"), settings.addUp);
}

DeliveryRights ReadDeliveryRights()
{
    // OtherRightDenied answers whether a right is refused, so each answer is inverted into a
    // permission.
    DeliveryRights rights;
    rights.typeCustomer = !OtherRightDenied(nullptr, QStringLiteral("HY_SG"));
    rights.wholesale = !OtherRightDenied(nullptr, QStringLiteral("CanUsePFJ"));
    rights.changePrices = !OtherRightDenied(nullptr, QStringLiteral("SJTZ"));
    rights.adjustAmount = !OtherRightDenied(nullptr, QStringLiteral("JETJ"));
    return rights;
}

// Works on its own copy and only takes away: a right that is held does not switch anything on, and
// invoiceType and addUp pass through unchanged.
DeliverySettings AllowedSettings(DeliverySettings settings, const DeliveryRights &rights)
{
    if (!rights.wholesale)
        settings.saleType = RetailSale;
    if (!rights.changePrices)
        settings.lastPrice = false;
    return settings;
}

// A number without a stored row is not a failure here. The header then opens empty, and HeaderOpen
// tells that case apart.
Outcome OpenDeliveryDatasets(const QString &id, db::Dataset &header, db::Dataset &lines, db::Dataset &settlement,
                             const SaleDocTables &tables)
{
    const db::Params params{{IdParam, id}};
    for (auto [dataset, table, order] : {std::tuple{&header, tables.header, QString()},
                                         std::tuple{&lines, tables.lines, QStringLiteral(" order by XH")},
                                         std::tuple{&settlement, tables.settlement, QStringLiteral(" order by XH")}}) {
        if (!dataset->open(selectOf(table, order), params)) {
            // The reason is copied before the datasets are closed, so closing cannot replace it.
            const QString reason = dataset->lastError();
            CloseDeliveryDatasets(header, lines, settlement);
            return Outcome::failure(reason);
        }
    }
    return {};
}

void CloseDeliveryDatasets(db::Dataset &header, db::Dataset &lines, db::Dataset &settlement)
{
    header.close();
    lines.close();
    settlement.close();
}

// An active dataset without a row counts as not open, because its fields have no document behind
// them.
bool HeaderOpen(const db::Dataset &header)
{
    return header.isActive() && !header.isEmpty();
}

bool DeliveryApproved(db::Dataset &header)
{
    // HeaderOpen is tested first, so SH is not read from a closed or empty header.
    return HeaderOpen(header) && header[QStringLiteral("SH")].asString() == QLatin1String("T");
}

// Expects an open header: unlike DeliveryApproved it does not test for one before reading ZDR.
bool MadeByAnotherOperator(db::Dataset &header)
{
    return header[QStringLiteral("ZDR")].asString() != CurrentOperatorName;
}

void StartDeliveryHeader(db::Dataset &header, const QString &id, const QString &saleType)
{
    header.append();
    header[QStringLiteral("ID")].setValue(id);
    header[QStringLiteral("ZDR")].setValue(CurrentOperatorName);
    header[QStringLiteral("ZDZK")].setValue(100);
    header[QStringLiteral("JSFSBM")].setValue(DefaultSettlement);
    if (header.hasField(QStringLiteral("JQH"))) // a sales order keeps no workstation
        header[QStringLiteral("JQH")].setValue(HostName);
    header[QStringLiteral("ZY")].setValue(QString());
    header[QStringLiteral("BZ")].setValue(QString());
    header[QStringLiteral("LX")].setValue(saleType);
    // "F" makes DeliveryApproved false, which keeps the Editable hot keys working on the new
    // document.
    header[QStringLiteral("SH")].setValue(QStringLiteral("F"));
    header.post();
}

void AppendDeliveryLine(db::Dataset &lines, const QString &id)
{
    int last = 0;
    for (int row = 0; row < lines.recordCount(); ++row)
        last = std::max(last, lines.valueAt(row, lines.fieldIndex(QStringLiteral("XH"))).toInt());
    lines.append();
    lines[QStringLiteral("ID")].setValue(id);
    lines[QStringLiteral("XH")].setValue(last + 1);
    lines.post();
}

// A code that matches no partner still succeeds with an empty dataset; the outcome reports
// database errors only.
Outcome OpenCustomerRow(db::Dataset &customer, const QString &code)
{
    if (!customer.open(QStringLiteral("select * from BM_WLDW where BM=:BM"), {{QStringLiteral("BM"), code}}))
        return Outcome::failure(customer.lastError());
    return {};
}

void PutCustomerOnHeader(db::Dataset &header, db::Dataset &customer)
{
    // Without a partner row the header keeps the customer it already has.
    if (!customer.isActive() || customer.isEmpty())
        return;
    header.edit();
    header[QStringLiteral("DWBM")].setValue(customer[QStringLiteral("BM")].asString());
    header[QStringLiteral("DWMC")].setValue(customer[QStringLiteral("MC")].asString());
    header.post();
}

double WholeDocumentDiscount(const QString &text)
{
    // Surrounding blanks are removed before the test, so " 95.5 " is taken as 95.5 while "abc"
    // gives 100.
    const QString trimmed = text.trimmed();
    return IsNumeric(trimmed) ? RoundMoney(QStringLiteral("整单折扣"), trimmed.toDouble()) : 100.0;
}

// A plan's last day is compared with the start of today. At 15:30 on 10 March, DAYSTART is 10
// March 00:00, so a plan with JZSJ 10 March 00:00 is still found and one with 9 March 00:00 is
// not.
Outcome OpenActivePromotions(db::Dataset &promotions, const QDateTime &now)
{
    // Bound moments rather than the server's date arithmetic: the last day runs until midnight on both kinds.
    if (!promotions.open(QStringLiteral("select * from BM_ZPCX where QSSJ<=:NOW and JZSJ>=:DAYSTART and QY_FLAG=:QY"),
                         {{QStringLiteral("NOW"), now},
                          {QStringLiteral("DAYSTART"), now.date().startOfDay()},
                          {QStringLiteral("QY"), QStringLiteral("T")}}))
        return Outcome::failure(promotions.lastError());
    return {};
}

Result<WeighedBarcodeLayout> ReadScaleBarcodeLayout(db::Connection &connection)
{
    // This query only turns a database error into a failure with its reason. Its row is not used,
    // as the layout comes from the call at the end.
    db::Dataset row(&connection);
    if (!row.open(QStringLiteral("select * from GG_DZC")))
        return Outcome::failure(row.lastError());
    return LoadWeighedBarcodeLayout(connection);
}

namespace {

const HotKeyNeeds &deliveryHotKeyNeeds()
{
    // Built on the first call and shared afterwards. A code left out of the table does nothing in
    // this window.
    static const HotKeyNeeds needs = [] {
        HotKeyNeeds table;
        for (int c : {101, 421, 701, 702})
            table.insert(c, HotKeyNeed::Always);
        for (int c : {403, 404})
            table.insert(c, HotKeyNeed::OpenDocument);
        for (int c : {102, 111, 121, 161, 171, 182, 191, 192, 301, 311, 312, 341, 352, 361, 401, 402, 408, 409, 410, 430, 501, 801})
            table.insert(c, HotKeyNeed::Editable);
        // Acts only once the document is approved, the opposite of the Editable group.
        table.insert(502, HotKeyNeed::Approved);
        return table;
    }();
    return needs;
}

} // namespace

std::optional<HotKeyNeed> DeliveryHotKeyNeed(int code)
{
    const auto it = deliveryHotKeyNeeds().constFind(code);
    return it == deliveryHotKeyNeeds().constEnd() ? std::nullopt : std::optional<HotKeyNeed>(*it);
}

bool DeliveryHotKeyActs(int code, bool headerOpen, bool approved)
{
    return HotKeyActs(deliveryHotKeyNeeds(), code, headerOpen, approved);
}

// Shared by windows that bring their own table. On an open document not yet approved, an Editable
// code acts and an Approved one does not; without an open header only the Always codes act.
bool HotKeyActs(const HotKeyNeeds &needs, int code, bool headerOpen, bool approved)
{
    const auto need = needs.constFind(code);
    if (need == needs.constEnd())
        return false;
    switch (*need) {
    case HotKeyNeed::Always:
        return true;
    case HotKeyNeed::OpenDocument:
        return headerOpen;
    case HotKeyNeed::Editable:
        return headerOpen && !approved;
    case HotKeyNeed::Approved:
        return headerOpen && approved;
    }
    // Reached only by a value outside the four enumerators, which then does not act.
    return false;
}
