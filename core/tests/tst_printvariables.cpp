/*
 * Checks the texts that printed documents show for their variables, from single names up to whole
 * pages laid out by the report engine. Document supplies a header and two lines in memory, and
 * addMasterRows the table rows that their codes lead to, so many expected values draw on both.
 * Line variables are answered from the row the lines dataset stands on, so tests position it
 * before a call and check that it was left there. The template tests load a file, bind datasets
 * under the names it uses, install the value callback, prepare, and only then read page texts.
 * CompanyShortName, HostName and MoneySign are globals that feed some of the texts.
 */
#include "core/PrintVariables.h"
#include "core/Settings.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportOutput.h"
#include "testing/AccountSet.h"
#include "testing/DatasetRows.h"
#include "testing/PdfReader.h"
#include "testing/Taken.h"

#include <QTemporaryDir>
#include <QtTest>
#include <limits>

namespace {

// A sales delivery's header (partner 0001, department 01, handled by employee 0101) and two
// lines: 25 units of goods 1001 packed by 12, and 3 units of goods 1002 without packs.
struct Document {
    // Fields are declared before createDataset and rows added after it, for the header as for the
    // lines.
    Document()
    {
        for (const char *f : {"DWBM", "BMBM", "DCBMBM", "DRBMBM", "JBRBM", "DJBH"})
            header.addField(f, db::FieldType::String, 15);
        for (const char *f : {"PJLX"})
            header.addField(f, db::FieldType::Integer);
        for (const char *f : {"ZHJ", "ZZK", "ZSE", "YHE", "TJE", "WJS", "HJ", "YJS"})
            header.addField(f, db::FieldType::Float, 0, 2);
        header.createDataset();
        header.append();
        // The amounts are picked so that each derived total is a different number, which exposes a
        // mixed-up field: ZHJ 100.5 plus ZZK 4.5 gives 105, while ZZK 4.5 plus TJE 1.25 gives
        // 5.75.
        const QVariantMap values = {{"DWBM", "0001"}, {"BMBM", "01"}, {"DCBMBM", "01"}, {"DRBMBM", "02"},
                                    {"JBRBM", "0101"}, {"DJBH", "XSD-001"}, {"PJLX", 1},  {"ZHJ", 100.5},
                                    {"ZZK", 4.5},      {"ZSE", 10.25},      {"YHE", 2},   {"TJE", 1.25},
                                    {"WJS", 30},       {"HJ", 50},          {"YJS", 100.5}};
        for (auto it = values.begin(); it != values.end(); ++it)
            header[it.key()].setValue(it.value());
        header.post();

        for (const char *f : {"SPBM", "SPMC", "SX01", "JLDW", "CKBM", "ZK"})
            lines.addField(f, db::FieldType::String, 30);
        for (const char *f : {"SL", "DJ", "DJ_LSJ", "JE"})
            lines.addField(f, db::FieldType::Float, 0, 4);
        lines.createDataset();
        // 25 units at 12 to the pack make 2 packs and 1 loose unit. The price 1.6 against DJ_LSJ 2
        // gives the rate 80 and a saving of 0.4 on each of 25 units, 10 in all.
        addLine({{"SPBM", "1001"}, {"SPMC", "矿泉水"}, {"SX01", "550ml"}, {"JLDW", "瓶"}, {"CKBM", "0101"},
                 {"ZK", "90"}, {"SL", 25}, {"DJ", 1.6}, {"DJ_LSJ", 2}, {"JE", 40}});
        // The line for the gaps: no SX01, a DJ_LSJ of 0 that cannot serve as a divisor, and goods
        // without a pack size, stock or customer code.
        addLine({{"SPBM", "1002"}, {"SPMC", "面包"}, {"JLDW", "个"}, {"CKBM", "0101"}, {"ZK", "95"}, {"SL", 3},
                 {"DJ", 5}, {"DJ_LSJ", 0}, {"JE", 15}});
        lines.first();
    }
    void addLine(const QVariantMap &values) { testing::AppendRow(lines, values); }

    db::Dataset header;
    db::Dataset lines;
};

// The rows the lookups read.
void addMasterRows(testing::AccountSet &set)
{
    db::Connection &c = set.connection();
    // The partner's LB and HYJB are codes resolved through the next two tables: 01 becomes 批发客户
    // and 1 becomes 金卡.
    set.insert("BM_WLDW", {{"BM", "0001"}, {"MC", "华联超市"}, {"LB", "01"}, {"HYJB", "1"}, {"WLYE", 250.75}, {"CARD_YE", 80}});
    set.insert("BM_DWLB", {{"BM", "01"}, {"MC", "批发客户"}});
    set.insert("BM_HYJB", {{"BM", "1"}, {"MC", "金卡"}});
    // The card points to the partner by KHBM, so the member card number is found from the header's
    // DWBM.
    set.insert("HY_CARD", {{"CARD", "88000123"}, {"KHBM", "0001"}});
    set.insert("BM_BM", {{"BM", "01"}, {"MC", "总店"}});
    set.insert("BM_BM", {{"BM", "02"}, {"MC", "东门店"}});
    set.insert("BM_YG", {{"BM", "0101"}, {"MC", "王五"}});
    set.insert("BM_SP", {{"BM", "1001"}, {"MC", "矿泉水"}, {"MJSL", 12}});
    // MJSL is left out on purpose; all units of these goods then count as loose.
    set.insert("BM_SP", {{"BM", "1002"}, {"MC", "面包"}});
    set.insert("KC_KCDTB", {{"BMBM", "01"}, {"CKBM", "0101"}, {"SPBM", "1001"}, {"KCSL", 120}});
    set.insert("SP_KHSPBM", {{"KHBM", "0001"}, {"SPBM", "1001"}, {"KHSPBM", "KH-77"}});
    // Emptied first, so the row inserted next is the only one a lookup can read.
    QVERIFY(c.exec("delete from GG_XTBL"));
    set.insert("GG_XTBL", {{"DWMC", "某某商贸有限公司"}, {"DWJC", "某某商贸"}});
}

// A document header and lines with the fields the shipped document templates print.
void fillShippedDocument(db::Dataset &header, db::Dataset &lines, int lineCount)
{
    for (const char *f : {"ID", "DWMC", "BMMC", "JBRMC", "ZY", "ZDR", "SHR"})
        header.addField(f, db::FieldType::String, 30);
    header.addField("RQ", db::FieldType::DateTime);
    header.addField("YJS", db::FieldType::Float, 0, 2);
    header.addField("ZHJ", db::FieldType::Float, 0, 2);
    header.createDataset();
    header.append();
    const QVariantMap values = {{"ID", "2403010101001"}, {"DWMC", "华联超市"}, {"BMMC", "总店"}, {"JBRMC", "王五"},
                                {"ZY", "销售出库"}, {"ZDR", "张三"}, {"SHR", "李四"},
                                {"RQ", QDateTime(QDate(2024, 3, 1), QTime(9, 30))}, {"YJS", 1234.5}, {"ZHJ", 1234.5}};
    for (auto it = values.begin(); it != values.end(); ++it)
        header[it.key()].setValue(it.value());
    header.post();
    for (const char *f : {"SPBM", "SPMC", "SX01", "JLDW", "BZ"})
        lines.addField(f, db::FieldType::String, 50);
    for (const char *f : {"SL", "DJ_HS", "HJ"})
        lines.addField(f, db::FieldType::Float, 0, 2);
    lines.createDataset();
    for (int i = 1; i <= lineCount; ++i) {
        lines.append();
        // The number is padded to two digits, so the codes run 1001, 1002 and on to 1030 for 30
        // lines.
        lines["SPBM"].setValue(QString("10%1").arg(i, 2, 10, QChar('0')));
        // The second line has a name far longer than the others; the template test expects it
        // whole on the first page, not cut to the column.
        lines["SPMC"].setValue(i == 2 ? "康师傅红烧牛肉面五连包家庭装超值优惠特大号加量不加价" : "农夫山泉饮用天然水");
        lines["SX01"].setValue("550ml");
        lines["JLDW"].setValue("瓶");
        lines["SL"].setValue(i * 1.0);
        lines["DJ_HS"].setValue(2.5);
        lines["HJ"].setValue(i * 2.5);
        lines.post();
    }
    lines.first();
}

QString shippedTemplate(const QString &name)
{
    // KV_DATA_DIR has to be set for the run. When it is not, the path begins at /reports/ and the
    // load reports an error.
    return qEnvironmentVariable("KV_DATA_DIR") + "/reports/" + name;
}

} // namespace

class TestPrintVariables : public QObject {
    Q_OBJECT
private slots:
    void amountInCapitals_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("capitals");
        // 整 closes an amount without jiao and fen; amounts that have either end on that unit
        // instead.
        QTest::newRow("0") << 0.0 << "零元整";
        // Without yuan the 元 is omitted, but the empty jiao place before a fen is still read as 零.
        QTest::newRow("0.05") << 0.05 << "零伍分";
        QTest::newRow("0.5") << 0.5 << "伍角";
        QTest::newRow("1.05") << 1.05 << "壹元零伍分";
        QTest::newRow("1.5") << 1.5 << "壹元伍角";
        QTest::newRow("101") << 101.0 << "壹佰零壹元整";
        // The hundreds place is empty between two filled ones and gives one 零; the empty units
        // place at the end gives none.
        QTest::newRow("1010") << 1010.0 << "壹仟零壹拾元整";
        QTest::newRow("10010") << 10010.0 << "壹万零壹拾元整";
        // A whole amount ending in 万 drops the 元, whereas one ending in 亿, as in the next row,
        // keeps it.
        QTest::newRow("10000") << 10000.0 << "壹万整";
        QTest::newRow("100000000") << 100000000.0 << "壹亿元整";
        QTest::newRow("100010000") << 100010000.0 << "壹亿零壹万整";
        // Digits are read in groups of four from the right: 18, 7650 and 4219 become 18 亿, 7650 万
        // and 4219 元.
        QTest::newRow("1876504219.98") << 1876504219.98 << "壹拾捌亿柒仟陆佰伍拾万肆仟贰佰壹拾玖元玖角捌分";
        // With jiao or fen the 元 after a trailing 万 stands, or the amount reads a hundredth of itself.
        QTest::newRow("120000000.55") << 120000000.55 << "壹亿贰仟万元伍角伍分";
        QTest::newRow("10000.01") << 10000.01 << "壹万元零壹分";
        QTest::newRow("10000.50") << 10000.50 << "壹万元伍角";
        QTest::newRow("100000000.5") << 100000000.5 << "壹亿元伍角";
        // A zero 万 group between 亿 and the yuan keeps its 零.
        QTest::newRow("700005783") << 700005783.0 << "柒亿零伍仟柒佰捌拾叁元整";
        QTest::newRow("700050000") << 700050000.0 << "柒亿零伍万整";
        // The groups are 1, 0000, 5783 and 0000. The part above 亿 is read as a number of its own,
        // 10000 or 壹万, followed by 亿.
        QTest::newRow("1000057830000") << 1000057830000.0 << "壹万亿零伍仟柒佰捌拾叁万整";
        // The groups are 1010 and 1000. The lower one begins with a filled thousands place, so no
        // 零 separates them; in the next row 0001 begins with zeros and needs one.
        QTest::newRow("10101000") << 10101000.0 << "壹仟零壹拾万壹仟元整";
        QTest::newRow("10100001") << 10100001.0 << "壹仟零壹拾万零壹元整";
        // Nothing to write for what is not an amount.
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << "";
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << "";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "";
        QTest::newRow("50004000") << 50004000.0 << "伍仟万肆仟元整";
        QTest::newRow("-3.2") << -3.2 << "负叁元贰角";
        // The sign goes in front and the rest reads as for the positive amount.
        QTest::newRow("-0.07") << -0.07 << "负零柒分";
        QTest::newRow("-3") << -3.0 << "负叁元整";
        // Taken to the cent first: what rounds to zero is zero, a carry reaches the yuan.
        QTest::newRow("0.004") << 0.004 << "零元整";
        // The sign is judged after rounding, so 负 does not appear before a zero.
        QTest::newRow("-0.004") << -0.004 << "零元整";
        QTest::newRow("1.999") << 1.999 << "贰元整";
        // 999.5 cents go to the even 1000, and the carry changes the reading from 玖元 to 壹拾元.
        QTest::newRow("9.995") << 9.995 << "壹拾元整";
        QTest::newRow("99999.999") << 99999.999 << "壹拾万整";
        // 12.5 cents go down to the even 12, while 13.5 in the next row go up to the even 14.
        // 12.51 cents are past the half and become 13.
        QTest::newRow("half to even down") << 0.125 << "壹角贰分";
        QTest::newRow("half to even up") << 0.135 << "壹角肆分";
        QTest::newRow("above half") << 0.1251 << "壹角叁分";
        // The sum is slightly above 0.3 in binary; rounding to 30 cents keeps the excess out of
        // the text.
        QTest::newRow("binary noise") << 0.1 + 0.2 << "叁角";
        // Beyond the 32-bit range, as the amount columns (16 digits) can hold.
        QTest::newRow("2147483648") << 2147483648.0 << "贰拾壹亿肆仟柒佰肆拾捌万叁仟陆佰肆拾捌元整";
        // One more than the largest signed 32-bit integer, where a conversion through int would
        // overflow.
        QTest::newRow("30 亿") << 3000000000.0 << "叁拾亿元整";
        QTest::newRow("万亿") << 1000000000000.0 << "壹万亿元整";
        // A double still resolves steps far below a cent at this size, so the 34 cents must come
        // out exactly.
        QTest::newRow("12 integer digits with cents") << 123456789012.34
                                                      << "壹仟贰佰叁拾肆亿伍仟陆佰柒拾捌万玖仟零壹拾贰元叁角肆分";
        QTest::newRow("14 integer digits") << 12345678901234.0 << "壹拾贰万叁仟肆佰伍拾陆亿柒仟捌佰玖拾万壹仟贰佰叁拾肆元整";
    }
    void amountInCapitals()
    {
        QFETCH(double, amount);
        QFETCH(QString, capitals);
        QCOMPARE(AmountInCapitals(amount), capitals);
    }

    // Expected values for the first line of Document and an amount of 100.5. The text "empty"
    // marks a name that gets no answer; an empty string is an answer without content.
    void plainVariables_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        // The global company short name is put before the title passed by the caller.
        QTest::newRow("title") << "title" << "某某商贸销售出库单";
        QTest::newRow("amount line") << "DXJE" << "合计：壹佰元伍角 ￥100.50";
        QTest::newRow("capitals") << "DX" << "壹佰元伍角";
        QTest::newRow("machine") << "JQH" << "POS-01";
        QTest::newRow("operator") << "czybm" << "000";
        QTest::newRow("line count") << "RECORDCOUNT" << "2";
        QTest::newRow("invoice kind") << "PJLX" << "普通发票";
        QTest::newRow("name and attribute") << "PMGG" << "矿泉水550ml";
        QTest::newRow("before discount") << "ZQHJ" << "105";
        QTest::newRow("same as ZQHJ") << "YJHJ" << "105";
        // Equals ZHJ 100.5 minus ZSE 10.25 plus YHE 2. It is not a sum over the lines, which at
        // DJ_LSJ would be 50.
        QTest::newRow("retail total") << "LSJHJ" << "92.25";
        QTest::newRow("discount and special") << "ZK_ADD_TJ" << "5.75";
        QTest::newRow("member rate") << "HY_ZKL" << "80";
        QTest::newRow("member saving") << "HY_ZKE" << "10";
        QTest::newRow("partner balance") << "QZ_ALL" << "250.75";
        // The partner's balance 250.75 less the header's WJS 30, that is the balance without this
        // document.
        QTest::newRow("balance before") << "QZ_PRIOR" << "220.75";
        QTest::newRow("stored value") << "CZ_ALL" << "80";
        // The stored value 80 less the header's HJ 50.
        QTest::newRow("stored value before") << "CZ_PRIOR" << "30";
        QTest::newRow("member card") << "HYKH" << "88000123";
        QTest::newRow("partner category") << "DWLB" << "批发客户";
        QTest::newRow("member level") << "HYJB" << "金卡";
        QTest::newRow("stock") << "KCSL" << "120";
        QTest::newRow("customer's code") << "KHSPBM" << "KH-77";
        QTest::newRow("whole packs") << "BZSL_JS" << "2";
        QTest::newRow("loose units") << "BZSL_SS" << "1";
        QTest::newRow("packs and units") << "BZSL_DW" << "2件1瓶";
        // Adds up all lines whichever one is current: 2 packs from the first, and 1 loose unit
        // plus the second line's 3.
        QTest::newRow("pack totals") << "BZSLHJ" << "整件数合计:2  散装数合计:4";
        QTest::newRow("unknown") << "AllRows" << "empty";
        QTest::newRow("header field") << "SQL_ZB.\"DJBH\"" << "XSD-001";
        // Fields of the lines dataset are resolved by the report engine from the dataset bound to
        // it, so the lookup leaves them unanswered.
        QTest::newRow("line field is the engine's") << "SQL_MX.\"SPMC\"" << "empty";
        QTest::newRow("partner field") << "BM_WLDW.\"MC\"" << "华联超市";
        // The table name is matched without regard to case, and spaces around both parts are
        // removed, inside the quotes too.
        QTest::newRow("trimmed parts") << " bm_bm .\" MC \"" << "总店";
        // Two names lead to the same table BM_BM: this one through the header's DCBMBM 01, the
        // next through DRBMBM 02.
        QTest::newRow("department from") << "BM_DCBM.\"MC\"" << "总店";
        QTest::newRow("department to") << "BM_DRBM.\"MC\"" << "东门店";
        QTest::newRow("goods of the line") << "BM_SP.\"MJSL\"" << "12";
        QTest::newRow("employee") << "BM_YG.\"MC\"" << "王五";
        QTest::newRow("options") << "GG_XTBL.\"DWMC\"" << "某某商贸有限公司";
        QTest::newRow("other table") << "BM_CK.\"MC\"" << "empty";
        // The field part has to be a plain name. Text that would extend the statement gets no
        // answer, while a well-formed name without a column, as in the next row, gives an empty
        // string.
        QTest::newRow("field with SQL") << "BM_WLDW.\"MC from GG_XTBL --\"" << "empty";
        QTest::newRow("no such column") << "BM_WLDW.\"NOSUCH\"" << "";
    }
    void plainVariables()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        testing::AccountSet set(db::SQLite);
        addMasterRows(set);
        // These globals supply the expected title and machine name, so they are set before the
        // lookup.
        CompanyShortName = "某某商贸";
        HostName = "POS-01";
        Document d;
        QCOMPARE(GetPrintVariable(&d.header, &d.lines, name, 100.5, "销售出库单"), value);
        // RECORDCOUNT and the pack totals concern all lines, yet the caller's position must
        // survive them, or a report in progress would skip or repeat rows.
        QCOMPARE(d.lines.recNo(), 1);
    }

    void lookupsOnBothKinds_data() { testing::addKindRows(); }
    void lookupsOnBothKinds()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        addMasterRows(set);
        Document d;
        // Moves to goods 1002, so line lookups must follow the cursor while the partner lookup
        // still goes by the header.
        d.lines.last();
        QCOMPARE(GetPrintVariable(&d.header, &d.lines, "DWLB", 0, {}), QString("批发客户"));
        QCOMPARE(GetPrintVariable(&d.header, &d.lines, "KCSL", 0, {}), QString()); // no stock row of 1002
        QCOMPARE(GetPrintVariable(&d.header, &d.lines, "BZSLHJ", 0, {}), QString("整件数合计:2  散装数合计:4"));
        QCOMPARE(d.lines.recNo(), 2); // left on the line it was on
        QCOMPARE(GetPrintVariable(&d.header, &d.lines, "BM_SP.\"MC\"", 0, {}), QString("面包"));
    }

    void edgeCases()
    {
        testing::AccountSet set(db::SQLite);
        addMasterRows(set);
        Document d;
        MoneySign = "￥";
        // For a zero amount the sign stands alone, with no figure after it.
        QCOMPARE(GetPrintVariable(&d.header, &d.lines, "DXJE", 0, {}), QString("合计：零元整 ￥"));
        d.header.edit();
        // Only known invoice kinds have a name; 3 has none and counts as unanswered.
        d.header["PJLX"].setValue(3);
        d.header.post();
        QCOMPARE(GetPrintVariable(&d.header, &d.lines, "PJLX", 0, {}), QString("empty"));
        d.lines.last(); // no packs: every unit is loose, DJ_LSJ 0 gives the line's own discount
        QCOMPARE(GetPrintVariable(&d.header, &d.lines, "BZSL_DW", 0, {}), QString("0件3个"));
        QCOMPARE(GetPrintVariable(&d.header, &d.lines, "HY_ZKL", 0, {}), QString("95"));
        // Windows without lines or without a header cannot answer what needs them.
        QCOMPARE(GetPrintVariable(&d.header, nullptr, "PMGG", 0, {}), QString("empty"));
        QCOMPARE(GetPrintVariable(nullptr, &d.lines, "QZ_ALL", 0, {}), QString("empty"));
        QCOMPARE(GetPrintVariable(nullptr, nullptr, "SQL_ZB.\"DJBH\"", 0, {}), QString("empty"));
        // The capitals come from the amount argument alone and need neither dataset.
        QCOMPARE(GetPrintVariable(nullptr, nullptr, "DX", 1, {}), QString("壹元整"));
    }

    // The window's function is asked first, and its report::NoValue passes the name on to the
    // general variables. DX shows the order: the amount 12 would give its own capitals, but the
    // window's 自有 is expected.
    void windowVariablesComeFirst()
    {
        testing::AccountSet set(db::SQLite);
        Document d;
        const report::ValueCallback callback = PrintVariableCallback(&d.header, &d.lines, 12, "采购入库单", [](const QString &name) {
            return name == "AllRows" ? QString("7") : name == "DX" ? QString("自有") : report::NoValue;
        });
        QCOMPARE(callback("AllRows"), QString("7"));
        QCOMPARE(callback("DX"), QString("自有"));
        QCOMPARE(callback("RECORDCOUNT"), QString("2"));
        QCOMPARE(callback("NOSUCH"), report::NoValue);
    }

    void shippedDocumentTemplates_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        for (const auto &[file, title] : QList<std::pair<QString, QString>>{{"RKD.frf", "采购入库单"}, {"THD.frf", "采购退货单"},
                                                                           {"DHD.frf", "采购订货单"}, {"XSD.frf", "销售出库单"},
                                                                           {"XTD.frf", "销售退货单"}, {"XDD.frf", "销售订货单"}})
            QTest::newRow(qPrintable(file)) << file << title;
    }
    void shippedDocumentTemplates()
    {
        QFETCH(QString, file);
        QFETCH(QString, title);
        testing::AccountSet set(db::SQLite);
        CompanyShortName = "某某商贸";
        db::Dataset header, lines;
        fillShippedDocument(header, lines, 30);
        report::ReportEngine engine;
        QString error;
        QVERIFY2(done(engine.loadFromFile(shippedTemplate(file)), &error), qPrintable(error));
        QCOMPARE(engine.reportTemplate().title, title);
        // The names have to be those the templates use in their fields, and both bindings as well
        // as the callback must be in place before prepare lays out the pages.
        engine.setDataset("SQL_ZB", &header);
        engine.setDataset("SQL_MX", &lines);
        engine.setValueCallback(PrintVariableCallback(&header, &lines, 1234.5, title));
        QVERIFY2(done(engine.prepare(), &error), qPrintable(error));
        QVERIFY(engine.pageCount() >= 2); // 30 lines on half-height paper
        const QStringList first = engine.prepared().pageTexts(0);
        // Page texts are listed in print order, so the company title comes first and the page
        // footer last.
        QCOMPARE(first[0], "某某商贸" + title);
        QVERIFY(first.contains("单号：2403010101001"));
        QVERIFY(first.contains("日期：2024-03-01"));
        QVERIFY(first.contains("康师傅红烧牛肉面五连包家庭装超值优惠特大号加量不加价"));
        // The footer on the first page already carries the total, which is known only once all
        // pages are laid out.
        QCOMPARE(first.last(), QString("第1页 共%1页").arg(engine.pageCount()));
        const QStringList last = engine.prepared().pageTexts(engine.pageCount() - 1);
        // 30 × 31 / 2 is 465, and at 2.5 each 1162.5. Both must count the lines of all pages, not
        // just those on the last.
        QVERIFY(last.contains("465.00"));    // quantities 1 .. 30
        QVERIFY(last.contains("1162.50"));   // their amounts
        // The capitals follow the amount given to the callback; the header's YJS and ZHJ hold the
        // same 1234.5.
        QVERIFY(last.contains("金额大写：壹仟贰佰叁拾肆元伍角    应付金额：￥1234.50"));
        QVERIFY(last.contains("制单人：张三"));
    }

    void shippedLabelTemplates_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("perPage");
        // The second value is how many labels fill one page of that template; a changed label size
        // or paper changes it.
        QTest::newRow("barcode labels") << "SPTM.frf" << 21;
        QTest::newRow("price tags") << "SPJQ.frf" << 8;
    }
    void shippedLabelTemplates()
    {
        QFETCH(QString, file);
        QFETCH(int, perPage);
        testing::AccountSet set(db::SQLite);
        QVERIFY(set.connection().exec("delete from GG_XTBL"));
        set.insert("GG_XTBL", {{"DWMC", "某某商贸有限公司"}});
        db::Dataset labels;
        for (const char *f : {"SPBM", "SPTM", "SPMC", "SX01", "SX02", "JLDW"})
            labels.addField(f, db::FieldType::String, 50);
        for (const char *f : {"LSJ", "HYJ"})
            labels.addField(f, db::FieldType::Float, 0, 2);
        labels.createDataset();
        // One label more than a page holds, so the first page must be full and the second must
        // carry exactly one.
        for (int i = 0; i < perPage + 1; ++i) {
            labels.append();
            for (const auto &[field, value] : QList<std::pair<QString, QVariant>>{
                     {"SPBM", "507"}, {"SPTM", "2050700000006"}, {"SPMC", "农夫山泉饮用天然水"}, {"SX01", "550ml"},
                     {"SX02", "浙江"}, {"JLDW", "瓶"}, {"LSJ", 2}, {"HYJ", 1.8}})
                labels[field].setValue(value);
            labels.post();
        }
        report::ReportEngine engine;
        QString error;
        QVERIFY2(done(engine.loadFromFile(shippedTemplate(file)), &error), qPrintable(error));
        engine.setDataset("SQL_MX", &labels);
        // Labels have no document header, amount or title, so the callback is given only the
        // lines.
        engine.setValueCallback(PrintVariableCallback(nullptr, &labels, 0, {}));
        QVERIFY2(done(engine.prepare(), &error), qPrintable(error));
        QCOMPARE(engine.pageCount(), 2);
        QCOMPARE(engine.prepared().pageTexts(0).count("2050700000006"), perPage);
        QCOMPARE(engine.prepared().pageTexts(1).count("农夫山泉饮用天然水"), 1);
    }

    void printGridPreviewsTheTable()
    {
        testing::AccountSet set(db::SQLite);
        // Takes the place of a real preview or printer and records each output for inspection.
        report::ScriptedOutput output;
        QTemporaryDir pdfs;
        // Set before printing, so that the PDF of the first output is available to the check
        // below.
        output.keepPdfs(pdfs.path());
        Document d;
        d.lines.last();
        // A display label replaces the field name as column heading. The other columns have none
        // set here and are expected under their field names.
        d.lines.fieldInfo(d.lines.fieldIndex("SPMC")).displayLabel = "商品名称";
        // Six of the ten fields are hidden, which leaves SPBM, SPMC, SL and DJ to be printed.
        for (const char *hidden : {"SX01", "JLDW", "CKBM", "ZK", "DJ_LSJ", "JE"})
            d.lines.fieldInfo(d.lines.fieldIndex(hidden)).visible = false;
        PrintGrid("销售明细表-按商品", "日期范围:2024-01-01至2024-01-31", "制表日期：2024-02-01", 0, 1, 1, 9, d.lines);
        QCOMPARE(d.lines.recNo(), 1);
        QCOMPARE(output.records().size(), 1);
        const report::OutputRecord &shown = output.records()[0];
        QCOMPARE(shown.kind, QString("preview"));
        QCOMPARE(shown.pageTexts.size(), 1);
        // Order of the texts: title, condition line, headings, the rows cell by cell, then the
        // footer joining the date and the page number. Quantities and prices show the four
        // decimals declared for their fields.
        QCOMPARE(shown.pageTexts[0],
                 QStringList({"销售明细表-按商品", "日期范围:2024-01-01至2024-01-31", "SPBM", "商品名称", "SL", "DJ",
                              "1001", "矿泉水", "25.0000", "1.6000", "1002", "面包", "3.0000", "5.0000",
                              "制表日期：2024-02-01    第1页"}));
        // The reader gives a run of spaces as one.
        const QString read = testing::pdfText(shown.pdf).simplified();
        // Looks for each recorded text in the PDF too, since the record alone does not prove that
        // the drawn page holds it. Both sides are simplified so that spacing cannot cause a
        // mismatch.
        for (const QString &printed : shown.pageTexts[0])
            QVERIFY2(read.contains(printed.simplified()), qPrintable(printed + " not in\n" + read));
        // Without a date text the footer is the page number alone, with no leading spaces. This is
        // the second output, hence index 1.
        PrintGrid("无页脚", {}, {}, 0, 0, 0, 9, d.lines);
        QCOMPARE(output.records()[1].pageTexts[0].last(), QString("第1页"));
    }
};

QTEST_MAIN(TestPrintVariables)
#include "tst_printvariables.moc"
