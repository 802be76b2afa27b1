/*
 * Drives the card entry dialog with simulated keys and clicks and checks which member and card it
 * accepts, what it shows and what it stores in HY_CARD. Each test builds its own account set,
 * fills it through setUp and only then creates the dialog, since showing the dialog may already
 * read a card. The helpers type into the dialog as a user would, and the stored password is read
 * from the database rather than from the dialog. The last test goes through InputMemberCard, which
 * runs the dialog modally.
 */
#include "core/DataModule.h"
#include "core/Pickers.h"
#include "core/Settings.h"
#include "masterdata/tests/WindowDriving.h"
#include "members/MemberWindows.h"
#include "members/forms/MembersModule.h"
#include "members/devices/CardReader.h"
#include "members/forms/FormInputCard.h"
#include "members/tests/MemberFixture.h"
#include "testing/TestDb.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace membertests;

namespace {

// Fixed, because the expected messages spell out dates: a card valid to the day before shows
// 2024-05-08.
const QDate Today(2024, 5, 9);

void addCard(testing::AccountSet &set, const QString &number, const QString &member, const QDate &validTo,
             const QString &state = "在用", const QString &password = {})
{
    set.insert("HY_CARD", {{"CARD", number}, {"KHBM", member}, {"FKRQ", QDate(2024, 1, 1)}, {"YXQZ", validTo},
                           {"STATE", state}, {"MM", password}});
}

// Pins the server date and clears the reader model, so a dialog shown afterwards reads no card
// unless a test sets a model later.
void setUp(testing::AccountSet &set)
{
    ServerToday = Today;
    CardReaderModel.clear();
    fillMembers(set);
    addMember(set, "0201", {{"CARD_CZ", 600}, {"CARD_XF", 50}, {"CARD_YE", 550}, {"LJJF", 12.5}});
    // The cards differ in one respect each: valid through today, expired yesterday, stopped,
    // belonging to member 9999 who is not found, and holding the clear password 1234. The first
    // one comes first both by number and by insertion, which the card clock test builds on.
    addCard(set, "1234567", "0201", Today);
    addCard(set, "7000001", "0201", Today.addDays(-1));
    addCard(set, "7000002", "0201", Today.addDays(90), "停用");
    addCard(set, "7000003", "9999", Today.addDays(90));
    addCard(set, "7000004", "0201", Today.addDays(90), "在用", "1234");
}

// The dialog must be shown and active, or the box cannot take the focus. Selecting everything
// first makes the typed text replace the previous number.
void typeCard(TFormInputCard &dialog, const QString &text)
{
    QLineEdit *box = dialog.cardEdit();
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return); // Enter moves on, which checks the card
}

// Box 0 takes the old password, 1 the new one and 2 its repetition. Texts are set directly, so
// values from an earlier step are replaced.
void typePasswords(TFormInputCard &dialog, const QString &old, const QString &typed, const QString &verification)
{
    const QString texts[] = {old, typed, verification};
    for (int box = 0; box < 3; ++box)
        dialog.passwordEdit(box)->setText(texts[box]);
}

QString storedPassword(testing::AccountSet &set, const QString &card)
{
    return set.scalar("select MM from HY_CARD where CARD=:card", {{"card", card}}).toString();
}

} // namespace

class TestInputCard : public QObject {
    Q_OBJECT

private slots:
    // A typed or swiped card is looked up; only a card in use and valid today whose member exists
    // gives a member, with the member's account.
    void cardCheck_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("message");
        // Each case runs on both databases. An empty member stands for a refusal, whose reason is
        // then in the message; the accepted case expects no message.
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QByteArray k = kind == db::SQLite ? "sqlite " : "pg ";
            // The track text carries a start and an end mark around the number; the lookup must
            // use 1234567 alone.
            QTest::newRow(QByteArray(k + "swiped track").constData()) << kind << ";1234567?" << "0201" << QString();
            QTest::newRow(QByteArray(k + "valid to yesterday").constData()) << kind << "7000001" << ""
                                                    << "该会员卡号已过期！\r\r有效期至：2024-05-08";
            QTest::newRow(QByteArray(k + "stopped").constData()) << kind << "7000002" << "" << "该会员卡号已停用！";
            QTest::newRow(QByteArray(k + "unknown").constData()) << kind << "8888" << "" << "该会员卡号不存在！";
            QTest::newRow(QByteArray(k + "member gone").constData()) << kind << "7000003" << "" << "该会员卡号对应的会员不存在！";
        }
    }
    void cardCheck()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, typed);
        QFETCH(QString, member);
        QFETCH(QString, message);
        testing::AccountSet set(kind);
        setUp(set);
        TFormInputCard dialog;
        windowtests::showActive(dialog);
        typeCard(dialog, typed);
        QCOMPARE(dialog.choice().memberCode, member);
        QCOMPARE(set.ui().lastText(), message);
        // Refused cards have nothing further to check.
        if (member.isEmpty())
            return;
        QCOMPARE(dialog.choice().cardNumber, QString("1234567"));
        // The box now shows the bare number, without the track marks that were typed.
        QCOMPARE(dialog.cardEdit()->text(), QString("1234567"));
        QCOMPARE(dialog.amountEdit("CARD_YE")->text().trimmed(), QString("550.00"));
        // setUp gives this member no DXJF, and the box stays blank instead of showing a zero.
        QCOMPARE(dialog.amountEdit("DXJF")->text(), QString());
        // The focus lands on the OK button, so a swipe that ends in Enter leaves the dialog ready
        // to confirm.
        QVERIFY(dialog.button("btOK")->hasFocus());
        // Changing the number clears the member at once.
        QTest::keyClick(dialog.cardEdit(), Qt::Key_Backspace);
        QVERIFY(dialog.choice().memberCode.isEmpty());
        QVERIFY(dialog.memberNameEdit()->text().isEmpty());
    }

    // The old password opens a legacy clear password; the change stores the protected form, then
    // only the new password opens it. A card without password wants an empty old box. Change and
    // clear touch the accepted card only, never the text typed since.
    void passwordChange_data() { testing::addKindRows(); }
    void passwordChange()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        setUp(set);
        TFormInputCard dialog;
        windowtests::showActive(dialog);
        typeCard(dialog, "7000004");
        // The two new entries agree, so only the old password can be the reason for the refusal.
        typePasswords(dialog, "9999", "5678", "5678");
        dialog.button("btChangePassword")->click();
        QCOMPARE(set.ui().lastText(), QString("[原密码]错，请重新填写！"));
        // Now the old password is right and 5678 differs from 5679, which reaches the second
        // check.
        typePasswords(dialog, "1234", "5678", "5679");
        dialog.button("btChangePassword")->click();
        QCOMPARE(set.ui().lastText(), QString("[新密码]与[验证密码]不一致！，请重新填写！"));
        typePasswords(dialog, "1234", "5678", "5678");
        dialog.button("btChangePassword")->click();
        QCOMPARE(set.ui().lastText(), QString("修改密码成功！"));
        QVERIFY(storedPassword(set, "7000004").startsWith("$argon2id$"));
        // The clear password that worked a moment ago must fail once the protected form is stored.
        typePasswords(dialog, "1234", "", "");
        dialog.button("btChangePassword")->click();
        QCOMPARE(set.ui().lastText(), QString("[原密码]错，请重新填写！"));

        QTest::keyClicks(dialog.cardEdit(), "x"); // not checked yet: no card is accepted
        // 5678 is the right password of the card accepted before, so the refusal can only come
        // from the edited number having withdrawn that card.
        typePasswords(dialog, "5678", "", "");
        dialog.button("btChangePassword")->click();
        QCOMPARE(set.ui().lastText(), QString("[会员卡号]还没有填写！"));
        dialog.button("btClearPassword")->click();
        QCOMPARE(set.ui().lastText(), QString("[会员卡号]还没有填写！"));
        // Neither button touched the earlier card: its password is still the protected one.
        QVERIFY(storedPassword(set, "7000004").startsWith("$argon2id$"));

        typeCard(dialog, "1234567");
        // This card has no password, so anything typed as the old one is wrong.
        typePasswords(dialog, "x", "1", "1");
        dialog.button("btChangePassword")->click();
        QCOMPARE(set.ui().lastText(), QString("[原密码]错，请重新填写！"));
        typeCard(dialog, "7000004");
        // Clearing does not depend on the old password: the right one has not been entered since
        // this card was accepted again.
        dialog.button("btClearPassword")->click();
        QCOMPARE(set.ui().lastText(), QString("清空密码成功！"));
        QCOMPARE(storedPassword(set, "7000004"), QString());
    }

    // Without HY_SG the card box takes no typing; the reader is the way in.
    void readOnlyWithoutTypingRight()
    {
        testing::AccountSet set(db::SQLite);
        setUp(set);
        // The employee gets HY_FK but not HY_SG, and is logged in before the dialog is created.
        set.loginEmployee("0101", "张三", "01", {}, {}, {}, "'HY_FK'");
        TFormInputCard dialog;
        windowtests::showActive(dialog);
        QVERIFY(dialog.cardEdit()->isReadOnly());
        QCOMPARE(dialog.cardEdit()->focusPolicy(), Qt::NoFocus);
        // The key events go straight to the box whatever its focus policy, so this tests the
        // read-only state itself.
        QTest::keyClicks(dialog.cardEdit(), "1234567");
        QVERIFY(dialog.cardEdit()->text().isEmpty());
    }

    // The card clock gives the member; the member's first usable card goes with it. Reading
    // runs when the dialog shows.
    void cardClock()
    {
        testing::AccountSet set(db::SQLite);
        setUp(set);
        // Set after setUp, which clears the model, and before the dialog is shown.
        CardReaderModel = "JBC2900";
        CardReaderPort = "1";
        ScriptedCardReader reader;
        // This model delivers a member code, not a card number: 0201 is looked up as the member,
        // and card 1234567 is then found for it.
        reader.reads.enqueue(QString("0201"));
        TFormInputCard dialog;
        windowtests::showActive(dialog);
        QCOMPARE(dialog.choice().memberCode, QString("0201"));
        QCOMPARE(dialog.choice().cardNumber, QString("1234567"));
        // Not reached when a check above fails; setUp in the next test clears the model as well.
        CardReaderModel.clear();
    }

    // Recharging from the dialog shows the new balance; InputMemberCard returns the member and
    // card accepted in the registered dialog.
    void rechargeAndWrapper()
    {
        testing::AccountSet set(db::SQLite);
        setUp(set);
        RegisterMembers();
        // Registered after RegisterMembers, so nothing registered there can take its place. The
        // function only writes the new balance to the database, and the dialog has to fetch it
        // again.
        RegisterPicker(RechargeWindow, PickerKey<Confirmed, MemberWindowQuery>::Function(
                                           [&set](QWidget *, const MemberWindowQuery &query) {
                                               set.connection().exec("update BM_WLDW set CARD_YE=650 where BM=:bm",
                                                                     {{"bm", query.memberCode}});
                                               return Confirmed{};
                                           }));
        // InputMemberCard does not return until its dialog closes. The timer fires inside the
        // dialog's event loop, where the steps can run, and the click on OK ends that loop.
        QTimer::singleShot(0, [] {
            auto *dialog = qobject_cast<TFormInputCard *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            typeCard(*dialog, "1234567");
            dialog->button("btCZ")->click();
            // The balance was 550 when the card was accepted; 650 shows that it was read again
            // after the recharge.
            QCOMPARE(dialog->amountEdit("CARD_YE")->text().trimmed(), QString("650.00"));
            dialog->button("btOK")->click();
        });
        QString member, card;
        QVERIFY(InputMemberCard(member, card));
        QCOMPARE(member, QString("0201"));
        QCOMPARE(card, QString("1234567"));
        // The registered function refers to this test's account set, so it is taken out before the
        // set is destroyed.
        RegisterPickerFunction(QLatin1String(RechargeWindow.name), std::any());
    }
};

QTEST_MAIN(TestInputCard)
#include "tst_inputcard.moc"
