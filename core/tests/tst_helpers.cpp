/*
 * Tests the shared helpers for text and number entry, list filling, lookups, window controls, file
 * copies, child programs and connections. The database tests build a testing::AccountSet of the
 * kind named by the row, insert what they need and call the helpers, many of which take no
 * connection and find the account set themselves, so the set has to stay alive for the whole test.
 * Messages are caught by ui::ScriptedUi and compared as text. A few helpers are steered by global
 * variables, which the tests set before the call and put back afterwards.
 */
#include "core/BarcodeEntry.h"
#include "core/EntryChecks.h"
#include "core/ListFillers.h"
#include "core/Lookups.h"
#include "core/Processes.h"
#include "core/Settings.h"
#include "core/TextFormat.h"
#include "core/WindowControls.h"
#include "testing/AccountSet.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Each row has a part in some test. Department 01 has a section 0101 and two enabled warehouses,
// 02 has only a disabled one, and 03 is itself disabled but has one enabled. Several tests compare
// full code lists or the count of 4 warehouses, so a row added here changes their results.
void insertDepartmentsAndWarehouses(testing::AccountSet &set)
{
    set.insert("BM_BM", {{"BM", "01"}, {"MC", "总店"}, {"CC", 0}, {"FL", "*"}, {"LX", "自营"}, {"QY_FLAG", "T"}});
    set.insert("BM_BM", {{"BM", "0101"}, {"MC", "生鲜科"}, {"CC", 1}, {"FL", "01"}, {"LX", "科室"}, {"QY_FLAG", "T"}});
    set.insert("BM_BM", {{"BM", "02"}, {"MC", "二店"}, {"CC", 0}, {"FL", "*"}, {"LX", "加盟"}, {"QY_FLAG", "T"}});
    set.insert("BM_BM", {{"BM", "03"}, {"MC", "三店"}, {"CC", 0}, {"FL", "*"}, {"LX", "自营"}, {"QY_FLAG", "F"}});
    set.insert("BM_CK", {{"BM", "0101"}, {"MC", "常温库"}, {"BMBM", "01"}, {"CCTJ", "常温"}, {"QY_FLAG", "T"}});
    set.insert("BM_CK", {{"BM", "0102"}, {"MC", "冷藏库"}, {"BMBM", "01"}, {"CCTJ", "冷藏"}, {"QY_FLAG", "T"}});
    set.insert("BM_CK", {{"BM", "0201"}, {"MC", "停用库"}, {"BMBM", "02"}, {"CCTJ", ""}, {"QY_FLAG", "F"}});
    set.insert("BM_CK", {{"BM", "0301"}, {"MC", "三店库"}, {"BMBM", "03"}, {"CCTJ", ""}, {"QY_FLAG", "T"}});
}

// Collects one field from all rows and goes back to the first row, so a caller can read list["MC"]
// of the first row right after it. An empty list gives an empty result, since first() then reports
// no row.
QStringList column(db::Dataset &list, const QString &field)
{
    QStringList values;
    for (bool more = list.first(); more; more = list.next())
        values << list[field].asString();
    list.first();
    return values;
}

// Finds the progress window through the application's top-level widgets, because RunAndWait hands
// out no pointer to it. A hidden dialog does not count, so null also means that the window was
// closed.
QProgressDialog *waitingWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QProgressDialog *>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

} // namespace

class TestHelpers : public QObject {
    Q_OBJECT
private slots:
    // --- text and entries ------------------------------------------------------------------
    void padText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("alignment");
        QTest::addColumn<QString>("padded");
        QTest::newRow("left pads") << "abc" << 5 << "L" << "abc  ";
        QTest::newRow("right pads") << "abc" << 5 << "R" << "  abc";
        QTest::newRow("any other alignment is right") << "abc" << 5 << "" << "  abc";
        QTest::newRow("left cuts") << "abc" << 2 << "L" << "ab";
        // Cutting follows the alignment: a right-aligned text loses its start and keeps its end,
        // so "abc" in 2 columns becomes "bc".
        QTest::newRow("right keeps the end") << "abc" << 2 << "R" << "bc";
        // A width of 0 means no fixed width, not an empty result.
        QTest::newRow("width 0 unchanged") << "abc" << 0 << "L" << "abc";
        // Width is counted in columns, two for each Chinese character: "中文" fills 4 of 5 and gets
        // one blank.
        QTest::newRow("chinese counts two") << "中文" << 5 << "L" << "中文 ";
        QTest::newRow("chinese right") << "中文" << 6 << "R" << "  中文";
        // Three columns hold "中" and half of "文". The half is replaced by a blank, so the result
        // still has the exact width and later columns stay in line.
        QTest::newRow("half a character becomes a blank") << "中文" << 3 << "L" << "中 ";
        QTest::newRow("half at the start becomes a blank") << "中文" << 3 << "R" << " 文";
        // Two characters of two columns and two of one make exactly 6, so nothing is added or cut.
        QTest::newRow("mixed") << "可乐2L" << 6 << "L" << "可乐2L";
    }
    void padText()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, alignment);
        QFETCH(QString, padded);
        QCOMPARE(PadText(text, width, alignment), padded);
    }

    void appendWhere_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("sql");
        QTest::newRow("empty leaves the text") << "" << "select * from T";
        QTest::newRow("blanks leave the text") << "  " << "select * from T"; // an administrator's department scope
        QTest::newRow("plain") << "BM='1'" << "select * from T where BM='1'";
        // The " where " that is added ends in a blank and the one after AND is kept, hence two
        // blanks in the result.
        QTest::newRow("leading AND dropped, its blank stays") << " AND BM='1'" << "select * from T where  BM='1'";
        QTest::newRow("and before a bracket") << "and(BM='1')" << "select * from T where (BM='1')";
        // The word is dropped only when it stands alone, before a blank or a bracket. Cutting the
        // first three letters blindly would turn andx into x.
        QTest::newRow("a column that begins with and") << "andx=1" << "select * from T where andx=1";
    }
    // The SQL text is changed in place. With an empty or blank condition it has to stay exactly as
    // it was, with no dangling "where".
    void appendWhere()
    {
        QFETCH(QString, condition);
        QFETCH(QString, sql);
        QString text = QStringLiteral("select * from T");
        AppendWhere(condition, text);
        QCOMPARE(text, sql);
    }

    // One table serves three checks; the first column tells which function a row goes to.
    void barcodeBoxEntries_data()
    {
        QTest::addColumn<QString>("test");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("quantity +2.5") << "quantity" << "+2.5" << true;
        QTest::newRow("quantity + alone") << "quantity" << "+" << false;
        QTest::newRow("quantity without plus") << "quantity" << "2.5" << false;
        // The limit counts the characters after the plus sign: 12 are accepted, 13 are not.
        QTest::newRow("quantity 12 digits") << "quantity" << "+123456789012" << true;
        QTest::newRow("quantity 13 digits") << "quantity" << "+1234567890123" << false;
        QTest::newRow("quantity not a number") << "quantity" << "+2a" << false;
        // The point is what marks a price, so "12" is refused and "12.5" is accepted.
        QTest::newRow("price 12 has no point") << "price" << "12" << false;
        QTest::newRow("price 12.5") << "price" << "12.5" << true;
        // Here the limit includes the point: 8 digits, the point and 3 digits make 12 characters.
        // The next price row has one digit more and is refused.
        QTest::newRow("price 12 characters") << "price" << "12345678.901" << true;
        QTest::newRow("price 13 characters") << "price" << "123456789.012" << false;
        QTest::newRow("price not a number") << "price" << "1.2.3" << false;
        QTest::newRow("scale barcode") << "scale" << "2812345678901" << true;
        QTest::newRow("scale other prefix") << "scale" << "6901234567892" << false;
        // The prefix 28 matches, but a scale barcode may hold no point, so this entry remains a
        // price.
        QTest::newRow("scale with a point") << "scale" << "28.5" << false;
    }
    void barcodeBoxEntries()
    {
        QFETCH(QString, test);
        QFETCH(QString, text);
        QFETCH(bool, expected);
        // Any text other than "quantity" and "price" goes to the scale check, which runs with the
        // prefix 28.
        const bool result = test == "quantity" ? IsQuantityEntry(text) : test == "price" ? IsPriceEntry(text)
                                                                                         : IsScaleBarcode("28", text);
        QCOMPARE(result, expected);
    }

    // Every text begins with an empty prefix, so without this rule an unset prefix would make each
    // barcode a scale barcode.
    void scaleBarcodeNeedsAPrefix() { QVERIFY(!IsScaleBarcode(QString(), "2812345678901")); }

    void isNumeric_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        QTest::newRow("integer") << "12" << true;
        QTest::newRow("negative decimal") << "-0.5" << true;
        QTest::newRow("exponent") << "1e3" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("letters") << "abc" << false;
        QTest::newRow("infinity") << "inf" << false;
        QTest::newRow("not a number") << "nan" << false;
        QTest::newRow("thousands separator") << "1,000" << false;
    }
    void isNumeric()
    {
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        QCOMPARE(IsNumeric(text), numeric);
    }

    void formatNumber_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("showZero");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // The value is rounded, not cut: 3.456 with two decimals gives 3.46.
        QTest::newRow("two decimals") << 2 << false << 3.456 << "3.46";
        QTest::newRow("no decimals") << 0 << false << 12.0 << "12";
        // Zero becomes an empty text unless showZero is set; with it the decimals are kept, as in
        // "0.00".
        QTest::newRow("zero hidden") << 2 << false << 0.0 << "";
        QTest::newRow("zero shown") << 2 << true << 0.0 << "0.00";
        QTest::newRow("negative") << 1 << false << -2.24 << "-2.2";
    }
    void formatNumber()
    {
        QFETCH(int, decimals);
        QFETCH(bool, showZero);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FormatNumber(decimals, showZero, value), text);
    }

    void paymentAndInvoiceKinds_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << "0" << "现金";
        QTest::newRow("4") << "4" << "代金券";
        QTest::newRow("9") << "9" << "多帐户";
        // The codes have gaps, here 3, and a code outside the list gives an empty name and no
        // error.
        QTest::newRow("3 unlisted") << "3" << "";
        QTest::newRow("letter") << "a" << "";
        QTest::newRow("empty") << "" << "";
    }
    void paymentAndInvoiceKinds()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QCOMPARE(PaymentKindName(code), name);
        // Joined text checks the order as well as the contents. Neither list depends on the row.
        QCOMPARE(PaymentKindCodes().join(','), QStringLiteral("0,1,2,4,5,6,8,9"));
        QCOMPARE(InvoiceTypeNames().join(','), QStringLiteral("收据,普通发票,增值税发票"));
    }

    // The return values point in two directions. WarnIf, RequireField and RequireNonZero return
    // true when the operator was warned and the caller should stop, while the two TryParse
    // functions return true when the entry was good.
    void checksTellTheOperator()
    {
        // Takes the message boxes in place of real windows, so the calls below return without an
        // operator.
        ui::ScriptedUi ui;
        QVERIFY(!WarnIf(nullptr, false, "不显示"));
        QVERIFY(WarnIf(nullptr, true, "库存不足！"));
        QVERIFY(!RequireField(nullptr, "x", "单位"));
        QVERIFY(RequireField(nullptr, "", "单位"));
        QVERIFY(!RequireNonZero(nullptr, "数量", 0.5));
        QVERIFY(RequireNonZero(nullptr, "数量", 0));
        int number = 7;
        // Blanks around the number are ignored, so " 42 " gives 42.
        QVERIFY(TryParseInteger(nullptr, " 42 ", "件数", number));
        QCOMPARE(number, 42);
        QVERIFY(!TryParseInteger(nullptr, "", "件数", number));
        QVERIFY(!TryParseInteger(nullptr, "4.5", "", number)); // no label, no message
        // Neither failed call touched the variable; it still holds the 42 from the good entry.
        QCOMPARE(number, 42);
        double amount = 0;
        QVERIFY(TryParseDecimal(nullptr, "-1.25", "金额", amount));
        QCOMPARE(amount, -1.25);
        QVERIFY(!TryParseDecimal(nullptr, "1,5", "金额", amount));
        // Five messages in the order of the calls. The passed checks add none, and neither does
        // "4.5" above, which was parsed with an empty label.
        QCOMPARE(ui.texts(), QStringList({"库存不足！", "请先填写[单位]！", "[数量]不能为零！", "[件数]不是合法的整数！",
                                          "[金额]不是合法的小数！"}));
        for (const ui::ShownBox &box : ui.shown()) {
            QCOMPARE(box.caption, QStringLiteral("提示："));
            // The flags may also hold other bits, such as those for buttons, so only the warning
            // icon's bits are compared.
            QCOMPARE(box.flags & ui::IconWarning, unsigned(ui::IconWarning));
        }
    }

    void ifThenStr()
    {
        QCOMPARE(IfThenStr(true, "是", "否"), QStringLiteral("是"));
        QCOMPARE(IfThenStr(false, "是", "否"), QStringLiteral("否"));
    }

    // --- departments, warehouses and lists ------------------------------------------------
    void defaultWarehouse_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("dept");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        // With no condition and no enabled warehouse the code is made from the department and
        // "01": 02 gives 0201 with the name 默认仓库, not the name of the disabled row that has the
        // same code. One match is taken, and several leave code and name empty for the operator to
        // choose. With a condition the implicit default is not offered.
        const struct {
            const char *row, *dept, *condition, *code, *name;
        } cases[] = {
            {"none enabled gives the implicit default", "02", "", "0201", "默认仓库"},
            {"the only one", "03", "", "0301", "三店库"},
            {"two leave the choice open", "01", "", "", ""},
            {"the one of the condition", "01", "冷藏", "0102", "冷藏库"},
            {"none of the condition", "01", "冷冻", "", ""},
            {"condition and no warehouse at all", "02", "冷藏", "", ""},
        };
        // Each case is added once for SQLite and once for PostgreSQL, so six cases make twelve
        // rows. The kind is part of the row's name to tell them apart in the results.
        for (const auto &c : cases)
            for (int kind : {int(db::SQLite), int(db::PostgreSQL)})
                QTest::addRow("%s: %s", kind == db::SQLite ? "sqlite" : "postgresql", c.row)
                    << kind << c.dept << c.condition << c.code << c.name;
    }
    void defaultWarehouse()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, dept);
        QFETCH(QString, condition);
        QFETCH(QString, code);
        QFETCH(QString, name);
        testing::AccountSet set(kind);
        insertDepartmentsAndWarehouses(set);
        const WarehouseChoice choice = DefaultWarehouse(dept, condition);
        QCOMPARE(choice.code, code);
        QCOMPARE(choice.name, name);
    }

    void stockDeptOf_data() { testing::addKindRows(); }
    void stockDeptOf()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        insertDepartmentsAndWarehouses(set);
        // 0101 is of type 科室 and its FL names 01, so its stock is kept under 01.
        QCOMPARE(StockDeptOf(QStringLiteral("0101")), QStringLiteral("01")); // a section uses its parent's stock
        QCOMPARE(StockDeptOf(QStringLiteral("02")), QStringLiteral("02"));
        QCOMPARE(StockDeptOf(QStringLiteral("99")), QStringLiteral("99")); // unknown: as given
        // This overload works from the current row of an open dataset, so the query has to deliver
        // the columns BM, FL and LX.
        db::Dataset row(&set.connection());
        QVERIFY(row.open("select BM,FL,LX from BM_BM where BM='0101'"));
        QCOMPARE(StockDeptOf(row), QStringLiteral("01"));
    }

    void assignLineWarehouses_data() { testing::addKindRows(); }
    // The warehouse of a line follows from the storage condition of its goods. A needs 冷藏 and gets
    // 0102, the only such warehouse of 01. B has no condition, and as 01 has two enabled
    // warehouses the choice stays open and the code is emptied.
    void assignLineWarehouses()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        insertDepartmentsAndWarehouses(set);
        set.insert("BM_SP", {{"BM", "A"}, {"MC", "鲜奶"}, {"CCTJ", "冷藏"}});
        set.insert("BM_SP", {{"BM", "B"}, {"MC", "毛巾"}, {"CCTJ", ""}});
        // Built from fields without a connection, so the lines live in memory only, like those of
        // an unsaved document.
        db::Dataset lines;
        lines.addField("SPBM", db::FieldType::String);
        lines.addField("CKBM", db::FieldType::String);
        lines.addField("CKMC", db::FieldType::String);
        lines.createDataset();
        for (const char *goods : {"A", "", "B", "A"}) {
            lines.append();
            lines["SPBM"].setValue(QString::fromLatin1(goods));
            // The "X" shows whether a line was written at all: it is replaced, even by an empty
            // code, on lines with goods and stays on the line without.
            lines["CKBM"].setValue("X");
            lines.post();
        }
        // Starting on the second line shows that all lines are handled, not just those from the
        // current one on.
        lines.setRecNo(2);
        AssignLineWarehouses(lines, "01");
        QCOMPARE(column(lines, "CKBM"), QStringList({"0102", "X", "", "0102"}));
        QCOMPARE(column(lines, "CKMC"), QStringList({"冷藏库", "", "", "冷藏库"}));
        // With a warehouse given, all lines with goods get it whatever their storage condition.
        // 0199 is not in BM_CK, so the given code is not checked against the table.
        AssignLineWarehouses(lines, "01", "0199", "门店仓");
        QCOMPARE(column(lines, "CKBM"), QStringList({"0199", "X", "0199", "0199"}));
    }

    // The helper walks through all lines and has to return to the one the operator was on, or the
    // grid would jump.
    void currentLineStays()
    {
        testing::AccountSet set(db::SQLite);
        db::Dataset lines;
        lines.addField("SPBM", db::FieldType::String);
        lines.addField("CKBM", db::FieldType::String);
        lines.addField("CKMC", db::FieldType::String);
        lines.createDataset();
        for (int i = 0; i < 3; ++i) {
            lines.append();
            lines["SPBM"].setValue("A");
            lines.post();
        }
        lines.setRecNo(2);
        AssignLineWarehouses(lines, "01", "0101", "库");
        QCOMPARE(lines.recNo(), 2);
    }

    void warehouseList_data() { testing::addKindRows(); }
    void warehouseList()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        insertDepartmentsAndWarehouses(set);
        db::Dataset list;
        // The last argument puts a row "%" named 全部 before the real warehouses.
        QVERIFY(FillWarehouseList(list, "01", true));
        QCOMPARE(column(list, "BM"), QStringList({"%", "0101", "0102"}));
        QCOMPARE(list["MC"].asString(), QStringLiteral("全部"));
        QCOMPARE(list.fieldInfo(list.fieldIndex("MC")).displayWidth, 30);
        // Department 02 has only a disabled warehouse, so the list holds the same implicit default
        // that DefaultWarehouse gives.
        QVERIFY(FillWarehouseList(list, "02", false));
        QCOMPARE(column(list, "BM"), QStringList({"0201"}));
        QCOMPARE(list["MC"].asString(), QStringLiteral("默认仓库"));
        // The rows 全部 and 默认仓库 exist in the dataset only; the table still has the 4 inserted rows.
        QCOMPARE(set.scalar("select count(*) from BM_CK").toInt(), 4); // nothing written back
    }

    void deptList_data() { testing::addKindRows(); }
    void deptList()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        insertDepartmentsAndWarehouses(set);
        db::Dataset list;
        // The three switches limit the list to top-level departments, limit it to the employee's
        // permitted departments and add the 全部 row. The disabled department 03 is left out in
        // every case.
        QVERIFY(FillDeptList(list, false, false, true));
        QCOMPARE(column(list, "BM"), QStringList({"%", "01", "0101", "02"}));
        // MC is indented by four blanks for each level in CC to show the tree, while MZ keeps the
        // plain name for use elsewhere.
        QCOMPARE(column(list, "MC"), QStringList({"全部", "总店", "    生鲜科", "二店"}));
        QCOMPARE(column(list, "MZ"), QStringList({"全部", "总店", "生鲜科", "二店"}));
        // Filling the list also sets the operator's department when it is empty, to the first real
        // one and not to "%".
        QCOMPARE(CurrentOperatorDept, QStringLiteral("01"));
        QCOMPARE(set.scalar("select MC from BM_BM where BM='0101'").toString(), QStringLiteral("生鲜科"));

        QVERIFY(FillDeptList(list, true, false, false));
        QCOMPARE(column(list, "BM"), QStringList({"01", "02"}));

        // The last argument is the permitted departments as a quoted SQL list, here only 02. The
        // next call turns on the switch that applies it.
        set.loginEmployee("0101", "张三", {}, {}, {}, "'02'");
        QVERIFY(FillDeptList(list, false, true, false));
        QCOMPARE(column(list, "BM"), QStringList({"02"}));
        QCOMPARE(CurrentOperatorDept, QStringLiteral("01")); // only an empty one is set
    }

    void employeeList_data() { testing::addKindRows(); }
    void employeeList()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        set.insert("BM_YG", {{"BM", "001"}, {"MC", "甲"}, {"BMBM", "01"}, {"QY_FLAG", "T"}});
        set.insert("BM_YG", {{"BM", "002"}, {"MC", "乙"}, {"BMBM", "0101"}, {"QY_FLAG", "T"}});
        set.insert("BM_YG", {{"BM", "003"}, {"MC", "丙"}, {"BMBM", "02"}, {"QY_FLAG", "T"}});
        set.insert("BM_YG", {{"BM", "004"}, {"MC", "丁"}, {"BMBM", "01"}, {"QY_FLAG", "F"}});
        db::Dataset list;
        // With the limit off the department given is ignored: 003 of department 02 is listed too,
        // and only the disabled 004 is missing.
        LimitEmployeesByDept = false;
        QVERIFY(FillEmployeeList(list, "01", false));
        QCOMPARE(column(list, "BM"), QStringList({"001", "002", "003"}));
        LimitEmployeesByDept = true;
        // Department 01 includes its section 0101, so 002 stays in the list and 003 drops out.
        QVERIFY(FillEmployeeList(list, "01", true));
        QCOMPARE(column(list, "BM"), QStringList({"%", "001", "002"}));
        // "%" stands for all departments, so it lifts the limit even while the switch is on.
        QVERIFY(FillEmployeeList(list, "%", false));
        QCOMPARE(column(list, "BM"), QStringList({"001", "002", "003"}));
        // The switch is global, so it is put back for the tests that follow.
        LimitEmployeesByDept = false;
    }

    void indentTreeList_data() { testing::addKindRows(); }
    void indentTreeList()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        insertDepartmentsAndWarehouses(set);
        db::Dataset list(&set.connection());
        // Only the text is set, and IndentTreeList opens the query itself. It needs CC for the
        // depth, and the order by code puts a section right below its parent.
        list.setSql("select BM,MC,CC from BM_BM where QY_FLAG='T' order by BM");
        QVERIFY(IndentTreeList(list, true));
        QCOMPARE(column(list, "MC"), QStringList({"全部", "总店", "    生鲜科", "二店"}));
    }

    // --- lookups ----------------------------------------------------------------------------
    void lookups_data() { testing::addKindRows(); }
    void lookups()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        insertDepartmentsAndWarehouses(set);
        set.insert("GG_KM", {{"ID", 1}, {"KMMC", "应收账款"}, {"KMBM", "1122"}});
        // This name ends with the first one, so a search for 应收账款 fits both rows and has to settle
        // on 1122. The longer name fits this row only.
        set.insert("GG_KM", {{"ID", 2}, {"KMMC", "其他应收账款"}, {"KMBM", "1221"}});
        QCOMPARE(LookupName("BM_BM", "0101"), QStringLiteral("生鲜科"));
        // An unknown key, a null key and even a missing table all give an empty name, so a caller
        // of LookupName cannot tell them apart.
        QCOMPARE(LookupName("BM_BM", "x'y"), QString());
        QCOMPARE(LookupName("BM_BM", QVariant()), QString());
        QCOMPARE(LookupName("NO_SUCH_TABLE", "01"), QString());
        bool ok = false;
        // The flag separates the two reasons for a null value: it stays true when no row was found
        // and turns false when the query failed.
        QCOMPARE(LookupValue("BM_CK", "CCTJ", "BM", "0102", &ok).toString(), QStringLiteral("冷藏"));
        QVERIFY(ok);
        QVERIFY(LookupValue("BM_CK", "CCTJ", "BM", "9999", &ok).isNull());
        QVERIFY(ok);
        QVERIFY(LookupValue("BM_CK", "NO_COLUMN", "BM", "0102", &ok).isNull());
        QVERIFY(!ok);
        // The result has two layers: whether the query ran, and inside it whether a row was found.
        // A missing table fails the outer one, so it is not mistaken for "not found".
        const Result<bool> stored = FindRecord("BM_CK", "MC", "冷藏库");
        QVERIFY(stored && stored.value());
        const Result<bool> missing = FindRecord("BM_CK", "MC", "无此库");
        QVERIFY(missing && !missing.value());
        QVERIFY(!FindRecord("NO_SUCH_TABLE", "MC", "x"));
        QCOMPARE(SubjectCodeByName("应收账款"), QStringLiteral("1122")); // the first whose name ends so
        QCOMPARE(SubjectCodeByName("其他应收账款"), QStringLiteral("1221"));
        QCOMPARE(SubjectCodeByName("预付账款"), QString());
    }

    void distinctValues_data() { testing::addKindRows(); }
    void distinctValues()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        insertDepartmentsAndWarehouses(set);
        QComboBox combo;
        combo.addItem("旧");
        // The caller passes the end of the statement, starting with the column; the helper puts
        // the select in front.
        QVERIFY(FillDistinctValues("CCTJ from BM_CK order by CCTJ", &combo));
        QStringList items;
        for (int i = 0; i < combo.count(); ++i)
            items << combo.itemText(i);
        // The item 旧 from before is gone, and the empty conditions of two warehouses are left out,
        // so 2 of the 4 rows give an item.
        QCOMPARE(items.size(), 2);
        // The order is not checked, since the two databases may sort Chinese text differently.
        QVERIFY(items.contains("常温") && items.contains("冷藏"));
    }

    void settlementCode_data() { testing::addKindRows(); }
    void settlementCode()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        set.insert("BM_JSFS", {{"BM", "1"}, {"MC", "现金"}, {"LX", 0}, {"QY_FLAG", "T"}});
        set.insert("BM_JSFS", {{"BM", "A1"}, {"MC", "支付宝"}, {"LX", 5}, {"QY_FLAG", "T"}});
        db::Dataset methods(&set.connection());
        QVERIFY(methods.open("select * from BM_JSFS order by BM"));
        // Case is ignored, so a code typed as "a1" finds A1, and the dataset is left on that row
        // for the caller to read.
        QVERIFY(LocateSettlementCode("a1", methods));
        QCOMPARE(methods["MC"].asString(), QStringLiteral("支付宝"));
        QVERIFY(!LocateSettlementCode("9", methods));
        // The whole code has to match; a text that merely begins with A1 is not enough.
        QVERIFY(!LocateSettlementCode("A12", methods));
        QVERIFY(!LocateSettlementCode("", methods));
    }

    void costItems()
    {
        CostItemPrefix = "99";
        // The prefix counts at the start of the code only: 9901 fits, 0199 does not.
        QVERIFY(IsCostItem(QStringLiteral("9901")));
        QVERIFY(!IsCostItem(QStringLiteral("0199")));
        // With no prefix set nothing is a cost item, although every code begins with an empty
        // text. This also resets the global.
        CostItemPrefix.clear();
        QVERIFY(!IsCostItem(QStringLiteral("9901")));
    }

    void subjectBalances_data() { testing::addKindRows(); }
    // Adds the opening balances of one year to the subject list in memory. Only approved documents
    // of that year count, class rows get no amounts, and a detail account missing from the list is
    // added as a new row.
    void subjectBalances()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        db::Connection &c = set.connection();
        set.insert("BM_KM", {{"ID", "1"}, {"BM", "1"}, {"MC", "<<资产类>>"}, {"CC", 0}, {"FX", "借"}, {"FL", "*"}});
        // An ID is the path from the class down, joined by commas, and FL holds the parent's path:
        // 1,1001 lies below 1.
        set.insert("BM_KM", {{"ID", "1,1001"}, {"BM", "1001"}, {"MC", "库存现金"}, {"CC", 1}, {"FX", "借"}, {"FL", "1"}});
        set.insert("BM_KM", {{"ID", "2,2202"}, {"BM", "2202"}, {"MC", "应付账款"}, {"CC", 1}, {"FX", "贷"}, {"FL", "2"}});
        // Three documents, of which only Q1 is both approved and of 2024. Q2 lacks the approval
        // and Q3 belongs to 2023.
        set.insert("QCKMD_ZB", {{"ID", "Q1"}, {"RQ", QDateTime(QDate(2024, 1, 1), QTime(0, 0))}, {"SH", "T"}});
        set.insert("QCKMD_ZB", {{"ID", "Q2"}, {"RQ", QDateTime(QDate(2024, 1, 1), QTime(0, 0))}, {"SH", "F"}});
        set.insert("QCKMD_ZB", {{"ID", "Q3"}, {"RQ", QDateTime(QDate(2023, 1, 1), QTime(0, 0))}, {"SH", "T"}});
        auto line = [&](const char *doc, const char *kmid, const char *fl, const char *fx, double ncJf, double ncDf,
                        double yeJf, double yeDf, const char *dwbm = "") {
            // KMBM is the last part of the path, so 1,1122,C01 gives C01. LJ_JF is 10 on every
            // line, which makes it easy to see how many lines were added up.
            set.insert("QCKMD_MX", {{"ID", doc}, {"KMID", kmid}, {"KMBM", QString(kmid).section(',', -1)}, {"KMMC", "明细"},
                                    {"FL", fl}, {"FX", fx}, {"NC_JF", ncJf}, {"NC_DF", ncDf}, {"LJ_JF", 10}, {"LJ_DF", 0},
                                    {"YE_JF", yeJf}, {"YE_DF", yeDf}, {"DWBM", dwbm}});
        };
        line("Q1", "1,1001", "1", "借", 100, 0, 150, 0);
        line("Q1", "2,2202", "2", "贷", 0, 80, 0, 60);
        line("Q1", "1,1122,C01", "1,1122", "借", 50, 0, 50, 0, "C01"); // an account the list lacks
        line("Q1", "1", "*", "借", 999, 0, 999, 0);                   // class rows are skipped
        line("Q2", "1,1001", "1", "借", 1, 0, 1, 0);                   // not approved
        line("Q3", "1,1001", "1", "借", 2, 0, 2, 0);                   // another year

        db::Dataset subjects(&c);
        // The amount columns have to be part of the select, because the results are put into the
        // fields of this dataset.
        subjects.setSql("select ID,BM,MC,CC,FX,FL,NC_JF,NC_DF,LJ_JF,LJ_DF,NC,YE,FZ_DW,FZ_BM,FZ_YG from BM_KM order by ID");
        QVERIFY(CalcSubjectBalances(subjects, "fc", "2024"));
        QCOMPARE(subjects.recNo(), 1);
        // The names of listed accounts are indented by two blanks per level. The added account
        // takes its name from the document line and comes without an indent.
        QCOMPARE(column(subjects, "MC"), QStringList({"<<资产类>>", "  库存现金", "  应付账款", "明细"}));
        QVERIFY(subjects.locate("ID", {"1,1001"}));
        // 100 comes from Q1 alone. Counting the unapproved Q2 as well would give 101, and counting
        // the Q3 of another year 102.
        QCOMPARE(subjects["NC_JF"].asFloat(), 100.0);
        QCOMPARE(subjects["LJ_JF"].asFloat(), 10.0);
        // For a debit account the balance is debit less credit: 100 - 0 here, and 150 - 0 for YE.
        QCOMPARE(subjects["NC"].asFloat(), 100.0);
        QCOMPARE(subjects["YE"].asFloat(), 150.0);
        QVERIFY(subjects.locate("ID", {"2,2202"}));
        QCOMPARE(subjects["NC"].asFloat(), 80.0); // a credit account's balance on its own side
        QCOMPARE(subjects["YE"].asFloat(), 60.0);
        QVERIFY(subjects.locate("ID", {"1,1122,C01"}));
        QCOMPARE(subjects["BM"].asString(), QStringLiteral("C01"));
        // The line carries the unit C01 in DWBM, so the added row is marked as kept by unit, while
        // the mark in FZ_BM stays F.
        QCOMPARE(subjects["FZ_DW"].asString(), QStringLiteral("T"));
        QCOMPARE(subjects["FZ_BM"].asString(), QStringLiteral("F"));
        QVERIFY(subjects.locate("ID", {"1"}));
        // The document has 999 on the class row; taking it over would count amounts that already
        // stand on the detail accounts.
        QCOMPARE(subjects["NC_JF"].asFloat(), 0.0);
        QCOMPARE(set.scalar("select count(*) from BM_KM").toInt(), 3); // nothing written back

        // Without a document type and year only the plain list is left: no indents, no amounts
        // from documents, and the row added by the first call is gone because the query was read
        // anew.
        QVERIFY(CalcSubjectBalances(subjects, "", ""));
        QCOMPARE(column(subjects, "MC"), QStringList({"<<资产类>>", "库存现金", "应付账款"}));
    }

    // --- windows ----------------------------------------------------------------------------
    void enterMovesToTheNextControl()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *first = new QLineEdit;
        auto *keeps = new QLineEdit;
        keeps->setProperty("Tag", KeepEnterTag);
        auto *third = new QLineEdit;
        auto *grid = new QTableWidget(2, 2);
        // The focus order follows the order in which the controls are added, so "keeps" comes
        // right after "first".
        for (QWidget *w : std::initializer_list<QWidget *>{first, keeps, third, grid})
            layout->addWidget(w);
        InstallEnterToTab(&window);
        window.show();
        // hasFocus() is true only in the active window, and focus may arrive through the event
        // loop, which is why the check below retries instead of testing once.
        QApplication::setActiveWindow(&window);
        first->setFocus();
        QTRY_VERIFY(first->hasFocus());

        QTest::keyClick(first, Qt::Key_Return);
        QVERIFY(keeps->hasFocus());
        // Key_Enter is the key on the number pad and Key_Return the main one; both have to be
        // handled.
        QTest::keyClick(keeps, Qt::Key_Enter);
        QVERIFY(keeps->hasFocus()); // tagged to keep Enter
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        QVERIFY(grid->hasFocus()); // grids keep Enter

        third->setFocus();
        // A non-zero value says that a hot key was just handled. The character of the same key
        // press must then not end up in the field that has the focus.
        LastHotKeyAction = 405;
        QTest::keyClick(third, Qt::Key_A);
        QCOMPARE(third->text(), QString()); // a hot key's character is swallowed
        // With no hot key pending the same key types normally. The variable is global, so this
        // also resets it.
        LastHotKeyAction = 0;
        QTest::keyClick(third, Qt::Key_A);
        QCOMPARE(third->text(), QStringLiteral("a"));
    }

    void editControlsByTag()
    {
        QWidget window;
        auto *header = new QLineEdit(&window);
        header->setProperty("Tag", 5);
        auto *search = new QLineEdit(&window);
        auto *combo = new QComboBox(&window);
        combo->setEditable(true);
        combo->setProperty("Tag", 6);
        auto *save = new QPushButton(&window);
        save->setProperty("Tag", 5);
        auto *label = new QLabel(&window);
        label->setProperty("Tag", 9);
        // The number is a lower limit: tags 5 and 6 are both switched, while the search box
        // without a tag stays usable.
        EnableEditControls(&window, false, 5);
        QVERIFY(!header->isEnabled());
        QVERIFY(search->isEnabled());
        QVERIFY(!combo->isEnabled());
        QVERIFY(!save->isEnabled());
        // The label's tag 9 is above the limit, but a label is not a control the operator edits or
        // presses, so it is left alone.
        QVERIFY(label->isEnabled());
        EnableEditControls(&window, true, 5);
        QVERIFY(header->isEnabled() && combo->isEnabled() && save->isEnabled());
        // An editable combo box holds a line edit of its own, a child without a tag, so it is
        // checked apart from the box.
        QVERIFY(combo->lineEdit()->isEnabled());
    }

    void navButtons()
    {
        db::Dataset rows;
        rows.addField("BM", db::FieldType::String);
        rows.createDataset();
        for (const char *code : {"1", "2", "3"}) {
            rows.append();
            rows["BM"].setValue(code);
            rows.post();
        }
        // Appending leaves the dataset on the last row, so the test moves to the start by hand.
        rows.first();
        QPushButton prior, next;
        // "P" on the first row cannot move: the row stays 1 and only the prior button is switched
        // off. Two steps with "N" then lead to row 3, where the next button goes off.
        UpdateNavButtons(&prior, &next, &rows, "P");
        QCOMPARE(rows.recNo(), 1);
        QVERIFY(!prior.isEnabled() && next.isEnabled());
        UpdateNavButtons(&prior, &next, &rows, "N");
        QVERIFY(prior.isEnabled() && next.isEnabled());
        UpdateNavButtons(&prior, &next, &rows, "N");
        QCOMPARE(rows.recNo(), 3);
        QVERIFY(prior.isEnabled() && !next.isEnabled());
        // A window that was never shown already counts as hidden, so without these calls the check
        // after the null dataset would prove nothing.
        prior.show();
        next.show();
        UpdateNavButtons(&prior, &next, nullptr, "N");
        QVERIFY(prior.isHidden() && next.isHidden());
    }

    // --- files, programs and connections ----------------------------------------------------
    void resourceAndFileCopies()
    {
        // Resources linked from a static library have to be registered by name, or the linker may
        // drop them and the path ":/skins" would not exist.
        Q_INIT_RESOURCE(skins);
        QTemporaryDir dir;
        const QString target = dir.filePath("skin.qss");
        QVERIFY(ExtractResource("skins", "skin1.qss", target));
        QFile resource(":/skins/skin1.qss"), written(target);
        QVERIFY(resource.open(QIODevice::ReadOnly) && written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), resource.readAll());
        QVERIFY(!ExtractResource("skins", "missing.qss", dir.filePath("x")));
        // A missing resource has to fail before the target is created, or an empty file would be
        // left behind.
        QVERIFY(!QFile::exists(dir.filePath("x")));

        const QString copy = dir.filePath("copy.qss");
        QVERIFY(CopyFileIfMissing(target, copy));
        QFile other(dir.filePath("other"));
        QVERIFY(other.open(QIODevice::WriteOnly) && other.write("changed") > 0);
        // Closing writes out the buffered text, so the source really differs from the copy when
        // the next call is made.
        other.close();
        QVERIFY(!CopyFileIfMissing(other.fileName(), copy)); // the target exists: left alone
        // Sizes are enough to notice an overwrite here, since the other file holds just the 7
        // bytes of "changed".
        QCOMPARE(QFileInfo(copy).size(), QFileInfo(target).size());
        // Has to come before the call that logs the warning. The test also fails if the message
        // does not appear, so the log entry is itself checked.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("文件无法复制"));
        QVERIFY(!CopyFileIfMissing(dir.filePath("no-source"), dir.filePath("new")));
    }

    void runAndWait_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("timeout");
        // The outcome is kept as an int, so the enum needs no registration as a metatype.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("finished") << "/bin/sh" << QStringList{"-c", "exit 3"} << 30 << int(RunOutcome::Finished) << 3;
        QTest::newRow("not started") << "/no/such/program" << QStringList{} << 30 << int(RunOutcome::NotStarted) << 0;
        // In the shell $$ is its own process number, so it kills itself and ends by a signal. Only
        // a program that finished has a meaningful exit code; the other outcomes report 0.
        QTest::newRow("crashed") << "/bin/sh" << QStringList{"-c", "kill -9 $$"} << 30 << int(RunOutcome::Crashed) << 0;
        // The limit is in seconds: a program of 60 seconds has to be stopped after 1.
        QTest::newRow("time limit") << "/bin/sleep" << QStringList{"60"} << 1 << int(RunOutcome::TimedOut) << 0;
    }
    void runAndWait()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, timeout);
        QFETCH(int, outcome);
        QFETCH(int, exitCode);
        QElapsedTimer clock;
        clock.start();
        const RunResult result = RunAndWait(program, arguments, timeout);
        QCOMPARE(int(result.outcome), outcome);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY(clock.elapsed() < 20000); // a hung program never holds the window
        // The progress window has to be gone after every outcome, including a program that never
        // started.
        QVERIFY(!waitingWindow());
    }

    void runAndWaitCanBeCancelled()
    {
        bool responsive = false;
        // The timer can fire only while RunAndWait keeps the event loop running. If it blocked the
        // window, the flag would stay false and the operator could not cancel.
        QTimer::singleShot(200, [&] {
            QProgressDialog *waiting = waitingWindow();
            responsive = waiting != nullptr;
            if (waiting)
                waiting->findChild<QPushButton *>()->click(); // the operator's 取消
        });
        // Both the 60 seconds of the program and the limit of 120 lie far behind the click at 200
        // ms, so the cancellation is what ends the wait.
        const RunResult result = RunAndWait("/bin/sleep", {"60"}, 120);
        QVERIFY(responsive);
        QCOMPARE(result.outcome, RunOutcome::Cancelled);
    }

    void commandTimeouts_data() { testing::addKindRows(); }
    void commandTimeouts()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        // A limit of 5000 ms is set first, so that the 0 found later was set by the helper and is
        // not just the server's default. In PostgreSQL 0 means no limit. For SQLite the test asks
        // only that the call succeeds.
        if (kind == db::PostgreSQL)
            QVERIFY(set.connection().exec("set statement_timeout = 5000"));
        QVERIFY(SetCommandTimeouts(set.connection()));
        if (kind == db::PostgreSQL)
            QCOMPARE(set.scalar("show statement_timeout").toString(), QStringLiteral("0"));
    }

    void closeConnections()
    {
        testing::AccountSet set(db::SQLite);
        // An open query gives the helper a dataset to close too, so the checks cover both the
        // connection and a dataset that was using it.
        QVERIFY(set.dm().SQL_1.open("select 1"));
        CloseConnections();
        QVERIFY(!set.connection().isOpen());
        QVERIFY(!set.dm().SQL_1.isActive());
        QVERIFY(DefaultIni); // the settings file object stays usable for the exit steps
    }
};

QTEST_MAIN(TestHelpers)
#include "tst_helpers.moc"
