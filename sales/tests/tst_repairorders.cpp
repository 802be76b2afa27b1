// Repair orders on both database kinds: a new registration and its save, the required fields, the
// phrase rule with typed wildcards, and the delete refused by the stored repair state.
#include "sales/RepairOrders.h"

#include "core/DataModule.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QtTest>

namespace {

// Exercises the repair order functions directly, with no window involved. A test builds a Fixture,
// whose account set owns the connection that both datasets use, and startFilled() opens W1, starts
// it and fills its header. SaveRepairOrder then stores that header, and storeState() changes the
// stored state behind it, so the loaded and the stored state can differ. That update needs the W1
// row, so it comes after the save. Database-dependent tests take the kind from their data rows,
// the others run on SQLite.
struct Fixture {
    explicit Fixture(int kind) : set(kind, testing::BaseData::Formal), header(&set.connection()), lines(&set.connection())
    {
        // The phrase rows overlap for phrases(): "WK" begins the initials of 02 and 03, while
        // "PMY" fits 01 alone and "破损" is found in 02 alone. A further phrase sharing these parts
        // would turn a single match into several.
        set.insert("BM_KHSM", {{"BM", "01"}, {"MC", "屏幕有划痕"}, {"JP", "PMYHH"}});
        set.insert("BM_KHSM", {{"BM", "02"}, {"MC", "外壳破损"}, {"JP", "WKPS"}});
        set.insert("BM_KHSM", {{"BM", "03"}, {"MC", "外壳有划痕"}, {"JP", "WKYHH"}});
        set.insert("BM_JLDW", {{"BM", "01"}, {"MC", "台"}, {"JP", "T"}});
        set.insert("BM_JLDW", {{"BM", "02"}, {"MC", "个"}, {"JP", "G"}});
    }
    // A new order W1 with every required field filled.
    void startFilled()
    {
        VERIFY_OK(OpenRepairOrder(set.connection(), "W1", header, lines));
        StartRepairOrder(header, "W1");
        header.edit();
        // These five fields are the ones missingFields() empties, in the order in which they are
        // checked. The item name also ends up in the summary that newOrder() expects, "维修[手机]".
        header["BMBM"].setValue("0101");
        header["DWMC"].setValue("张三");
        header["LXDH"].setValue("13800001111");
        header["SPMC"].setValue("手机");
        header["GZMS"].setValue("不开机");
        header.post();
    }
    void storeState(const QString &state)
    {
        // Goes past the header dataset, which keeps the state it loaded until it is reopened. An
        // update matching no row is no SQL error, so calling this before the save would change
        // nothing unnoticed.
        QVERIFY(set.connection().exec("update WXD_ZB set WXZT=:state where ID='W1'", {{"state", state}}));
    }

    // Declared before the datasets because members are built in this order and destroyed in
    // reverse: both datasets hold a pointer to the set's connection.
    testing::AccountSet set;
    db::Dataset header, lines;
};

} // namespace

class TestRepairOrders : public QObject {
    Q_OBJECT
private slots:
    void newOrder_data() { testing::addKindRows(); }
    void newOrder()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        f.startFilled();
        QVERIFY(RepairOrderEditable(f.header));
        const Result<QString> saved = SaveRepairOrder(f.set.connection(), f.header, true);
        VERIFY_OK(saved.outcome());
        QCOMPARE(saved.value(), QString("W1"));
        QVariantList stored;
        // Reads the table instead of the header, so the values compared are the stored ones. With
        // no row the list stays empty and the comparison fails.
        QVERIFY(f.set.connection().forEachRow("select WXZT,FCZT,QJZT,BXQN,SH,ZY,ZDR from WXD_ZB where ID='W1'", {},
                                              [&](const db::Row &row) {
                                                  for (int i = 0; i < 7; ++i)
                                                      stored << row.value(i);
                                              }));
        // startFilled() sets none of these columns; the states, flags and operator come from
        // starting or saving the order, and the summary is built from the item name.
        QCOMPARE(stored, (QVariantList{"待维修", "未返厂", "未取件", "F", "F", "维修[手机]", CurrentOperatorName}));
        f.storeState("维修中");
        // The header still holds the state from before storeState(), so it has to be loaded again
        // before RepairOrderEditable can see "维修中".
        VERIFY_OK(OpenRepairOrder(f.set.connection(), "W1", f.header, f.lines));
        QVERIFY(!RepairOrderEditable(f.header));
    }

    // Each required field left empty, with all before it filled: the first named is the empty one.
    void missingFields_data()
    {
        QTest::addColumn<QStringList>("emptied");
        QTest::addColumn<QString>("label");
        // A row empties the tail of the required list from one field on, so the expected label is
        // that of the first field emptied. "telephone on" leaves department and customer filled
        // and expects "电话".
        QTest::newRow("all") << QStringList{"BMBM", "DWMC", "LXDH", "SPMC", "GZMS"} << "部门";
        QTest::newRow("customer on") << QStringList{"DWMC", "LXDH", "SPMC", "GZMS"} << "客户";
        QTest::newRow("telephone on") << QStringList{"LXDH", "SPMC", "GZMS"} << "电话";
        QTest::newRow("blank item") << QStringList{"SPMC", "GZMS"} << "商品名称";
        QTest::newRow("fault only") << QStringList{"GZMS"} << "故障描述";
        QTest::newRow("none") << QStringList{} << QString();
    }
    void missingFields()
    {
        QFETCH(QStringList, emptied);
        QFETCH(QString, label);
        Fixture f(db::SQLite);
        f.startFilled();
        f.header.edit();
        // The item name gets two blanks where the others get null, so the "blank item" row shows
        // that white space counts as not filled.
        for (const QString &field : emptied)
            f.header[field].setValue(field == "SPMC" ? QVariant("  ") : QVariant());
        f.header.post();
        const std::optional<RequiredField> missing = MissingRepairField(f.header);
        QCOMPARE(missing ? missing->label : QString(), label);
    }

    // A typed phrase: one match taken, none kept as typed (the unit: chooser), several the
    // chooser; typed wildcards match only themselves.
    void phrases_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("unit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("taken"); // invalid: the chooser
        testing::forEachKind([](int kind, const QString &name) {
            // Starts a row with the kind already streamed in; the lines below add unit, typed and
            // taken in column order. The kind's name in the label keeps the rows of the two
            // databases apart.
            const auto row = [&](const char *label) -> QTestData & { return QTest::newRow(qPrintable(name + ": " + label)) << kind; };
            row("code") << false << "01" << QVariant("屏幕有划痕");
            row("initials") << false << "PMY" << QVariant("屏幕有划痕");
            row("part of the name") << false << "破损" << QVariant("外壳破损");
            row("several") << false << "WK" << QVariant();
            row("no match kept") << false << "进水" << QVariant("进水");
            // As a wildcard "%" would match all three phrases and call for the chooser; taken
            // literally it matches none and is kept.
            row("percent literal") << false << "%" << QVariant("%");
            // As a wildcard "_" would stand for 破 and give "外壳破损"; taken literally nothing matches
            // and the text stays as typed.
            row("underscore literal") << false << "外壳_损" << QVariant("外壳_损");
            row("emptied") << false << "" << QVariant("");
            row("unit one") << true << "G" << QVariant("个");
            row("unit none") << true << "箱" << QVariant();
        });
    }
    void phrases()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, unit);
        QFETCH(QString, typed);
        QFETCH(QVariant, taken);
        Fixture f(kind);
        const Result<std::optional<QString>> match = MatchPhrase(f.set.connection(), unit ? UnitPhrase : StatementPhrase, typed);
        VERIFY_OK(match.outcome());
        // Two levels are checked: the outcome says whether the lookup ran, the optional whether a
        // text was settled. QVariant("") is valid, so the "emptied" row expects an empty text, not
        // the chooser.
        QCOMPARE(match->has_value(), taken.isValid());
        if (taken.isValid())
            QCOMPARE(match.value().value(), taken.toString());
    }

    // The stored state decides, whatever the window loaded.
    void deleting_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("refusal");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + ": waiting")) << kind << "待维修" << QString();
            QTest::newRow(qPrintable(name + ": underway")) << kind << "维修中" << "该单的[维修状态]是[维修中]，不能删除！";
            QTest::newRow(qPrintable(name + ": done")) << kind << "已完工" << "该单的[维修状态]是[已完工]，不能删除！";
        });
    }
    void deleting()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, state);
        QFETCH(QString, refusal);
        Fixture f(kind);
        f.startFilled();
        VERIFY_OK(SaveRepairOrder(f.set.connection(), f.header, true).outcome());
        // The header still carries the state it was saved with, and DeleteRepairOrder gets just
        // the connection and the number, so its refusal must come from the stored row.
        f.storeState(state);
        QCOMPARE(RepairDeleteRefusal(state), refusal);
        QCOMPARE(DeleteRepairOrder(f.set.connection(), "W1").message(), refusal);
        QCOMPARE(f.set.scalar("select count(*) from WXD_ZB").toInt(), refusal.isEmpty() ? 0 : 1);
    }

    // Customer and item by typed code or initials, their fields taken; wildcards literal.
    void customerAndItem()
    {
        Fixture f(db::SQLite);
        f.set.insert("BM_WLDW", {{"BM", "C1"}, {"MC", "张三"}, {"JP", "ZS"}, {"DZ", "北京路1号"}, {"DH", "13800001111"}, {"XYTS", 30}});
        f.set.insert("BM_SP", {{"BM", "G1"}, {"MC", "手机"}, {"JP", "SJ"}, {"LB", "01"}, {"SX01", "黑色"}, {"JLDW", "台"}, {"QY_FLAG", "T"}});
        // Its name contains "手机" and its initials contain "SJ", so the disabled flag is what
        // separates it from G1 in the item search.
        f.set.insert("BM_SP", {{"BM", "G2"}, {"MC", "旧手机"}, {"JP", "JSJ"}, {"LB", "01"}, {"QY_FLAG", "F"}});
        f.startFilled();
        db::Dataset partners(&f.set.connection()), goods(&f.set.connection());
        VERIFY_OK(FindRepairCustomers(partners, "%", true));
        QVERIFY(partners.isEmpty());
        VERIFY_OK(FindRepairCustomers(partners, "Z", true));
        QCOMPARE(partners.recordCount(), 1);
        // The address comes from DZ, the telephone from DH and the 30 of SKQX from the customer's
        // XYTS.
        PutRepairCustomer(f.header, partners);
        QCOMPARE(f.header["DWDZ"].asString(), QString("北京路1号"));
        QCOMPARE(f.header["LXDH"].asString(), QString("13800001111"));
        QCOMPARE(f.header["SKQX"].asInteger(), 30);
        VERIFY_OK(FindRepairItems(goods, "SJ", true)); // the disabled goods is not offered
        QCOMPARE(goods.recordCount(), 1);
        PutRepairItem(f.header, goods);
        QCOMPARE(f.header["SPBM"].asString(), QString("G1"));
        QCOMPARE(f.header["SX01"].asString(), QString("黑色"));
        // Neither the goods row nor startFilled() gives a quantity, so a chosen item counts as one
        // piece.
        COMPARE_EXACT(f.header["SPSL"].asFloat(), 1.0);
        partners.close();
        PutRepairCustomer(f.header, partners); // no row: all five emptied
        QVERIFY(f.header["DWMC"].asString().isEmpty() && f.header["SKQX"].asInteger() == 0);
    }
};

QTEST_MAIN(TestRepairOrders)
#include "tst_repairorders.moc"
