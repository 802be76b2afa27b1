// The shift handover window driven offscreen: the shift's totals and cash, the locked float, the
// successor's password tried three times, and a handover that ends with the successor logged in.
#include "checkout/forms/FormXS_JBD.h"
#include "checkout/tests/ShiftFixture.h"
#include "masterdata/tests/WindowDriving.h"
#include "platform/grid/DataGrid.h"
#include "testing/Screenshots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QtTest>

using namespace shifttests;

namespace {

// Looks the button up by object name and clicks it only if it exists and is enabled, since Qt
// ignores clicks on a disabled button. A failed QVERIFY2 records the failure with the name but
// returns from this helper alone, so the calling test runs on.
void press(QWidget &window, const char *name)
{
    auto *button = window.findChild<QPushButton *>(QLatin1String(name));
    QVERIFY2(button && button->isEnabled(), name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Replaces the text by key events, then presses Tab so that the edit loses focus, the point at
// which a QLineEdit emits editingFinished.
void type(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
}

// Gives each log row as "MC:CONTENT". The select has no order, so the list is sorted and expected
// lists must be in code point order: 乙 (U+4E59) comes before 甲 (U+7532).
QStringList logTexts(testing::AccountSet &set)
{
    QStringList log;
    (void)set.connection().forEachRow("select MC,CONTENT from GG_LOG", {}, [&](const db::Row &q) {
        log << q.value(0).toString() + ":" + q.value(1).toString();
    });
    log.sort();
    return log;
}

} // namespace

// Each test builds its own account set. The current operator is global: handover leaves it at 乙,
// while wrongPasswords expects 甲, so that test relies on its own set-up.
class TestFormXS_JBD : public QObject {
    Q_OBJECT
private slots:
    void handover()
    {
        testing::AccountSet set(db::SQLite);
        prepareShift(set);
        std::unique_ptr<TFormXS_JBD> window(TFormXS_JBD::CreateForRole(nullptr, "前台"));
        windowtests::showActive(*window);
        QCOMPARE(window->windowTitle(), QString("交(接)班单-甲"));
        QCOMPARE(window->DBEdit_CSJE->text(), QString("100.00"));
        QVERIFY(window->DBEdit_CSJE->isReadOnly()); // the cashier holds a float
        QCOMPARE(window->DBEdit_YYJE->text(), QString("650.00"));
        // Equals the float of 100.00 plus the 650.00 above.
        QCOMPARE(window->DBEdit_QXJE->text(), QString("750.00"));
        QCOMPARE(window->SQL_GK.recordCount(), 3);
        window->SQL_GK.setRecNo(2);
        QCOMPARE(window->SQL_GK["TXJ"].asFloat(), 50.0);
        // Field reads follow the current row, so locate has to succeed before the two checks
        // below. SK must be null here, not 0.
        QVERIFY(window->SQL_MX.locate("BM", {"03"}));
        QVERIFY(window->SQL_MX["SK"].isNull());
        QCOMPARE(window->SQL_MX["YE"].asFloat(), -30.0);

        press(*window, "btJB");
        QCOMPARE(set.ui().lastText(), QString("请先填写[接班人]！"));
        window->DBLookupComboboxEh_GBR->setCurrentIndex(0);
        QCOMPARE(window->DBEdit_GBR->text(), QString("乙"));
        window->CheckBox1->setChecked(false);
        type(window->DBEdit_LCXJ, "200");
        window->Edit_Password->setText("jb2");
        // The answer is queued before the click because the question is asked while the click is
        // being handled.
        set.ui().answer(ui::Answer::Yes);
        press(*window, "btJB");
        QCOMPARE(set.ui().lastText(), QString("交(接)班成功！"));
        QVERIFY(!window->btJB->isEnabled());
        QVERIFY(window->btPrint->isEnabled());
        // The 200 typed above must arrive both as the successor's new float and as the balance on
        // the handover document.
        QCOMPARE(set.scalar("select CSJE from BM_YG where BM='E2'").toDouble(), 200.0);
        QCOMPARE(set.scalar("select BBYE from JBD_ZB").toDouble(), 200.0);
        QCOMPARE(set.scalar("select count(*) from XSD_ZB where ID_JBD=:id", {{"id", window->Edit_ID->text()}}).toInt(), 1);
        QVERIFY(testing::SaveScreenshot(*window, "handover-done"));

        press(*window, "btTC");
        QCOMPARE(window->result(), int(QDialog::Accepted));
        QCOMPARE(CurrentOperatorName, QString("乙"));
        QCOMPARE(logTexts(set), QStringList({"乙:进入系统(前台)-接班", "甲:退出系统(前台)-交班"}));
    }

    // Wrong passwords are logged without the text typed; the third closes the window unhanded.
    void wrongPasswords()
    {
        testing::AccountSet set(db::SQLite);
        prepareShift(set);
        std::unique_ptr<TFormXS_JBD> window(TFormXS_JBD::CreateForRole(nullptr, "后台"));
        windowtests::showActive(*window);
        window->DBLookupComboboxEh_GBR->setCurrentIndex(0);
        // Attempts 1 and 2 leave the window open; the one equal to PasswordAttempts closes it.
        for (int attempt = 1; attempt <= TFormXS_JBD::PasswordAttempts; ++attempt) {
            window->Edit_Password->setText("guess" + QString::number(attempt));
            press(*window, "btJB");
            QCOMPARE(set.ui().lastText(), QString("[密码]错,请重新填写!"));
            QCOMPARE(window->isVisible(), attempt < TFormXS_JBD::PasswordAttempts);
        }
        QCOMPARE(window->result(), int(QDialog::Rejected));
        QCOMPARE(CurrentOperatorName, QString("甲"));
        const QStringList log = logTexts(set);
        QCOMPARE(log.size(), 3);
        // All the typed texts, guess1 to guess3, share this prefix, so one search covers them.
        QVERIFY(!log.join(' ').contains("guess"));
        QCOMPARE(set.scalar("select count(*) from JBD_ZB").toInt(), 0);
    }
};

QTEST_MAIN(TestFormXS_JBD)
#include "tst_formxs_jbd.moc"
