#include "inventory/Stocktaking.h"

#include "core/LineArithmetic.h"
#include "core/Paging.h"
#include "core/StockPosting.h"
#include "inventory/StockDocuments.h"
#include "purchasing/PurchaseRules.h"
#include "platform/db/BatchGuard.h"
#include "platform/db/BoundStatements.h"
#include "platform/db/SqlText.h"
#include "platform/files/Workbook.h"

#include <QHash>
#include <optional>

namespace {

// The goods columns a sheet row copies, in the order of GoodsColumns.
const QStringList SheetColumns = {QStringLiteral("SPBM"), QStringLiteral("SPTM"), QStringLiteral("SPMC"), QStringLiteral("SX01"),
                                  QStringLiteral("SX02"), QStringLiteral("SX03"), QStringLiteral("SX04"), QStringLiteral("JLDW")};
const QStringList GoodsColumns = {QStringLiteral("BM"),   QStringLiteral("TM"),   QStringLiteral("MC"),   QStringLiteral("SX01"),
                                  QStringLiteral("SX02"), QStringLiteral("SX03"), QStringLiteral("SX04"), QStringLiteral("JLDW")};

// A goods row as the sheet takes it: the values of GoodsColumns and the goods' own bin.
struct SheetGoods {
    QVariantList values;
    QString ownBin;
    QString code() const { return values.value(0).toString(); }
};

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

void addToCount(db::Dataset &sheet, double quantity)
{
    sheet.edit();
    sheet[QStringLiteral("SPSL")].setValue(sheet[QStringLiteral("SPSL")].asFloat() + quantity);
    sheet.post();
}

// The goods by its code or, without one, by its barcode, enabled or not.
std::optional<SheetGoods> goodsForDevice(db::Connection &connection, const QString &code, const QString &barcode)
{
    static const QString select = QStringLiteral("select ") + GoodsColumns.join(QLatin1Char(','))
        + QStringLiteral(",HWBH from BM_SP where ");
    std::optional<SheetGoods> found;
    const QString sql = select + (code.isEmpty() ? QStringLiteral("TM=?") : QStringLiteral("BM=?"));
    (void)connection.execPositional(sql, {code.isEmpty() ? barcode : code}, [&](const db::BoundRow &row) {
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

double deviceQuantity(const QVariant &cell)
{
    bool number = cell.typeId() == QMetaType::Double;
    double quantity = number ? cell.toDouble() : 0;
    if (cell.typeId() == QMetaType::QString)
        quantity = cell.toString().trimmed().toDouble(&number);
    return number && quantity != 0 ? quantity : 1;
}

} // namespace

bool OpenStocktakeSheet(db::Dataset &sheet, const QString &warehouse)
{
    sheet.onNewRecord = [](db::Dataset &rows) { rows[QStringLiteral("XH")].setValue(rows.recordCount()); };
    // ID after XH: rows of two workstations may share a number until the next save.
    return sheet.open(QStringLiteral("select * from PDD_FB where CKBM=:ckbm order by XH, ID"), {{QStringLiteral("ckbm"), warehouse}});
}

bool OpenSheetGoods(db::Dataset &goods, const QString &text, SheetGoodsMode mode)
{
    return OpenEnabledGoods(goods, text, mode == SheetGoodsMode::PickedCode || mode == SheetGoodsMode::ExtraBarcode);
}

void PutGoodsOnSheet(db::Dataset &sheet, db::Dataset &goods, SheetGoodsMode mode, const QString &stockDept,
                     const QString &warehouse)
{
    const SheetGoods taken = goodsOfDataset(goods);
    const bool scanned = mode == SheetGoodsMode::ScannedText || mode == SheetGoodsMode::ExtraBarcode;
    if (scanned) {
        if (sheet.locate(QStringLiteral("SPBM"), {taken.code()}, true)) {
            addToCount(sheet, 1);
            return;
        }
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

double CountAfterQuantityBox(double count, double entered, double typed)
{
    return count - entered + typed;
}

Result<QList<DeviceCount>> ReadCountingDeviceFile(const QString &path)
{
    files::SheetCells cells;
    QString error;
    if (!files::readWorkbookCells(path, QStringLiteral("Sheet1"), cells, &error))
        return Outcome::failure(error);
    QList<DeviceCount> counts;
    for (qsizetype r = 1; r < cells.size(); ++r) { // the first row holds the titles
        const files::SheetRow &row = cells[r];
        if (row.isEmpty() || row.first().column != 0)
            continue;
        const QString barcode = files::cellText(row.first().value).trimmed();
        if (barcode.isEmpty())
            continue;
        const QVariant quantity = row.size() > 1 && row[1].column == 1 ? row[1].value : QVariant();
        counts.append({barcode, deviceQuantity(quantity)});
    }
    return counts;
}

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
        const QHash<QString, int> &rows = code.isEmpty() ? rowOfBarcode : rowOfCode;
        const auto on = rows.constFind((code.isEmpty() ? count.barcode : code).toLower());
        if (on != rows.constEnd()) {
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
        rowOfCode.insert(goods->code().toLower(), row);
        rowOfBarcode.insert(goods->values.value(1).toString().toLower(), row);
    }
    return {};
}

namespace {

// Rows without goods dropped, the others numbered 1..n in their order and given the warehouse.
void numberSheetRows(db::Dataset &sheet, const QString &warehouse)
{
    for (int row = 1; row <= sheet.recordCount();) {
        sheet.setRecNo(row);
        if (sheet[QStringLiteral("SPBM")].asString().isEmpty()) {
            sheet.remove();
            continue;
        }
        sheet.edit();
        sheet[QStringLiteral("XH")].setValue(row);
        sheet[QStringLiteral("CKBM")].setValue(warehouse);
        sheet.post();
        ++row;
    }
}

} // namespace

Outcome SaveStocktakeSheet(db::Dataset &sheet, const QString &warehouse)
{
    db::Connection &connection = *sheet.connection();
    db::BatchGuard kept({&sheet});
    numberSheetRows(sheet, warehouse);
    db::Transaction transaction(connection);
    if (!WriteBatch(sheet) || !transaction.commit())
        return Outcome::failure(sheet.lastError().isEmpty() ? connection.lastError() : sheet.lastError());
    kept.dismiss();
    sheet.first();
    return {};
}

bool OpenMissedGoods(db::Dataset &rows, const MissedGoodsQuery &query)
{
    QString sql = QStringLiteral("select S.BM, S.TM, S.MC, S.SX01, S.SX02, S.SX03, S.SX04, S.JLDW, S.HWBH, S.LB, "
                                 "K.KCSL, K.CBJJ, K.KCJE from BM_SP S, KC_KCDTB K "
                                 "where S.BM=K.SPBM and K.BMBM=:dept and K.CKBM=:warehouse");
    db::Params params{{QStringLiteral("dept"), query.stockDept}, {QStringLiteral("warehouse"), query.warehouse}};
    const QString like = LikeOperator(*rows.connection());
    if (!query.bin.isEmpty()) {
        sql += QStringLiteral(" and S.HWBH") + like + QStringLiteral(":bin") + db::likeEscapeSql();
        params.insert(QStringLiteral("bin"), QString(db::likeText(query.bin, true) + QLatin1Char('%')));
    }
    if (!query.category.isEmpty() && query.category != QLatin1String("%")) {
        sql += QStringLiteral(" and S.LB") + like + QStringLiteral(":category") + db::likeEscapeSql();
        params.insert(QStringLiteral("category"), QString(db::likeText(query.category, true) + QLatin1Char('%')));
    }
    if (query.mode == MissedGoodsMode::PreparationSheet) {
        sql += QStringLiteral(" and not exists(select 1 from PDD_FB F where F.CKBM=:warehouse and F.SPBM=K.SPBM)");
    } else {
        sql += QStringLiteral(" and not exists(select 1 from PDD_MX M where M.ID=:sheet and M.SPBM=K.SPBM)");
        params.insert(QStringLiteral("sheet"), query.countSheet);
    }
    return rows.open(sql + QStringLiteral(" order by S.LB, S.BM"), params);
}
