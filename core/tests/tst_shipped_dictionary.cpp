/*
 * Checks the table dictionary that ships with the program, first in memory and then through
 * account databases of both kinds. The in-memory test looks at IDs, key columns and identity
 * columns. The round trip writes the dictionary with storeCopy into two tables, reads it back with
 * loadFromDatabase and compares the create statements generated from both sides. The remaining
 * tests build an AccountSet and ask the database itself for its keys, column defaults and a lookup
 * on a column named like a keyword.
 */
#include "core/Dictionary.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"

#include <QtTest>
#include <algorithm>

namespace {

// Writes the whole shipped dictionary into the database's copies GG_TB_ZB and GG_TB_MX.
bool storeCopy(db::Connection &c, const Dictionary &dictionary)
{
    // A table's own row goes in before its columns, and the first insert that fails ends the copy
    // with false. Nothing here takes back the rows already written; the caller reports the
    // connection's lastError.
    for (const DictTable &t : dictionary.tables()) {
        if (!c.exec("insert into GG_TB_ZB (TableName, IsType, IsExecute, IsEnd, UpDownFlag, BillName, DisplayName, ID) "
                    "values (:name, :type, :execute, :end, :updown, :bill, :display, :id)",
                    {{"name", t.name}, {"type", t.isType}, {"execute", t.isExecute}, {"end", t.isEnd},
                     {"updown", t.upDownFlag}, {"bill", t.billName}, {"display", t.displayName}, {"id", t.id}}))
            return false;
        // The null flag is stored as the letter T or F, so a key column goes in with AllowNull F.
        for (const DictColumn &col : t.columns)
            if (!c.exec("insert into GG_TB_MX (TableName, XH, MC, LX, KD, XSW, AllowNull, MR, BZ) "
                        "values (:name, :xh, :mc, :lx, :kd, :xsw, :an, :mr, :bz)",
                        {{"name", t.name}, {"xh", col.xh}, {"mc", col.name}, {"lx", col.type}, {"kd", col.width},
                         {"xsw", col.decimals}, {"an", col.allowNull ? "T" : "F"}, {"mr", col.defaultClause},
                         {"bz", col.caption}}))
                return false;
    }
    return true;
}

// Makes two key lists comparable whatever their letter case and order: {"SPBM", "bmbm"} becomes
// {"BMBM", "SPBM"}. The order of the columns within a key is therefore not tested. The list is
// taken by value, so the caller's own stays as it was.
QStringList sortedUpper(QStringList names)
{
    for (QString &n : names)
        n = n.toUpper();
    // Sorting has to follow the upper-casing, because the default sort is case-sensitive: "a", "B"
    // would be sorted as "B", "a" and end up as "B", "A".
    names.sort();
    return names;
}

} // namespace

class TestShippedDictionary : public QObject {
    Q_OBJECT
private slots:
    void everyTableHasAnOrderAndAKey()
    {
        QStringList ids;
        for (const DictTable &t : testing::ShippedDictionary().tables()) {
            QVERIFY2(!t.id.isEmpty() && t.id.size() <= 5, qPrintable(t.name));
            ids << t.id;
            // One column that refuses null is enough for a table to count as keyed.
            const bool keyed = std::any_of(t.columns.begin(), t.columns.end(), [](const DictColumn &c) { return !c.allowNull; });
            QVERIFY2(keyed, qPrintable(t.name + " has no key column"));
            // An identity column must refuse null; columns of other types pass through the first
            // half of the condition.
            for (const DictColumn &c : t.columns)
                QVERIFY2(c.type != "identity" || !c.allowNull, qPrintable(t.name + "." + c.name + " is a null-able identity"));
        }
        // Shared IDs show up as a shorter list: A, B, A leaves two IDs against three tables.
        ids.removeDuplicates();
        QCOMPARE(ids.size(), testing::ShippedDictionary().tables().size());
    }

    // The creation copies the dictionary into the account database; the copy must hold every row
    // and give back the same tables.
    void dictionaryFitsItsOwnCopy_data() { testing::addKindRows(); }
    void dictionaryFitsItsOwnCopy()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        db::Connection &c = set.connection();
        const Dictionary &shipped = testing::ShippedDictionary();
        QVERIFY2(storeCopy(c, shipped), qPrintable(c.lastError()));
        Dictionary copy;
        VERIFY_OK(copy.loadFromDatabase(c, "GG_TB_ZB", "GG_TB_MX"));
        // The loop below walks the shipped tables, so a surplus table in the copy would be noticed
        // by this count alone.
        QCOMPARE(copy.tables().size(), shipped.tables().size());
        for (const DictTable &t : shipped.tables()) {
            const DictTable *loaded = copy.table(t.name);
            QVERIFY2(loaded, qPrintable(t.name));
            // Two tables count as equal when they give the same create statement for this kind. A
            // property that does not reach that text is not compared, apart from the display name
            // on the next line.
            QCOMPARE(CreateTableSql(*loaded, kind), CreateTableSql(t, kind));
            QCOMPARE(loaded->displayName, t.displayName);
        }
    }

    void keysTheRoutinesRelyOn_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("key");
        const QList<QPair<QString, QStringList>> cases = {
            {"KC_KCDTB", {"BMBM", "CKBM", "SPBM"}},
            {"GG_LSH", {"BHQZ", "DJLX"}},
            {"GG_PZ", {"ShortName"}},
            {"GG_TB_GS", {"CZYBM", "BBName", "XH"}},
            {"SP_PRICE", {"BMBM", "SPBM"}},
            {"SP_HWBH", {"BMBM", "CKBM", "SPBM"}},
            {"SP_KCYJ", {"BMBM", "SPBM"}},
            {"SP_PIC", {"SPBM", "XH"}},
            {"SP_YPDM", {"SPTM"}},
            {"BM_WLDW", {"BM"}},
        };
        // Two kinds times ten tables give twenty rows, named like "sqlite KC_KCDTB".
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)})
            for (const auto &[table, key] : cases)
                QTest::newRow(qPrintable(QString("%1 %2").arg(kind == db::SQLite ? "sqlite" : "postgresql", table)))
                    << kind << table << key;
    }
    void keysTheRoutinesRelyOn()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, table);
        QFETCH(QStringList, key);
        testing::AccountSet set(kind);
        QCOMPARE(sortedUpper(set.connection().primaryKey(table)), sortedUpper(key));
    }

    // A stock row appended with its key and warehouse name alone counts as all zeros; the log
    // numbers its rows and stamps them; a new serial row starts at 0.
    void defaultsApply_data() { testing::addKindRows(); }
    void defaultsApply()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        db::Connection &c = set.connection();
        set.insert("KC_KCDTB", {{"BMBM", "01"}, {"CKBM", "0101"}, {"CKMC", "默认仓库"}, {"SPBM", "A1"}});
        // The column name is put into the text because a bound parameter cannot stand for a
        // column. A column left null would give a count of 0, since null = 0 is not true.
        for (const char *column : {"KCSL", "JCSL", "JRSL", "YDSL", "KYSL", "KCJE", "CBJJ"})
            QVERIFY2(set.scalar(QString("select count(*) from KC_KCDTB where %1 = 0").arg(column)).toInt() == 1, column);

        set.insert("GG_LOG", {{"BM", "000"}, {"CONTENT", "进入系统(后台)"}});
        set.insert("GG_LOG", {{"BM", "000"}, {"CONTENT", "退出系统(后台)"}});
        // The inserts give no ID, so the database numbers the rows itself; the next check relies
        // on the first one having got 1.
        QCOMPARE(set.scalar("select max(ID) from GG_LOG").toInt(), 2);
        QCOMPARE(set.scalar("select " + c.dayTextSql("LOGIN_TIME") + " from GG_LOG where ID = 1").toString(),
                 QDate::currentDate().toString("yyyy-MM-dd"));

        set.insert("GG_LSH", {{"BHQZ", "120"}, {"DJLX", "XSD"}, {"RQ", "20240301"}});
        QCOMPARE(set.scalar("select LSH from GG_LSH").toInt(), 0);
    }

    // RANGE is a keyword of SQLite; the hot-key lookup names it unquoted.
    void hotKeyScopesAreQueryable_data() { testing::addKindRows(); }
    void hotKeyScopesAreQueryable()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        set.insert("GG_KEY_HOT", {{"XH", 490}, {"ITEM", "前台POS销售：锁定屏幕"}, {"CTRL", "T"}, {"ALT", "T"}, {"SHIFT", "F"},
                                  {"MOD_VALUE", 3}, {"KEY_VALUE", 76}, {"KEY_LIST", "Ctrl+Alt+L"}, {"RANGE", "XSD_POS,"}});
        set.insert("GG_KEY_HOT", {{"XH", 315}, {"ITEM", "输入焦点定位：预付"}, {"RANGE", "DHD,"}});
        // The comma belongs to the pattern: it keeps a longer name such as XSD_POS2 from matching.
        // The second row fails both conditions, having no KEY_VALUE and another scope.
        QCOMPARE(set.scalar("select XH from GG_KEY_HOT where KEY_VALUE is not null and RANGE like :scope "
                            "order by MOD_VALUE,KEY_VALUE",
                            {{"scope", "%XSD_POS,%"}})
                     .toInt(),
                 490);
    }
};

QTEST_MAIN(TestShippedDictionary)
#include "tst_shipped_dictionary.moc"
