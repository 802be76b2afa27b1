#include "accountsets/Clearing.h"
#include "core/Registry.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QTest>

namespace {

void prepare(testing::AccountSet &set)
{
    VERIFY_OK(StoreDictionary(set.connection(), testing::ShippedDictionary(), "GG_TB_ZB", "GG_TB_MX"));
    set.insert("BM_JLDW", {{"BM", "01"}, {"MC", "个"}});
    set.insert("XSD_ZB", {{"ID", "X1"}, {"RQ", QDateTime(QDate(2024, 1, 2), QTime(9, 0))}});
    set.insert("XSD_MX", {{"ID", "X1"}, {"XH", 1}, {"SPBM", "G9"}});
}

} // namespace

class TestClearing : public QObject {
    Q_OBJECT

private slots:
    void clearingEmptiesTheTickedTables_data() { testing::addKindRows(); }
    void clearingEmptiesTheTickedTables()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        VERIFY_OK(ClearTables(set.connection(), {"XSD_MX", "XSD_ZB"}));
        QCOMPARE(set.scalar("select count(*) from XSD_ZB").toInt(), 0);
        QCOMPARE(set.scalar("select count(*) from XSD_MX").toInt(), 0);
        QCOMPARE(set.scalar("select count(*) from BM_JLDW").toInt(), 1);

        // A name outside the list refuses the whole clearing.
        const Outcome refused = ClearTables(set.connection(), {"BM_JLDW", "GG_TB_ZB; drop table BM_SP"});
        QVERIFY(!refused);
        QVERIFY(refused.message().contains("不在可清理的数据表中"));
        QCOMPARE(set.scalar("select count(*) from BM_JLDW").toInt(), 1);
    }

    void aFailureLeavesEveryTableAsItWas()
    {
        testing::AccountSet set(db::SQLite);
        prepare(set);
        QVERIFY(set.connection().exec("create trigger keep before delete on XSD_MX begin select raise(abort, '拒绝删除'); end"));
        const Outcome cleared = ClearTables(set.connection(), {"BM_JLDW", "XSD_MX"});
        QVERIFY(!cleared);
        QVERIFY(cleared.message().contains("拒绝删除"));
        QCOMPARE(set.scalar("select count(*) from BM_JLDW").toInt(), 1);
    }

    void clearingBackupName() { QCOMPARE(ClearingBackupFileName("总店", QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10))), QString("总店(20240305080910)清理前.bak")); }

    void disabledGoodsThatNothingUsesAreDeleted_data() { testing::addKindRows(); }
    void disabledGoodsThatNothingUsesAreDeleted()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        for (const auto &[code, enabled] : {std::pair{"G1", "F"}, {"G2", "F"}, {"G3", "F"}, {"G4", "T"}, {"G9", "F"}})
            set.insert("BM_SP", {{"BM", QString(code)}, {"MC", QString(code)}, {"QY_FLAG", QString(enabled)}});
        set.insert("KC_KCDTB", {{"BMBM", "01"}, {"CKBM", "0101"}, {"SPBM", "G1"}, {"KCSL", 0}}); // a stock row, even empty
        set.insert("WXD_ZB", {{"ID", "W1"}, {"SPBM", "G2"}});                                 // named by a header only
        set.insert("SP_PRICE", {{"BMBM", "01"}, {"SPBM", "G3"}, {"LSJ", 5}});                   // its own price row goes with it
        const Result<int> deleted = DeleteUnusedDisabledGoods(set.connection());
        VERIFY_OK(deleted);
        QCOMPARE(deleted.value(), 1);
        QStringList left;
        set.connection().forEachRow("select BM from BM_SP order by BM", {}, [&](const db::Row &r) { left << r.value(0).toString(); });
        QCOMPARE(left, QStringList({"G1", "G2", "G4", "G9"}));
        QCOMPARE(set.scalar("select count(*) from SP_PRICE").toInt(), 0);
    }
};

QTEST_MAIN(TestClearing)
#include "tst_clearing.moc"
