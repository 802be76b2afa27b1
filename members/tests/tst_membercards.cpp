/*
 * Checks the rules for member cards without any window: when a card is usable, how its password is
 * compared and stored, and whether a posting may go on. The first two tests work on values in
 * memory, while the others write cards to HY_CARD on both databases. Prompt plays the user who is
 * asked for a password and counts the questions, so a test can also prove that none was asked.
 */
#include "members/MemberCards.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QTest>

namespace {

// Passed to the checks as a parameter, so the results do not depend on the real date.
const QDate Today(2024, 5, 9);

// The number is fixed because the rules tested with this card look at the date and the state.
MemberCard card(const QDate &validTo, const QString &state, const QString &password = {})
{
    MemberCard c;
    c.number = "8800001";
    c.validTo = validTo;
    c.state = state;
    c.password = password;
    return c;
}

void addCard(testing::AccountSet &set, const QString &number, const QString &member, const QDate &validTo,
             const QString &state, const QString &password = {})
{
    set.insert("HY_CARD", {{"CARD", number}, {"KHBM", member}, {"KHMC", QString("会员" + member)}, {"MM", password},
                           {"FKRQ", QDate(2024, 1, 1)}, {"YXQZ", validTo}, {"STATE", state}});
}

// A prompt that answers with the text (or cancels) and counts its questions.
struct Prompt {
    // Without a value the prompt counts as cancelled, which is different from an empty answer.
    std::optional<QString> answer;
    int asked = 0;
    CardPasswordPrompt function()
    {
        // The returned function refers to this Prompt, so the Prompt must outlive it, and changing
        // the answer later affects functions already handed out.
        return [this] {
            ++asked;
            return answer;
        };
    }
};

} // namespace

class TestMemberCards : public QObject {
    Q_OBJECT

private slots:
    // Usable means in use and valid up to and including today; the refusal names the reason.
    void usableAndRefusal_data()
    {
        QTest::addColumn<QDate>("validTo");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("refusal");
        // The last day of validity still counts; one day later the card is refused.
        QTest::newRow("valid to today") << Today << CardInUse << QString();
        QTest::newRow("valid to yesterday") << Today.addDays(-1) << CardInUse
                                            << QString("该会员卡号已过期！\r\r有效期至：2024-05-08");
        // These two dates are still valid, so the state alone causes the refusal and its wording.
        QTest::newRow("stopped, valid") << Today.addDays(30) << CardStopped << QString("该会员卡号已停用！");
        QTest::newRow("lost, valid") << Today.addDays(30) << CardLost << QString("该会员卡号已挂失！");
        // A card without a date counts as expired, not as unlimited, and the message ends where
        // the date would stand.
        QTest::newRow("no date") << QDate() << CardInUse << QString("该会员卡号已过期！\r\r有效期至：");
    }
    void usableAndRefusal()
    {
        QFETCH(QDate, validTo);
        QFETCH(QString, state);
        QFETCH(QString, refusal);
        const MemberCard c = card(validTo, state);
        // Both functions must agree: a card is usable exactly when the refusal text is empty.
        QCOMPARE(CardUsable(c, Today), refusal.isEmpty());
        QCOMPARE(CardRefusal(c, Today).message(), refusal);
    }

    // Empty passes anything; clear legacy text matches exactly; the protected form is one-way.
    void passwordRule()
    {
        QVERIFY(CardPasswordMatches("", ""));
        // A card without a password accepts any entry here, although the dialog's password change
        // insists on an empty old password.
        QVERIFY(CardPasswordMatches("whatever", ""));
        QVERIFY(CardPasswordMatches("1234", "1234"));
        // The whole text must match; beginning with the right password is not enough.
        QVERIFY(!CardPasswordMatches("12345", "1234"));
        // Empty stays empty, because a protected empty text would turn a card without a password
        // into one that has one.
        QVERIFY(ProtectCardPassword("").isEmpty());
        const QString stored = ProtectCardPassword("1234");
        QVERIFY(stored.startsWith("$argon2id$"));
        QVERIFY(!stored.contains("1234"));
        QVERIFY(CardPasswordMatches("1234", stored));
        QVERIFY(!CardPasswordMatches("4321", stored));
        QVERIFY(!CardPasswordMatches(stored, stored)); // the stored form is no password
    }

    // A card holding a clear password opens with it; after a change only the protected form is
    // stored; clearing stores an empty MM.
    void passwordChangeStoresProtectedForm_data() { testing::addKindRows(); }
    void passwordChangeStoresProtectedForm()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        addCard(set, "8800001", "0001", Today, CardInUse, "1234");
        Prompt prompt{QString("1234")};
        VERIFY_OK(CheckCardForPosting(set.connection(), "8800001", "0001", prompt.function(), Today));
        // Takes the new password in clear and protects it on the way to the database.
        VERIFY_OK(SetCardPassword(set.connection(), "8800001", "5678"));
        const QString stored = set.scalar("select MM from HY_CARD where CARD='8800001'").toString();
        QVERIFY(stored.startsWith("$argon2id$"));
        // The prompt still answers 1234, which no longer fits; only the next line moves it to the
        // new password.
        QCOMPARE(CheckCardForPosting(set.connection(), "8800001", "0001", prompt.function(), Today).message(), QString("密码错!"));
        prompt.answer = "5678";
        VERIFY_OK(CheckCardForPosting(set.connection(), "8800001", "0001", prompt.function(), Today));
        VERIFY_OK(SetCardPassword(set.connection(), "8800001", ""));
        QCOMPARE(set.scalar("select MM from HY_CARD where CARD='8800001'").toString(), QString());
        // An unknown card is reported as a failure rather than passing as an update of nothing.
        QCOMPARE(SetCardPassword(set.connection(), "nosuch", "1").message(), QString("该会员卡号不存在！"));
    }

    // The check before a posting, by the card read for the document or by the member's cards.
    void checkForPosting_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("entered");
        // For example, A|-1|在用| is card A, valid to yesterday, in use and without a password.
        QTest::addColumn<QStringList>("cards"); // number|validTo offset|state|password
        QTest::addColumn<QVariant>("answer");   // null: the question is cancelled
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("message");   // "ok" for success
        const QVariant none;
        // With no card entered, one usable card is enough and unusable ones are passed over; a
        // refusal names the reason when none is left. The user is asked once at most, and the
        // answer is tried on the usable cards: 22 opens B although A wants 11. An entered card is
        // judged alone, so A's password does not open B. A cancelled question fails with an empty
        // message.
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            // Returns a pointer because a lambda's deduced return type drops the reference and
            // QTestData cannot be copied.
            const auto row = [&](const char *name) { return &QTest::newRow(qPrintable(k + name)); };
            *row("no card goes on") << kind << "" << QStringList{} << none << 0 << "ok";
            *row("no password asks nothing") << kind << "" << QStringList{"A|0|在用|"} << none << 0 << "ok";
            *row("expired") << kind << "" << QStringList{"A|-1|在用|"} << none << 0
                            << "该会员卡号已过期！\r\r有效期至：2024-05-08";
            *row("stopped any date") << kind << "" << QStringList{"A|99|停用|"} << none << 0 << "该会员卡号已停用！";
            *row("only card lost") << kind << "" << QStringList{"A|99|挂失|"} << none << 0 << "该会员卡号已挂失！";
            *row("clear password") << kind << "" << QStringList{"A|0|在用|1234"} << QVariant("1234") << 1 << "ok";
            *row("wrong password") << kind << "" << QStringList{"A|0|在用|1234"} << QVariant("123") << 1 << "密码错!";
            *row("cancelled") << kind << "" << QStringList{"A|0|在用|1234"} << none << 1 << "";
            *row("lost card passes over") << kind << "" << QStringList{"A|9|挂失|", "B|9|在用|77"} << QVariant("77") << 1 << "ok";
            *row("any usable card") << kind << "" << QStringList{"A|9|在用|11", "B|9|在用|22"} << QVariant("22") << 1 << "ok";
            *row("lost card's password") << kind << "" << QStringList{"A|9|挂失|11", "B|9|在用|22"} << QVariant("11") << 1 << "密码错!";
            *row("entered lost") << kind << "A" << QStringList{"A|9|挂失|", "B|9|在用|"} << none << 0 << "该会员卡号已挂失！";
            *row("entered its own password") << kind << "B" << QStringList{"A|9|在用|11", "B|9|在用|22"} << QVariant("11") << 1 << "密码错!";
            *row("entered unknown") << kind << "Z" << QStringList{"A|9|在用|"} << none << 0 << "该会员卡号不存在！";
        }
    }
    void checkForPosting()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, entered);
        QFETCH(QStringList, cards);
        QFETCH(QVariant, answer);
        QFETCH(int, asked);
        QFETCH(QString, message);
        testing::AccountSet set(kind);
        for (const QString &spec : cards) {
            const QStringList part = spec.split('|');
            // Card B's password is stored in protected form and A's in clear, so rows with both
            // cards mix the two forms. An empty password, or one starting with a dollar sign, is
            // stored as given.
            addCard(set, part[0], "0001", Today.addDays(part[1].toInt()), part[2],
                    part[3].isEmpty() || part[3].startsWith('$') ? part[3] : (part[0] == "B" ? ProtectCardPassword(part[3]) : part[3]));
        }
        // In the row without cards this one would raise the question count above 0 if it were
        // taken into account.
        addCard(set, "OTHER", "0002", Today, CardInUse, "99"); // another member's card is never asked for
        Prompt prompt;
        // A null answer leaves the prompt without a value, so it cancels.
        if (!answer.isNull())
            prompt.answer = answer.toString();
        const Outcome checked = CheckCardForPosting(set.connection(), entered, "0001", prompt.function(), Today);
        QCOMPARE(checked.ok(), message == "ok");
        // The word ok only marks success in the table. Success is compared separately because a
        // cancelled check also has no text.
        if (!checked.ok())
            QCOMPARE(checked.message(), message);
        // Catches a question asked needlessly, such as one for an expired card, or the same
        // question asked again for each card.
        QCOMPARE(prompt.asked, asked);
    }
};

QTEST_MAIN(TestMemberCards)
#include "tst_membercards.moc"
