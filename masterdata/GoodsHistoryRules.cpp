/*
 * Loads what the goods history shows by joining document headers (Z) with their lines (M) for one
 * goods item. LoadGoodsHistory, LoadStockSpread and LoadGoodsSuppliers each open a single query
 * straight into the caller's dataset. LoadLoans instead builds an in-memory table, fills it from
 * three queries and adds a total row. The history and the loans share PlaceConditions, which
 * writes the department and warehouse conditions and adds the matching parameters, so its text and
 * the parameter set must go to the same query.
 */
#include "masterdata/GoodsHistoryRules.h"

#include "core/Periods.h"
#include "core/Rights.h"
#include "core/Rounding.h"

namespace {

// The department condition of the header Z and the warehouse condition of the given column.
QString PlaceConditions(const GoodsHistoryQuery &query, const QString &warehouseColumn, db::Params &params)
{
    // The result starts with "and" or is empty, so it can only follow an existing where condition.
    QString sql;
    // "%" stands for no chosen department and leaves the limit to DeptScopeFilter. A chosen code
    // becomes a prefix pattern: "01" is bound as "01%" and finds 01 as well as 0102.
    if (query.department == QLatin1String("%")) {
        sql += DeptScopeFilter(QStringLiteral("Z.BMBM"), QStringLiteral("and"));
    } else {
        sql += QStringLiteral(" and Z.BMBM like :bmbm");
        params.insert(QStringLiteral("bmbm"), QString(query.department + QLatin1Char('%')));
    }
    // With "%" no warehouse condition is written and :ckbm is not bound.
    if (query.warehouse != QLatin1String("%")) {
        sql += QStringLiteral(" and ") + warehouseColumn + QStringLiteral("=:ckbm");
        params.insert(QStringLiteral("ckbm"), query.warehouse);
    }
    return sql;
}

// One of the three queries behind the loan list, with what its rows need in the result. The sort
// number also decides which columns are read and which sum the quantity joins.
struct LoanSource {
    int sort;
    QString typeName;
    QString sql;
    QString quantityField; // the quantity column of the loan rows it fills
};

} // namespace

bool LoadGoodsHistory(db::Dataset &rows, HistoryKind kind, const GoodsHistoryQuery &query)
{
    const bool purchase = kind == HistoryKind::Purchase;
    // The upper bound is midnight after the last day and is compared with "<". With a period
    // ending on the 5th, a document from the afternoon of the 5th still counts and one from 00:00
    // on the 6th does not.
    db::Params params{{QStringLiteral("spbm"), query.goods},
                      {QStringLiteral("rq1"), query.from.startOfDay()},
                      {QStringLiteral("rq2"), query.to.addDays(1).startOfDay()}};
    // Receipts and deliveries have the same column names, so only the table pair changes.
    // PlaceConditions adds its parameters while this text is built, which is why the text must be
    // complete before the open.
    const QString sql = QStringLiteral("select Z.RQ,Z.ID,Z.DWMC,M.SL,M.DJ,M.JE,M.SE,M.HJ,Z.BMMC,Z.JBRMC,Z.BZ from ")
                        + (purchase ? QStringLiteral("RKD_ZB Z,RKD_MX M") : QStringLiteral("XSD_ZB Z,XSD_MX M"))
                        + QStringLiteral(" where Z.ID=M.ID") + PlaceConditions(query, QStringLiteral("M.CKBM"), params)
                        + QStringLiteral(" and Z.SH='T' and M.SPBM=:spbm and Z.RQ>=:rq1 and Z.RQ<:rq2"
                                         " order by Z.RQ desc,Z.ID desc");
    return rows.open(sql, params);
}

// Merges opening stock, loan documents and returns into one table and sums them on the way. The
// query's from and to are not used here: approved documents of any date count, as the open
// quantity depends on all of them. An error in one of the queries returns at once and leaves the
// rows appended so far without a total.
Outcome LoadLoans(db::Dataset &rows, LoanKind kind, const GoodsHistoryQuery &query)
{
    const bool borrowed = kind == LoanKind::Borrowed;
    // The three quantity columns are named after the direction. These names are used for the field
    // definitions, the rows and the total alike, so they have to stay in step.
    const QString first = borrowed ? QStringLiteral("JRSL") : QStringLiteral("JCSL");
    const QString second = borrowed ? QStringLiteral("GHSL") : QStringLiteral("SHSL");
    const QString open = borrowed ? QStringLiteral("WHSL") : QStringLiteral("WSSL");
    rows.close();
    // SORT has no caption and is not shown; it serves the sort at the end.
    AddDataSetField(rows, QStringLiteral("SORT"), {}, false, 0, 0, ReportInteger);
    AddDataSetField(rows, QStringLiteral("RQ"), QStringLiteral("单据日期"), true, 0, 10, ReportDate);
    AddDataSetField(rows, QStringLiteral("LX"), QStringLiteral("单据类型"), true, 0, 16, ReportText);
    AddDataSetField(rows, QStringLiteral("ID"), QStringLiteral("单据编号"), true, 0, 16, ReportText);
    AddDataSetField(rows, QStringLiteral("DWMC"), QStringLiteral("往来单位"), true, 0, 50, ReportText);
    AddDataSetField(rows, first, borrowed ? QStringLiteral("借入数量") : QStringLiteral("借出数量"), true, 0, 0, ReportDecimal);
    AddDataSetField(rows, second, borrowed ? QStringLiteral("归还数量") : QStringLiteral("收回数量"), true, 0, 0, ReportDecimal);
    AddDataSetField(rows, open, borrowed ? QStringLiteral("尚未归还") : QStringLiteral("尚未收回"), true, 0, 0, ReportDecimal);
    AddDataSetField(rows, QStringLiteral("BMMC"), QStringLiteral("部门"), true, 0, 50, ReportText);
    AddDataSetField(rows, QStringLiteral("JBRMC"), QStringLiteral("经办人"), true, 0, 10, ReportText);
    AddDataSetField(rows, QStringLiteral("BZ"), QStringLiteral("备注"), true, 0, 50, ReportText);
    rows.createDataset();

    // The document kinds swap with the direction. Borrowed goods come in on ORD and go back on
    // OCD, lent goods go out on OCD and come back on ORD. LX '0' selects the loan documents and
    // '1' the returns.
    const QString in = borrowed ? QStringLiteral("ORD") : QStringLiteral("OCD");
    const QString back = borrowed ? QStringLiteral("OCD") : QStringLiteral("ORD");
    const auto documentSql = [](const QString &kind, const QString &type) {
        return QStringLiteral("select Z.ID,Z.RQ,Z.DWMC,M.SL,Z.BMMC,Z.JBRMC,Z.BZ from %1_ZB Z,%1_MX M where Z.ID=M.ID "
                              "and Z.SH='T' and Z.LX='%2' and M.SPBM=:spbm")
            .arg(kind, type);
    };
    const auto typeName = [](const QString &kind) {
        return kind == QLatin1String("ORD") ? QStringLiteral("其它入库单") : QStringLiteral("其它出库单");
    };
    // Each query names its quantity SL, so one loop can read them all. The opening stock keeps it
    // in a column named like the first quantity field and therefore needs the alias.
    const QList<LoanSource> sources{
        {0, QStringLiteral("期初库存单"),
         QStringLiteral("select Z.ID,Z.RQ,Z.BMMC,M.%1 as SL,Z.BZ from QCKCD_ZB Z,QCKCD_MX M where Z.ID=M.ID "
                        "and Z.SH='T' and M.SPBM=:spbm").arg(first), first},
        {1, typeName(in), documentSql(in, QStringLiteral("0")), first},
        {2, typeName(back), documentSql(back, QStringLiteral("1")), second}};
    double firstSum = 0, secondSum = 0;
    for (const LoanSource &source : sources) {
        db::Params params{{QStringLiteral("spbm"), query.goods}};
        // The opening stock holds the warehouse on its lines, the other documents on their header.
        const QString warehouse = source.sort == 0 ? QStringLiteral("M.CKBM") : QStringLiteral("Z.CKBM");
        db::Dataset found(rows.connection());
        if (!found.open(source.sql + PlaceConditions(query, warehouse, params), params)) {
            return Outcome::failure(found.lastError());
        }
        for (bool more = found.first(); more && !found.eof(); more = found.next()) {
            rows.append();
            rows.field(QStringLiteral("SORT")).setValue(source.sort);
            rows.field(QStringLiteral("LX")).setValue(source.typeName);
            for (const QString &field : {QStringLiteral("ID"), QStringLiteral("RQ"), QStringLiteral("BMMC"), QStringLiteral("BZ")})
                rows.field(field).setValue(found.field(field).value());
            // The opening stock query selects neither DWMC nor JBRMC, so these fields stay unset
            // in its rows.
            if (source.sort > 0)
                for (const QString &field : {QStringLiteral("DWMC"), QStringLiteral("JBRMC")})
                    rows.field(field).setValue(found.field(field).value());
            const double quantity = found.field(QStringLiteral("SL")).asFloat();
            rows.field(source.quantityField).setValue(quantity);
            (source.sort == 2 ? secondSum : firstSum) += quantity;
            rows.post();
        }
    }
    // The total is the only row with an open quantity. An opening 5, a loan of 10 and a return of
    // 4 give 15, 4 and 11. It is appended even when no document was found, and then shows zeros.
    rows.append();
    rows.field(QStringLiteral("LX")).setValue(QStringLiteral("合  计"));
    rows.field(first).setValue(RoundStored(firstSum));
    rows.field(second).setValue(RoundStored(secondSum));
    rows.field(open).setValue(RoundStored(firstSum - secondSum));
    rows.post();
    // The total row has no RQ, SORT or ID, so its empty date decides its place in this order.
    rows.setSort(QStringLiteral("RQ;SORT;ID"));
    rows.first();
    return {};
}

bool LoadStockSpread(db::Dataset &rows, const QString &department, const QString &goods)
{
    QString sql = QStringLiteral("select K.BMBM,B.MC as BMMC,K.CKBM,K.CKMC,sum(K.KYSL) as KCSL from KC_KCDTB K,BM_BM B "
                                 "where K.BMBM=B.BM");
    db::Params params{{QStringLiteral("spbm"), goods}};
    // A chosen department is matched exactly here, without those below it, unlike in
    // PlaceConditions. For "%" the scope filter is added only when the right is denied; with the
    // right, stock of all departments is summed.
    if (department != QLatin1String("%")) {
        sql += QStringLiteral(" and K.BMBM=:bmbm");
        params.insert(QStringLiteral("bmbm"), department);
    } else if (OtherRightDenied(nullptr, QStringLiteral("SEE_ALL_KC"))) {
        sql += DeptScopeFilter(QStringLiteral("K.BMBM"), QStringLiteral("and"));
    }
    return rows.open(sql + QStringLiteral(" and K.SPBM=:spbm group by K.BMBM,B.MC,K.CKBM,K.CKMC order by K.BMBM,K.CKBM"),
                     params);
}

bool LoadGoodsSuppliers(db::Dataset &rows, const QString &goods)
{
    // A supplier with several receipts appears once through distinct, but a code stored with two
    // different names gives two rows.
    return rows.open(QStringLiteral("select distinct Z.DWBM,Z.DWMC from RKD_ZB Z,RKD_MX M where Z.ID=M.ID and M.SPBM=:spbm "
                                    "order by Z.DWBM"),
                     {{QStringLiteral("spbm"), goods}});
}
