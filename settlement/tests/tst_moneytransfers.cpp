// The transfer between money accounts: the account list, the checks and summary, the serial shared
// with the assembly, and the dialog driven offscreen through its controls, on both database kinds.
#include "settlement/Transfers.h"
#include "settlement/forms/FormJS_ZZD.h"

#include "masterdata/tests/WindowDriving.h"

#include "core/Numbering.h"
#include "core/PrintFormats.h"
#include "core/Settings.h"
#include "testing/AccountSet.h"
#include "testing/PrintedPage.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// Adds handler E1 in department 01 and the bank account 100201 below 1002. The full name in QC is
// the text that the transfer's summary and the printed page are expected to show.
void fillMasterData(testing::AccountSet &set)
{
    set.insert("BM_YG", {{"BM", "E1"}, {"MC", "李四"}, {"BMBM", "01"}, {"QY_FLAG", "T"}});
    set.insert("BM_KM", {{"ID", "1002,100201"}, {"BM", "100201"}, {"MC", "工行"}, {"QC", "银行存款-工行"}, {"FL", "1002"},
                         {"CC", 1}, {"FX", "借"}, {"LX", "资产"}, {"QY_FLAG", "T"}});
}

// Keeps the order of the list, so comparing the codes also checks that the cash accounts come
// before the bank accounts.
QStringList codesOf(const QList<ListedAccount> &accounts)
{
    QStringList codes;
    for (const ListedAccount &account : accounts)
        codes << account.code;
    return codes;
}

// The selection makes the new text replace the old, and Return completes the entry so that the
// dialog takes the value over.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

// Each test builds its own AccountSet, so the numbers start at 0001 every time. The first two
// tests call the functions directly and the others go through the dialog, where the collected
// messages show which check has answered.
class TestMoneyTransfers : public QObject {
    Q_OBJECT
private slots:
    // 现金's accounts then 银行存款's; a mapping without 银行存款 offers the cash accounts only.
    void moneyAccounts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("dropped");
        QTest::addColumn<QStringList>("codes");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString name = kind == db::SQLite ? "sqlite " : "postgresql ";
            QTest::newRow(qPrintable(name + "both")) << kind << "" << QStringList{"1001", "1002", "100201"};
            QTest::newRow(qPrintable(name + "no bank")) << kind << "银行存款" << QStringList{"1001"};
            // The missing cash mapping removes only 1001; the bank account and its sub-account
            // must still be offered.
            QTest::newRow(qPrintable(name + "no cash")) << kind << "库存现金" << QStringList{"1002", "100201"};
        }
    }
    void moneyAccounts()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, dropped);
        QFETCH(QStringList, codes);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        fillMasterData(set);
        // The mapping is removed before the accounts are loaded, since LoadMoneyAccounts() is
        // expected to follow what GG_KM holds at that moment.
        QVERIFY(set.connection().exec("delete from GG_KM where KMMC=:name", {{"name", dropped}}));
        const Result<QList<ListedAccount>> accounts = LoadMoneyAccounts(set.connection());
        QVERIFY2(accounts, qPrintable(accounts.message()));
        QCOMPARE(codesOf(accounts.value()), codes);
    }

    // A transfer saved, then an assembly drawn, then a transfer: one serial; a transfer proposed
    // and dropped moves nothing.
    void sharedSerial_data() { testing::addKindRows(); }
    void sharedSerial()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        // The series names every header table whose numbers count, and the same list is passed to
        // each call below. That is what lets a transfer and an assembly share one serial.
        const QStringList tables = MoneyTransferKind().numberSeries().headerTables;
        const QString prefix = DocNumberPrefix();
        QCOMPARE(ProposeDocNumber(set.connection(), "ZZD", tables), prefix + "0001");
        QCOMPARE(ProposeDocNumber(set.connection(), "ZZD", tables), prefix + "0001"); // dropped: nothing moved
        SettlementDocument transfer(MoneyTransferKind());
        QVERIFY(transfer.openHeader(prefix + "0001"));
        QVERIFY(transfer.openLines());
        transfer.startNew({});
        // Saving is what uses up 0001. The transfer is otherwise empty, because the checks belong
        // to the dialog and are not part of this call.
        QVERIFY2(transfer.save({}, false), qPrintable(set.connection().lastError()));
        // The saved transfer holds 0001, so the assembly gets 0002 from the same series.
        const QString assembly = NextDocNumber(set.connection(), "ZZD", tables);
        QCOMPARE(assembly, prefix + "0002");
        // The assembly is represented by a bare row under its number, enough for the next proposal
        // to pass over it and give 0003.
        QVERIFY(set.connection().exec("insert into ASS_ZB (ID) values (:id)", {{"id", assembly}}));
        QCOMPARE(ProposeDocNumber(set.connection(), "ZZD", tables), prefix + "0003");
    }

    // The dialog from the menu: a number proposed at once; the checks in their order through the
    // controls; a negative amount saves with the summary of both accounts; approval and printing.
    void transferDialog_data() { testing::addKindRows(); }
    void transferDialog()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        fillMasterData(set);
        // the transfer printed at once, not previewed, from the shipped template
        QVERIFY(set.connection().exec("update GG_PZ set Preview='F' where ShortName='ZZD'"));
        QDir().mkpath(AppDir + "data/reports");
        // QFile::copy() does not overwrite an existing file, so an earlier copy is removed first.
        // The result of the removal is not checked because there may be nothing to remove.
        QFile::remove(ShippedDocTemplate("ZZD"));
        QVERIFY(QFile::copy(qEnvironmentVariable("KV_DATA_DIR") + "/reports/ZZD.frf", ShippedDocTemplate("ZZD")));
        TFormJS_ZZD dialog(nullptr);
        dialog.show();
        dialog.activateWindow();
        // The focus checks below are only meaningful once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        const QString id = DocNumberPrefix() + "0001";
        QCOMPARE(dialog.Edit_ID->text(), id);
        // The three accounts are 1001, 1002 and the added 100201.
        QCOMPARE(dialog.DBLookupComboboxEh_ZC->count(), 3);

        set.ui().clear();
        // Each refused save reports one problem and the test then mends it, so the sequence of
        // messages proves the order of the checks: paying account, equal accounts, amount,
        // handler.
        dialog.tbSave->click();
        QCOMPARE(set.ui().lastText(), QString("请先填写[付款帐户]！"));
        QCOMPARE(dialog.focusWidget(), dialog.DBLookupComboboxEh_ZC);
        windowtests::chooseByKeys(dialog.DBLookupComboboxEh_ZC, "1001");
        QCOMPARE(dialog.DBEdit_ZC_KMQC->text(), QString("库存现金"));
        // The same account is chosen on both sides on purpose, to bring up the next refusal.
        windowtests::chooseByKeys(dialog.DBLookupComboboxEh_ZR, "1001");
        dialog.tbSave->click();
        QCOMPARE(set.ui().lastText(), QString("[付款帐户]与[收款款帐户]不能相同！"));
        windowtests::chooseByKeys(dialog.DBLookupComboboxEh_ZR, "100201");
        // A sub-account is stored in two fields: its own code 100201 in KM2BM and its parent 1002
        // in KM1BM.
        QCOMPARE(dialog.document.header["ZR_KM2BM"].asString(), QString("100201"));
        QCOMPARE(dialog.document.header["ZR_KM1BM"].asString(), QString("1002"));
        dialog.tbSave->click();
        QCOMPARE(set.ui().lastText(), QString("[金额]不能为零！"));
        QCOMPARE(dialog.focusWidget(), dialog.DBEdit_JE);
        // Only zero is refused, so -100 passes and is stored with its sign.
        typeInto(dialog.DBEdit_JE, "-100");
        QCOMPARE(dialog.document.header["JBRBM"].asString(), CurrentOperatorCode); // the operator's, as a new transfer starts
        windowtests::chooseByKeys(dialog.DBLookupComboboxEh_BM, "0101"); // another department empties the handler
        dialog.tbSave->click();
        QCOMPARE(set.ui().lastText(), QString("请先填写[经办人]！"));
        // E1 belongs to department 01, so the department is set back before the handler is chosen.
        windowtests::chooseByKeys(dialog.DBLookupComboboxEh_BM, "01");
        windowtests::chooseByKeys(dialog.DBLookupComboboxEh_JBR, "E1");
        typeInto(dialog.DBEdit_ZPH, "ZP-9");
        set.ui().clear();
        dialog.tbSave->click();
        QCOMPARE(set.ui().texts(), QStringList{"保存成功！"});
        // The summary joins the full names of both accounts, the paying one first.
        QCOMPARE(set.scalar("select ZY from ZZD_ZB where ID=:id", {{"id", id}}).toString(),
                 QString("取现、存款、转帐[库存现金=>银行存款-工行]"));
        QCOMPARE(set.scalar("select JE from ZZD_ZB").toDouble(), -100.0);
        QCOMPARE(set.scalar("select ZPH from ZZD_ZB").toString(), QString("ZP-9"));
        QCOMPARE(set.scalar("select JBRMC from ZZD_ZB").toString(), QString("李四"));

        QTest::keyClick(dialog.focusWidget(), Qt::Key_F, Qt::AltModifier); // the shipped key of the paying account
        QCOMPARE(dialog.focusWidget(), dialog.DBLookupComboboxEh_ZC);
        // The transfer was saved above, so this approval works on a stored document; SH must then
        // read T, and the account boxes must be locked.
        dialog.btOK->click();
        QVERIFY2(set.ui().texts().contains("审核通过成功！"), qPrintable(set.ui().texts().join("|")));
        QCOMPARE(set.scalar("select SH from ZZD_ZB").toString(), QString("T"));
        QVERIFY(!dialog.DBLookupComboboxEh_ZC->isEnabled());
        QVERIFY(dialog.btDYPZ->isEnabled());
        // Printing works without a preview window because Preview was set to F at the start. The
        // page text has to contain the title and the full name of the receiving account.
        const testing::PrintedPage page = testing::PrintFirstPage(dialog.tbPrint, set.ui());
        QVERIFY2(page.printed, qPrintable(page.text));
        QVERIFY2(page.text.contains("取现.存款.转帐单"), qPrintable(page.text));
        QVERIFY2(page.text.contains("银行存款-工行"), qPrintable(page.text));
        QVERIFY(testing::SaveScreenshot(dialog, "FormJS_ZZD"));
    }

    // Closing a new transfer unsaved asks (No keeps it open); the serial stays for the next one.
    void closingUnsaved()
    {
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        const QString id = DocNumberPrefix() + "0001";
        {
            TFormJS_ZZD dialog(nullptr);
            dialog.show();
            QCOMPARE(dialog.Edit_ID->text(), id);
            // The answer is prepared before close(), because the question is asked while close()
            // is running. With No the close is rejected and close() returns false.
            set.ui().answer(ui::Answer::No);
            QVERIFY(!dialog.close());
            QCOMPARE(set.ui().lastText(), QString("数据还没有保存，您确信要退出吗？"));
            QCOMPARE(set.ui().shown().last().caption, QString("提示"));
            set.ui().answer(ui::Answer::Yes);
            QVERIFY(dialog.close());
        }
        // The closed transfer was never stored, so the next dialog is offered 0001 again and no
        // gap appears in the serial.
        TFormJS_ZZD next(nullptr);
        QCOMPARE(next.Edit_ID->text(), id);
    }
};

// The dialogs are widgets and need the application object that QTEST_MAIN creates; the moc include
// serves the Q_OBJECT class defined above.
QTEST_MAIN(TestMoneyTransfers)
#include "tst_moneytransfers.moc"
