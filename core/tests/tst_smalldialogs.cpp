/*
 * Tests two small dialogs without a person at the screen. The about box is built after its globals
 * and settings are in place, and its labels are then read back. The text prompt gets its answer
 * from a ScriptedUi that is loaded beforehand and that also records what was shown.
 */
#include "core/forms/FormSmallDialogs.h"
#include "core/Settings.h"
#include "testing/AccountSet.h"

#include <QLabel>
#include <QtTest>

class TestSmallDialogs : public QObject {
    Q_OBJECT
private slots:
    void aboutNamesVendorAndPlatform()
    {
        testing::ProgramFolder folder;
        VendorName = "某软件公司";
        VendorWebsite = "www.example.com";
        SoftType = 2;
        // Both slogans are stored so that the test can tell which one is taken: with SoftType 2 it
        // has to be Slogan2.
        QVERIFY(DefaultIni->writeString("Public", "Slogan1", "另一条口号"));
        QVERIFY(DefaultIni->writeString("Public", "Slogan2", "好用的进销存"));
        TFormAbout about;
        QStringList texts;
        for (const QLabel *label : about.findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(ProgramVersion));
        QVERIFY(texts.contains("某软件公司"));
        QVERIFY(texts.contains("Linux"));
        QVERIFY(texts.contains("SQLite,PostgreSQL"));
        QCOMPARE(about.findChild<QLabel *>("lbSlogan")->text(), QString("好用的进销存"));
        QVERIFY(about.findChild<QLabel *>("lbWeb")->text().contains("href=\"http://www.example.com\""));
    }

    void inputTextModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<unsigned>("buttons");
        QTest::newRow("plain, confirmed") << 0 << true << unsigned(ui::OkCancel);
        QTest::newRow("plain, cancelled") << 0 << false << unsigned(ui::OkCancel);
        QTest::newRow("password") << 1 << true << unsigned(ui::OkCancel);
        // Mode 2 offers OK alone, yet closing the box still counts as unanswered.
        QTest::newRow("no cancel, closed") << 2 << false << unsigned(ui::Ok);
    }
    void inputTextModes()
    {
        QFETCH(int, mode);
        QFETCH(bool, answered);
        QFETCH(unsigned, buttons);
        ui::ScriptedUi script;
        // The answer is queued before the call that asks for it; nullopt stands for a box left
        // without an answer.
        script.input(answered ? std::optional<QString>("新值") : std::nullopt);
        QString text = "旧值";
        QCOMPARE(InputText("提示", "请输入：", InputMode(mode), text), answered);
        // The text goes in as the initial value and comes out changed only when InputText returns
        // true.
        QCOMPARE(text, QString(answered ? "新值" : "旧值"));
        QCOMPARE(script.shown().value(0).initial, QString("旧值"));
        QCOMPARE(script.shown().value(0).flags, buttons);
    }
};

QTEST_MAIN(TestSmallDialogs)
#include "tst_smalldialogs.moc"
