/*
 * Tests the rules for user-defined columns: the check of a decimals text, the defaults a type
 * brings, and the rebuild that changes a column's type in the tables. The rebuild tests run on
 * both database kinds against a set that prepare fills with one definition of DEF1 and two stored
 * values. One test expects refusals that leave everything as it was; the other changes the column
 * to a number and back to text and follows the change through the tables, the definition and the
 * dictionary.
 */
#include "accountsets/AccountOptions.h"
#include "core/Registry.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QTest>

namespace {

void prepare(testing::AccountSet &set)
{
    VERIFY_OK(StoreDictionary(set.connection(), testing::ShippedDictionary(), "GG_TB_ZB", "GG_TB_MX"));
    set.insert("GG_ZD", {{"XH", 1}, {"MC", "DEF1"}, {"SM", "自定义1"}, {"LX", "字符型"}, {"KD", 50}});
    // The two values fail in different ways: 12.5 is a number but four characters long, while abc
    // below is no number at all.
    set.insert("XSD_MX", {{"ID", "X1"}, {"XH", 1}, {"SPBM", "G1"}, {"DEF1", "12.5"}});
    set.insert("KC_KCDTB", {{"BMBM", "01"}, {"CKBM", "0101"}, {"SPBM", "G1"}, {"DEF1", "abc"}});
}

UserColumn column(const QString &name, const QString &type, const QString &width, const QString &decimals = {})
{
    return {1, name, "自定义1", type, width, decimals};
}

} // namespace

class TestAccountOptions : public QObject {
    Q_OBJECT

private slots:
    void decimalsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("in range") << "4" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("too many") << "5" << "[保留小数位位数]的值[5]超出允许范围[0 - 4]！";
        QTest::newRow("negative") << "-1" << "[保留小数位位数]的值[-1]超出允许范围[0 - 4]！";
        QTest::newRow("not a number") << "a" << "[保留小数位位数]的值[a]不是合法的整数！";
    }
    void decimalsText()
    {
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        // An accepted text is expected to give an empty message, so an empty refusal in the data
        // stands for success.
        QCOMPARE(CheckDecimalsText("保留小数位位数", text).message(), refusal);
    }

    void typeDefaults()
    {
        UserColumn c = column("DEF1", NumberColumnType, "50");
        // The number type replaces the given width 50 by 12 and sets 2 decimals; going back to
        // text must clear the decimals again.
        ApplyColumnTypeDefaults(c);
        QCOMPARE(c.width, QString("12"));
        QCOMPARE(c.decimals, QString("2"));
        c.type = TextColumnType;
        ApplyColumnTypeDefaults(c);
        QVERIFY(c.decimals.isEmpty());
    }

    // A stored value the new type cannot hold refuses the rebuild; nothing changes.
    void rebuildRefusesWhatWouldNotFit_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("decimals");
        QTest::addColumn<QString>("reason");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            // Only abc in KC_KCDTB breaks this rule; the 12.5 in XSD_MX would pass as a number.
            QTest::newRow(qPrintable(k + "text under a number")) << kind << NumberColumnType << "12" << "2" << "数据表[KC_KCDTB]的字段[DEF1]中有不是数值";
            QTest::newRow(qPrintable(k + "too long for the width")) << kind << TextColumnType << "2" << "" << "长于2个字符的值：12.5";
            QTest::newRow(qPrintable(k + "width out of range")) << kind << TextColumnType << "300" << "" << "[宽度]的值[300]超出允许范围";
            QTest::newRow(qPrintable(k + "not a column name")) << kind << TextColumnType << "20" << "" << "不是数据表的字段";
        }
    }
    void rebuildRefusesWhatWouldNotFit()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, type);
        QFETCH(QString, width);
        QFETCH(QString, decimals);
        QFETCH(QString, reason);
        testing::AccountSet set(kind);
        prepare(set);
        // The row's tag carries the database kind in front, hence endsWith. The joined name must
        // be refused as a whole and not be taken as two columns.
        const QString name = QString(QTest::currentDataTag()).endsWith("not a column name") ? "DEF1,SPBM" : "DEF1";
        const QString before = set.connection().declaredType("KC_KCDTB", "DEF1");
        const Outcome rebuilt = RebuildUserColumns(set.connection(), {column(name, type, width, decimals)});
        QVERIFY(!rebuilt);
        QVERIFY2(rebuilt.message().contains(reason), qPrintable(rebuilt.message()));
        // A refusal must leave three things alone: the column's declared type, the width 50 in the
        // definition, and the stored value.
        QCOMPARE(set.connection().declaredType("KC_KCDTB", "DEF1"), before);
        QCOMPARE(set.scalar("select KD from GG_ZD").toInt(), 50);
        QCOMPARE(set.scalar("select DEF1 from KC_KCDTB").toString(), QString("abc"));
    }

    void rebuildChangesTheColumns_data() { testing::addKindRows(); }
    void rebuildChangesTheColumns()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        // abc would make the rebuild refuse, as the test above shows, so it becomes a numeric text
        // first.
        QVERIFY(set.connection().exec("update KC_KCDTB set DEF1 = '7'"));
        VERIFY_OK(RebuildUserColumns(set.connection(), {column("DEF1", NumberColumnType, "12", "2")}));
        // RKD_MX got no row from prepare, so this also covers a table whose column changes without
        // data.
        for (const char *table : {"XSD_MX", "KC_KCDTB", "RKD_MX"})
            QCOMPARE(set.connection().declaredType(table, "DEF1"), QString("NUMERIC"));
        COMPARE_EXACT(set.scalar("select DEF1 from XSD_MX").toDouble(), 12.5);
        COMPARE_EXACT(set.scalar("select DEF1 from KC_KCDTB").toDouble(), 7);
        QCOMPARE(set.scalar("select count(*) from KC_KCDTB").toInt(), 1);
        QCOMPARE(set.scalar("select LX from GG_ZD").toString(), NumberColumnType);
        // The dictionary has to follow the table: it takes the new width and its own word for the
        // type, while GG_ZD keeps the type's caption.
        QCOMPARE(set.scalar("select KD from GG_TB_MX where TableName = 'XSD_MX' and MC = 'DEF1'").toInt(), 12);
        QCOMPARE(set.scalar("select LX from GG_TB_MX where TableName = 'XSD_MX' and MC = 'DEF1'").toString(), QString("numeric"));
        // The key stays: a second row of the same key is refused.
        QVERIFY(!set.connection().exec("insert into KC_KCDTB (BMBM, CKBM, SPBM) values ('01', '0101', 'G1')"));

        VERIFY_OK(RebuildUserColumns(set.connection(), {column("DEF1", TextColumnType, "20")}));
        QVERIFY(set.connection().declaredType("XSD_MX", "DEF1").contains("CHAR"));
        // Read as a number, so 7 and 7.00 pass alike: the number column had two decimals, and the
        // text made from it may show them.
        QCOMPARE(set.scalar("select DEF1 from KC_KCDTB").toDouble(), 7.0);
    }
};

QTEST_MAIN(TestAccountOptions)
#include "tst_accountoptions.moc"
