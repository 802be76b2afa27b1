#include "members/MemberRules.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QTest>

class TestMemberRules : public QObject {
    Q_OBJECT

    static void addMember(testing::AccountSet &set, const QString &code, const QVariantMap &columns)
    {
        QVariantMap row{{"BM", code}, {"MC", code}, {"DWLX", 3}};
        row.insert(columns);
        set.insert("BM_WLDW", row);
    }

private slots:
    // Any balance other than zero keeps the member, also when the balances add up to zero or
    // below; an all-zero or unsaved member may be deleted.
    void deleteNeedsEveryBalanceZero_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariantMap>("balances");
        QTest::addColumn<bool>("deletable");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            QTest::newRow(qPrintable(k + "advance 50")) << kind << QVariantMap{{"YUSYE", 50}} << false;
            QTest::newRow(qPrintable(k + "+100 -100")) << kind << QVariantMap{{"YUSYE", 100}, {"YINSYE", -100}} << false;
            QTest::newRow(qPrintable(k + "negative payable")) << kind << QVariantMap{{"YINFYE", -5}} << false;
            QTest::newRow(qPrintable(k + "card balance")) << kind << QVariantMap{{"CARD_YE", 0.01}} << false;
            QTest::newRow(qPrintable(k + "all zero")) << kind
                << QVariantMap{{"YUSYE", 0}, {"YUFYE", 0}, {"YINSYE", 0}, {"YINFYE", 0}, {"CARD_YE", 0}} << true;
            QTest::newRow(qPrintable(k + "nulls")) << kind << QVariantMap{} << true;
        }
    }
    void deleteNeedsEveryBalanceZero()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QVariantMap, balances);
        QFETCH(bool, deletable);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        addMember(set, "0001", balances);
        const Outcome outcome = MemberDeletable(set.connection(), "0001");
        QCOMPARE(outcome.ok(), deletable);
        if (!deletable)
            QCOMPARE(outcome.message(), QStringLiteral("当前行VIP会员往来金额不为零，不能删除！"));
        VERIFY_OK(MemberDeletable(set.connection(), "never-saved"));
    }
};

QTEST_MAIN(TestMemberRules)
#include "tst_memberrules.moc"
