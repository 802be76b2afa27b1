#pragma once
// A counter sale on its own datasets, as the counter sale screen holds them, over a small account
// set: a member M1 (stored value 100) and a customer K1, goods G1 in stock 10 at cost 5.50 in
// department D1's warehouse C1, cash and stored value as methods. The payment dialog is a
// stand-in that pays what the test asks (or is cancelled).
#include "checkout/CounterPosting.h"
#include "core/Numbering.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "sales/Payment.h"
#include "sales/SalesDelivery.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"

#include <QtTest>

namespace counter {

inline const QString Dept = QStringLiteral("D1");

struct Tender {
    QString method; // 01 cash, 02 stored value
    double amount;  // tendered
};
// What the next payment dialog pays; nullopt cancels it.
inline std::optional<QList<Tender>> NextPayment;
inline int PaymentsShown = 0;

inline void useSettings()
{
    AllowNegativeStock = false;
    WarnBelowCost = false;
    VoucherEarnsPoints = false;
    YuanPerPoint = 10;
    PointsPerYuan = 100;
    PointsDecimals = 0;
    PriceDecimals = 2;
    CostItemPrefix.clear();
    DefaultSettlement = QStringLiteral("01");
}

// Pays like the multi-tender dialog: cash gives the change, the header's totals follow.
inline std::optional<Confirmed> payStandIn(QWidget *, const PaymentQuery &query)
{
    ++PaymentsShown;
    if (!query.options || !query.options->isActive())
        qFatal("the payment dialog runs in counter mode");
    if (!NextPayment)
        return std::nullopt;
    db::Dataset &header = *query.header, &lines = *query.lines;
    const double due = header["YJS"].asFloat();
    double tendered = 0, received = 0, change = 0;
    int xh = 0;
    for (const Tender &tender : *NextPayment) {
        const bool cash = tender.method == QLatin1String("01");
        const double paid = cash ? std::min(tender.amount, std::max(due - received, 0.0)) : tender.amount;
        lines.append();
        lines["ID"].setValue(header["ID"].asString());
        lines["XH"].setValue(++xh);
        lines["BM"].setValue(tender.method);
        lines["MC"].setValue(cash ? QStringLiteral("现金") : QStringLiteral("储值卡"));
        lines["LX"].setValue(cash ? MethodKind::Cash : MethodKind::StoredValue);
        lines["SK"].setValue(tender.amount);
        lines["ZL"].setValue(tender.amount - paid);
        lines["JSJE"].setValue(paid);
        lines.post();
        tendered += tender.amount;
        received += paid;
        change += tender.amount - paid;
    }
    header.edit();
    header["SK"].setValue(tendered);
    header["ZL"].setValue(change);
    header["XJS"].setValue(received);
    header["EJS"].setValue(received);
    header["WJS"].setValue(due - received);
    header.post();
    if (query.display)
        query.display(3, received);
    return Confirmed{};
}

inline void usePaymentStandIn()
{
    RegisterPicker(PaymentDialog, PickerKey<Confirmed, PaymentQuery>::Function(payStandIn));
    NextPayment.reset();
    PaymentsShown = 0;
}

inline void prepare(testing::AccountSet &set, double available = 10)
{
    useSettings();
    set.connection().exec("delete from BM_JSFS");
    set.insert("BM_JSFS", {{"BM", "01"}, {"MC", "现金"}, {"LX", 0}, {"QY_FLAG", "T"}});
    set.insert("BM_JSFS", {{"BM", "02"}, {"MC", "储值卡"}, {"LX", 2}, {"QY_FLAG", "T"}});
    set.insert("BM_WLDW", {{"BM", "M1"}, {"MC", "会员甲"}, {"DWLX", 3}, {"QY_FLAG", "T"}, {"YINSYE", 0}, {"YUSYE", 100},
                           {"YINFYE", 0}, {"YUFYE", 0}, {"WLYE", -100}, {"LJXF", 0}, {"LJJF", 0}, {"DXJF", 0}, {"SYJF", 0},
                           {"CARD_CZ", 100}, {"CARD_XF", 0}, {"CARD_YE", 100}});
    set.insert("BM_WLDW", {{"BM", "K1"}, {"MC", "散客"}, {"DWLX", 2}, {"QY_FLAG", "T"}, {"YINSYE", 0}, {"YUSYE", 0},
                           {"YINFYE", 0}, {"YUFYE", 0}, {"WLYE", 0}});
    set.insert("KC_KCDTB", {{"BMBM", Dept}, {"CKBM", "C1"}, {"CKMC", "一库"}, {"SPBM", "G1"}, {"KCSL", available},
                            {"KYSL", available}, {"KCJE", 5.5 * available}, {"CBJJ", 5.5}, {"YDSL", 0}});
    usePaymentStandIn();
}

// The counter's print format of that file name and content (a receipt format by default, its
// printer on LPT1), with the copies and the preview flag; on a shipped set it replaces the shipped one.
inline void addPrintFormat(testing::AccountSet &set, int copies, const QString &fileName = "pos.qmx",
                           const QByteArray &content = {}, const QString &preview = "F")
{
    const QByteArray receipt = "[Public]\nXPPort=LPT1\n[Title]\nCount=1\nT0=[id]\n[Data]\nCount=1\nD0=[spmc]\n[Footer]\nCount=0\n";
    QVERIFY(set.connection().exec("delete from GG_PZ where ShortName=:kind", {{"kind", CounterPrintKind}}));
    set.insert("GG_PZ", {{"ID", 1}, {"ShortName", CounterPrintKind}, {"FullName", "零售单"}, {"Attribute", ""},
                         {"FileName", fileName}, {"FileData", content.isEmpty() ? receipt : content}, {"AllCopies", copies},
                         {"AllRows", 0}, {"Preview", preview}, {"AddDate", QDateTime::currentDateTime()}});
}

inline double stock(testing::AccountSet &set, const char *column = "KCSL")
{
    return set.scalar(QString("select %1 from KC_KCDTB where BMBM='D1' and CKBM='C1' and SPBM='G1'").arg(column)).toDouble();
}

// The screen's sale: a new header and one line of G1 (quantity at 8.85 each), or a stored sale
// opened by its number.
struct Sale {
    db::Dataset header, lines, settlement, customer, methods;
    DeliveryInput input;
    CounterSale sale;

    Sale(db::Connection &connection, const QString &id, const QString &customerCode = "K1", double quantity = 10,
         bool stored = false)
        : header(&connection), lines(&connection), settlement(&connection), customer(&connection), methods(&connection),
          sale{{header, lines, settlement, customer}, input, &methods, {}, false, nullptr, nullptr}
    {
        if (!OpenDeliveryDatasets(id, header, lines, settlement) || !methods.open("select * from BM_JSFS order by BM"))
            qFatal("the sale could not be opened");
        if (!stored) {
            StartDeliveryHeader(header, id, RetailSale);
            const double amount = RoundStored(quantity * 8.85);
            header.edit();
            for (const auto &[field, value] : std::initializer_list<std::pair<const char *, QVariant>>{
                     {"DWBM", customerCode}, {"DWMC", customerCode}, {"BMBM", Dept}, {"BMMC", "一部"}, {"JBRBM", "E1"},
                     {"JBRMC", "小王"}, {"SKQX", 0}, {"ZSL", quantity}, {"ZJE", amount}, {"ZHJ", amount}, {"YJS", amount}})
                header[field].setValue(value);
            header.post();
            AppendDeliveryLine(lines, id);
            lines.edit();
            for (const auto &[field, value] : std::initializer_list<std::pair<const char *, QVariant>>{
                     {"SPBM", "G1"}, {"SPMC", "商品一"}, {"SL", quantity}, {"DJ", 8.85}, {"JE", amount},
                     {"XSCB", RoundStored(quantity * 5.5)}, {"CKBM", "C1"}, {"CKMC", "一库"}, {"ZP", "F"}, {"DJ_ZDJ", 0}})
                lines[field].setValue(value);
            lines.post();
            input.isNew = true;
        }
        if (!OpenCustomerRow(customer, header["DWBM"].asString()))
            qFatal("the customer could not be opened");
        input.stockDept = Dept;
        input.member = customer["DWLX"].asInteger() == 3;
    }
};

} // namespace counter
