/*
 * Checks the rules that turn a business document into balanced accounting vouchers, working on
 * snapshots built in memory. Helpers assemble a snapshot from a header, settlement rows, document
 * lines and department sums; Build passes it with a code table and a fixed stamp to
 * BuildDocumentVouchers and flattens the vouchers, or the refusal message, into text to compare.
 * Worked examples pin that text, and further tests look at the rule tables, the voucher's columns
 * and missing codes. The last test draws random documents with agreeing totals, expects balance,
 * then shifts an amount by a cent and expects a refusal.
 */
#include "accounting/VoucherRules.h"
#include "testing/Compare.h"

#include <QRandomGenerator>
#include <QTest>
#include <functional>

Q_DECLARE_METATYPE(DocumentSnapshot)

namespace {

using Rows = QList<QVariantMap>;

// The codes the shipped GG_KM gives the named accounts.
VoucherAccountCodes StandardCodes()
{
    VoucherAccountCodes codes;
    // The position decides which named account a code belongs to, so the order must follow
    // NamedAccount, and the list must be no shorter than NamedAccountCount or list[i] runs past
    // its end.
    const QStringList list{"1122", "2202", "2203", "1123", "2241", "224101", "5001", "500101", "500102", "5401", "1405",
                           "1901", "190101", "2221", "222101", "22210101", "22210105", "5603", "560301", "1403", "4001"};
    for (int i = 0; i < NamedAccountCount; ++i)
        codes.codes[size_t(i)] = list[i];
    return codes;
}

// Gives the columns shared by the documents, then lays the given ones over them; insert replaces
// equal keys, which is how the transfer row sets BMBM to null.
QVariantMap Header(const QVariantMap &amounts)
{
    QVariantMap header{{"ID", "D1"}, {"ZY", "摘要"}, {"BMBM", "01"}, {"BMMC", "门店"}, {"DWBM", "C01"}, {"DWMC", "张三"}};
    header.insert(amounts);
    return header;
}

// A settlement or document row carrying its own account. The first-level code is the first four
// characters, and the amount column is a parameter because kinds read different ones: JSJE, JE,
// DTX or XTX.
QVariantMap Account(const QString &code, const QString &name, const QString &amountColumn, double amount)
{
    return {{"KM1BM", code.left(4)}, {"KMBM", code}, {"KMQC", name}, {amountColumn, amount}};
}

Rows Cash(double amount)
{
    return {Account("1001", "库存现金", "JSJE", amount)};
}

DocumentSnapshot Document(const QString &kind, const QVariantMap &amounts, const Rows &settlement = {},
                          const Rows &lines = {}, const Rows &departmentSums = {})
{
    return {kind, Header(amounts), settlement, lines, departmentSums};
}

// Shared by the built vouchers. Render relies on an id being this number plus an optional suffix,
// so the tests need to build with this same stamp.
const VoucherStamp Stamp{"2403150001900001", QDate(2024, 3, 15), "单据", "管理员"};

QString Amount(qint64 units)
{
    return QString::number(double(units) / AmountScale, 'f', 2);
}

// "#id" for each voucher, then "D|KMBM|KMQC|amount|DWBM|BMBM" (C for a credit) for each line.
QStringList Render(const QList<Voucher> &vouchers)
{
    QStringList out;
    for (const Voucher &voucher : vouchers) {
        // Cuts the stamp's number off the id, so 2403150001900001-1 shows as #-1 and an id without
        // suffix as a bare #.
        out << "#" + voucher.id.mid(Stamp.number.size());
        for (const VoucherLine &line : voucher.lines)
            out << QStringList{line.debitSide ? "D" : "C", line.kmbm, line.kmqc,
                               Amount(line.debitSide ? line.debit : line.credit), line.dwbm, line.bmbm}
                       .join('|');
    }
    return out;
}

// Puts a refusal in the same type as a result, a list holding just the message, so one QCOMPARE
// serves both outcomes and a surprise refusal shows its text.
QStringList Build(const DocumentSnapshot &document, const VoucherAccountCodes &codes = StandardCodes())
{
    const Result<QList<Voucher>> vouchers = BuildDocumentVouchers(document, codes, Stamp);
    return vouchers ? Render(vouchers.value()) : QStringList{vouchers.message()};
}

const QString Partner = "张三(C01)|";

} // namespace

class TestVoucherRules : public QObject {
    Q_OBJECT
private slots:
    void everyKind_data()
    {
        QTest::addColumn<DocumentSnapshot>("document");
        QTest::addColumn<QStringList>("lines");
        const auto row = [](const char *name, const DocumentSnapshot &document, const QStringList &lines) {
            QTest::newRow(name) << document << lines;
        };
        // Stock is kept by department: 1405 and department 01 give account 140501, and the name
        // takes the department's name and code.
        const QString stock01 = "140501|库存商品 - 门店(01)|";
        // A partner line joins the named account's code and DWBM, here 1123 and C01, and fills the
        // partner column, which the cash line leaves empty.
        row("DHD", Document("DHD", {{"YJS", 500}}, Cash(500)),
            {"#", "D|1123C01|预付账款 - " + Partner + "500.00|C01|01", "C|1001|库存现金|500.00||01"});
        // Debits are 1000 goods and 170 tax. Of the 1150 due, 600 is paid and 550 stays open; with
        // the discount of 20 the credits reach 1170 too.
        row("RKD", Document("RKD", {{"ZJE", 1000}, {"ZSE", 170}, {"YJS", 1150}, {"XJS", 600}, {"TJE", 20}}, Cash(600)),
            {"#", "D|" + stock01 + "1000.00||01", "D|22210101|应交税金 - 增值税 - 进项税额|170.00||01",
             "C|2202C01|应付账款 - " + Partner + "550.00|C01|01", "C|1001|库存现金|600.00||01",
             "C|560301|财务费用 - 现金折扣|20.00||01"});
        // A line whose amount is 0 is left out: tax, discount and the open amount 100 - 100
        // vanish.
        row("RKD paid in full", Document("RKD", {{"ZJE", 100}, {"ZSE", 0}, {"YJS", 100}, {"XJS", 100}, {"TJE", 0}}, Cash(100)),
            {"#", "D|" + stock01 + "100.00||01", "C|1001|库存现金|100.00||01"});
        // XJS of 0 says nothing was settled at once, so the cash row of 50 is not copied and the
        // full 117 = 100 + 17 stays open.
        row("THD on credit ignores its settlement rows",
            Document("THD", {{"ZJE", 100}, {"ZSE", 17}, {"YJS", 117}, {"XJS", 0}}, Cash(50)),
            {"#", "D|1122C01|应收账款 - " + Partner + "117.00|C01|01", "C|" + stock01 + "100.00||01",
             "C|22210101|应交税金 - 增值税 - 进项税额|17.00||01"});
        row("XDD", Document("XDD", {{"YJS", 300}}, Cash(300)),
            {"#", "D|1001|库存现金|300.00||01", "C|2203C01|预收账款 - " + Partner + "300.00|C01|01"});
        // A sale gives two vouchers, told apart by the suffix: the revenue, with 1170 - 1000 = 170
        // still open, and the cost of 600 moved out of stock.
        row("XSD", Document("XSD", {{"YJS", 1170}, {"XJS", 1000}, {"ZJE", 1000}, {"ZSE", 170}, {"ZCB", 600}}, Cash(1000)),
            {"#-1", "D|1122C01|应收账款 - " + Partner + "170.00|C01|01", "D|1001|库存现金|1000.00||01",
             "C|500101|主营业务收入 - 商品销售收入|1000.00||01", "C|22210105|应交税金 - 增值税 - 销项税额|170.00||01",
             "#-2", "D|5401|主营业务成本|600.00||01", "C|" + stock01 + "600.00||01"});
        row("XSD all zero: no voucher", Document("XSD", {{"YJS", 0}, {"XJS", 0}, {"ZJE", 0}, {"ZSE", 0}, {"ZCB", 0}}), {});
        row("DHD without prepayment: no voucher", Document("DHD", {{"YJS", 0}, {"XJS", 0}}), {});
        // The zero cost drops the second voucher, yet the first keeps its suffix -1.
        row("XTD paid back in full", Document("XTD", {{"ZJE", 100}, {"ZSE", 17}, {"YJS", 117}, {"XJS", 117}, {"ZCB", 0}}, Cash(117)),
            {"#-1", "D|500101|主营业务收入 - 商品销售收入|100.00||01", "D|22210105|应交税金 - 增值税 - 销项税额|17.00||01",
             "C|1001|库存现金|117.00||01"});
        row("WXD", Document("WXD", {{"ZJE", 200}, {"YJS", 200}, {"XJS", 0}, {"ZCB", 50}}),
            {"#-1", "D|1122C01|应收账款 - " + Partner + "200.00|C01|01", "C|500101|主营业务收入 - 商品销售收入|200.00||01",
             "#-2", "D|5401|主营业务成本|50.00||01", "C|" + stock01 + "50.00||01"});
        // The receiving department's stock rises by 120, the giving one's falls by 100, and the 20
        // between them is revenue. BMBM is null, so the departments of the lines come from the
        // DRBMBM and DCBMBM columns.
        row("DBD", Document("DBD", {{"QR", "T"}, {"ZJE", 120}, {"ZCB", 100}, {"ZCE", 20}, {"DRBMBM", "02"}, {"DRBMMC", "分店"},
                                    {"DCBMBM", "01"}, {"DCBMMC", "门店"}, {"BMBM", QVariant()}}),
            {"#", "D|140502|库存商品 - 分店(02)|120.00||02", "C|" + stock01 + "100.00||01",
             "C|500102|主营业务收入 - 商品调拨收入|20.00||01"});
        const QString pending = "190101|待处理财产损溢 - 待处理流动资产损溢|";
        row("BSD", Document("BSD", {{"ZJE", 30}}), {"#", "D|" + pending + "30.00||01", "C|" + stock01 + "30.00||01"});
        row("BYD", Document("BYD", {{"ZJE", 30}}), {"#", "D|" + stock01 + "30.00||01", "C|" + pending + "30.00||01"});
        row("LLD", Document("LLD", {{"ZJE", 40}}), {"#", "D|4001|生产成本|40.00||01", "C|1403|原材料|40.00||01"});
        // A negative total swaps the sides and is written as a positive amount, while the stock
        // line stays first; compare the gain below.
        row("PDD loss", Document("PDD", {{"ZJE", -150}}), {"#", "C|" + stock01 + "150.00||01", "D|" + pending + "150.00||01"});
        row("PDD zero: no voucher", Document("PDD", {{"ZJE", 0}}), {});
        row("PDD gain", Document("PDD", {{"ZJE", 80}}), {"#", "D|" + stock01 + "80.00||01", "C|" + pending + "80.00||01"});
        row("TZD", Document("TZD", {{"ZJE", 25}}), {"#", "D|5401|主营业务成本|25.00||01", "C|" + stock01 + "25.00||01"});
        row("ASS fee first", Document("ASS", {{"FY", 15}}),
            {"#", "C|224101|其它应付款－组装费用|15.00||01", "D|" + stock01 + "15.00||01"});
        row("SKD", Document("SKD", {{"BJ", "F"}, {"ZJE", 300}, {"YSE", 200}, {"YFE", 100}, {"TJE", 10}}, Cash(290)),
            {"#", "D|1001|库存现金|290.00||01", "D|560301|财务费用 - 现金折扣|10.00||01",
             "C|1122C01|应收账款 - " + Partner + "200.00|C01|01", "C|1123C01|预付账款 - " + Partner + "100.00|C01|01"});
        // With BJ set to T the whole ZJE goes to the partner's advance account; YSE and YFE hold
        // figures that would unbalance the voucher if they were read.
        row("SKD advance", Document("SKD", {{"BJ", "T"}, {"ZJE", 300}, {"YSE", 999}, {"YFE", 5}, {"TJE", 0}}, Cash(300)),
            {"#", "D|1001|库存现金|300.00||01", "C|2203C01|预收账款 - " + Partner + "300.00|C01|01"});
        row("FKD", Document("FKD", {{"BJ", "F"}, {"ZJE", 50}, {"YFE", 0}, {"YSE", 50}, {"TJE", 0}}, Cash(50)),
            {"#", "D|2203C01|预收账款 - " + Partner + "50.00|C01|01", "C|1001|库存现金|50.00||01"});
        row("HXD 0", Document("HXD", {{"LX", 0}, {"ZJE", 500}}),
            {"#", "D|2203C01|预收账款 - " + Partner + "500.00|C01|01", "C|1122C01|应收账款 - " + Partner + "500.00|C01|01"});
        row("HXD 1", Document("HXD", {{"LX", 1}, {"ZJE", 500}}),
            {"#", "C|1123C01|预付账款 - " + Partner + "500.00|C01|01", "D|2202C01|应付账款 - " + Partner + "500.00|C01|01"});
        row("HXD 2", Document("HXD", {{"LX", 2}, {"ZJE", 500}}),
            {"#", "C|1122C01|应收账款 - " + Partner + "500.00|C01|01", "D|2202C01|应付账款 - " + Partner + "500.00|C01|01"});
        row("CZD", Document("CZD", {{"HJ", 110}, {"ZS", 10}}, Cash(100)),
            {"#", "D|1001|库存现金|100.00||01", "D|560301|财务费用 - 现金折扣|10.00||01",
             "C|2203C01|预收账款 - " + Partner + "110.00|C01|01"});
        // The credit is copied from the document's own line, with its amount in JE; the debit
        // splits 80 into 30 cash and 50 open.
        row("SRD", Document("SRD", {{"ZJE", 80}, {"XJS", 30}}, Cash(30), {Account("6051", "其他业务收入", "JE", 80)}),
            {"#", "D|1122C01|应收账款 - " + Partner + "50.00|C01|01", "D|1001|库存现金|30.00||01",
             "C|6051|其他业务收入|80.00||01"});
        row("ZCD", Document("ZCD", {{"ZJE", 60}, {"XJS", 60}}, Cash(60), {Account("5602", "管理费用", "JE", 60)}),
            {"#", "D|5602|管理费用|60.00||01", "C|1001|库存现金|60.00||01"});
        row("ZZD", Document("ZZD", {{"JE", 1000}, {"ZR_KM1BM", "1002"}, {"ZR_KMBM", "1002"}, {"ZR_KMQC", "银行存款"},
                                    {"ZC_KM1BM", "1001"}, {"ZC_KMBM", "1001"}, {"ZC_KMQC", "库存现金"}}),
            {"#", "D|1002|银行存款|1000.00||01", "C|1001|库存现金|1000.00||01"});
        row("FSD", Document("FSD", {}, Cash(120), {Account("1801", "待摊费用", "DTX", 120)}),
            {"#", "D|1801|待摊费用|120.00||01", "C|1001|库存现金|120.00||01"});
        row("TXD", Document("TXD", {{"ZJE", 10}, {"KM1BM", "5602"}, {"KMBM", "5602"}, {"KMQC", "管理费用"}}, {},
                            {Account("1801", "待摊费用", "XTX", 10)}),
            {"#", "D|5602|管理费用|10.00||01", "C|1801|待摊费用|10.00||01"});
        // The department sums give one stock line each, 60 and 30, while the open 90 is a single
        // line under the header's department.
        row("GBD two departments", Document("GBD", {{"ZJE", 90}, {"XJS", 0}}, {}, {},
                                            {{{"BMBM", "01"}, {"BMMC", "门店"}, {"ZJE", 60}},
                                             {{"BMBM", "02"}, {"BMMC", "分店"}, {"ZJE", 30}}}),
            {"#", "D|1122C01|应收账款 - " + Partner + "90.00|C01|01", "C|" + stock01 + "60.00||01",
             "C|140502|库存商品 - 分店(02)|30.00||02"});
        row("GFD", Document("GFD", {{"ZJE", 40}, {"XJS", 40}}, Cash(40)),
            {"#", "D|1001|库存现金|40.00||01", "C|500101|主营业务收入 - 商品销售收入|40.00||01"});
        row("KBD", Document("KBD", {{"ZJE", 40}, {"XJS", 0}}),
            {"#", "D|500101|主营业务收入 - 商品销售收入|40.00||01", "C|1122C01|应收账款 - " + Partner + "40.00|C01|01"});
        row("KFD", Document("KFD", {{"ZJE", 40}, {"XJS", 40}}, Cash(40)),
            {"#", "D|500101|主营业务收入 - 商品销售收入|40.00||01", "C|1001|库存现金|40.00||01"});
    }
    void everyKind()
    {
        QFETCH(DocumentSnapshot, document);
        QFETCH(QStringList, lines);
        QCOMPARE(Build(document), lines);
    }

    void everyKindHasARule()
    {
        QCOMPARE(VoucherKinds().size(), 27);
        QCOMPARE(VoucherWordOf("DHD"), QString("收"));
        QCOMPARE(VoucherWordOf("FKD"), QString("付"));
        QCOMPARE(VoucherWordOf("HXD"), QString("转"));
        QCOMPARE(VoucherWordOf("XSD"), QString("记帐"));
        // The text starts with "and" because it is a condition to append to a query's where
        // clause.
        QCOMPARE(VoucherSelectionOf("DBD"), QString(" and QR='T'"));
        QCOMPARE(VoucherSelectionOf("HXD"), QString(" and LX<3"));
        const ColumnsRead delivery = VoucherColumnsRead("XSD");
        QVERIFY(delivery.lines.isEmpty());
        QCOMPARE(delivery.settlement, (QStringList{"ID", "KM1BM", "KM2BM", "KM3BM", "KMBM", "KMQC", "JSJE"}));
        for (const char *column : {"ID", "ZY", "BMBM", "BMMC", "DWBM", "DWMC", "YJS", "XJS", "TJE", "ZJE", "ZSE", "ZCB"})
            QVERIFY2(delivery.header.contains(column), column);
        QVERIFY(!VoucherColumnsRead("DBD").header.contains("BMBM")); // transfers have none
        QVERIFY(VoucherColumnsRead("TXD").header.contains("KMQC") && VoucherColumnsRead("ZZD").header.contains("ZR_KMBM"));
        QCOMPARE(VoucherColumnsRead("SRD").lines.last(), QString("JE"));
        QCOMPARE(Build(Document("QTD", {})), QStringList{"单据类型[QTD]没有记帐凭证规则！"});
    }

    // The voucher header and the account path of partner and tax lines.
    void voucherColumns()
    {
        const Result<QList<Voucher>> built = BuildDocumentVouchers(
            Document("XSD", {{"YJS", 1170}, {"XJS", 1000}, {"ZJE", 1000}, {"ZSE", 170}, {"ZCB", 0}}, Cash(1000)),
            StandardCodes(), Stamp);
        VERIFY_OK(built.outcome());
        QCOMPARE(built->size(), 1);
        const Voucher &voucher = built->first();
        QCOMPARE((QStringList{voucher.id, voucher.pzh, voucher.word, voucher.origin, voucher.documentId,
                              voucher.documentName, voucher.maker}),
                 (QStringList{"2403150001900001-1", "2403150001900001", "记帐", "XSD", "D1", "单据", "管理员"}));
        QCOMPARE(voucher.date, Stamp.date);
        // The partner account sits on the second level, so km3 stays empty and kmbm repeats the
        // deepest code filled.
        const VoucherLine &receivable = voucher.lines[0];
        QCOMPARE((QStringList{receivable.km1, receivable.km2, receivable.km3, receivable.kmbm}),
                 (QStringList{"1122", "1122C01", "", "1122C01"}));
        // Fourth after receivable, cash and revenue. The path lengthens level by level, 2221,
        // 222101, 22210105; xh counts from 1 while the index counts from 0.
        const VoucherLine &tax = voucher.lines[3];
        QCOMPARE((QStringList{tax.km1, tax.km2, tax.km3, tax.kmbm}), (QStringList{"2221", "222101", "22210105", "22210105"}));
        QCOMPARE(tax.xh, 4);
        QVERIFY(tax.dwbm.isEmpty());
    }

    // Without a code of its own the output tax posts to 增值税; an unmapped account or a copied
    // row without code refuses the document, naming it and the line.
    void missingCodes()
    {
        // ZCB is 0 so that no cost voucher follows and the tax line is the last one rendered.
        const DocumentSnapshot delivery =
            Document("XSD", {{"YJS", 1170}, {"XJS", 1000}, {"ZJE", 1000}, {"ZSE", 170}, {"ZCB", 0}}, Cash(1000));
        VoucherAccountCodes codes = StandardCodes();
        codes.codes[size_t(NamedAccount::OutputVat)].clear();
        QCOMPARE(Build(delivery, codes).last(), QString("C|222101|应交税金 - 增值税|170.00||01"));

        codes = StandardCodes();
        codes.codes[size_t(NamedAccount::Receivable)].clear();
        QCOMPARE(Build(delivery, codes), QStringList{"单据[D1]的凭证第1行[应收账款 - 张三(C01)]没有对应的科目编码！"});

        DocumentSnapshot uncoded = delivery;
        uncoded.settlement.first().remove("KMBM");
        QCOMPARE(Build(uncoded), QStringList{"单据[D1]的凭证第2行[库存现金]没有对应的科目编码！"});
    }

    // Documents whose own totals agree give vouchers balanced to the cent on every kind; a cent's
    // disagreement refuses the document.
    void balancedExactlyWhenTheTotalsAgree()
    {
        // The fixed seed repeats the same documents at each run. The kinds draw from one sequence,
        // so reordering the families changes what later ones get.
        QRandomGenerator random(20240315);
        // About one draw in five is 0, to reach the rules for omitted lines; the others run from 1
        // to 9999999 cents.
        const auto money = [&random]() -> qint64 { // in cents, zeros included
            return random.bounded(5) == 0 ? 0 : random.bounded(1, 10000000);
        };
        const auto value = [](qint64 cents) { return QVariant(double(cents) / 100); };
        // Spreads an amount over one to three rows that add up to it exactly, since the last row
        // takes what is left. With 1000 cents in three parts, draws of 300 and 500 leave 200.
        const auto split = [&](qint64 cents, const QString &column) {
            Rows rows;
            const int parts = random.bounded(1, 4);
            qint64 left = cents;
            for (int i = 0; i < parts; ++i) {
                const qint64 part = i == parts - 1 ? left : (left == 0 ? 0 : random.bounded(left + 1));
                left -= part;
                rows << Account("1001", "库存现金", column, double(part) / 100);
            }
            return rows;
        };
        // Per kind: an agreeing document from random amounts, and the header column whose change
        // breaks the agreement (none where every document balances).
        using Maker = std::function<DocumentSnapshot(const QString &kind)>;
        // make must give a document whose totals agree; breaks names the header column whose
        // change alone upsets that agreement, or is empty to skip the refusal step.
        struct Family {
            QStringList kinds;
            Maker make;
            QString breaks;
        };
        const auto purchaseLike = [&](const QString &kind) {
            // YJS is derived, not drawn: the open part YJS - XJS, the settled XJS and the discount
            // TJE then add up to ZJE + ZSE. XJS is free and may exceed YJS; ZCB, where it is
            // posted, stands on both sides.
            const qint64 zje = money(), zse = money(), tje = money(), xjs = money();
            return Document(kind, {{"ZJE", value(zje)}, {"ZSE", value(zse)}, {"TJE", value(tje)}, {"XJS", value(xjs)},
                                   {"YJS", value(zje + zse - tje)}, {"ZCB", value(money())}},
                            split(xjs, "JSJE"));
        };
        const auto settledAtOnce = [&](const QString &kind) {
            const qint64 total = money();
            return Document(kind, {{"YJS", value(total)}, {"HJ", value(total)}, {"ZS", 0}}, split(total, "JSJE"));
        };
        const auto openFromZje = [&](const QString &kind) {
            // The added cent keeps XJS above 0. It is drawn apart from ZJE and may exceed it,
            // which makes the open part negative.
            const qint64 zje = money(), xjs = money() + 1;
            return Document(kind, {{"ZJE", value(zje)}, {"XJS", value(xjs)}}, split(xjs, "JSJE"),
                            {Account("6051", "其他业务收入", "JE", double(zje) / 100)},
                            {{{"BMBM", "01"}, {"BMMC", "门店"}, {"ZJE", value(zje)}}});
        };
        const auto always = [&](const QString &kind) {
            // Ranges from -5000000 to 4999999 cents, so both signs can occur. The same amount
            // feeds both sides of the voucher, so there is no disagreement to provoke.
            const qint64 amount = money() - 5000000;
            return Document(kind, {{"ZJE", value(amount)}, {"FY", value(amount)}, {"JE", value(amount)}, {"LX", random.bounded(3)},
                                   {"ZR_KMBM", "1002"}, {"ZC_KMBM", "1001"}, {"KMBM", "5602"}},
                            {}, {Account("1801", "待摊费用", "XTX", double(amount) / 100)});
        };
        const auto receipt = [&](const QString &kind) {
            // The received side is settled + tje. As an advance that sum goes into ZJE, otherwise
            // it is split between YSE and YFE; the columns that do not count in the chosen case
            // get random values to show they have no effect.
            const qint64 settled = money(), tje = money(), first = random.bounded(settled + tje + 1);
            const bool advance = random.bounded(2) == 0;
            return Document(kind, {{"BJ", advance ? "T" : "F"}, {"TJE", value(tje)}, {"ZJE", value(advance ? settled + tje : money())},
                                   {"YSE", value(advance ? money() : first)}, {"YFE", value(advance ? money() : settled + tje - first)}},
                            split(settled, "JSJE"));
        };
        const QList<Family> families{
            {{"RKD", "THD", "XSD", "XTD"}, purchaseLike, "ZJE"},
            {{"WXD"}, [&](const QString &kind) {
                 DocumentSnapshot document = purchaseLike(kind);
                 // A WXD has no tax line, so YJS is rebuilt without ZSE, as ZJE - TJE. AmountUnits
                 // over 100 gives the cents that value() expects.
                 document.header["YJS"] = value(AmountUnits(document.header["ZJE"]) / 100 - AmountUnits(document.header["TJE"]) / 100);
                 return document;
             }, "ZJE"},
            {{"DHD", "XDD"}, settledAtOnce, "YJS"},
            {{"CZD"}, settledAtOnce, "HJ"},
            {{"SRD", "ZCD", "GBD"}, openFromZje, "ZJE"},
            {{"TXD"}, [&](const QString &kind) {
                 const qint64 zje = money();
                 return Document(kind, {{"ZJE", value(zje)}, {"KMBM", "5602"}}, {},
                                 {Account("1801", "待摊费用", "XTX", double(zje) / 100)});
             }, "ZJE"},
            {{"GFD", "KBD", "KFD"}, openFromZje, "XJS"}, // ZJE stands on both sides
            {{"BSD", "BYD", "LLD", "PDD", "TZD", "ASS", "HXD", "ZZD"}, always, ""},
            {{"SKD", "FKD"}, receipt, "TJE"},
            {{"DBD"}, [&](const QString &kind) {
                 const qint64 zcb = money(), zce = money();
                 // ZJE is the sum of ZCB and ZCE, like 120 = 100 + 20 in the worked transfer;
                 // shifting ZJE alone breaks that sum.
                 return Document(kind, {{"QR", "T"}, {"ZCB", value(zcb)}, {"ZCE", value(zce)}, {"ZJE", value(zcb + zce)},
                                        {"DRBMBM", "02"}, {"DCBMBM", "01"}});
             }, "ZJE"},
            {{"FSD"}, [&](const QString &kind) {
                 const qint64 total = money();
                 // Two independent splits of one total, so the sides agree in sum but need not
                 // match row by row. The amounts come from the rows, which leaves no header column
                 // to shift.
                 return Document(kind, {{"ZJE", 0}}, split(total, "JSJE"), split(total, "DTX"));
             }, ""},
        };
        QStringList covered;
        for (const Family &family : families) {
            for (const QString &kind : family.kinds) {
                covered << kind;
                for (int round = 0; round < 200; ++round) {
                    DocumentSnapshot document = family.make(kind);
                    const Result<QList<Voucher>> built = BuildDocumentVouchers(document, StandardCodes(), Stamp);
                    QVERIFY2(built.ok(), qPrintable(kind + ": " + built.message()));
                    for (const Voucher &voucher : built.value()) {
                        qint64 debits = 0, credits = 0;
                        for (const VoucherLine &line : voucher.lines) {
                            QVERIFY(line.debitSide ? line.credit == 0 : line.debit == 0);
                            debits += line.debit;
                            credits += line.credit;
                        }
                        // The sums are integer units, so this comparison is exact and needs no
                        // tolerance.
                        QVERIFY2(debits == credits, qPrintable(kind));
                    }
                    if (family.breaks.isEmpty())
                        continue;
                    // One header column moves while the rest of the document keeps its figures, so
                    // the two sides end up a cent apart.
                    document.header[family.breaks] = document.header[family.breaks].toDouble() + 0.01;
                    const Result<QList<Voucher>> refused = BuildDocumentVouchers(document, StandardCodes(), Stamp);
                    QVERIFY2(!refused.ok(), qPrintable(kind));
                    // The reason is checked too, as a missing account code would refuse the
                    // document as well.
                    QVERIFY(refused.message().contains("借贷不平衡"));
                }
            }
        }
        covered.sort();
        QStringList kinds = VoucherKinds();
        kinds.sort();
        // Ties the families to the rule table: a kind left out above, or listed twice, fails here.
        QCOMPARE(covered, kinds);
    }
};

QTEST_MAIN(TestVoucherRules)
#include "tst_voucherrules.moc"
