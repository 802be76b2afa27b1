#include "masterdata/PrintListRules.h"

#include "core/Codes.h"
#include "platform/db/TypedLookup.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>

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

QString InStoreBarcode(const QString &goodsCode)
{
    const QString codePart = QString(goodsCode + QStringLiteral("0000000000")).left(10);
    const QString body = QStringLiteral("20") + codePart;
    const int check = Ean13CheckDigit(body);
    return check < 0 ? goodsCode : body + QString::number(check);
}

bool OpenPrintList(db::Dataset &list, const QString &table, const QString &operatorCode)
{
    if (!list.open(QStringLiteral("select * from ") + table + QStringLiteral(" where ID=:id order by XH"),
                   {{QStringLiteral("id"), operatorCode}}))
        return false;
    list.setUpdateTable(table, {QStringLiteral("ID"), QStringLiteral("XH")});
    return true;
}

namespace {

// Line numbers and owner onto every row; the rows keep their list order.
void numberRows(db::Dataset &list, const QString &operatorCode)
{
    for (int row = 1; row <= list.recordCount(); ++row) {
        list.setRecNo(row);
        list.edit();
        list.field(QStringLiteral("XH")).setValue(row);
        list.field(QStringLiteral("ID")).setValue(operatorCode);
        list.post();
    }
}

} // namespace

Outcome SavePrintList(db::Dataset &list, const QString &operatorCode)
{
    if (list.state() != db::DatasetState::Browse)
        list.post();
    numberRows(list, operatorCode);
    db::Connection &connection = *list.connection();
    if (!connection.begin())
        return Outcome::failure(connection.lastError());
    if (!list.updateBatch()) {
        connection.rollback();
        return Outcome::failure(list.lastError());
    }
    if (!connection.commit())
        return Outcome::failure(connection.lastError());
    return {};
}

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
    return Ean13Valid(barcode) && !barcode.startsWith(QLatin1String("20"));
}

// One row's new barcode written to the goods; false with the connection's error.
bool giveBarcode(db::Dataset &list, BarcodeGeneration &kept)
{
    db::Connection &connection = *list.connection();
    const QString code = list.field(QStringLiteral("SPBM")).asString();
    const QString current = connection.scalar(QStringLiteral("select TM from BM_SP where BM=:bm"),
                                              {{QStringLiteral("bm"), code}}).toString();
    if (isManufacturerBarcode(current)) {
        kept.keptManufacturer << code;
        return true;
    }
    const QString barcode = InStoreBarcode(code);
    if (!barcodeHolder(connection, barcode, code).isEmpty()) {
        kept.takenByOther << code + QStringLiteral(": ") + barcode;
        return true;
    }
    if (!connection.exec(QStringLiteral("update BM_SP set TM=:tm where BM=:bm"),
                         {{QStringLiteral("tm"), barcode}, {QStringLiteral("bm"), code}}))
        return false;
    list.edit();
    list.field(QStringLiteral("SPTM")).setValue(barcode);
    list.post();
    return true;
}

} // namespace

Result<BarcodeGeneration> GenerateInStoreBarcodes(db::Dataset &list, const QString &operatorCode)
{
    db::Connection &connection = *list.connection();
    const db::Dataset::Snapshot before = list.snapshot();
    BarcodeGeneration kept;
    if (!connection.begin())
        return Outcome::failure(connection.lastError());
    QString fault;
    for (int row = list.recordCount(); row >= 1 && fault.isEmpty(); --row) {
        list.setRecNo(row);
        if (!giveBarcode(list, kept))
            fault = connection.lastError();
    }
    if (fault.isEmpty())
        if (const Outcome saved = SavePrintList(list, operatorCode); !saved)
            fault = saved.message();
    if (fault.isEmpty() && connection.commit())
        return kept;
    if (fault.isEmpty())
        fault = connection.lastError();
    connection.rollback();
    list.restore(before);
    return Outcome::failure(fault);
}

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
    const QString condition = knownCode ? QStringLiteral("BM=:text")
                                        : QStringLiteral("(TM=:text or BM=:text or ")
                                              + db::containsSql(QStringLiteral("JP"), QStringLiteral("pattern")) + QLatin1Char(')');
    const QString sql = QStringLiteral("select * from BM_SP where ") + condition + QStringLiteral(" and QY_FLAG='T' order by LB,BM");
    db::Params params{{QStringLiteral("text"), text}};
    if (!knownCode)
        params.insert(QStringLiteral("pattern"), db::containsPattern(text, 50));
    return goods.open(sql, params);
}

QString ExtraBarcodeHolder(db::Connection &connection, const QString &barcode)
{
    return connection.scalar(QStringLiteral("select SPBM from SP_YPDM where SPTM=:tm"), {{QStringLiteral("tm"), barcode}})
        .toString();
}

namespace {

int availableStock(db::Connection &connection, const QString &department, const QString &code)
{
    return qRound(connection.scalar(QStringLiteral("select sum(KYSL) from KC_KCDTB where BMBM=:bm and SPBM=:sp"),
                                    {{QStringLiteral("bm"), department}, {QStringLiteral("sp"), code}})
                      .toDouble());
}

// The goods row's data onto the current list row; the count as given.
void copyGoods(db::Dataset &list, db::Dataset &goods, const QString &department, int count)
{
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
    if (count == ListCount::Stock)
        quantity = std::max(1, availableStock(*list.connection(), department,
                                              goods.field(QStringLiteral("BM")).asString()));
    if (list.state() == db::DatasetState::Browse)
        list.edit();
    copyGoods(list, goods, department, quantity);
}

bool AppendStockGoods(db::Dataset &list, const QString &department, const QString &category, bool onlyInStore,
                      ListCount count)
{
    QString sql;
    if (count == ListCount::Stock) {
        sql = QStringLiteral("select S.*,K.KCSL from BM_SP S inner join (select SPBM,sum(KYSL) as KCSL from KC_KCDTB "
                             "where BMBM=:bm group by SPBM) K on S.BM=K.SPBM where S.BM is not null");
        if (onlyInStore)
            sql += QStringLiteral(" and (S.TM is null or S.TM='' or substr(S.TM,1,2)='20')");
    } else {
        sql = QStringLiteral("select S.* from BM_SP S where S.QY_FLAG='T'");
        if (onlyInStore)
            sql += QStringLiteral(" and exists(select 1 from KC_KCDTB where BMBM=:bm and KYSL>0 and SPBM=S.BM)");
    }
    if (category != QLatin1String("%"))
        sql += QStringLiteral(" and S.LB like :lb");
    sql += QStringLiteral(" order by S.LB,S.BM");
    db::Dataset goods(list.connection());
    db::Params params;
    if (category != QLatin1String("%"))
        params.insert(QStringLiteral("lb"), QString(category + QLatin1Char('%')));
    if (sql.contains(QLatin1String(":bm")))
        params.insert(QStringLiteral("bm"), department);
    if (!goods.open(sql, params))
        return false;
    for (bool more = goods.first(); more; more = goods.next()) {
        list.append();
        copyGoods(list, goods, department, count == ListCount::Stock ? qRound(goods.field(QStringLiteral("KCSL")).asFloat()) : 1);
        list.post();
    }
    return true;
}

Outcome WriteGoodsBarcode(db::Connection &connection, const QString &goodsCode, const QString &barcode)
{
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Outcome::failure(QStringLiteral("保存失败！原因：") + connection.lastError());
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
    lines.setUpdateTable(QStringLiteral("RKD_MX"), {QStringLiteral("ID"), QStringLiteral("XH")});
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
    if (!goods.open(QStringLiteral("select S.*,M.SL as RKSL from RKD_MX M,BM_SP S where M.SPBM=S.BM and M.ID=:id "
                                   "and M.FLAG='T' order by M.XH"),
                    {{QStringLiteral("id"), receipt}}))
        return false;
    for (bool more = goods.first(); more; more = goods.next()) {
        list.append();
        copyGoods(list, goods, department,
                  count == ListCount::Stock ? qRound(goods.field(QStringLiteral("RKSL")).asFloat()) : 1);
        list.post();
    }
    return true;
}
