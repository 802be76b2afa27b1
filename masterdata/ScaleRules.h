#pragma once
// Goods sold by weight: the layout of the weighed barcodes that label scales print (GG_DZC), the
// reading of such a barcode by the sales windows, and the PLU files the scale makers' software loads.
#include "core/Paging.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The one row of GG_DZC. A position is "start,length" (1-based); empty when the barcode lacks it.
struct WeighedBarcodeLayout {
    QString prefix;        // CZTMBZ
    QString codePos;       // BMW
    QString quantityPos;   // SLW
    QString pricePos;      // DJW
    QString amountPos;     // HJW
};
WeighedBarcodeLayout LoadWeighedBarcodeLayout(db::Connection &connection); // empty when no row

// A barcode as the sales windows read it. weighed is false for a text that goes the ordinary
// barcode road; fault is set for a weighed barcode that must be refused (shown to the operator).
struct WeighedBarcode {
    bool weighed = false;
    QString fault;
    QString code; // compared with BM_SP.TM
    double quantity = 0;
    double price = 0;
    double amount = 0;
};
// Splits the fields out of a scanned text. The counter sale passes counter = true: a text with "."
// is then no weighed barcode. A 13-digit barcode whose check digit is wrong is refused.
WeighedBarcode ReadWeighedBarcode(const WeighedBarcodeLayout &layout, const QString &text, bool counter);
// Completes price and quantity once the goods item is known: a price of 0 becomes the goods'
// price, then amount / quantity; a quantity of 0 becomes amount / price (rounded to the settings).
void CompleteWeighedBarcode(WeighedBarcode &barcode, double goodsPrice, int priceDecimals, int quantityDecimals);

// True when goods that are not weighed have barcodes beginning with the prefix.
bool ScalePrefixInUse(db::Connection &connection, const QString &prefix);
inline const QString ScalePrefixInUseMessage =
    QStringLiteral("在[基础资料-商品资料]中，该[条码标志]已有一些非称重商品的条码在用，请改为其它标志!");
// Writes the layout row (replacing the one row) in one transaction.
Outcome SaveWeighedBarcodeLayout(db::Connection &connection, const WeighedBarcodeLayout &layout);
// True, after the refusal, when the operator may not change the layout: the administrator and
// holders of the menu right FZ_DZC may.
bool ScaleLayoutSaveDenied();

// Enabled weighed goods of a category (and those below it; "%" all): the window's page of them in
// BM order (the key its pages follow; BM, TM, MC, JLDW, DJ; page size 0 every row)...
bool LoadWeighedGoodsPage(db::Dataset &goods, PageState &paging, const QString &category);

struct WeighedGoods {
    QString barcode; // TM
    QString name;    // MC
    double price = 0;
};
// ...and every one of them by TM, as the PLU file lists them, read straight from the database.
Result<QList<WeighedGoods>> WeighedGoodsIn(db::Connection &connection, const QString &category);
QStringList ScaleFamilyCaptions(); // the six families in their index order
QString ShortestPrice(double price); // 12.5, 8, 3.99
// The whole PLU file of a family: GBK bytes, CR LF line ends, no byte-order mark.
QByteArray PluFileBytes(int family, const QList<WeighedGoods> &goods);
// Writes the file beside its target and renames it into place: a failure leaves an earlier file.
Outcome WritePluFile(const QString &path, int family, const QList<WeighedGoods> &goods);
