/*
 * Reads weighed barcodes by a configurable layout, keeps that layout in GG_DZC and writes the
 * weighed goods into a text file for one of six scale families. Reading takes two steps:
 * ReadWeighedBarcode cuts the fields out of the scanned text, and once the goods item is known
 * CompleteWeighedBarcode fills in a missing price or quantity. For the file, WeighedGoodsIn
 * collects the goods, PluFileBytes turns them into lines by family index, and WritePluFile puts
 * the bytes in place through a temporary file. The goods page and the file share one condition, so
 * they select the same goods.
 */
#include "masterdata/ScaleRules.h"

#include "core/BarcodeEntry.h"
#include "core/Codes.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "platform/files/FileReplacement.h"
#include "platform/text/TextCodec.h"

#include <QFile>
#include <cmath>

namespace {

// A position "start,length" (both at least 1); false when malformed.
bool ParsePosition(const QString &position, int &start, int &length)
{
    // "3,5" gives start 3 and length 5; "3" and "3,5,1" fail on the number of parts, "0,5" on the
    // range. The outputs may have been overwritten even when the result is false, so use them only
    // after true.
    const QStringList parts = position.split(QLatin1Char(','));
    bool startOk = false, lengthOk = false;
    if (parts.size() == 2) {
        start = parts[0].trimmed().toInt(&startOk);
        length = parts[1].trimmed().toInt(&lengthOk);
    }
    return startOk && lengthOk && start >= 1 && length >= 1;
}

// The substring at a position; false (absent) when the position is empty or malformed.
bool FieldAt(const QString &text, const QString &position, QString &field)
{
    int start = 0, length = 0;
    if (!ParsePosition(position, start, length))
        return false;
    // Positions count from 1 and mid from 0, so "3,5" takes the characters at index 2 to 6. A text
    // that ends earlier gives a shorter or empty field and still counts as present.
    field = text.mid(start - 1, length);
    return true;
}

bool AllDigits(const QString &text)
{
    // isDigit also accepts digits of other scripts, such as full-width ones, hence the limit to
    // ASCII. An empty text passes.
    for (const QChar c : text)
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    return true;
}

// A field of implied decimals: "00231" with 3 is 0.231. An absent field counts 0.
bool ImpliedDecimal(const QString &text, const QString &position, int decimals, double &value)
{
    QString field;
    // Returning true leaves value untouched, so the caller must have set it to 0 beforehand, as
    // the defaults of WeighedBarcode do.
    if (!FieldAt(text, position, field) || field.isEmpty())
        return true;
    if (!AllDigits(field))
        return false;
    value = RoundStored(field.toLongLong() / std::pow(10.0, decimals));
    return true;
}

QByteArray Zeros(int count) { return QByteArray(count, '0'); }

// The name's GBK bytes up to the limit, never cutting a double-byte character in two.
QByteArray GbkPrefix(const QString &name, int limit)
{
    // Converts one character at a time and stops at the first that doesn't fit: with a limit of 3,
    // two double-byte characters give 2 bytes, not 3. A surrogate pair is converted as one piece,
    // because half a pair is no character.
    QByteArray bytes;
    for (int i = 0; i < name.size(); ++i) {
        const int width = name[i].isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QByteArray piece = text::toGbk(name.mid(i, width));
        if (bytes.size() + piece.size() > limit)
            break;
        bytes += piece;
        i += width - 1;
    }
    return bytes;
}

QByteArray LastDigits(const QByteArray &digits, int width)
{
    // Gives exactly width bytes, as a fixed-column line needs: "1250" at width 6 becomes "001250",
    // while a longer number keeps its right-hand digits.
    if (digits.size() >= width)
        return digits.right(width);
    return Zeros(width - digits.size()) + digits;
}

QByteArray DahuaLine(int number, const WeighedGoods &item)
{
    // The price goes out without its decimal point: 12.5 is printed as "12.50", becomes "1250" and
    // is padded to "001250". Printing with two fixed decimals is what keeps the last two digits
    // the fraction.
    const double hundredths = RoundValueChecked(2, {}, item.price).value;
    QByteArray price = QByteArray::number(hundredths, 'f', 2);
    price.replace('.', QByteArray());
    return "1P" + LastDigits(QByteArray::number(number), 4) + 'A' + text::toGbk(item.barcode) + LastDigits(price, 6)
           + Zeros(10) + "02" + Zeros(20) + "01" + Zeros(26) + "##" + GbkPrefix(item.name, 24);
}

QByteArray PluLine(int family, int number, const WeighedGoods &item)
{
    const QString t = item.barcode, n = item.name, p = ShortestPrice(item.price);
    // The index must match the order of ScaleFamilyCaptions. The column order differs by family;
    // any index outside 0 to 4 takes the fixed-width line, the only one that uses the running
    // number.
    switch (family) {
    case 0: return text::toGbk(QStringList{t, n, p, "0", t, "0", "1"}.join(','));
    case 1: return text::toGbk(QStringList{t, n, p, "1", "0", t, "1"}.join(','));
    case 2: return text::toGbk(QStringList{t, "1", "0", p, "4", "2", n}.join(','));
    case 3: return text::toGbk(QStringList{t, n, t, "0", p, "0", "0", "0", "0", "0", "以重计价", "否", "否", "0"}.join(','));
    case 4: return text::toGbk(QStringList{t, "0", "0", p, "0", "0", "0", "0", "0", "0", "1", "0", "0", n}.join(','));
    default: return DahuaLine(number, item);
    }
}

QByteArray PluHeader(int family)
{
    if (family == 2)
        return "Plu_No,SalesMode,ShelfLife,UnitPrice,DateFlag,Font1,Desc1";
    if (family == 3)
        return "MTCN_RL00_4.1_ETH_PLU";
    return {};
}

} // namespace

WeighedBarcodeLayout LoadWeighedBarcodeLayout(db::Connection &connection)
{
    WeighedBarcodeLayout layout;
    // Should the table hold several rows, the last one read wins. A failed read looks the same as
    // no row: the layout stays empty.
    connection.forEachRow(QStringLiteral("select CZTMBZ,BMW,SLW,DJW,HJW from GG_DZC"), {}, [&](const db::Row &row) {
        layout = {row.value(0).toString().trimmed(), row.value(1).toString().trimmed(), row.value(2).toString().trimmed(),
                  row.value(3).toString().trimmed(), row.value(4).toString().trimmed()};
    });
    return layout;
}

WeighedBarcode ReadWeighedBarcode(const WeighedBarcodeLayout &layout, const QString &text, bool counter)
{
    WeighedBarcode barcode;
    // Outside the counter sale an empty prefix must be excluded by hand, since every text starts
    // with the empty string and all barcodes would count as weighed.
    const bool weighed = counter ? IsScaleBarcode(layout.prefix, text)
                                 : !layout.prefix.isEmpty() && text.startsWith(layout.prefix);
    if (!weighed)
        return barcode;
    barcode.weighed = true;
    // The check digit is tested only on 13 ASCII digits; a weighed text of another length goes
    // straight on to the fields. On a fault the code and numbers stay at their defaults.
    if (text.size() == 13 && AllDigits(text) && !Ean13Valid(text)) {
        barcode.fault = QStringLiteral("称重条码[%1]的校验位不正确，请重新扫描！").arg(text);
        return barcode;
    }
    FieldAt(text, layout.codePos, barcode.code);
    // Quantity has three implied decimals, price and amount two: "01250" is 1.25 as a quantity and
    // 12.5 as an amount. The chain stops at the first field that isn't numeric, leaving the later
    // ones 0, so look at fault before using the numbers.
    if (!ImpliedDecimal(text, layout.quantityPos, 3, barcode.quantity) || !ImpliedDecimal(text, layout.pricePos, 2, barcode.price)
        || !ImpliedDecimal(text, layout.amountPos, 2, barcode.amount))
        barcode.fault = QStringLiteral("称重条码[%1]中的数量、单价或金额不是数字！").arg(text);
    return barcode;
}

void CompleteWeighedBarcode(WeighedBarcode &barcode, double goodsPrice, int priceDecimals, int quantityDecimals)
{
    // The price must be settled before the quantity, which is derived from it. With amount 12.5,
    // no price or quantity and a goods price of 5, the price becomes 5 and the quantity 2.5.
    if (barcode.price == 0)
        barcode.price = goodsPrice;
    // Reached only when the goods have no price either: amount 9 and quantity 2 give 4.5. The
    // tests above 0 also rule out a division by zero. When the barcode brought all three numbers,
    // none is changed, even if they don't agree.
    if (barcode.price == 0 && barcode.quantity > 0 && barcode.amount > 0)
        barcode.price = RoundValueChecked(priceDecimals, QStringLiteral("单价"), barcode.amount / barcode.quantity).value;
    if (barcode.price > 0 && barcode.amount > 0 && barcode.quantity == 0)
        barcode.quantity = RoundValueChecked(quantityDecimals, QStringLiteral("数量"), barcode.amount / barcode.price).value;
}

bool ScalePrefixInUse(db::Connection &connection, const QString &prefix)
{
    // An empty prefix would turn the pattern into "%", which matches every barcode.
    if (prefix.isEmpty())
        return false;
    // A null CZ_FLAG counts as not weighed. One row is enough for the answer, hence the limit.
    const QString sql = connection.limitSql(
        QStringLiteral("select 1 from BM_SP where TM like :tm and (CZ_FLAG='F' or CZ_FLAG is null)"), 1);
    return connection.scalar(sql, {{QStringLiteral("tm"), QString(prefix + QLatin1Char('%'))}}).isValid();
}

bool ScaleLayoutSaveDenied()
{
    return MenuRightDenied(QStringLiteral("FZ_DZC"), QStringLiteral("电子秤"));
}

Outcome SaveWeighedBarcodeLayout(db::Connection &connection, const WeighedBarcodeLayout &layout)
{
    const QList<std::pair<QString, QString>> positions{{QStringLiteral("商品条码位"), layout.codePos},
                                                       {QStringLiteral("商品数量位"), layout.quantityPos},
                                                       {QStringLiteral("商品单价位"), layout.pricePos},
                                                       {QStringLiteral("商品金额位"), layout.amountPos}};
    int start = 0, length = 0;
    // All positions are tested before the transaction starts, so a malformed one leaves the stored
    // row alone. Empty is allowed and means that the barcode lacks the field.
    for (const auto &[label, position] : positions)
        if (!position.isEmpty() && !ParsePosition(position, start, length))
            return Outcome::failure(QStringLiteral("[%1]应填“起始位,长度”，如“3,5”！").arg(label));
    if (!connection.begin())
        return Outcome::failure(connection.lastError());
    // The insert runs only if the delete succeeded, and the rollback below brings the old row back
    // if either step or the commit fails.
    const bool written = connection.exec(QStringLiteral("delete from GG_DZC"))
                         && connection.exec(QStringLiteral("insert into GG_DZC (CZTMBZ,BMW,SLW,DJW,HJW) values (:p,:b,:s,:d,:h)"),
                                            {{QStringLiteral("p"), layout.prefix},
                                             {QStringLiteral("b"), layout.codePos},
                                             {QStringLiteral("s"), layout.quantityPos},
                                             {QStringLiteral("d"), layout.pricePos},
                                             {QStringLiteral("h"), layout.amountPos}});
    if (written && connection.commit())
        return {};
    // The error text is taken before the rollback, which is a database call of its own and could
    // replace it.
    const QString error = connection.lastError();
    connection.rollback();
    return Outcome::failure(error);
}

namespace {

QString weighedGoodsCondition(const QString &category, db::Params &params)
{
    QString condition = QStringLiteral("CZ_FLAG='T' and QY_FLAG='T'");
    // "%" adds no condition at all, so goods without a category are included; a category code
    // becomes a prefix pattern, "02" finding "0201" as well.
    if (category != QLatin1String("%")) {
        condition += QStringLiteral(" and LB like :lb");
        params.insert(QStringLiteral("lb"), QString(category + QLatin1Char('%')));
    }
    return condition;
}

} // namespace

bool LoadWeighedGoodsPage(db::Dataset &goods, PageState &paging, const QString &category)
{
    db::Params params;
    // Fills params with :lb when the condition names it, so it has to run before the select is
    // issued.
    const QString condition = weighedGoodsCondition(category, params);
    return PagedSelect(goods, QStringLiteral("BM_SP"), QStringLiteral("BM"), paging.rowTotal, paging.pageCount, paging.page,
                       paging.pageSize, condition, QStringLiteral("BM,TM,MC,JLDW,LSJ as DJ"), &paging.cursor, params);
}

Result<QList<WeighedGoods>> WeighedGoodsIn(db::Connection &connection, const QString &category)
{
    db::Params params;
    const QString condition = weighedGoodsCondition(category, params);
    QList<WeighedGoods> list;
    if (!connection.forEachRow(QStringLiteral("select TM,MC,LSJ from BM_SP where ") + condition + QStringLiteral(" order by TM"), params,
                               [&](const db::Row &row) { list.append({row.value(0).toString(), row.value(1).toString(), row.value(2).toDouble()}); }))
        return Outcome::failure(connection.lastError());
    return list;
}

QStringList ScaleFamilyCaptions()
{
    return {QStringLiteral("寺冈(SM-90/SM-80SX/SM-300/SM-500)"), QStringLiteral("大和"), QStringLiteral("石田"),
            QStringLiteral("托利多(RL00-3600/4600)"), QStringLiteral("托利多(其它型号)"),
            QStringLiteral("大华(TM-A07、TM-30A、TM-30B)")};
}

QString ShortestPrice(double price)
{
    // Fixed notation avoids an exponent, and the decimal point stops the trimming: 100 loses its
    // decimals but not its own zeros. This relies on StoredDecimals being above 0; without a
    // point, 100 would shrink to 1.
    QString text = QString::number(RoundStored(price), 'f', StoredDecimals);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // A tiny negative price that rounds to zero is printed with its sign.
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QByteArray PluFileBytes(int family, const QList<WeighedGoods> &goods)
{
    QByteArray bytes;
    if (const QByteArray header = PluHeader(family); !header.isEmpty())
        bytes += header + "\r\n";
    // Lines are numbered from 1 in list order. An empty list yields just the header, or no bytes
    // for a family without one.
    int number = 0;
    for (const WeighedGoods &item : goods)
        bytes += PluLine(family, ++number, item) + "\r\n";
    return bytes;
}

Outcome WritePluFile(const QString &path, int family, const QList<WeighedGoods> &goods)
{
    files::FileReplacement target(path);
    if (!target.isValid())
        return Outcome::failure(target.errorString());
    QFile file(target.tempPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Outcome::failure(file.errorString());
    const QByteArray bytes = PluFileBytes(family, goods);
    // A short write, as on a full disk, and a failed flush both return before the commit, so the
    // target isn't replaced by a partial file.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return Outcome::failure(file.errorString());
    // The file must be closed before the commit, because Windows generally refuses to rename a
    // file that is still open.
    file.close();
    QString error;
    if (!target.commit(&error))
        return Outcome::failure(error);
    return {};
}
