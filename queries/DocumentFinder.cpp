/*
 * Describes the searchable document kinds as data and turns a kind plus the user's filters into
 * one SQL statement over its header table, aliased Z. The compact column strings are parsed once
 * into a static table of kinds, which the lookups, cost and footer lists and SQL builder then
 * read. Columns are checked against the connected database, so one a table lacks is dropped
 * instead of breaking the select. FindDocuments runs the statement and then sets captions, formats
 * and visibility on the opened dataset. The column parser, department and goods conditions are
 * local helpers.
 */
#include "queries/DocumentFinder.h"

#include "core/DataModule.h"
#include "core/ListFillers.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "platform/db/TypedLookup.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// Captions a column takes unless its kind names it otherwise.
const QHash<QString, QString> &standardCaptions()
{
    // SX01 and SX02 are listed with an empty caption. A field missing here gets an empty caption
    // too, unless its kind writes one after "=", because QHash::value returns a default string.
    static const QHash<QString, QString> captions{
        {"RQ", "单据日期"},       {"ID", "单据编号"},       {"SHMC", "单据状态"},     {"DWMC", "往来单位"},
        {"ZSL", "总数量"},        {"ZJE", "总金额"},        {"ZSE", "总税额"},        {"ZHJ", "总合计"},
        {"TJE", "调减额"},        {"YJS", "应结算"},        {"XJS", "本次现付"},      {"EJS", "已结算"},
        {"WJS", "未结算"},        {"ZZK", "总折扣"},        {"ZCB", "总成本"},        {"ZML", "总毛利"},
        {"JSFSMC", "结算方式"},   {"BMMC", "部门"},         {"JBRMC", "经办人"},      {"ZDR", "制单人"},
        {"SHR", "审核人"},        {"PZH", "凭证号"},        {"ZDZK", "整单折扣(%)"},  {"FKQZ", "付款期至"},
        {"SKQZ", "收款期至"},     {"PJLXMC", "票据类型"},   {"PJHM", "票据号码"},     {"JQH", "机器号"},
        {"BZ", "备注"},           {"SPBM", "商品编码"},     {"SPMC", "商品名称"},     {"JLDW", "单位"},
        {"SL", "数量"},           {"SX01", {}},             {"SX02", {}}};
    return captions;
}

// The computed columns and the SQL over the header Z that makes each.
const QHash<QString, QString> &computedColumns()
{
    // Each expression must name its stored column as Z.NAME in capitals, because fieldOfColumn
    // reads that name back to test whether the database has it. SHMC, for example, depends on SH.
    // The flag columns treat null like any value other than 'T', so a null SH reads as 待审核, while
    // a PJLX outside 0 to 2 gives null.
    static const QHash<QString, QString> computed{
        {"SHMC", "case when Z.SH='T' then '已审核' else '待审核' end"},
        {"ZZMC", "case when Z.ZZ='T' then '是' else '否' end"},
        {"QRMC", "case when Z.QR='T' then '已确认' else '待确认' end"},
        {"BJMC", "case when Z.BJ='T' then '是' else '否' end"},
        {"PJLXMC", "case cast(Z.PJLX as varchar(5)) when '0' then '收据' when '1' then '普通发票' when '2' then '增值税发票' end"}};
    return computed;
}

// %1 takes the due-date field, FKQZ or SKQZ. %2 stands directly against BZ, so its argument is
// either empty or ends in a space: "JQH " gives "JQH BZ", while "JQH" would give the single
// unknown field "JQHBZ".
const QString ReceiptColumns = QStringLiteral(
    "ZSL ZJE ZSE ZHJ TJE YJS XJS EJS WJS ZZK JSFSMC BMMC JBRMC ZDR SHR PZH ZDZK %1 PJLXMC PJHM %2BZ");
const QString StockColumns = QStringLiteral("ZSL ZJE BMMC JBRMC ZDR SHR PZH BZ");
const QString LoanColumns = QStringLiteral("DWMC=往来单位 ZSL ZJE BMMC JBRMC ZDR SHR BZ");
// %1 is the caption of ZJE and %2 that of BJMC. Both are put in before the string is split at
// spaces, so neither may contain one.
const QString PaymentColumns = QStringLiteral("DWMC ZJE=%1 TJE EJS WJS JSFSMC BJMC=%2 BMMC JBRMC ZDR SHR PZH BZ");
const QString IncomeColumns = QStringLiteral("DWMC ZJE EJS WJS JSFSMC BMMC JBRMC ZDR SHR PZH BZ");
// The trailing space separates these fields from the list appended to them.
const QString HeadColumns = QStringLiteral("RQ ID SHMC ");

// The position in names is the stored code: for LX, 0 gives 预收冲应收 and 4 gives 应付冲应付. Reordering
// the list would relabel stored documents. There is no else branch, so an unknown code yields
// null. The names go into the SQL unescaped and must hold no single quote.
QString typeCase(const char *column, const QStringList &names)
{
    QString sql = QStringLiteral("case cast(Z.%1 as varchar(5))").arg(QLatin1String(column));
    for (int i = 0; i < names.size(); ++i)
        sql += QStringLiteral(" when '%1' then '%2'").arg(i).arg(names[i]);
    return sql + QStringLiteral(" end");
}

// Any LX other than 0, null included, takes the second text, since the comparison is then not true
// and the else branch applies.
QString loanType(const char *zero, const char *other)
{
    return QStringLiteral("case when cast(Z.LX as varchar(5))='0' then '%1' else '%2' end")
        .arg(QString::fromUtf8(zero), QString::fromUtf8(other));
}

// Bits to be joined with |, which kindOf unpacks into the kind's bool members. WithTime shows the
// time of RQ, Money switches off the goods conditions, and HeaderGoods matches a goods code on the
// header instead of the lines.
enum Flags { None = 0, WithTime = 1, Money = 2, HeaderGoods = 4 };

// A kind from its columns written "FIELD" or "FIELD=caption", the computed LXMC of its own.
FinderKind kindOf(const char *table, const QString &columns, int flags = None, const QString &typeSql = {})
{
    FinderKind kind{QLatin1String(table), {}, bool(flags & WithTime), bool(flags & Money), bool(flags & HeaderGoods)};
    // Tokens are cut at spaces, so a caption cannot contain one. Their order becomes the order of
    // the selected columns.
    for (const QString &token : columns.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString field = token.section(QLatin1Char('='), 0, 0);
        // "DWMC=供货商" overrides the standard 往来单位, while a bare "DWMC" keeps it. A "|" in a
        // caption, as in 预付款|应结算, is passed on untouched.
        const QString caption = token.contains(QLatin1Char('=')) ? token.section(QLatin1Char('='), 1)
                                                                  : standardCaptions().value(field);
        // LXMC means something different in each kind that has it, so its SQL comes from the
        // caller. For a plain stored column the lookup finds nothing, and the empty expression
        // marks it as selected directly.
        const QString expression = field == QStringLiteral("LXMC") ? typeSql : computedColumns().value(field);
        kind.columns.append({field, caption, expression});
    }
    return kind;
}

// The stored column a finder column depends on: itself when plain, otherwise the first Z. name in
// its expression. PJLXMC gives PJLX, for instance.
QString fieldOfColumn(const FinderColumn &column)
{
    static const QRegularExpression source(QStringLiteral("Z\\.([A-Z_0-9]+)"));
    if (column.expression.isEmpty())
        return column.field;
    return source.match(column.expression).captured(1);
}

} // namespace

// Keeps the prefix up to and including the first underscore: RKD_ZB becomes RKD_MX.
QString FinderKind::lineTable() const
{
    return table.left(table.indexOf(QLatin1Char('_')) + 1) + QStringLiteral("MX");
}

// Asks about the declared columns, with exact case. A true answer does not mean the connected
// database stores the field; PresentColumns checks that.
bool FinderKind::has(const QString &field) const
{
    for (const FinderColumn &column : columns)
        if (column.field == field)
            return true;
    return false;
}

const QList<FinderKind> &FinderKinds()
{
    // Built on the first call and kept until the program ends, so the pointers FinderKindOf
    // returns stay valid. Table names are written in capitals here, which the exact comparisons
    // further down rely on.
    static const QList<FinderKind> kinds{
        kindOf("RKD_ZB", HeadColumns + QStringLiteral("DWMC=供货商 ") + ReceiptColumns.arg(QStringLiteral("FKQZ"), QString())),
        kindOf("THD_ZB", HeadColumns + QStringLiteral("DWMC=供货商 ") + ReceiptColumns.arg(QStringLiteral("SKQZ"), QString())),
        kindOf("XSD_ZB",
               HeadColumns + QStringLiteral("DWMC=客户 ZSL ZJE ZSE ZHJ TJE YJS XJS EJS WJS ZZK ZCB ZML JSFSMC BMMC JBRMC ZDR "
                                            "SHR PZH ZDZK SKQZ PJLXMC PJHM JQH BZ"),
               WithTime),
        kindOf("XTD_ZB", HeadColumns + QStringLiteral("DWMC=客户 ") + ReceiptColumns.arg(QStringLiteral("FKQZ"), QStringLiteral("JQH ")),
               WithTime),
        kindOf("DHD_ZB", HeadColumns + QStringLiteral("ZZMC=整单终止 DWMC=供货商 ZSL ZJE ZSE ZHJ YJS=预付款|应结算 EJS=预付款|已结算 "
                                                      "WJS=预付款|未结算 BMMC JBRMC DHDD=到货地点 LXR=联系人 LXDH=联系电话 "
                                                      "HTH=合同号 ZDR SHR BZ")),
        kindOf("XDD_ZB", HeadColumns + QStringLiteral("DWMC=客户 ZSL ZJE YJS=预收款|应结算 EJS=预收款|已结算 WJS=预收款|未结算 "
                                                      "BMMC JBRMC ZDR SHR BZ")),
        kindOf("BHD_ZB", HeadColumns + QStringLiteral("ZSL ZJE BMMC JBRMC ZDR SHR ID_XDD=销售订货单号 BZ")),
        kindOf("WXD_ZB",
               HeadColumns + QStringLiteral("SPMC SX01 SX02 JLDW SPSL=数量 WXZT=维修状态 KHSM=客户申明 GZMS=故障描述 "
                                            "WXCS=维修措施 FCZT=返厂状态 FCRQ=返厂日期 FHRQ=返回日期 DWMC=客户 DWDZ=地址 "
                                            "LXDH=电话 ZSL ZJE ZHJ ZCB ZML YJS XJS EJS WJS BMMC JBRMC=维修人 ZDR=登记人 SHR BZ"),
               WithTime | HeaderGoods),
        kindOf("BSD_ZB", HeadColumns + StockColumns),
        kindOf("BYD_ZB", HeadColumns + StockColumns),
        kindOf("PDD_ZB", HeadColumns + StockColumns),
        kindOf("TZD_ZB", HeadColumns + QStringLiteral("ZJE BMMC JBRMC ZDR SHR PZH BZ")),
        kindOf("TJD_ZB", HeadColumns + QStringLiteral("SSSJ1=起始日期 SSSJ2=终止日期 BMMC JBRMC ZDR SHR BZ")),
        kindOf("CLD_ZB", HeadColumns + QStringLiteral("SPBM SPMC SX01 SX02 JLDW SL BMMC JBRMC ZDR SHR BZ"), HeaderGoods),
        kindOf("ASS_ZB", HeadColumns + QStringLiteral("SPBM SPMC SX01 SX02 JLDW SL BMMC JBRMC ZDR SHR BZ"), HeaderGoods),
        kindOf("DBD_ZB", HeadColumns + QStringLiteral("QRMC=确认状态 ZSL ZJE ZCE=总调拨差额 DCBMMC=调出部门 DCCKMC=调出仓库 "
                                                      "DRBMMC=调入部门 DRCKMC=调入仓库 JBRMC ZDR SHR QRR=确认人 PZH BZ")),
        kindOf("ORD_ZB", HeadColumns + QStringLiteral("LXMC=入库类型 ") + LoanColumns, None, loanType("借入商品", "收到借出商品")),
        kindOf("OCD_ZB", HeadColumns + QStringLiteral("LXMC=出库类型 ") + LoanColumns, None, loanType("借出商品", "归还借入商品")),
        kindOf("FKD_ZB", HeadColumns + PaymentColumns.arg(QStringLiteral("实付金额"), QStringLiteral("预付款")), Money),
        kindOf("SKD_ZB", HeadColumns + PaymentColumns.arg(QStringLiteral("实收金额"), QStringLiteral("预收款")), Money),
        kindOf("HXD_ZB", HeadColumns + QStringLiteral("LXMC=核销类型 DWMC ZJE BMMC JBRMC ZDR SHR PZH BZ"), Money,
               typeCase("LX", {QStringLiteral("预收冲应收"), QStringLiteral("预付冲应付"), QStringLiteral("应收冲应付"),
                               QStringLiteral("应收冲应收"), QStringLiteral("应付冲应付")})),
        kindOf("CZD_ZB", HeadColumns + QStringLiteral("DWMC=客户 JE=充值金额 ZS=赠送金额 HJ=合计 JSFSMC BMMC JBRMC ZDR SHR PZH BZ"),
               Money),
        kindOf("SRD_ZB", HeadColumns + IncomeColumns, Money),
        kindOf("ZCD_ZB", HeadColumns + IncomeColumns, Money),
        kindOf("ZZD_ZB", HeadColumns + QStringLiteral("ZC_KMQC=付款帐户 ZR_KMQC=收款帐户 JE=金额 ZPH=支票号 BMMC ZDR SHR PZH BZ"),
               Money),
        kindOf("FSD_ZB", HeadColumns + QStringLiteral("ZJE JSFSMC BMMC JBRMC ZDR SHR PZH BZ"), Money),
        kindOf("TXD_ZB", HeadColumns + QStringLiteral("KMQC=摊销帐户 ZJE=金额 BMMC JBRMC ZDR SHR PZH BZ"), Money),
        kindOf("DFD_ZB", HeadColumns + QStringLiteral("DWMC=客户 DXJF=兑现积分 BMMC JBRMC ZDR SHR BZ"), Money),
        kindOf("JBD_ZB",
               QStringLiteral("ID SJ=交班时间 BMMC JBR=交班人 GBR=接班人 SL1=销售出库单|数量 XJ1=销售出库单|收现金 "
                              "SL2=销售退货单|数量 XJ2=销售退货单|退现金 SL3=会员充值单|数量 XJ3=会员充值单|充现金 "
                              "CSJE=初始现金 YYJE=营业现金 QXJE=现金合计 BBYE=留存现金 BZ"),
               Money),
    };
    return kinds;
}

// Ignores case, so a name stored in other case still finds its kind. Returns null for a table
// without a kind, and callers must test for that.
const FinderKind *FinderKindOf(const QString &table)
{
    for (const FinderKind &kind : FinderKinds())
        if (kind.table.compare(table, Qt::CaseInsensitive) == 0)
            return &kind;
    return nullptr;
}

// Kinds come in the order of GG_TB_ZB.ID and keep the name stored there. A failed read is returned
// as a failure, whereas an empty list is a valid result. Rows with a null BillName drop out as
// well, because null<>'' is not true in SQL.
Result<QList<OfferedKind>> OfferedFinderKinds(db::Connection &connection)
{
    QList<OfferedKind> offered;
    const bool read = connection.forEachRow(
        QStringLiteral("select TableName,BillName from GG_TB_ZB where BillName<>'' order by ID"), {},
        [&](const db::Row &row) { offered.append({row.value(0).toString(), row.value(1).toString()}); });
    if (!read)
        return Outcome::failure(connection.lastError());
    QList<OfferedKind> kinds;
    // The table checks run after the reading loop has ended, so no further query is issued from
    // inside the row callback. A row needs both a known kind and an existing table.
    for (const OfferedKind &kind : std::as_const(offered))
        if (FinderKindOf(kind.table) && connection.tableExists(kind.table))
            kinds.append(kind);
    return kinds;
}

// Keeps the declared order. A computed column is judged by its source: SHMC stays if the table has
// SH, although no column SHMC is stored.
QList<FinderColumn> PresentColumns(db::Connection &connection, const FinderKind &kind)
{
    const QStringList stored = connection.tableColumns(kind.table);
    QList<FinderColumn> present;
    for (const FinderColumn &column : kind.columns)
        if (stored.contains(fieldOfColumn(column), Qt::CaseInsensitive))
            present.append(column);
    return present;
}

// Fields that reveal cost, for the caller to hide. XSD_ZB yields only ZCB and ZML, since its other
// amounts are sales figures; WXD_ZB is in both groups and yields those two plus its amounts;
// DBD_ZB yields ZJE and ZCE. Other kinds give an empty list.
QStringList FinderCostColumns(const FinderKind &kind)
{
    static const QStringList costKinds{"DHD_ZB", "RKD_ZB", "THD_ZB", "BSD_ZB", "BYD_ZB", "DBD_ZB", "PDD_ZB", "BHD_ZB", "WXD_ZB"};
    QStringList hidden;
    if (kind.table == QStringLiteral("XSD_ZB") || kind.table == QStringLiteral("WXD_ZB"))
        hidden << QStringLiteral("ZCB") << QStringLiteral("ZML");
    if (costKinds.contains(kind.table))
        for (const char *field : {"ZJE", "ZSE", "ZHJ", "TJE", "YJS", "XJS", "EJS", "WJS", "ZCE", "ZZK"})
            if (kind.has(QLatin1String(field)))
                hidden << QLatin1String(field);
    return hidden;
}

// A comma-separated list of fields to total, taken from the declared columns, so it may name one
// that PresentColumns dropped. BSD_ZB gives "ZSL,ZJE".
QString FinderFooterSums(const FinderKind &kind)
{
    // The shift record has its own amount fields, none of which are in the general list below.
    if (kind.table == QStringLiteral("JBD_ZB"))
        return QStringLiteral("XJ1,XJ2,XJ3,YYJE");
    QStringList sums;
    for (const char *field : {"ZSL", "ZJE", "ZSE", "ZHJ", "TJE", "YJS", "XJS", "EJS", "WJS", "ZZK", "ZCB", "ZML", "ZS"})
        if (kind.has(QLatin1String(field)))
            sums << QLatin1String(field);
    return sums.join(QLatin1Char(','));
}

// Empty means no limit, which matches FinderStatement, where an empty maker adds no condition.
// Otherwise it is the current operator's name, the value compared with ZDR.
QString FinderMakerLimit()
{
    return IsAdministrator() || !OtherRightDenied(nullptr, QStringLiteral("SEE_ALL_DJ")) ? QString() : CurrentOperatorName;
}

namespace {

// The department conditions: a transfer by its two departments (both at AllCode: either within
// the operator's departments), every other kind by BMBM while its box counts.
void addDepartments(ReportConditions &conditions, const FinderKind &kind, const FinderQuery &query)
{
    if (!kind.transfer()) {
        if (query.deptEnabled)
            conditions.addDepartment(QStringLiteral("Z.BMBM"), query.dept);
        return;
    }
    // Codes match by prefix: "01" finds 01 and also 0101. The sending and receiving sides are
    // separate conditions, so choosing both requires both to match.
    if (query.dept != AllCode)
        conditions.add(QStringLiteral("Z.DCBMBM like :dcbm"), {{QStringLiteral("dcbm"), QString(query.dept + QLatin1Char('%'))}});
    if (query.inDept != AllCode)
        conditions.add(QStringLiteral("Z.DRBMBM like :drbm"), {{QStringLiteral("drbm"), QString(query.inDept + QLatin1Char('%'))}});
    const QString outScope = DeptScopeFilter(QStringLiteral("Z.DCBMBM"), QStringLiteral("or"));
    // Each scope fragment is joined with "or", so 1=2 gives them a false term to follow without
    // widening the result. The parentheses keep these alternatives from escaping the other
    // conditions. An empty scope adds nothing.
    if (query.dept == AllCode && query.inDept == AllCode && !outScope.isEmpty())
        conditions.add(QStringLiteral("(1=2") + outScope + DeptScopeFilter(QStringLiteral("Z.DRBMBM"), QStringLiteral("or"))
                       + QLatin1Char(')'));
}

// The lines' goods as "ID in" the lines holding them: the line table's SPBM index answers it on
// both kinds (SQLite would otherwise probe the lines of every header in the period).
void addGoods(ReportConditions &conditions, const FinderKind &kind, const FinderQuery &query)
{
    // Money kinds are not filtered by goods, so a goods or category left in the query is ignored
    // for them.
    if (kind.money)
        return;
    if (!query.goods.isEmpty()) {
        conditions.add(kind.headerGoods ? QStringLiteral("Z.SPBM=:spbm")
                                        : QStringLiteral("Z.ID in (select M.ID from %1 M where M.SPBM=:spbm)")
                                              .arg(kind.lineTable()),
                       {{QStringLiteral("spbm"), query.goods}});
    }
    if (query.category.isEmpty() || query.category == AllCode)
        return;
    // Narrower than headerGoods: WXD_ZB matches a goods code on its header but a category through
    // its lines. The category is a prefix too, so "12" also covers 1203.
    const bool goodsOnHeader = kind.table == QStringLiteral("CLD_ZB") || kind.table == QStringLiteral("ASS_ZB");
    conditions.add(goodsOnHeader
                       ? QStringLiteral("exists(select 1 from BM_SP S where S.LB like :lb and S.BM=Z.SPBM)")
                       : QStringLiteral("Z.ID in (select M.ID from %1 M,BM_SP S where M.SPBM=S.BM and S.LB like :lb)")
                             .arg(kind.lineTable()),
                   {{QStringLiteral("lb"), QString(query.category + QLatin1Char('%'))}});
}

} // namespace

// Builds the select list from the columns present, then the conditions in turn. Values travel as
// bound parameters, while table and column names come from the static kinds.
ReportStatement FinderStatement(db::Connection &connection, const FinderKind &kind, const FinderQuery &query, bool noRows)
{
    QStringList selected;
    for (const FinderColumn &column : PresentColumns(connection, kind))
        selected << (column.expression.isEmpty() ? QString(QStringLiteral("Z.") + column.field)
                                                 : QString(column.expression + QStringLiteral(" as ") + column.field));
    // The raw approval flag is selected besides the readable SHMC, so that code can test it.
    // FindDocuments leaves it hidden.
    selected << QStringLiteral("Z.SH");
    const QString select = QStringLiteral("select ") + selected.join(QLatin1Char(',')) + QStringLiteral(" from ") + kind.table
                           + QStringLiteral(" Z where ");
    // Gives the full set of columns without rows. It returns before any condition is built, so no
    // parameters are bound.
    if (noRows)
        return {select + QStringLiteral("1=0"), {}};
    ReportConditions conditions;
    // Starts the condition text directly after "where"; the helpers add to it, so this must come
    // first. Both ends are included, so where RQ carries a time, an end value at midnight misses
    // the rest of that day.
    conditions.text = QStringLiteral("Z.RQ between :rq1 and :rq2");
    conditions.params = {{QStringLiteral("rq1"), query.from}, {QStringLiteral("rq2"), query.to}};
    addDepartments(conditions, kind, query);
    addGoods(conditions, kind, query);
    // A kind without a partner column, such as BSD_ZB, ignores the partner instead of naming a
    // DWBM it may not have.
    if (!query.partner.isEmpty() && kind.has(QStringLiteral("DWMC")))
        conditions.add(QStringLiteral("Z.DWBM=:dwbm"), {{QStringLiteral("dwbm"), query.partner}});
    if (query.approval != ApprovalChoice::All)
        conditions.add(QStringLiteral("Z.SH=:sh"),
                       {{QStringLiteral("sh"), query.approval == ApprovalChoice::Approved ? QStringLiteral("T") : QStringLiteral("F")}});
    // This tests the stored columns, not the declared ones, so the limit also holds for a kind
    // that does not display ZDR.
    if (!query.maker.isEmpty() && connection.tableColumns(kind.table).contains(QStringLiteral("ZDR"), Qt::CaseInsensitive))
        conditions.add(QStringLiteral("Z.ZDR=:zdr"), {{QStringLiteral("zdr"), query.maker}});
    conditions.addExtra(query.extra);
    // ID settles the order of documents with the same RQ.
    return {select + conditions.text + QStringLiteral(" order by Z.RQ,Z.ID"), conditions.params};
}

// With noRows the dataset still opens with its columns, captions and formats. On a failed open it
// returns the database error before touching any field.
Outcome FindDocuments(db::Connection &connection, db::Dataset &result, const FinderKind &kind, const FinderQuery &query,
                      bool noRows)
{
    result.setConnection(&connection);
    const ReportStatement statement = FinderStatement(connection, kind, query, noRows);
    if (!result.open(statement.sql, statement.params))
        return Outcome::failure(result.lastError());
    // Everything is hidden first and only declared columns are shown again, which is what keeps
    // the extra SH out of sight.
    for (int field = 0; field < result.fieldCount(); ++field)
        result.fieldInfo(field).visible = false;
    for (const FinderColumn &column : kind.columns) {
        const int field = result.fieldIndex(column.field);
        // PresentColumns left this column out because the database lacks its source.
        if (field < 0)
            continue;
        db::FieldInfo &info = result.fieldInfo(field);
        info.visible = true;
        info.displayLabel = column.caption;
        // Only floating-point fields get two decimals; integers and texts keep their own format.
        if (info.type == db::FieldType::Float)
            info.displayFormat = QStringLiteral("0.00");
    }
    ShowFinderDates(result, kind);
    return {};
}

// Fields missing from the result are skipped. Only RQ can show a time, and only for a withTime
// kind; the period limits SSSJ1 and SSSJ2 show the day alone, with slashes.
void ShowFinderDates(db::Dataset &result, const FinderKind &kind)
{
    for (const char *day : {"RQ", "SSSJ1", "SSSJ2"})
        if (const int field = result.fieldIndex(QLatin1String(day)); field >= 0)
            result.fieldInfo(field).displayFormat = QLatin1String(day) != QLatin1String("RQ") ? QStringLiteral("yyyy/mm/dd")
                                                    : kind.withTime                          ? QStringLiteral("yyyy-mm-dd hh:nn:ss")
                                                                                             : QStringLiteral("yyyy-mm-dd");
}
