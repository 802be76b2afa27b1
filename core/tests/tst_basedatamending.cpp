/*
 * Ages a demo account set by direct SQL so that it looks like old base data, then connects to it
 * again and checks that connecting repaired it. The same open connection is used throughout, and
 * ConnectAccountSet gets the set's own parameters. The partner tree is loaded before and after, so
 * the repair is seen in the tables and through a reader of them.
 */
#include "core/AccountConnect.h"
#include "core/CategoryTree.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/SetRow.h"

#include <QTreeWidget>
#include <QtTest>

// A set made from the base data of earlier releases: chart levels counted from 1 and the trees'
// top-level rows without their mark.
class TestBaseDataMending : public QObject {
    Q_OBJECT
private slots:
    void openingMendsOldBaseData_data() { testing::addKindRows(); }
    void openingMendsOldBaseData()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Demo);
        db::Connection &c = set.connection();
        // The condition also passes over rows whose FL is null, since null<>'*' is not true in
        // SQL.
        QVERIFY(c.exec("update BM_KM set CC=CC+1 where FL<>'*'"));
        // Null here and an empty string below, so that mending must recognise both forms of a lost
        // mark.
        QVERIFY(c.exec("update BM_SPLB set FL=null where FL='*'"));
        for (const char *table : {"BM_BM", "BM_DWLB"})
            QVERIFY(c.exec(QString("update %1 set FL='' where FL='*'").arg(table)));

        // The partner tree finds no marked category, yet the type has some: it adds none.
        QTreeWidget tree;
        QVERIFY(LoadPartnerCategoryTree(tree, "供货商类别", 1, 0));
        QCOMPARE(set.scalar("select count(*) from BM_DWLB").toInt(), 2);

        const db::ConnectionParams params = set.database().params();
        VERIFY_OK(ConnectAccountSet(c, testing::RowOf(params), params.password, ServerTarget::AccountSet));
        for (const auto &[code, level] : {std::pair{"1001", 0}, {"500101", 1}, {"22210101", 2}})
            QCOMPARE(set.scalar("select CC from BM_KM where BM=:bm", {{"bm", code}}).toInt(), level);
        // FL of BM_KM was never aged, so this count shows that mending the levels leaves its marks
        // alone.
        QCOMPARE(set.scalar("select count(*) from BM_KM where FL='*'").toInt(), 5);
        for (const auto &[table, code] : {std::pair{"BM_SPLB", "01"}, {"BM_SPLB", "02"}, {"BM_BM", "01"}, {"BM_DWLB", "01"}, {"BM_DWLB", "02"}})
            QCOMPARE(set.scalar(QString("select FL from %1 where BM=:bm").arg(table), {{"bm", code}}).toString(), QString("*"));
        QVERIFY(LoadPartnerCategoryTree(tree, "供货商类别", 1, 0));
        QCOMPARE(tree.topLevelItem(0)->childCount(), 1);
    }
};

QTEST_MAIN(TestBaseDataMending)
#include "tst_basedatamending.moc"
