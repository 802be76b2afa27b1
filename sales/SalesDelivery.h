#pragma once
// The sales delivery (销售出库单, document kind XSD): its three tables, the state its window keeps
// between events, its settings in "Default.ini", the rights that shape the window, opening a
// document by number with the defaults of a new one, and which hot keys act when.
// The counter sale writes the same three tables.
#include "core/Lookups.h"
#include "masterdata/ScaleRules.h"
#include "masterdata/SettlementMethodRules.h" // the delivery's methods: OpenSettlementMethods
#include "platform/Outcome.h"
#include "platform/db/Dataset.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <optional>

class IniFile;

inline const QString DeliveryKind = QStringLiteral("XSD");
inline const QString DeliveryHeaderTable = QStringLiteral("XSD_ZB");
inline const QString DeliveryLineTable = QStringLiteral("XSD_MX");
inline const QString DeliverySettlementTable = QStringLiteral("XSD_JS");
inline constexpr int DeliveryNumberLength = 30; // ID, as wide as the column

// The tables of a sale-like document kind (the delivery, the return) and the header fields of its
// payment term in days and the due date the save derives from it.
struct SaleDocTables {
    QString kind, header, lines, settlement;
    QString termField, dueField;
};
inline const SaleDocTables DeliveryTables{DeliveryKind, DeliveryHeaderTable, DeliveryLineTable, DeliverySettlementTable,
                                          QStringLiteral("SKQX"), QStringLiteral("SKQZ")};

inline const QString RetailSale = QStringLiteral("零售");
inline const QString WholesaleSale = QStringLiteral("批发");

// What the window keeps between events; line entry, pricing, promotions and posting read and
// change it.
struct DeliveryState {
    QString saleType = RetailSale;                 // LX of the header
    QString priceColumn = QStringLiteral("LSJ");   // the BM_SP price column new lines take
    double headerDiscount = 100;                   // discount percent of new discountable lines
    QString stockDept;                             // StockDeptOf the header's department
    WarehouseChoice fixedWarehouse;                // the stock department's only warehouse, else empty
    WarehouseChoice lastWarehouse;                 // last put on a line; cleared with the department
    QString enteredCard;                           // card read with the card hot key
    QString voucherNumbers;                        // quoted, comma-separated
    bool member = false;                           // customer DWLX 3
    bool doublePoints = false;                     // customer SB_FLAG
    bool linesLive = true;                         // the line handlers recalculate only while set
    bool isNew = false;                            // number drawn or typed, not saved yet
    WeighedBarcodeLayout scaleLayout;
};

// "Default.ini", section XSD (the return's XTD). PJLX outside 0..2 reads as 0, a sale type other
// than 批发 as 零售.
struct DeliverySettings {
    int invoiceType = 0;       // PJLX
    QString saleType = RetailSale; // LX
    bool lastPrice = false;    // DJ: 使用当前客户最近一次购买价格
    bool addUp = false;        // AddUp: 相同商品自动累加
};
inline const QString DeliverySettingsSection = QStringLiteral("XSD");
DeliverySettings ReadDeliverySettings(const IniFile &ini, const QString &section = DeliverySettingsSection);
bool WriteDeliverySettings(IniFile &ini, const DeliverySettings &settings, const QString &section = DeliverySettingsSection);

// The other rights that shape the window, asked silently.
struct DeliveryRights {
    bool typeCustomer = true;  // HY_SG: the customer code may be typed
    bool wholesale = true;     // CanUsePFJ: the sale type may be 批发
    bool changePrices = true;  // SJTZ: prices, discount and amounts of the lines, the last-price box
    bool adjustAmount = true;  // JETJ: the deduction TJE may be typed
};
DeliveryRights ReadDeliveryRights();
// The line columns only an operator with SJTZ edits.
inline const QString PriceChangeColumns = QStringLiteral("YJ,YJ_HS,ZK,DJ,DJ_HS,JE,RT,SE,HJ,DZ");
// The settings as the rights allow them: without CanUsePFJ the sale is retail, without SJTZ the
// last price is not used.
DeliverySettings AllowedSettings(DeliverySettings settings, const DeliveryRights &rights);

// Opens the header, lines and settlement lines of the number. A database failure closes all three
// and gives the reason; nothing stays half open.
Outcome OpenDeliveryDatasets(const QString &id, db::Dataset &header, db::Dataset &lines, db::Dataset &settlement,
                             const SaleDocTables &tables = DeliveryTables);
void CloseDeliveryDatasets(db::Dataset &header, db::Dataset &lines, db::Dataset &settlement);

bool HeaderOpen(const db::Dataset &header);
bool DeliveryApproved(db::Dataset &header); // an open header with SH "T"
// The open header was made by another operator than the one logged in.
bool MadeByAnotherOperator(db::Dataset &header);

// Appends the header of a new delivery: the number, the operator as maker, ZDZK 100, the default
// settlement method, this computer as JQH, no summary or remark, the sale type, not approved.
void StartDeliveryHeader(db::Dataset &header, const QString &id, const QString &saleType);
// Appends an empty line numbered after the last.
void AppendDeliveryLine(db::Dataset &lines, const QString &id);

// Opens the partner row of the code ("select * from BM_WLDW where BM=:BM"); an empty code gives
// an empty row. The header takes DWBM and DWMC of a row found.
Outcome OpenCustomerRow(db::Dataset &customer, const QString &code);
void PutCustomerOnHeader(db::Dataset &header, db::Dataset &customer);

// The whole-document discount typed as text: a number rounded to cents; any other text is 100.
double WholeDocumentDiscount(const QString &text);

// The enabled promotion plans in force at the moment: begun (QSSJ) and not past their last day
// (JZSJ counts until its midnight).
Outcome OpenActivePromotions(db::Dataset &promotions, const QDateTime &now);
// The one GG_DZC row; an empty layout when there is none.
Result<WeighedBarcodeLayout> ReadScaleBarcodeLayout(db::Connection &connection);

// When the window's hot keys act: always, on an open document, on an open document that is not
// approved, or on an approved one.
enum class HotKeyNeed { Always, OpenDocument, Editable, Approved };
using HotKeyNeeds = QHash<int, HotKeyNeed>;
// Whether the code is an action of the window's table that acts now.
bool HotKeyActs(const HotKeyNeeds &needs, int code, bool headerOpen, bool approved);
// nullopt for a code that is no action of this window.
std::optional<HotKeyNeed> DeliveryHotKeyNeed(int code);
bool DeliveryHotKeyActs(int code, bool headerOpen, bool approved);
