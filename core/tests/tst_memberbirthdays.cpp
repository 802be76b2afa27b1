/*
 * Checks how the alert-days text becomes a number, which partner rows count as members with a
 * birthday on a given day, and how the reminder sentence is worded. The counting tests each build
 * an account set, fill BM_WLDW through addMember or directly, and compare the count for a chosen
 * day. They confirm LunarDateStr for that day first, because the expected counts rest on it.
 */
#include "core/Lunar.h"
#include "core/MemberBirthdays.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QTest>

class TestMemberBirthdays : public QObject {
    Q_OBJECT

    static void addMember(testing::AccountSet &set, const QString &code, const QVariantMap &columns)
    {
        QVariantMap row{{"BM", code}, {"MC", code}, {"DWLX", 3}};
        // Columns passed in replace the defaults of the same name, so a caller can also override
        // DWLX.
        row.insert(columns);
        set.insert("BM_WLDW", row);
    }

private slots:
    void alertDays_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("days");
        QTest::newRow("number") << "3" << 3;
        QTest::newRow("blanks") << " 7 " << 7;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("text") << "abc" << 0;
        QTest::newRow("fraction") << "1.5" << 0;
    }
    void alertDays()
    {
        QFETCH(QString, text);
        QFETCH(int, days);
        QCOMPARE(BirthdayAlertDays(text), days);
    }

    // 2024-03-05 is lunar 2024-01-25: solar and lunar birthdays on that day count, a solar
    // birthday a day later and a partner that is no member do not.
    void birthdaysOnTheDay_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("sqlite") << int(db::SQLite);
        QTest::newRow("pg") << int(db::PostgreSQL);
    }
    void birthdaysOnTheDay()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        const QDate day(2024, 3, 5);
        QCOMPARE(LunarDateStr(day), QStringLiteral("20240125"));
        addMember(set, "0001", {{"SR", "1990-03-05"}});
        addMember(set, "0002", {{"SR", "19880125"}});
        addMember(set, "0003", {{"SR", "1990-03-06"}});
        addMember(set, "0004", {{"SR", "abc"}});
        addMember(set, "0005", {});
        set.insert("BM_WLDW", {{"BM", "9001"}, {"MC", "供货商"}, {"DWLX", 1}, {"SR", "1970-03-05"}});
        const Result<int> count = CountBirthdayMembers(set.connection(), day);
        VERIFY_OK(count.outcome());
        // The two are 0001 by its solar 03-05 and 0002, whose 0125 matches the lunar day; the
        // unreadable text in 0004 and the absent SR in 0005 match nothing.
        QCOMPARE(count.value(), 2);
        // Only 0003 is left: the lunar day has moved on from 0125 as well.
        QCOMPARE(CountBirthdayMembers(set.connection(), day.addDays(1)).value(), 1);
    }

    // A day outside the lunar table matches solar birthdays only, never every member.
    void dayOutsideTheLunarTable()
    {
        testing::AccountSet set(db::SQLite);
        const QDate day(2060, 3, 5);
        QVERIFY(LunarDateStr(day).isEmpty());
        addMember(set, "0001", {{"SR", "1990-03-05"}});
        addMember(set, "0002", {{"SR", "19880125"}});
        QCOMPARE(CountBirthdayMembers(set.connection(), day).value(), 1);
    }

    void reminder()
    {
        QCOMPARE(BirthdayReminder(0, 3), QString("今天共有[3]位过生日的会员"));
        QCOMPARE(BirthdayReminder(3, 5), QString("[3]天后将有[5]位会员过生日"));
    }
};

QTEST_MAIN(TestMemberBirthdays)
#include "tst_memberbirthdays.moc"
