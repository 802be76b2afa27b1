/*
 * Maintains each operator's list of goods to print, in a table the caller names, together with the
 * goods barcodes and receipt lines that feed it. A stored row is identified by ID, the operator's
 * code, and XH, its number in the list. Rows added in the dataset get both values in writeList,
 * which SavePrintList and GenerateInStoreBarcodes run inside a transaction, with a snapshot to
 * return to on failure. AppendStockGoods, ClearPrintList and the barcode writing go straight to
 * the database, so an open dataset shows their result only after it is opened again.
 * FillPrintCopies finally expands the list into one row per copy.
 */
#include "masterdata/PrintListRules.h"

#include "core/Codes.h"
#include "platform/db/TypedLookup.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>

// Tries the ten digits against Ean13Valid, so the digit found agrees with the check used
// elsewhere. Anything but twelve digits gives -1. For "200012300000" the weighted sum is 2 + 1 +
// 2×3 + 3 = 12, so the digit is 8.
int Ean13CheckDigit(const QString &twelveDigits)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{12}$"));
    if (!digits.match(twelveDigits).hasMatch())
        return -1;
    for (int check = 0; check < 10; ++check)
        if (Ean13Valid(twelveDigits + QChar(u'0' + check)))
            return check;
    return -1;
}

// Pads the code with zeros on the right, or cuts it, to ten digits: "00123" gives "0012300000" and
// the barcode "2000123000008". The result is not unique, since "12" and "120" pad to the same ten
// digits; giveBarcode therefore looks for another holder before writing.
QString InStoreBarcode(const QString &goodsCode)
{
    const QString codePart = QString(goodsCode + QStringLiteral("0000000000")).left(10);
    const QString body = QStringLiteral("20") + codePart;
    const int check = Ean13CheckDigit(body);
    // No check digit means that the first ten characters contain something other than digits; the
    // goods code itself is then the barcode.
    return check < 0 ? goodsCode : body + QString::number(check);
}

namespace {

// One table holds the lists of several operators, so statements on it must carry this condition,
// with the operator's code bound as "id".
const QString ListCondition = QStringLiteral("ID=:id");

void finishList(db::Dataset &list, const QString &table)
{
    // The saving functions take the table name from here through updateTable, so a list must be
    // opened by one of the two open functions before it is saved.
    list.setUpdateTable(table, {QStringLiteral("ID"), QStringLiteral("XH")});
}

// Rows added on the page take the operator's code and the numbers after the stored list's last.
bool numberAddedRows(db::Dataset &list, const QString &operatorCode)
{
    // The last number comes from the database because the dataset may hold just one page. With 40
    // stored rows and page one of 20 on screen, two added rows become 41 and 42.
    const QVariant last = list.connection()->scalar(QStringLiteral("select coalesce(max(XH),0) from ") + list.updateTable() +
                                                        QStringLiteral(" where ") + ListCondition,
                                                    {{QStringLiteral("id"), operatorCode}});
    // An empty list gives 0 through coalesce, so a null means that the query failed.
    if (last.isNull())
        return false;
    int next = last.toInt();
    for (int row = 0; row < list.recordCount(); ++row)
        if (list.rowStateAt(row) == db::RowState::Inserted) {
            list.setRecNo(row + 1);
            list.edit();
            list.field(QStringLiteral("XH")).setValue(++next);
            list.field(QStringLiteral("ID")).setValue(operatorCode);
            list.post();
        }
    return true;
}

// The stored list numbered 1..n in its order once rows were removed; through negative numbers, so
// no step meets a number another row still holds.
bool renumberStoredList(db::Connection &connection, const QString &table, const QString &operatorCode)
{
    const db::Params owner{{QStringLiteral("id"), operatorCode}};
    db::Dataset extent(&connection);
    if (!extent.open(QStringLiteral("select count(*),coalesce(max(XH),0) from ") + table + QStringLiteral(" where ") + ListCondition,
                     owner))
        return false;
    // Distinct numbers from 1 up have no gap exactly when their count equals the highest, and
    // nothing needs writing then. An empty list gives 0 and 0; numbers 1, 2, 4 give 3 and 4 and go
    // on to be renumbered.
    if (extent.field(0).asInteger() == extent.field(1).asInteger())
        return true;
    // Numbers 1, 2, 4 become -1, -2, -3 here, and the second statement turns them into 1, 2, 3.
    return connection.exec(QStringLiteral("update ") + table + QStringLiteral(" set XH=-R.N from (select XH as OLD,row_number() over "
                                                                          "(order by XH) as N from ") +
                               table + QStringLiteral(" where ID=:id) R where ") + table + QStringLiteral(".ID=:id and ") + table +
                               QStringLiteral(".XH=R.OLD"),
                           owner) &&
           connection.exec(QStringLiteral("update ") + table + QStringLiteral(" set XH=-XH where ID=:id and XH<0"), owner);
}

// The page's edits and the numbering, inside the caller's transaction.
bool writeList(db::Dataset &list, const QString &operatorCode, QString &fault)
{
    // A row still being edited must be posted first, or its values would be missing from the
    // batch.
    if (list.state() != db::DatasetState::Browse)
        list.post();
    db::Connection &connection = *list.connection();
    // Numbering comes before the batch because ID and XH form the key under which the added rows
    // are stored.
    if (!numberAddedRows(list, operatorCode)) {
        fault = connection.lastError();
        return false;
    }
    if (!list.updateBatch()) {
        fault = list.lastError();
        return false;
    }
    // This has to follow the batch, which is what deletes the removed rows and leaves the gaps. It
    // changes numbers in the database alone, so after a removal the dataset's XH values can differ
    // from the stored ones until the list is opened again.
    if (!renumberStoredList(connection, list.updateTable(), operatorCode)) {
        fault = connection.lastError();
        return false;
    }
    return true;
}

} // namespace

bool OpenPrintList(db::Dataset &list, const QString &table, const QString &operatorCode)
{
    if (!list.open(QStringLiteral("select * from ") + table + QStringLiteral(" where ") + ListCondition + QStringLiteral(" order by XH"),
                   {{QStringLiteral("id"), operatorCode}}))
        return false;
    finishList(list, table);
    return true;
}

bool OpenPrintListPage(db::Dataset &list, PageState &paging, const QString &table, const QString &operatorCode)
{
    if (!PagedSelect(list, table, QStringLiteral("XH"), paging.rowTotal, paging.pageCount, paging.page, paging.pageSize,
                     ListCondition, QStringLiteral("*"), &paging.cursor, {{QStringLiteral("id"), operatorCode}}))
        return false;
    finishList(list, table);
    return true;
}

Outcome SavePrintList(db::Dataset &list, const QString &operatorCode)
{
    db::Connection &connection = *list.connection();
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Outcome::failure(connection.lastError());
    // Taken before writeList, which posts, numbers and sends the rows and so changes the dataset
    // even if the commit fails later.
    const db::Dataset::Snapshot before = list.snapshot();
    QString fault;
    if (writeList(list, operatorCode, fault) && transaction.commit())
        return {};
    // writeList reports its own errors; an empty fault here means that the commit failed. The
    // message is fetched before the rollback, which could replace it.
    if (fault.isEmpty())
        fault = connection.lastError();
    transaction.rollback();
    list.restore(before); // the edits stay unsaved, as the rolled-back rows are
    return Outcome::failure(fault);
}

Outcome ClearPrintList(db::Connection &connection, const QString &table, const QString &operatorCode)
{
    if (!connection.exec(QStringLiteral("delete from ") + table + QStringLiteral(" where ") + ListCondition,
                         {{QStringLiteral("id"), operatorCode}}))
        return Outcome::failure(connection.lastError());
    return {};
}

// Expects the list row to be in edit or append state with SPBM already set, since the price row is
// looked up by it. A department row replaces all three prices, and an empty price in it counts as
// 0: own prices 8, 10, 9 and a row of 7, empty, 6 give 7, 0, 6.
void ApplyDepartmentPrices(db::Dataset &list, const QString &department, double ownWholesale, double ownRetail,
                           double ownMember)
{
    QVariantList prices{ownWholesale, ownRetail, ownMember};
    list.connection()->forEachRow(QStringLiteral("select PFJ,LSJ,HYJ from SP_PRICE where BMBM=:bm and SPBM=:sp"),
                                  {{QStringLiteral("bm"), department},
                                   {QStringLiteral("sp"), list.field(QStringLiteral("SPBM")).asString()}},
                                  [&](const db::Row &row) {
                                      for (int i = 0; i < 3; ++i)
                                          prices[i] = row.value(i).toDouble();
                                  });
    list.field(QStringLiteral("PFJ")).setValue(prices[0]);
    list.field(QStringLiteral("LSJ")).setValue(prices[1]);
    list.field(QStringLiteral("HYJ")).setValue(prices[2]);
}

namespace {

// "name(code)" of another goods item carrying the barcode, as its barcode or an extra one; empty
// when none does.
QString barcodeHolder(db::Connection &connection, const QString &barcode, const QString &goodsCode)
{
    const db::Params params{{QStringLiteral("tm"), barcode}, {QStringLiteral("bm"), goodsCode}};
    QString holder;
    // The item's own rows are left out in both halves, so giving goods the barcode they already
    // have is no conflict. union also drops the duplicate when one item holds the barcode both
    // ways.
    connection.forEachRow(QStringLiteral("select BM,MC from BM_SP where TM=:tm and BM<>:bm union "
                                         "select S.BM,S.MC from SP_YPDM Y inner join BM_SP S on S.BM=Y.SPBM "
                                         "where Y.SPTM=:tm and Y.SPBM<>:bm"),
                          params, [&holder](const db::Row &row) {
                              if (holder.isEmpty())
                                  holder = row.value(1).toString() + QLatin1Char('(') + row.value(0).toString() + QLatin1Char(')');
                          });
    return holder;
}

bool isManufacturerBarcode(const QString &barcode)
{
    // "20" is the prefix InStoreBarcode puts in front, so a valid code starting with it counts as
    // made in-store and may be replaced.
    return Ean13Valid(barcode) && !barcode.startsWith(QLatin1String("20"));
}

// A stored list row: its number, goods code and the goods' barcode.
struct ListedGoods {
    int number;
    QString code;
    // Empty when the goods have no barcode, and also when BM_SP has no row for the code, as the
    // left join in readStoredList keeps such list rows.
    QString barcode;
};

// The goods' new barcode written to the goods and the list row; false with the connection's error.
bool giveBarcode(db::Connection &connection, const QString &table, const QString &operatorCode, const ListedGoods &goods,
                 BarcodeGeneration &kept)
{
    // Keeping a manufacturer's barcode and meeting one held by other goods are both results, not
    // errors: they are noted in kept and true is returned, so the run continues with the next row.
    if (isManufacturerBarcode(goods.barcode)) {
        kept.keptManufacturer << goods.code;
        return true;
    }
    const QString barcode = InStoreBarcode(goods.code);
    // This also catches clashes within one run. If "120" has just received its barcode, the open
    // transaction already shows it, and "12", which pads to the same digits, is noted as taken.
    if (!barcodeHolder(connection, barcode, goods.code).isEmpty()) {
        kept.takenByOther << goods.code + QStringLiteral(": ") + barcode;
        return true;
    }
    // The goods and the list row are changed together, and the second statement is skipped if the
    // first fails, which keeps the connection's error for the caller.
    return connection.exec(QStringLiteral("update BM_SP set TM=:tm where BM=:bm"),
                           {{QStringLiteral("tm"), barcode}, {QStringLiteral("bm"), goods.code}}) &&
           connection.exec(QStringLiteral("update ") + table + QStringLiteral(" set SPTM=:tm where ID=:id and XH=:xh"),
                           {{QStringLiteral("tm"), barcode}, {QStringLiteral("id"), operatorCode}, {QStringLiteral("xh"), goods.number}});
}

// The stored list last row first, each with its goods' barcode as stored; false with the error.
bool readStoredList(db::Connection &connection, const QString &table, const QString &operatorCode, QList<ListedGoods> &rows)
{
    // The rows are collected before any barcode is written, so the updates do not run in the
    // middle of this query. The descending order also settles a clash: the later list row gets the
    // barcode.
    return connection.forEachRow(QStringLiteral("select L.XH,L.SPBM,S.TM from ") + table +
                                     QStringLiteral(" L left join BM_SP S on S.BM=L.SPBM where L.ID=:id order by L.XH desc"),
                                 {{QStringLiteral("id"), operatorCode}}, [&rows](const db::Row &row) {
                                     rows.append({row.value(0).toInt(), row.value(1).toString(), row.value(2).toString()});
                                 });
}

} // namespace

Result<BarcodeGeneration> GenerateInStoreBarcodes(db::Dataset &list, const QString &operatorCode)
{
    db::Connection &connection = *list.connection();
    const QString table = list.updateTable();
    const db::Dataset::Snapshot before = list.snapshot();
    BarcodeGeneration kept;
    if (!connection.begin())
        return Outcome::failure(connection.lastError());
    QString fault;
    QList<ListedGoods> rows;
    // The page's edits are stored first because the barcodes are written by stored row number,
    // which must be final by then. If that fails, rows stays empty and fault ends the loop below
    // before it starts.
    if (writeList(list, operatorCode, fault) && !readStoredList(connection, table, operatorCode, rows))
        fault = connection.lastError();
    for (auto goods = rows.cbegin(); goods != rows.cend() && fault.isEmpty(); ++goods)
        if (!giveBarcode(connection, table, operatorCode, *goods, kept))
            fault = connection.lastError();
    if (fault.isEmpty() && connection.commit())
        return kept;
    if (fault.isEmpty())
        fault = connection.lastError();
    connection.rollback();
    list.restore(before);
    return Outcome::failure(fault);
}

// Gives copies the same fields in the same order as the list, so values can be carried over by
// index. A row with SL 3 appears three times, one with 0 or less not at all. The list is read by
// row index, which leaves its cursor where it was.
void FillPrintCopies(db::Dataset &list, db::Dataset &copies)
{
    copies.close();
    for (int f = 0; f < list.fieldCount(); ++f) {
        const db::FieldInfo &info = list.fieldInfo(f);
        copies.addField(info.name, info.type, info.size, info.decimals);
    }
    copies.createDataset();
    for (int row = 0; row < list.recordCount(); ++row) {
        const int count = list.valueAt(row, list.fieldIndex(QStringLiteral("SL"))).toInt();
        for (int copy = 0; copy < count; ++copy) {
            copies.append();
            for (int f = 0; f < list.fieldCount(); ++f)
                copies.field(f).setValue(list.valueAt(row, f));
            copies.post();
        }
    }
    copies.first();
}

bool OpenGoodsMatches(db::Dataset &goods, const QString &text, bool knownCode)
{
    // A known code is matched exactly; typed text may be the barcode, the code or a part of JP.
    // The brackets around the alternatives are needed, otherwise the QY_FLAG condition would apply
    // just to the last of them.
    const QString condition = knownCode ? QStringLiteral("BM=:text")
                                        : QStringLiteral("(TM=:text or BM=:text or ")
                                              + db::containsSql(QStringLiteral("JP"), QStringLiteral("pattern")) + QLatin1Char(')');
    const QString sql = QStringLiteral("select * from BM_SP where ") + condition + QStringLiteral(" and QY_FLAG='T' order by LB,BM");
    db::Params params{{QStringLiteral("text"), text}};
    if (!knownCode)
        params.insert(QStringLiteral("pattern"), db::containsPattern(text, 50));
    return goods.open(sql, params);
}

// Looks at the extra barcodes alone and returns the bare goods code, empty when there is none;
// barcodeHolder searches both places.
QString ExtraBarcodeHolder(db::Connection &connection, const QString &barcode)
{
    return connection.scalar(QStringLiteral("select SPBM from SP_YPDM where SPTM=:tm"), {{QStringLiteral("tm"), barcode}})
        .toString();
}

namespace {

int availableStock(db::Connection &connection, const QString &department, const QString &code)
{
    // The department may have several stock rows for an item, hence the sum. Without a row the sum
    // is null and reads as 0; 2.6 becomes 3.
    return qRound(connection.scalar(QStringLiteral("select sum(KYSL) from KC_KCDTB where BMBM=:bm and SPBM=:sp"),
                                    {{QStringLiteral("bm"), department}, {QStringLiteral("sp"), code}})
                      .toDouble());
}

// The goods row's data onto the current list row; the count as given.
void copyGoods(db::Dataset &list, db::Dataset &goods, const QString &department, int count)
{
    // SPBM has to be set before ApplyDepartmentPrices is called below, which reads it from this
    // row. Starting the edit and posting it are left to the caller.
    list.field(QStringLiteral("SPBM")).setValue(goods.field(QStringLiteral("BM")).value());
    list.field(QStringLiteral("SPTM")).setValue(goods.field(QStringLiteral("TM")).value());
    list.field(QStringLiteral("SPMC")).setValue(goods.field(QStringLiteral("MC")).value());
    for (const char *name : {"SX01", "SX02", "SX03", "SX04", "JLDW"})
        list.field(QLatin1String(name)).setValue(goods.field(QLatin1String(name)).value());
    list.field(QStringLiteral("SL")).setValue(count);
    ApplyDepartmentPrices(list, department, goods.field(QStringLiteral("PFJ")).asFloat(),
                          goods.field(QStringLiteral("LSJ")).asFloat(), goods.field(QStringLiteral("HYJ")).asFloat());
}

} // namespace

void FillListRow(db::Dataset &list, db::Dataset &goods, const QString &department, ListCount count)
{
    int quantity = 1;
    // Goods without stock still get one copy: a total of 0 gives 1, a total of 7 gives 7.
    if (count == ListCount::Stock)
        quantity = std::max(1, availableStock(*list.connection(), department,
                                              goods.field(QStringLiteral("BM")).asString()));
    // A row just appended is already being edited and must not be opened a second time. The row is
    // left unposted; writeList posts it if nothing else has.
    if (list.state() == db::DatasetState::Browse)
        list.edit();
    copyGoods(list, goods, department, quantity);
}

// Adds the goods with a single insert from a select, without loading them. Counting by stock takes
// goods that have stock rows in the department, with the rounded total as SL; otherwise enabled
// goods are taken with SL 1.
Outcome AppendStockGoods(db::Connection &connection, const QString &table, const QString &operatorCode,
                         const QString &department, const QString &category, bool onlyInStore, ListCount count)
{
    QString source, quantity = QStringLiteral("1");
    if (count == ListCount::Stock) {
        // The inner join drops goods with no stock row in the department. A total of 0 is kept and
        // gives a list row with SL 0, from which FillPrintCopies makes no copy.
        source = QStringLiteral(" from BM_SP S inner join (select SPBM,sum(KYSL) as KCSL from KC_KCDTB where BMBM=:bm group by SPBM) K "
                                "on S.BM=K.SPBM");
        quantity = QStringLiteral("cast(round(coalesce(K.KCSL,0)) as int)");
    } else {
        source = QStringLiteral(" from BM_SP S");
    }
    source += QStringLiteral(" left join SP_PRICE P on P.BMBM=:bm and P.SPBM=S.BM");
    // With the stock join S.BM is never null; the condition gives the parts added below a "where"
    // to follow with "and".
    QString where = count == ListCount::Stock ? QStringLiteral(" where S.BM is not null") : QStringLiteral(" where S.QY_FLAG='T'");
    // The flag has two meanings. When counting by stock it keeps goods without a barcode or with
    // one starting "20"; otherwise it keeps goods of which the department has stock.
    if (onlyInStore)
        where += count == ListCount::Stock
                     ? QStringLiteral(" and (S.TM is null or S.TM='' or substr(S.TM,1,2)='20')")
                     : QStringLiteral(" and exists(select 1 from KC_KCDTB where BMBM=:bm and KYSL>0 and SPBM=S.BM)");
    db::Params params{{QStringLiteral("id"), operatorCode}, {QStringLiteral("bm"), department}};
    // For "%" no condition is added at all, so goods with a null LB stay in; a like would drop
    // them.
    if (category != QLatin1String("%")) {
        where += QStringLiteral(" and S.LB like :lb");
        params.insert(QStringLiteral("lb"), QString(category + QLatin1Char('%')));
    }
    // A department price row gives all three prices (an empty one reads 0), as a row edited by hand.
    const auto price = [](const char *column) {
        // The same rule as in ApplyDepartmentPrices, so the two must change together. With a goods
        // price of 10, no department row gives 10, and a department row with an empty price gives
        // 0.
        const QString name = QLatin1String(column);
        return QStringLiteral("case when P.SPBM is null then coalesce(S.%1,0) else coalesce(P.%1,0) end").arg(name);
    };
    // New numbers continue the operator's list: after a highest XH of 5, three goods get 6, 7 and
    // 8 in LB, BM order.
    const QString sql =
        QStringLiteral("insert into ") + table +
        QStringLiteral(" (ID,XH,SPBM,SPTM,SPMC,SX01,SX02,SX03,SX04,JLDW,SL,PFJ,LSJ,HYJ) select cast(:id as varchar(10)),(select "
                       "coalesce(max(XH),0) from ") +
        table + QStringLiteral(" where ID=:id)+row_number() over (order by S.LB,S.BM),S.BM,S.TM,S.MC,S.SX01,S.SX02,S.SX03,S.SX04,S.JLDW,") +
        quantity + QLatin1Char(',') + price("PFJ") + QLatin1Char(',') + price("LSJ") + QLatin1Char(',') + price("HYJ") + source + where;
    if (!connection.exec(sql, params))
        return Outcome::failure(connection.lastError());
    return {};
}

Outcome WriteGoodsBarcode(db::Connection &connection, const QString &goodsCode, const QString &barcode)
{
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Outcome::failure(QStringLiteral("保存失败！原因：") + connection.lastError());
    // An empty barcode skips the check, since many goods may have none. The check runs inside the
    // same transaction as the update, and returning early leaves nothing written.
    if (const QString holder = barcode.isEmpty() ? QString() : barcodeHolder(connection, barcode, goodsCode); !holder.isEmpty())
        return Outcome::failure(QStringLiteral("该条码已被[") + holder + QStringLiteral("]使用，不能重复使用！"));
    if (!connection.exec(QStringLiteral("update BM_SP set TM=:tm where BM=:bm"),
                         {{QStringLiteral("tm"), barcode}, {QStringLiteral("bm"), goodsCode}})
        || !transaction.commit())
        return Outcome::failure(QStringLiteral("保存失败！原因：") + connection.lastError());
    return {};
}

bool OpenReceiptLines(db::Dataset &lines, const QString &receipt)
{
    if (!lines.open(QStringLiteral("select M.*,S.TM from RKD_MX M inner join BM_SP S on M.SPBM=S.BM "
                                   "where M.ID=:id order by M.XH"),
                    {{QStringLiteral("id"), receipt}}))
        return false;
    // The joined query also brings TM from the goods table, so the target table and key are named
    // for the batch to write receipt lines.
    lines.setUpdateTable(QStringLiteral("RKD_MX"), {QStringLiteral("ID"), QStringLiteral("XH")});
    // An empty FLAG becomes "F", so that lines read either as chosen, "T", or not. These are
    // ordinary edits and are written along with the operator's own by SaveReceiptFlags.
    for (bool more = lines.first(); more; more = lines.next())
        if (lines.field(QStringLiteral("FLAG")).asString().isEmpty()) {
            lines.edit();
            lines.field(QStringLiteral("FLAG")).setValue(QStringLiteral("F"));
            lines.post();
        }
    lines.first();
    return true;
}

Outcome SaveReceiptFlags(db::Dataset &lines)
{
    db::Transaction transaction(*lines.connection());
    if (!lines.updateBatch())
        return Outcome::failure(lines.lastError());
    if (!transaction.commit())
        return Outcome::failure(lines.connection()->lastError());
    return {};
}

bool AppendReceiptGoods(db::Dataset &list, const QString &receipt, const QString &department, ListCount count)
{
    db::Dataset goods(list.connection());
    // FLAG is read from the database, so choices still pending in the receipt's dataset take part
    // only after SaveReceiptFlags. The line's quantity is renamed RKSL to keep it apart from the
    // goods columns.
    if (!goods.open(QStringLiteral("select S.*,M.SL as RKSL from RKD_MX M,BM_SP S where M.SPBM=S.BM and M.ID=:id "
                                   "and M.FLAG='T' order by M.XH"),
                    {{QStringLiteral("id"), receipt}}))
        return false;
    for (bool more = goods.first(); more; more = goods.next()) {
        list.append();
        // Stock here means the quantity received on the line, not the department's stock, and
        // there is no minimum of 1 as in FillListRow: 0.4 becomes 0.
        copyGoods(list, goods, department,
                  count == ListCount::Stock ? qRound(goods.field(QStringLiteral("RKSL")).asFloat()) : 1);
        // The row is posted without ID and XH; numberAddedRows supplies both when the list is
        // saved.
        list.post();
    }
    return true;
}
