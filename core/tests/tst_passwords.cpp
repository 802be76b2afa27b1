/*
 * Checks that a protected password matches only the text it was made from, and that a stored value
 * which was never protected matches only when it and the typed text are both empty.
 */
#include "core/Passwords.h"

#include <QtTest>

class TestPasswords : public QObject {
    Q_OBJECT
private slots:
    void protectedPasswordsMatchOnlyTheirText()
    {
        const QString stored = ProtectPassword("收银01");
        QVERIFY(IsProtectedPassword(stored));
        QVERIFY(stored.size() <= 128);
        QVERIFY(PasswordMatches("收银01", stored));
        QVERIFY(!PasswordMatches("收银02", stored));
        QVERIFY(!PasswordMatches("", stored));
        QVERIFY(ProtectPassword("收银01") != stored); // salted
        // An empty password is protected like any other and matches its own stored form.
        QVERIFY(PasswordMatches("", ProtectPassword("")));
    }

    void legacyClearValues_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("matches");
        QTest::newRow("the same text never matches in clear") << "Abc946" << "Abc946" << false;
        QTest::newRow("other case") << "abc946" << "Abc946" << false;
        QTest::newRow("empty stored, empty typed") << "" << "" << true;
        QTest::newRow("empty stored, typed") << "x" << "" << false;
        // Typing the stored text itself must not match, even when it begins like a protected
        // value.
        QTest::newRow("marker lookalike typed") << "$argon2id$" << "$argon2id$" << false;
    }
    void legacyClearValues()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, matches);
        QCOMPARE(PasswordMatches(typed, stored), matches);
    }
};

QTEST_APPLESS_MAIN(TestPasswords)
#include "tst_passwords.moc"
