/*
 * Builds stocktaking data in two stages: a preparation sheet per warehouse (PDD_FB) collects
 * counts from scans, picked goods or a counting device's workbook, and count lines are then
 * generated from that sheet or from the book stock (KC_KCDTB). The sheet's rows are renumbered and
 * written together by SaveStocktakeSheet. The generators read the database, so a sheet must be
 * saved before LinesFromPreparationSheet can see its counts. Both generators finish their reading
 * before they replace the lines of the dataset, and later edits go through RecountLine or
 * ValueCountLine, which share the gain and value formulas with the generators.
 */
#include "inventory/Stocktaking.h"

#include "core/LineArithmetic.h"
#include "core/Paging.h"
#include "core/Rounding.h"
#include "core/StockPosting.h"
#include "inventory/StockDocuments.h"
#include "purchasing/PurchaseRules.h"
#include "platform/db/BatchGuard.h"
#include "platform/db/BoundStatements.h"
#include "platform/db/SqlText.h"
#include "platform/files/Workbook.h"

#include <QHash>
#include <QSqlQuery>
#include <cmath>
#include <optional>

namespace {

// The goods columns a sheet row copies, in the order of GoodsColumns.
const QStringList SheetColumns = {QStringLiteral("SPBM"), QStringLiteral("SPTM"), QStringLiteral("SPMC"), QStringLiteral("SX01"),
                                  QStringLiteral("SX02"), QStringLiteral("SX03"), QStringLiteral("SX04"), QStringLiteral("JLDW")};
// Parallel to SheetColumns: position i here is copied to position i there, so both lists change
// together. Position 0 must stay the code and position 1 the barcode, since SheetGoods::code and
// the device import read them by index.
const QStringList GoodsColumns = {QStringLiteral("BM"),   QStringLiteral("TM"),   QStringLiteral("MC"),   QStringLiteral("SX01"),
                                  QStringLiteral("SX02"), QStringLiteral("SX03"), QStringLiteral("SX04"), QStringLiteral("JLDW")};

// A goods row as the sheet takes it: the values of GoodsColumns and the goods' own bin.
struct SheetGoods {
    // Ordered as GoodsColumns; the bin is kept apart because it is handed to BinNumber and not
    // copied straight into the sheet.
    QVariantList values;
    QString ownBin;
    QString code() const { return values.value(0).toString(); }
};

// Reads from the current row of the goods dataset, which must already stand on the wanted goods.
SheetGoods goodsOfDataset(db::Dataset &goods)
{
    SheetGoods taken;
    for (const QString &column : GoodsColumns)
        taken.values << goods[column].value();
    taken.ownBin = goods[QStringLiteral("HWBH")].asString();
    return taken;
}

// The current row (in edit) gets the goods and its bin.
void writeGoods(db::Dataset &sheet, const SheetGoods &goods, const QString &stockDept, const QString &warehouse)
{
    for (int i = 0; i < SheetColumns.size(); ++i)
        sheet[SheetColumns[i]].setValue(goods.values[i]);
    sheet[QStringLiteral("HWBH")].setValue(
        BinNumber(stockDept, warehouse, goods.code(), goods.ownBin, *sheet.connection()));
}

// Works on the current row, so the caller positions the sheet first. A count of 2 with quantity 1
// becomes 3; a negative quantity lowers it.
void addToCount(db::Dataset &sheet, double quantity)
{
    sheet.edit();
    sheet[QStringLiteral("SPSL")].setValue(sheet[QStringLiteral("SPSL")].asFloat() + quantity);
    sheet.post();
}

// The goods by its code or, without one, by its barcode, enabled or not.
std::optional<SheetGoods> goodsForDevice(db::Connection &connection, const QString &code, const QString &barcode)
{
    // HWBH follows the goods columns, which is why the bin is read below at index
    // GoodsColumns.size(), here 8.
    static const QString select = QStringLiteral("select ") + GoodsColumns.join(QLatin1Char(','))
        + QStringLiteral(",HWBH from BM_SP where ");
    std::optional<SheetGoods> found;
    // A code takes precedence: with both given, the barcode is not looked at.
    const QString sql = select + (code.isEmpty() ? QStringLiteral("TM=?") : QStringLiteral("BM=?"));
    (void)connection.execPositional(sql, {code.isEmpty() ? barcode : code}, [&](const db::BoundRow &row) {
        // Several goods can match one barcode; the first row delivered is taken and the rest are
        // ignored.
        if (found)
            return;
        SheetGoods goods;
        for (int i = 0; i < GoodsColumns.size(); ++i)
            goods.values << row.text(i);
        goods.ownBin = row.text(int(GoodsColumns.size()));
        found = goods;
    });
    return found;
}

// A missing cell, text that is no number, and 0 all count as one piece, so a file with barcodes
// alone still counts each row. Text "3 " gives 3, "abc" gives 1, and -2 stays -2.
double deviceQuantity(const QVariant &cell)
{
    bool number = cell.typeId() == QMetaType::Double;
    double quantity = number ? cell.toDouble() : 0;
    if (cell.typeId() == QMetaType::QString)
        quantity = cell.toString().trimmed().toDouble(&number);
    return number && quantity != 0 ? quantity : 1;
}

} // namespace

// The hook gives appended rows a provisional XH; numberSheetRows assigns the final numbers when
// the sheet is saved.
bool OpenStocktakeSheet(db::Dataset &sheet, const QString &warehouse)
{
    sheet.onNewRecord = [](db::Dataset &rows) { rows[QStringLiteral("XH")].setValue(rows.recordCount()); };
    // ID after XH: rows of two workstations may share a number until the next save.
    return sheet.open(QStringLiteral("select * from PDD_FB where CKBM=:ckbm order by XH, ID"), {{QStringLiteral("ckbm"), warehouse}});
}

// The flag is true for PickedCode and ExtraBarcode. This is a different grouping from
// PutGoodsOnSheet, where ScannedText and ExtraBarcode count as scans.
bool OpenSheetGoods(db::Dataset &goods, const QString &text, SheetGoodsMode mode)
{
    return OpenEnabledGoods(goods, text, mode == SheetGoodsMode::PickedCode || mode == SheetGoodsMode::ExtraBarcode);
}

// A scan adds to the count of goods already on the sheet or starts a row with count 1. Other modes
// put the goods on the current row, replacing what stood there and leaving its SPSL alone.
void PutGoodsOnSheet(db::Dataset &sheet, db::Dataset &goods, SheetGoodsMode mode, const QString &stockDept,
                     const QString &warehouse)
{
    const SheetGoods taken = goodsOfDataset(goods);
    const bool scanned = mode == SheetGoodsMode::ScannedText || mode == SheetGoodsMode::ExtraBarcode;
    if (scanned) {
        // A successful locate also moves the sheet to the row found, and that is the row
        // addToCount changes.
        if (sheet.locate(QStringLiteral("SPBM"), {taken.code()}, true)) {
            addToCount(sheet, 1);
            return;
        }
        // A last row still without goods is filled before a new one is added. On an empty sheet
        // last() fails first, so SPBM is not read without a row.
        if (!sheet.last() || !sheet[QStringLiteral("SPBM")].asString().isEmpty())
            sheet.append();
    } else if (sheet.isEmpty()) {
        sheet.append();
    }
    sheet.edit();
    writeGoods(sheet, taken, stockDept, warehouse);
    if (scanned)
        sheet[QStringLiteral("SPSL")].setValue(1);
    sheet.post();
}

// Takes back the quantity entered before and puts the typed one in its place, leaving earlier
// counts intact: count 10, entered 1, typed 5 gives 14.
double CountAfterQuantityBox(double count, double entered, double typed)
{
    return count - entered + typed;
}

// Expects the worksheet name "Sheet1", barcodes in the first column and quantities in the second.
// Repeated barcodes stay separate entries here; ImportDeviceCounts adds them up.
Result<QList<DeviceCount>> ReadCountingDeviceFile(const QString &path)
{
    const Result<files::SheetCells> read = files::readWorkbookCells(path, QStringLiteral("Sheet1"));
    if (!read)
        return read.outcome();
    const files::SheetCells &cells = read.value();
    QList<DeviceCount> counts;
    for (qsizetype r = 1; r < cells.size(); ++r) { // the first row holds the titles
        const files::SheetRow &row = cells[r];
        // A row lists its cells with their column numbers, so its first cell need not be column 0.
        // Without a cell there the row has no barcode and is skipped.
        if (row.isEmpty() || row.first().column != 0)
            continue;
        const QString barcode = files::cellText(row.first().value).trimmed();
        if (barcode.isEmpty())
            continue;
        // The second cell is the quantity only if it really lies in column 1. With that column
        // blank and the next one filled, row[1] would be the wrong cell; the empty value used
        // instead counts as 1.
        const QVariant quantity = row.size() > 1 && row[1].column == 1 ? row[1].value : QVariant();
        counts.append({barcode, deviceQuantity(quantity)});
    }
    return counts;
}

// Replaces the sheet's rows with the device's counts, one row per goods found again by code or
// barcode. The first barcode without goods ends the import with a message naming it; rows made up
// to then stay in the dataset.
Outcome ImportDeviceCounts(db::Dataset &sheet, const QList<DeviceCount> &counts, const QString &stockDept,
                           const QString &warehouse)
{
    db::Connection &connection = *sheet.connection();
    while (sheet.last())
        sheet.remove();
    // The sheet's rows by goods code and by barcode (lower case), so a repeated barcode is found at once.
    QHash<QString, int> rowOfCode, rowOfBarcode;
    for (const DeviceCount &count : counts) {
        const QString code = ExtraBarcodeGoods(connection, count.barcode);
        // A barcode that ExtraBarcodeGoods resolves to a code is looked up by that code, others by
        // the barcode itself. Both maps point to the same row, so counts of 2 under the goods' own
        // barcode and 3 under an extra one end as 5 on one row.
        const QHash<QString, int> &rows = code.isEmpty() ? rowOfBarcode : rowOfCode;
        const auto on = rows.constFind((code.isEmpty() ? count.barcode : code).toLower());
        if (on != rows.constEnd()) {
            // The maps hold zero-based positions while setRecNo counts from 1. The positions stay
            // valid because this loop appends rows and removes none.
            sheet.setRecNo(*on + 1);
            addToCount(sheet, count.quantity);
            continue;
        }
        const std::optional<SheetGoods> goods = goodsForDevice(connection, code, count.barcode);
        if (!goods)
            return Outcome::failure(QLatin1Char('[') + count.barcode + QStringLiteral("],该条码无符合条件的商品与之对应！"));
        sheet.append();
        writeGoods(sheet, *goods, stockDept, warehouse);
        sheet[QStringLiteral("SPSL")].setValue(count.quantity);
        sheet.post();
        const int row = sheet.recNo() - 1;
        // Each new row is entered under both keys, since the next scan of the same goods may
        // arrive by either.
        rowOfCode.insert(goods->code().toLower(), row);
        rowOfBarcode.insert(goods->values.value(1).toString().toLower(), row);
    }
    return {};
}

namespace {

// Rows without goods dropped, the others numbered 1..n in their order and given the warehouse.
void numberSheetRows(db::Dataset &sheet, const QString &warehouse)
{
    // The row number advances only past a kept row: after a removal the next row moves into the
    // same position. Goods A, an empty row and goods B become A with 1 and B with 2.
    for (int row = 1; row <= sheet.recordCount();) {
        sheet.setRecNo(row);
        if (sheet[QStringLiteral("SPBM")].asString().isEmpty()) {
            sheet.remove();
            continue;
        }
        sheet.edit();
        sheet[QStringLiteral("XH")].setValue(row);
        // OpenStocktakeSheet selects by CKBM, so a row without it would not come back at the next
        // opening.
        sheet[QStringLiteral("CKBM")].setValue(warehouse);
        sheet.post();
        ++row;
    }
}

} // namespace

// Numbering comes before the write so that the stored rows carry their final XH and warehouse. The
// guard is created before the numbering changes the rows and dismissed only after the commit, so
// it is still active on the failure return.
Outcome SaveStocktakeSheet(db::Dataset &sheet, const QString &warehouse)
{
    db::Connection &connection = *sheet.connection();
    db::BatchGuard kept({&sheet});
    numberSheetRows(sheet, warehouse);
    db::Transaction transaction(connection);
    // A failed commit may leave no error on the dataset; the connection's error is then reported.
    if (!WriteBatch(sheet) || !transaction.commit())
        return Outcome::failure(sheet.lastError().isEmpty() ? connection.lastError() : sheet.lastError());
    kept.dismiss();
    sheet.first();
    return {};
}

namespace {

// " and <column> like <prefix>%" (the prefix's own wildcards kept) under the parameter name.
QString prefixCondition(const db::Connection &connection, const QString &column, const QString &prefix, const QString &name,
                        db::Params &params)
{
    // The trailing % makes this a prefix match: category "01" finds 01 as well as 0102.
    params.insert(name, QString(db::likeText(prefix, true) + QLatin1Char('%')));
    // The text begins with the column, so the caller supplies the "and" or "or" in front. The same
    // parameter name may serve two conditions if the prefix is the same.
    return column + LikeOperator(connection) + QLatin1Char(':') + name + db::likeEscapeSql();
}

// Callers then add no condition at all, which also keeps goods whose category is null; a "like
// '%'" would drop those.
bool everyCategory(const QString &category)
{
    return category.isEmpty() || category == QLatin1String("%");
}

} // namespace

// Lists goods that have a stock row in the department and warehouse but do not appear on the
// chosen sheet. The stock quantity is not tested, so rows with 0 are listed too.
bool OpenMissedGoods(db::Dataset &rows, const MissedGoodsQuery &query)
{
    QString sql = QStringLiteral("select S.BM, S.TM, S.MC, S.SX01, S.SX02, S.SX03, S.SX04, S.JLDW, S.HWBH, S.LB, "
                                 "K.KCSL, K.CBJJ, K.KCJE from BM_SP S, KC_KCDTB K "
                                 "where S.BM=K.SPBM and K.BMBM=:dept and K.CKBM=:warehouse");
    db::Params params{{QStringLiteral("dept"), query.stockDept}, {QStringLiteral("warehouse"), query.warehouse}};
    const db::Connection &connection = *rows.connection();
    if (!query.bin.isEmpty())
        sql += QStringLiteral(" and ") + prefixCondition(connection, QStringLiteral("S.HWBH"), query.bin, QStringLiteral("bin"), params);
    if (!everyCategory(query.category))
        sql += QStringLiteral(" and ") + prefixCondition(connection, QStringLiteral("S.LB"), query.category, QStringLiteral("category"), params);
    if (query.mode == MissedGoodsMode::PreparationSheet) {
        sql += QStringLiteral(" and not exists(select 1 from PDD_FB F where F.CKBM=:warehouse and F.SPBM=K.SPBM)");
    } else {
        sql += QStringLiteral(" and not exists(select 1 from PDD_MX M where M.ID=:sheet and M.SPBM=K.SPBM)");
        // Bound in this branch alone, because the statement for the preparation sheet has no
        // :sheet.
        params.insert(QStringLiteral("sheet"), query.countSheet);
    }
    return rows.open(sql + QStringLiteral(" order by S.LB, S.BM"), params);
}

// --- count sheet lines ---------------------------------------------------------------------------

namespace {

// The permitted values of a price field. CBJJ is taken from the stock row, the others from
// department or goods prices.
const QStringList CountPriceFields = {QStringLiteral("CBJJ"), QStringLiteral("PFJ"), QStringLiteral("LSJ"), QStringLiteral("HYJ"),
                                      QStringLiteral("P1"),   QStringLiteral("P2"),  QStringLiteral("P3"),  QStringLiteral("P4"),
                                      QStringLiteral("P5")};

// A count line as generated: the goods columns of SheetColumns and HWBH, the book quantity and
// stock value (none without a book quantity), the count, the price and whether it is selected.
struct CountLine {
    QVariantList goods; // SheetColumns, then HWBH
    // Left unset, they leave ZMSL and KCJE empty on the line; the gain then counts the book
    // quantity as 0.
    std::optional<double> book, stockValue;
    double counted = 0;
    double price = 0;
    bool selected = false;
};

// The fields a generated line is written into, looked up once per generation.
struct CountFields {
    // The goods indexes follow the order of CountLine::goods, with HWBH last, so countLineValues
    // can pair them by position.
    explicit CountFields(db::Dataset &lines) : width(lines.fieldCount())
    {
        for (const QString &column : SheetColumns)
            goods << lines.fieldIndex(column);
        goods << lines.fieldIndex(QStringLiteral("HWBH"));
        for (auto [index, name] : {std::pair{&xh, "XH"}, {&book, "ZMSL"}, {&stockValue, "KCJE"}, {&counted, "SPSL"},
                                   {&price, "DJ"}, {&flag, "FLAG"}, {&gain, "SL"}, {&value, "JE"}})
            *index = lines.fieldIndex(QLatin1String(name));
    }
    QList<int> goods;
    int width, xh = -1, book = -1, stockValue = -1, counted = -1, price = -1, flag = -1, gain = -1, value = -1;
};

// Positive for a surplus and negative for a shortage: 12 counted against 10 gives 2, 8 against 10
// gives -2.
double countGain(double counted, double book)
{
    return counted - book;
}

// Keeps the sign of the gain: price 5 and gain -2 round the product -10.
double countValue(double price, double gain)
{
    return RoundMoney(QStringLiteral("盈亏金额"), price * gain);
}

// A generated line's values in field order, numbered, a selected one recounted; its goods are taken.
QList<QVariant> countLineValues(const CountFields &fields, CountLine &line, int number)
{
    // One slot per dataset field, in field order as appendRows receives it; slots not put below
    // stay empty values.
    QList<QVariant> values(fields.width);
    // A negative index marks a field that was not found, and its value is dropped.
    const auto put = [&values](int field, QVariant value) {
        if (field >= 0)
            values[field] = std::move(value);
    };
    put(fields.xh, number);
    // The goods values are moved out, so a caller reads the code before this call and refills the
    // list before using the line again.
    for (int i = 0; i < fields.goods.size(); ++i)
        put(fields.goods[i], std::move(line.goods[i]));
    if (line.book)
        put(fields.book, *line.book);
    if (line.stockValue)
        put(fields.stockValue, *line.stockValue);
    put(fields.counted, line.counted);
    put(fields.price, line.price);
    // An unselected line gets neither SL nor JE, just the flag "F".
    if (line.selected) {
        const double gain = countGain(line.counted, line.book.value_or(0));
        put(fields.flag, QStringLiteral("T"));
        put(fields.gain, gain);
        put(fields.value, countValue(line.price, gain));
    } else {
        put(fields.flag, QStringLiteral("F"));
    }
    return values;
}

// Deletes from the end until last() finds no row.
void removeAllLines(db::Dataset &lines)
{
    while (lines.last())
        lines.remove();
}

// The field name is joined into SQL text as a column name, which cannot be bound as a parameter.
// Both generators therefore check it against the list before building a statement.
Outcome knownPriceField(const QString &field)
{
    if (CountPriceFields.contains(field))
        return {};
    return Outcome::failure(QStringLiteral("盘点单价取值[%1]无效").arg(field));
}

// The zero defaults let a goods item without a stock row be treated as book quantity 0, value 0
// and cost 0.
struct BookRow {
    double quantity = 0, value = 0, cost = 0;
};

} // namespace

// The result still passes through knownPriceField when a generator uses it.
QString CountPriceField(db::Connection &connection)
{
    return PriceFieldOfName(connection.scalar(QStringLiteral("select DJ_PDD from GG_XTBL")).toString(), QStringLiteral("CBJJ"));
}

// Gathers counts, book stock and prices in separate queries, joins them in memory by goods code
// and makes lines for the differences only. Returns the number of lines, which is 0 when every
// count agrees with the books.
Result<int> LinesFromPreparationSheet(db::Dataset &lines, const CountLineSource &source)
{
    if (const Outcome known = knownPriceField(source.priceField); !known)
        return known;
    db::Connection &connection = *lines.connection();
    const db::Params params{{QStringLiteral("dept"), source.stockDept}, {QStringLiteral("warehouse"), source.warehouse}};
    const QString onSheet = QStringLiteral(" in (select SPBM from PDD_FB where CKBM=:warehouse)");
    // One line per goods: a goods on several rows of the sheet is counted once, its counts summed.
    QList<CountLine> counted;
    // Maps a goods code to its position in counted, so the lines keep the order in which goods
    // first appear on the sheet.
    QHash<QString, int> lineOf;
    bool read = connection.forEachRow(QStringLiteral("select ") + SheetColumns.join(QLatin1Char(','))
                                          + QStringLiteral(",HWBH,SPSL from PDD_FB where CKBM=:warehouse order by XH, ID"),
                                      params, [&](const db::Row &row) {
                                          const QString code = row.value(0).toString();
                                          if (code.isEmpty())
                                              return;
                                          // Index 9: the eight sheet columns, then HWBH, then
                                          // SPSL.
                                          const double count = row.value(int(SheetColumns.size()) + 1).toDouble();
                                          // Two rows with 3 and 4 become one line with 7; the bin
                                          // and the other columns come from the first row.
                                          if (const auto at = lineOf.constFind(code); at != lineOf.constEnd()) {
                                              counted[*at].counted += count;
                                              return;
                                          }
                                          CountLine line;
                                          for (int i = 0; i <= SheetColumns.size(); ++i)
                                              line.goods << row.value(i);
                                          line.counted = count;
                                          line.selected = true;
                                          lineOf.insert(code, int(counted.size()));
                                          counted.append(line);
                                      });
    QHash<QString, BookRow> books;
    read = read && connection.forEachRow(QStringLiteral("select SPBM, KCSL, KCJE, CBJJ from KC_KCDTB where BMBM=:dept and CKBM=:warehouse and SPBM") + onSheet,
                                         params, [&](const db::Row &row) {
                                             books.insert(row.value(0).toString(), {row.value(1).toDouble(), row.value(2).toDouble(), row.value(3).toDouble()});
                                         });
    QHash<QString, double> prices; // the department's price, else the goods' own
    // CBJJ needs no query here because it was read with the book stock. For other fields the left
    // join keeps goods without a department price, and a department price of 0 or null gives way
    // to the goods' own: 0 and 12.5 yield 12.5.
    if (source.priceField != QLatin1String("CBJJ"))
        read = read && connection.forEachRow(QStringLiteral("select S.BM, P.%1, S.%1 from BM_SP S left join SP_PRICE P on P.SPBM=S.BM and P.BMBM=:dept "
                                                            "where S.BM").arg(source.priceField) + onSheet,
                                             params, [&](const db::Row &row) {
                                                 const double own = row.value(1).toDouble();
                                                 prices.insert(row.value(0).toString(), own != 0 ? own : row.value(2).toDouble());
                                             });
    // Checked before any line is removed, so a failed read leaves the existing lines as they were.
    if (!read)
        return Outcome::failure(connection.lastError());
    const db::Dataset::BulkChange bulk(lines);
    removeAllLines(lines);
    const CountFields fields(lines);
    std::vector<QList<QVariant>> made;
    for (CountLine &line : counted) {
        const QString code = line.goods.value(0).toString();
        const BookRow book = books.value(code);
        // A count equal to the books needs no adjustment. The tolerance absorbs floating-point
        // residue from summing counts; goods counted as 0 and without stock drop out here as well.
        if (std::abs(line.counted - book.quantity) < db::MoneyEpsilon)
            continue;
        if (book.quantity != 0) {
            line.book = book.quantity;
            line.stockValue = book.value;
        }
        line.price = source.priceField == QLatin1String("CBJJ") ? book.cost : prices.value(code);
        // made grows with each line, so skipped goods leave no gaps in the numbering.
        made.push_back(countLineValues(fields, line, lines.recordCount() + int(made.size()) + 1));
    }
    lines.appendRows(std::move(made));
    lines.first();
    return lines.recordCount();
}

// Proposes every matching stock row with its book quantity as the count. The lines start
// unselected, without gain or value, until RecountLine is called on them.
Result<int> LinesFromBookStock(db::Dataset &lines, const CountLineSource &source)
{
    if (const Outcome known = knownPriceField(source.priceField); !known)
        return known;
    db::Connection &connection = *lines.connection();
    db::Params params{{QStringLiteral("dept"), source.stockDept}, {QStringLiteral("warehouse"), source.warehouse}};
    const QString price = source.priceField == QLatin1String("CBJJ") ? QStringLiteral("K.CBJJ") : QStringLiteral("S.") + source.priceField;
    // The bin recorded for this department and warehouse wins over the goods' own, which fills in
    // when it is null or empty. The left join keeps goods without such a record.
    QString sql = QStringLiteral("select S.BM, S.TM, S.MC, S.SX01, S.SX02, S.SX03, S.SX04, S.JLDW, "
                                 "case when H.HWBH is null or H.HWBH='' then S.HWBH else H.HWBH end, K.KCSL, K.KCJE, ")
        + price
        + QStringLiteral(" from BM_SP S join KC_KCDTB K on S.BM=K.SPBM "
                         "left join SP_HWBH H on H.BMBM=K.BMBM and H.CKBM=K.CKBM and H.SPBM=K.SPBM "
                         "where K.BMBM=:dept and K.CKBM=:warehouse");
    // Without the option, rows with 0 are left out along with the negative ones.
    if (!source.withNegativeStock)
        sql += QStringLiteral(" and K.KCSL>0");
    if (!source.bin.isEmpty()) {
        // Goods match through their own bin or through the bin recorded for this warehouse. The
        // parentheses keep the "or" from loosening the department and warehouse conditions.
        const QString own = prefixCondition(connection, QStringLiteral("S.HWBH"), source.bin, QStringLiteral("bin"), params);
        sql += QStringLiteral(" and (") + own + QStringLiteral(" or exists(select 1 from SP_HWBH B where B.BMBM=:dept and B.CKBM=:warehouse "
                                                              "and B.SPBM=S.BM and ")
            + prefixCondition(connection, QStringLiteral("B.HWBH"), source.bin, QStringLiteral("bin"), params) + QStringLiteral("))");
    }
    if (!everyCategory(source.category))
        sql += QStringLiteral(" and ") + prefixCondition(connection, QStringLiteral("S.LB"), source.category, QStringLiteral("category"), params);
    // The lines are made as the rows come, numbered from 1, and replace the sheet's lines only once
    // every row was read.
    const CountFields fields(lines);
    // One object serves all rows: each row overwrites its figures, and the goods list is cleared
    // and refilled because countLineValues empties its values.
    CountLine line;
    std::vector<QList<QVariant>> made;
    if (!connection.forEachRow(sql + QStringLiteral(" order by S.LB, S.BM"), params, [&](const db::Row &row) {
            line.goods.clear();
            for (int i = 0; i <= SheetColumns.size(); ++i)
                line.goods << row.value(i);
            line.book = row.value(9).toDouble();
            line.counted = *line.book;
            line.stockValue = row.value(10).toDouble();
            line.price = row.value(11).toDouble();
            made.push_back(countLineValues(fields, line, int(made.size()) + 1));
        }))
        return Outcome::failure(connection.lastError());
    const db::Dataset::BulkChange bulk(lines);
    removeAllLines(lines);
    lines.appendRows(std::move(made));
    lines.first();
    return lines.recordCount();
}

// Fills the current line without starting the edit or posting it; both are left to the caller. The
// count begins at the book quantity, so the value is 0 until the operator changes the count.
void PutGoodsOnCountLine(db::Dataset &lines, db::Dataset &goods, const CountLineSource &source)
{
    for (int i = 0; i < SheetColumns.size(); ++i)
        lines[SheetColumns[i]].setValue(goods[GoodsColumns[i]].value());
    const QString code = goods[QStringLiteral("BM")].asString();
    db::Connection &connection = *lines.connection();
    lines[QStringLiteral("HWBH")].setValue(BinNumber(source.stockDept, source.warehouse, code, goods[QStringLiteral("HWBH")].asString(), connection));
    lines[QStringLiteral("FLAG")].setValue(QStringLiteral("T"));
    // Unlike a zeroed BookRow, the optional tells a missing stock row from one with quantity 0:
    // missing leaves ZMSL, SPSL and KCJE empty.
    std::optional<BookRow> book;
    (void)connection.forEachRow(QStringLiteral("select KCSL, KCJE, CBJJ from KC_KCDTB where BMBM=:dept and CKBM=:warehouse and SPBM=:goods"),
                                {{QStringLiteral("dept"), source.stockDept}, {QStringLiteral("warehouse"), source.warehouse}, {QStringLiteral("goods"), code}},
                                [&](const db::Row &row) { book = BookRow{row.value(0).toDouble(), row.value(1).toDouble(), row.value(2).toDouble()}; });
    // The line may have held other goods; without clearing, their figures would remain when the
    // new goods have no stock row.
    for (const char *field : {"ZMSL", "SPSL", "SL", "KCJE"})
        lines[QLatin1String(field)].clear();
    if (book) {
        lines[QStringLiteral("ZMSL")].setValue(book->quantity);
        lines[QStringLiteral("SPSL")].setValue(book->quantity);
        lines[QStringLiteral("KCJE")].setValue(book->value);
    }
    // Cost comes from the stock row, or 0 without one. Any other price field replaces it with the
    // department's price, and with the goods' own when that is 0.
    double price = book ? book->cost : 0;
    if (source.priceField != QLatin1String("CBJJ")) {
        price = DeptPrice(source.stockDept, code, source.priceField, connection);
        if (price == 0)
            price = ProductFieldValue(source.priceField, code, connection);
    }
    lines[QStringLiteral("DJ")].setValue(price);
    lines[QStringLiteral("JE")].setValue(0);
}

// To be called after the count changes. SL must be written first because ValueCountLine reads it
// back: count 8, book 10 and price 5 give SL -2 and a value from -10. Recounting also selects the
// line.
void RecountLine(db::Dataset &lines)
{
    const double gain = countGain(lines[QStringLiteral("SPSL")].asFloat(), lines[QStringLiteral("ZMSL")].asFloat());
    lines[QStringLiteral("FLAG")].setValue(QStringLiteral("T"));
    lines[QStringLiteral("SL")].setValue(gain);
    ValueCountLine(lines);
}

// Uses the SL already on the line, so a changed price needs this call alone.
void ValueCountLine(db::Dataset &lines)
{
    lines[QStringLiteral("JE")].setValue(countValue(lines[QStringLiteral("DJ")].asFloat(), lines[QStringLiteral("SL")].asFloat()));
}

// Posts first so that an edit still open on the current line is finished before the loop moves
// away. Lines are numbered 1..n in their present order, including those without goods, and the
// header must already hold its ID.
void NumberCountLines(db::Dataset &header, db::Dataset &lines)
{
    lines.post();
    for (int row = 1; row <= lines.recordCount(); ++row) {
        lines.setRecNo(row);
        lines.edit();
        lines[QStringLiteral("XH")].setValue(row);
        lines.post();
    }
    SetDocumentId(lines, header[QStringLiteral("ID")].asString());
}
