#pragma once
// The counter sale (前台销售): a sales delivery (XSD_ZB, XSD_MX, XSD_JS, kind XSD, numbered in the
// "XSD" series) sold over the counter. Its rights, print format, grid layout and hot keys go by the
// scope word "XSD_POS"; its lines, prices, promotions, totals and customer follow the delivery's
// rules (sales/DeliveryLines.h, sales/DeliveryCustomer.h) with the counter's differences below.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "sales/DeliveryLines.h"
#include "sales/SalesDelivery.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>

class IniFile;

inline const QString CounterSaleScope = QStringLiteral("XSD_POS");

// "Default.ini", in the section of the screen's scope (XSD_POS, XTD_POS): the choices both counter
// screens remember at closing.
struct CounterScreenSettings {
    QString saleType = RetailSale; // LX; anything but 批发 reads as 零售
    bool lastPrice = false;        // DJ: 使用当前客户最近一次购买价格
};
CounterScreenSettings ReadCounterScreenSettings(const IniFile &ini, const QString &section);
bool WriteCounterScreenSettings(IniFile &ini, const QString &section, const CounterScreenSettings &settings);

// The other rights that shape the screen, asked silently once at creation.
struct CounterRights {
    bool seeStock = true;       // POS_SEE_KCSL: the 库存数量 column
    bool typeCustomer = true;   // HY_SG
    bool wholesale = true;      // CanUsePFJ: the sale type may change
    bool changeSalesman = true; // POS_ChangeYYY
    bool changePrices = true;   // SJTZ
    bool changeGifts = true;    // SPTZ: the 赠品 and 积分 columns
    bool adjustAmount = true;   // JETJ: the reduction TJE
    bool lowPrice = true;       // CanLowPrice
    bool deleteGoods = true;    // POS_DeleteSP: a line with goods may be deleted
    bool repeatPrint = true;    // POS_RepeatPrint
    bool allowArrears = true;   // POS_AllowArrears
};
CounterRights ReadCounterRights();
// The columns an operator without SPTZ may not change.
inline const QString GiftPointColumns = QStringLiteral("ZP,JF");

// The line rules as the counter runs them: 检索加速 matches barcode or code exactly, without it the
// barcode's end, the code or the initials; lines record KCSL; the last price and the adding up of
// the same goods as the screen's boxes and settings say.
LineRulesOptions CounterLineOptions(bool searchFast, bool lastPrice, bool addUp);

// The title banner from the option row: " - " and Adv_Word (CompanyName when empty), its font and
// colour, and the notice MSG for the information memo. Any failure gives the reason: the screen
// then shows no banner.
struct CounterBanner {
    QString title;
    QString fontName;
    int fontSize = 0;
    QColor color;
    QString message;
};
Result<CounterBanner> ReadCounterBanner(db::Connection &connection);
// A colour named as the option window stores it ("clGreen", "#008000", a plain name) or a number
// with red in the low byte ("32768", "$008000"); invalid for anything else.
QColor ColorOfText(const QString &text);

// The window caption: the program's title, a blank, the version, " － ", the company and "专用".
QString CounterCaption(const QString &programTitle);

// The salesperson of a new sale without 营业员必选: the first of the list (BM, MC) for the
// administrator, else the operator.
struct Salesperson {
    QString code, name;
};
Salesperson DefaultSalesperson(db::Dataset &employees);

// Starts a new counter sale on the header: the delivery's start, the department (the one chosen on
// the screen, else the operator's) and the salesperson given (none when its code is empty).
void StartCounterHeader(db::Dataset &header, const QString &id, const QString &saleType, const QString &dept,
                        const Salesperson &salesperson);

// The five customer figures, each as text when not 0: 预收余额, 应收余额, 应付余额, 累计积分, 剩余积分.
struct PartnerFigures {
    QString advance, receivable, payable, points, remainingPoints;
};
PartnerFigures PartnerFiguresOf(db::Dataset &partner);

// The six buttons in two rows of three (落单, 挂单, 提单 / 打印, 结算, 退出): each
// (panelWidth - left - 36) / 3 wide but never narrower than minWidth, 8 pixels apart.
QList<QRect> CounterButtonRects(int panelWidth, int left, int top, int minWidth, int height);
