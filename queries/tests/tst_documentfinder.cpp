// The document finder's rules on formal account sets of both kinds: the kinds offered, the
// department scope (a transfer's two departments), the times of the range, the maker limit without
// SEE_ALL_DJ, the goods and category conditions, the computed columns, and a free condition whose
// value tries to change the SQL.
#include "core/DataModule.h"
#include "core/QueryConditions.h"
#include "queries/DocumentFinder.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/DatasetRows.h"
#include "testing/TestDb.h"

#include <QtTest>

namespace {

// The documents and the ranges of these tests are built from this one fixed day, so no result
// depends on the date the test runs.
const QDate Day(2024, 3, 15);

QDateTime at(int hour, int minute = 0, int second = 0)
{
    return QDateTime(Day, QTime(hour, minute, second));
}

// Gives a test its own account set, a writer for deliveries and a search that returns the IDs
// found. Tests that need another kind of document insert its header through set directly.
struct Fixture {
    explicit Fixture(int kind) : set(kind, testing::BaseData::Formal) {}

    // Writes a header and one line under the same ID. The goods code goes to XSD_MX only, so a
    // search by goods or category has to reach the lines to find the delivery. With the defaults
    // it is an approved delivery of department 0101 made by 管理员.
    void delivery(const QString &id, const QDateTime &when, const QString &dept = "0101", const QString &maker = "管理员",
                  const QString &goods = "G1", const QString &approved = "T")
    {
        set.insert("XSD_ZB", {{"ID", id}, {"RQ", when}, {"BMBM", dept}, {"DWBM", "K1"}, {"DWMC", "甲客户"}, {"ZDR", maker},
                              {"SH", approved}, {"ZJE", 10}});
        set.insert("XSD_MX", {{"ID", id}, {"XH", 1}, {"SPBM", goods}});
    }
    // Takes the query by value because it may fill in the range. A failed search comes back as a
    // one-entry list with the message, so the caller's comparison fails and prints the reason. The
    // table must be one that FinderKindOf knows, since its result is dereferenced unchecked.
    QStringList found(const QString &table, FinderQuery query = {})
    {
        // Only from decides whether the default is used, and then both ends are overwritten. A
        // test that sets from must therefore set to as well, or its range has no end.
        if (!query.from.isValid()) {
            query.from = Day.startOfDay();
            query.to = QDateTime(Day, QTime(23, 59, 59));
        }
        db::Dataset result;
        const Outcome done = FindDocuments(set.connection(), result, *FinderKindOf(table), query);
        if (!done)
            return {"failed: " + done.message()};
        // The rows keep the order of the result and the callers compare whole lists, so order
        // counts too. The tests insert their documents at rising times and expect them in that
        // order.
        return testing::RowsAsText(result, {"ID"});
    }

    testing::AccountSet set;
};

} // namespace

class TestDocumentFinder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { db::SetStrictFieldNames(true); }

    // The kinds of the dictionary's bill names that have a column set, in ID order; the opening
    // documents and the voucher have none.
    void kindsOffered_data() { testing::addKindRows(); }
    void kindsOffered()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        const Result<QList<OfferedKind>> offered = OfferedFinderKinds(f.set.connection());
        VERIFY_OK(offered);
        QStringList tables;
        for (const OfferedKind &k : offered.value())
            tables << k.table;
        // These three stand for the kinds with a column set; the loop below takes the opposite
        // case and names the offending table when it fails.
        QVERIFY(tables.contains("XSD_ZB") && tables.contains("JBD_ZB") && tables.contains("DBD_ZB"));
        for (const char *none : {"QCWLD_ZB", "QCKCD_ZB", "QCKMD_ZB", "JZPZ_ZB"})
            QVERIFY2(!tables.contains(none), none);
        // The expected name is read from the dictionary of the same account set instead of being
        // written here, so the check holds whatever that kind of set calls the bill.
        QCOMPARE(offered->first().billName, f.set.scalar("select BillName from GG_TB_ZB where TableName=:t",
                                                         {{"t", offered->first().table}}).toString());
    }

    // 全部 limits an operator to his departments, the administrator sees all; a department chosen
    // takes its sub-departments.
    void departmentScope_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("dept");
        QTest::addColumn<QStringList>("expected");
        // Each kind gets four rows over the same two deliveries, A in 0101 and B in 0102. The mark
        // % is the choice of all departments. Department 01 holds no document itself, yet it lists
        // both because their codes begin with 01, while 0102 lists B alone.
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + " admin, all")) << kind << true << "%" << QStringList{"A", "B"};
            QTest::newRow(qPrintable(name + " operator of 0101, all")) << kind << false << "%" << QStringList{"A"};
            QTest::newRow(qPrintable(name + " admin, 01")) << kind << true << "01" << QStringList{"A", "B"};
            QTest::newRow(qPrintable(name + " admin, 0102")) << kind << true << "0102" << QStringList{"B"};
        });
    }
    void departmentScope()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, admin);
        QFETCH(QString, dept);
        QFETCH(QStringList, expected);
        Fixture f(kind);
        f.delivery("A", at(9), "0101");
        f.delivery("B", at(10), "0102");
        // Without this login the set's starting user stays, and the data expect him to see every
        // department. The employee 小王 did not make the deliveries, so he is given SEE_ALL_DJ: if B
        // is missing, the department is the cause and not the maker.
        if (!admin)
            f.set.loginEmployee("E1", "小王", {}, {}, {}, "'0101'", "'SEE_ALL_DJ'");
        FinderQuery query;
        query.dept = dept;
        QCOMPARE(f.found("XSD_ZB", query), expected);
    }

    // A transfer with both boxes at 全部 is listed when either department is the operator's.
    void transferScope_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("in");
        QTest::addColumn<QStringList>("expected");
        // T1 goes from 03 to 01 and T2 from 03 to 04. The operator of 01 gets T1 through its
        // receiving department alone, as no transfer leaves 01. The last row sets both boxes, and
        // a transfer must then meet both: 03 and 01 leave T1.
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + " operator of 01")) << kind << false << "%" << "%" << QStringList{"T1"};
            QTest::newRow(qPrintable(name + " admin")) << kind << true << "%" << "%" << QStringList{"T1", "T2"};
            QTest::newRow(qPrintable(name + " into 04")) << kind << true << "%" << "04" << QStringList{"T2"};
            QTest::newRow(qPrintable(name + " out of 03 into 01")) << kind << true << "03" << "01" << QStringList{"T1"};
        });
    }
    void transferScope()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, admin);
        QFETCH(QString, out);
        QFETCH(QString, in);
        QFETCH(QStringList, expected);
        Fixture f(kind);
        // A transfer keeps its two departments in DCBMBM and DRBMBM instead of BMBM, so delivery()
        // can't write it. Both transfers leave 03, which makes the receiving side the only
        // difference between them. Their maker has the operator's name, so the maker can't explain
        // a missing row.
        f.set.insert("DBD_ZB", {{"ID", "T1"}, {"RQ", at(9)}, {"DCBMBM", "03"}, {"DRBMBM", "01"}, {"SH", "T"}, {"ZDR", "小王"}});
        f.set.insert("DBD_ZB", {{"ID", "T2"}, {"RQ", at(10)}, {"DCBMBM", "03"}, {"DRBMBM", "04"}, {"SH", "T"}, {"ZDR", "小王"}});
        if (!admin)
            f.set.loginEmployee("E1", "小王", {}, {}, {}, "'01'");
        FinderQuery query;
        query.dept = out;
        query.inDept = in;
        QCOMPARE(f.found("DBD_ZB", query), expected);
    }

    // The times narrow the day: 08:00:00 to 12:00:00 lists that morning only.
    void timesOfTheRange_data() { testing::addKindRows(); }
    void timesOfTheRange()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        // The four times lie on the two limits and one second outside them. Both limits belong to
        // the range: 07:59:59 drops out, 08:00:00 and 12:00:00 stay, 12:00:01 drops out.
        f.delivery("S1", at(7, 59, 59));
        f.delivery("S2", at(8));
        f.delivery("S3", at(12));
        f.delivery("S4", at(12, 0, 1));
        FinderQuery query;
        query.from = at(8);
        query.to = at(12);
        QCOMPARE(f.found("XSD_ZB", query), (QStringList{"S2", "S3"}));
    }

    // Without SEE_ALL_DJ an operator lists only what he made; with it, everyone's.
    void makerLimit_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("otherRights");
        QTest::addColumn<QStringList>("expected");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + " without SEE_ALL_DJ")) << kind << "" << QStringList{"MINE"};
            QTest::newRow(qPrintable(name + " with SEE_ALL_DJ")) << kind << "'SEE_ALL_DJ'" << QStringList{"MINE", "THEIRS"};
        });
    }
    void makerLimit()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, otherRights);
        QFETCH(QStringList, expected);
        Fixture f(kind);
        // Both deliveries are in the operator's department 0101, so the department scope lets both
        // through and only the maker can separate them.
        f.delivery("MINE", at(9), "0101", "小王");
        f.delivery("THEIRS", at(10), "0101", "小李");
        f.set.loginEmployee("E1", "小王", {}, {}, {}, "'0101'", otherRights);
        FinderQuery query;
        // FinderMakerLimit takes no argument and so depends on who is logged in. It has to be
        // called after loginEmployee, otherwise the limit would be that of the earlier user.
        query.maker = FinderMakerLimit();
        QCOMPARE(f.found("XSD_ZB", query), expected);
    }

    // Goods on the lines, a category through the goods table, goods on the header of a split,
    // the approval state.
    void goodsCategoryAndState_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("goods");
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("approval");
        QTest::addColumn<QStringList>("expected");
        // Empty goods and the category % set no condition. The approval number is 0 for both
        // states, 1 for approved and 2 for pending, so pending leaves only S3 and approved leaves
        // S1 and S2.
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + " goods G1")) << kind << "XSD_ZB" << "G1" << "%" << 0 << QStringList{"S1", "S3"};
            QTest::newRow(qPrintable(name + " category 99 and below")) << kind << "XSD_ZB" << "" << "99" << 0 << QStringList{"S2"};
            QTest::newRow(qPrintable(name + " pending")) << kind << "XSD_ZB" << "" << "%" << 2 << QStringList{"S3"};
            QTest::newRow(qPrintable(name + " approved")) << kind << "XSD_ZB" << "" << "%" << 1 << QStringList{"S1", "S2"};
            QTest::newRow(qPrintable(name + " split of G2")) << kind << "CLD_ZB" << "G2" << "%" << 0 << QStringList{"C2"};
            QTest::newRow(qPrintable(name + " split in 9901")) << kind << "CLD_ZB" << "" << "9901" << 0 << QStringList{"C2"};
        });
    }
    void goodsCategoryAndState()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, table);
        QFETCH(QString, goods);
        QFETCH(QString, category);
        QFETCH(int, approval);
        QFETCH(QStringList, expected);
        Fixture f(kind);
        // Category 9901 lies below 99 by its code, and G2 belongs to it, while G1 is in 98. A
        // search for 99 therefore has to go from the line's goods code to BM_SP and take the lower
        // category along, which gives S2.
        f.set.insert("BM_SPLB", {{"BM", "99"}, {"MC", "测试类"}, {"CC", 0}, {"QY_FLAG", "T"}});
        f.set.insert("BM_SPLB", {{"BM", "9901"}, {"MC", "测试子类"}, {"CC", 1}, {"QY_FLAG", "T"}});
        f.set.insert("BM_SP", {{"BM", "G1"}, {"MC", "甲"}, {"LB", "98"}});
        f.set.insert("BM_SP", {{"BM", "G2"}, {"MC", "乙"}, {"LB", "9901"}});
        f.delivery("S1", at(9), "0101", "管理员", "G1");
        f.delivery("S2", at(10), "0101", "管理员", "G2");
        // S3 has the same goods as S1 but is not approved, so the goods rows expect both and the
        // approval rows tell them apart.
        f.delivery("S3", at(11), "0101", "管理员", "G1", "F");
        // A split carries its goods code on the header and gets no line here. C2 can be found by
        // goods G2 or category 9901 only if the condition is put on the header for this table.
        f.set.insert("CLD_ZB", {{"ID", "C1"}, {"RQ", at(9)}, {"BMBM", "0101"}, {"SPBM", "G1"}, {"SH", "T"}});
        f.set.insert("CLD_ZB", {{"ID", "C2"}, {"RQ", at(10)}, {"BMBM", "0101"}, {"SPBM", "G2"}, {"SH", "T"}});
        FinderQuery query;
        query.goods = goods;
        query.category = category;
        query.approval = ApprovalChoice(approval);
        QCOMPARE(f.found(table, query), expected);
    }

    // The computed texts: a write-off's kind, an order's stop flag, a transfer's confirmation, the
    // receipt's advance flag and a delivery's invoice type.
    void computedColumns_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        testing::forEachKind([](int kind, const QString &name) {
            // Takes the stored values and the text expected in one computed field. The values
            // travel as a map, so a single test body can fill tables with different columns.
            const auto row = [&](const char *title, const char *table, const QVariantMap &values, const char *field,
                                 const char *expected) {
                QTest::newRow(qPrintable(name + " " + title)) << kind << table << values << field << QString(expected);
            };
            // The same column LX has its own texts in each table: 3 is 应收冲应收 on a write-off, while
            // 0 on a lending document is 借出商品. A change to one table's texts must leave the others
            // alone.
            row("write-off 3", "HXD_ZB", {{"LX", 3}}, "LXMC", "应收冲应收");
            row("write-off 4", "HXD_ZB", {{"LX", 4}}, "LXMC", "应付冲应付");
            row("write-off 0", "HXD_ZB", {{"LX", 0}}, "LXMC", "预收冲应收");
            row("lent out", "OCD_ZB", {{"LX", "0"}}, "LXMC", "借出商品");
            row("borrowed back", "ORD_ZB", {{"LX", "1"}}, "LXMC", "收到借出商品");
            row("order stopped", "DHD_ZB", {{"ZZ", "T"}}, "ZZMC", "是");
            row("transfer pending", "DBD_ZB", {{"QR", "F"}}, "QRMC", "待确认");
            row("advance receipt", "SKD_ZB", {{"BJ", "T"}}, "BJMC", "是");
            row("VAT invoice", "RKD_ZB", {{"PJLX", 2}}, "PJLXMC", "增值税发票");
            row("pending", "XSD_ZB", {{"SH", "F"}}, "SHMC", "待审核");
        });
    }
    void computedColumns()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, table);
        QFETCH(QVariantMap, values);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        Fixture f(kind);
        values.insert("ID", "D1");
        values.insert("RQ", at(9));
        // A transfer has its department in DCBMBM, the other tables used here in BMBM.
        values.insert(table == "DBD_ZB" ? "DCBMBM" : "BMBM", "0101");
        // Approved is only the default. Inserting into the map replaces an existing value, so
        // without this test the row that stores F would turn into an approved document and lose
        // its 待审核.
        if (!values.contains("SH"))
            values.insert("SH", "T");
        f.set.insert(table, values);
        // found() returns IDs, but here a computed field is read, so the search is run directly
        // and has to set its own range.
        FinderQuery query;
        query.from = Day.startOfDay();
        query.to = QDateTime(Day, QTime(23, 59, 59));
        db::Dataset result;
        VERIFY_OK(FindDocuments(f.set.connection(), result, *FinderKindOf(table), query));
        // Comparing the whole list also fails when the document is missing or listed twice.
        QCOMPARE(testing::RowsAsText(result, {field}), QStringList{expected});
    }

    // The shipped 供货商 item with a value that tries to widen the query finds nothing and fails
    // nothing: the value is bound.
    void conditionValueIsBound_data() { testing::addKindRows(); }
    void conditionValueIsBound()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        // R1 is the only receipt inserted and its supplier is S1, so a condition that lost its
        // effect would show up as R1 in the first result.
        f.set.insert("RKD_ZB", {{"ID", "R1"}, {"RQ", at(9)}, {"BMBM", "0101"}, {"DWBM", "S1"}, {"SH", "T"}});
        db::Dataset item(&f.set.connection());
        // The item's type and field come from the shipped row, so the condition is built from the
        // definition the program delivers and not from a copy in the test.
        QVERIFY(item.open("select * from GG_CXXM where BB='PUBLIC' and XM=:xm", {{"xm", QString("供货商")}}));
        QVERIFY(!item.isEmpty());
        const auto condition = ConditionItemOf(f.set.connection(), "供货商", item["LX"].asString(), {}, {}, item["ZD"].asString());
        QVERIFY(condition);
        // Pasted between quotes in a statement, this would read as equal to x, or '1'='1', which
        // is true for each row and would list R1. Bound, it is one odd supplier code that no
        // receipt has.
        const QString attack = "x' or '1'='1";
        const Result<QList<Condition>> made = MakeConditions(*condition, "=", attack, attack);
        VERIFY_OK(made);
        FinderQuery query;
        query.extra = ConditionQuery(made.value());
        QCOMPARE(f.found("RKD_ZB", query), QStringList{});
        // The same item with the real code S1 must find R1. This shows that the empty result above
        // came from the value and not from a condition that never matches.
        query.extra = ConditionQuery(MakeConditions(*condition, "=", "S1", "S1").value());
        QCOMPARE(f.found("RKD_ZB", query), QStringList{"R1"});
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the output of moc has to be included below
// it or the test would not link.
QTEST_MAIN(TestDocumentFinder)
#include "tst_documentfinder.moc"
