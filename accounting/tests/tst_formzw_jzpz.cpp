// The voucher entry window driven offscreen through its controls on a formal account set of both
// kinds: a voucher typed, balanced, saved, approved, printed and un-approved; a machine voucher's
// un-approval refused; a failed approval write reported; the modal twin opened by its number.
#include "accounting/forms/FormZW_Jzpz.h"
#include "masterdata/tests/WindowDriving.h"

#include "accounting/forms/AccountingModule.h"
#include "core/Pickers.h"
#include "core/PrintFormats.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "platform/grid/DataGrid.h"
#include "testing/AccountSet.h"
#include "testing/PrintedPage.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// Summaries 收货款 (SHK) and 收现金 (SXJ); the pickers answer as the user would: the summary
// list the second summary, the account list 银行存款 (1002), the partner list 张三 (C01).
struct Fixture {
    // The picker functions below keep this pointer, so the fixture has to stay where it was built
    // until its destructor has replaced them.
    explicit Fixture(int kind) : set(kind, testing::BaseData::Formal)
    {
        // Both sets of initials begin with S: "SHK" finds one summary, while "S" finds two and
        // makes the window open the list. entry() relies on both cases.
        set.insert("BM_ZY", {{"BM", "01"}, {"MC", "收货款"}, {"JP", "SHK"}});
        set.insert("BM_ZY", {{"BM", "02"}, {"MC", "收现金"}, {"JP", "SXJ"}});
        // Answers at once without opening a dialog, and notes the filter so a test can check what
        // the window asked for.
        RegisterPicker(CodeTablePicker, [this](QWidget *, const CodeTableQuery &query) -> std::optional<CodeChoice> {
            summaryFilters << query.filter;
            return CodeChoice{"02", "收现金"};
        });
        RegisterPicker(SubjectPicker, [this](QWidget *, const SubjectQuery &query) -> std::optional<SubjectChoice> {
            accountClasses << query.classDigit;
            return SubjectChoice{"1002", "银行存款", {}};
        });
        RegisterPicker(AuxItemPicker, [this](QWidget *, const AuxItemQuery &query) -> std::optional<CodeChoice> {
            auxKinds << query.kind;
            return CodeChoice{"C01", "张三"};
        });
        // QFile::copy neither creates folders nor overwrites a file, so the folder is made first
        // and the copy is made only when the template is absent.
        QDir().mkpath(AppDir + "data/reports");
        if (!QFile::exists(ShippedDocTemplate("JZPZ")))
            (void)QFile::copy(qEnvironmentVariable("KV_DATA_DIR") + "/reports/JZPZ.frf", ShippedDocTemplate("JZPZ"));
        QVERIFY(set.connection().exec("update GG_PZ set Preview='F' where ShortName='JZPZ'")); // printed, not previewed
    }
    // The registered functions outlive a test and point into this fixture. Replacing them with
    // empty ones in the destructor's body, before the members are destroyed, keeps a later window
    // from writing into lists that are gone.
    ~Fixture()
    {
        for (const char *key : {CodeTablePicker.name, SubjectPicker.name, AuxItemPicker.name})
            RegisterPickerFunction(QLatin1String(key), {});
    }
    // Hands ownership to the caller, who gets null if the class name yields no such window. Keep
    // the result in a unique_ptr declared after the fixture, so that the window is destroyed
    // before the account set.
    TFormZW_Jzpz *open()
    {
        auto *window = qobject_cast<TFormZW_Jzpz *>(ShowChildWindow("TFormZW_Jzpz"));
        if (window)
            windowtests::showActive(*window);
        return window;
    }
    // The number is bound as ID, so the statement passed in must use :ID for it.
    QVariant stored(const QString &sql, const QString &id) { return set.scalar(sql, {{"ID", id}}); }

    testing::AccountSet set;
    // One entry is added per opening of a picker and nothing clears the lists, so comparing with a
    // one-element list also proves the picker opened just once.
    QStringList summaryFilters, accountClasses, auxKinds;
};

// Fills the current line in the order summary, account, amount. An empty summary skips that cell,
// leaving what the window put there itself; field selects the debit (JFJE) or credit (DFJE)
// column.
void typeLine(grid::DataGrid *grid, const QString &summary, const QString &account, const QString &field, const QString &amount)
{
    if (!summary.isEmpty())
        windowtests::typeIntoCell(grid, "ZY", summary);
    windowtests::typeIntoCell(grid, "KMBM", account);
    windowtests::typeIntoCell(grid, field, amount);
}

// Takes the total as the grid shows it, so tests compare formatted text such as "60.00" and cover
// the footer's refresh as well as the sum.
QString footer(grid::DataGrid *grid, const char *field)
{
    return grid->footerText(grid->columnOf(field)).trimmed();
}

// Searches by caption through all nested children and returns the first match, or null when no
// button carries it.
QToolButton *lineButton(QWidget *window, const QString &caption)
{
    for (QToolButton *button : window->findChildren<QToolButton *>())
        if (button->text() == caption)
            return button;
    return nullptr;
}

} // namespace

class TestFormZW_Jzpz : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterAccounting(); }

    void entry_data()
    {
        // The kind travels as an int, a type the test data table knows without further
        // registration.
        QTest::addColumn<int>("kind");
        QTest::newRow("sqlite") << int(db::SQLite);
        QTest::newRow("pg") << int(db::PostgreSQL);
    }
    void entry()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        testing::AccountSet &set = f.set;
        // Declared after the fixture, so it is destroyed first, while the connection and the
        // pickers still exist.
        std::unique_ptr<TFormZW_Jzpz> window(f.open());
        QVERIFY(window);
        windowtests::click(*window, "tbADD");
        // The number exists as soon as the voucher is added, before a save. It is kept to look up
        // the stored rows later, since deleting empties the box.
        const QString id = window->Edit_ID->text();
        QVERIFY(!id.isEmpty());
        QCOMPARE(window->DBComboBox_PZZ->currentText(), QString("记帐"));
        QCOMPARE(window->DBEdit_FJS->text(), QString("1"));
        grid::DataGrid *grid = window->DBGridEh1;

        // One summary found by its initials; a partner account takes the item chosen for it.
        typeLine(grid, "SHK", "1001", "JFJE", "100");
        // Only the code 1001 was typed; the name is looked up in the chart of accounts that comes
        // with the Formal base data.
        QCOMPARE(window->SQL_MX["KMQC"].asString(), QString("库存现金"));
        lineButton(window.get(), "+")->click();
        QCOMPARE(window->SQL_MX["ZY"].asString(), QString("收货款")); // the remembered summary
        typeLine(grid, {}, "1122", "DFJE", "60");
        QCOMPARE(f.auxKinds, QStringList{"DW"});
        // The item chosen is C01, so the account code becomes 1122 + C01 = 1122C01. The first
        // level keeps the plain 1122, the second takes the joined code, the name shows both, and
        // DWBM holds the partner's code alone.
        for (auto [field, value] : {std::pair{"KMBM", "1122C01"}, std::pair{"KM1BM", "1122"}, std::pair{"KM2BM", "1122C01"},
                                    std::pair{"KMQC", "应收账款 - 张三(C01)"}, std::pair{"DWBM", "C01"}})
            QCOMPARE(window->SQL_MX[field].asString(), QString(value));
        QCOMPARE(footer(grid, "JFJE"), QString("100.00"));
        QCOMPARE(footer(grid, "DFJE"), QString("60.00"));

        // Messages gather until cleared, so they are emptied before each action to compare just
        // what that action said.
        set.ui().clear();
        windowtests::click(*window, "tbSave");
        QCOMPARE(set.ui().texts(), QStringList{"借方和贷方金额合计不相等！"});
        // The refusal comes before anything is written: not even the voucher's header may be in
        // the table.
        QVERIFY(f.stored("select count(*) from JZPZ_ZB where ID=:ID", id).toInt() == 0);

        // 自动找平 appends the difference as a credit line with the remembered summary and no account.
        window->btBalance->click();
        // The debit is 100 and the credit 60, so the third line gets 100 - 60 = 40 as credit and
        // the credit total rises to 100.
        QCOMPARE(window->SQL_MX.recordCount(), 3);
        QCOMPARE(window->SQL_MX["DFJE"].asFloat(), 40.0);
        QVERIFY(window->SQL_MX["KMBM"].asString().isEmpty());
        QCOMPARE(footer(grid, "DFJE"), QString("100.00"));
        // Several summaries match "S": the list opens filtered; a code not in the chart opens the accounts.
        windowtests::typeIntoCell(grid, "ZY", "S");
        // The earlier "SHK" matched a single summary and was resolved without the list, so this is
        // the one filter noted so far.
        QCOMPARE(f.summaryFilters, QStringList{"S"});
        QCOMPARE(window->SQL_MX["ZY"].asString(), QString("收现金"));
        windowtests::typeIntoCell(grid, "KMBM", "9999");
        QCOMPARE(f.accountClasses, QStringList{"1"});
        // The picker's answer, 1002, takes the place of the unknown 9999 and brings its name with
        // it. The balancing line thereby gets the account it lacked.
        QCOMPARE(window->SQL_MX["KMQC"].asString(), QString("银行存款"));

        set.ui().clear();
        windowtests::click(*window, "tbSave");
        QCOMPARE(set.ui().texts(), QStringList{"保存成功！"});
        QCOMPARE(f.stored("select count(*) from JZPZ_MX where ID=:ID", id).toInt(), 3);
        // Lines are numbered from 1 in the order they were entered, so XH 3 is the balancing line
        // with the account from the picker.
        QCOMPARE(f.stored("select KMBM from JZPZ_MX where ID=:ID and XH=3", id).toString(), QString("1002"));
        QCOMPARE(f.stored("select PZZ from JZPZ_ZB where ID=:ID", id).toString(), QString("记帐"));

        set.ui().clear();
        window->btOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"审核通过成功！"});
        QCOMPARE(f.stored("select SH from JZPZ_ZB where ID=:ID", id).toString(), QString("T"));
        // Approval locks the header fields and swaps the two buttons: approving is no longer
        // offered, un-approving is.
        QVERIFY(!window->DateTimePicker_RQ->isEnabled() && !window->DBComboBox_PZZ->isEnabled() && !window->DBEdit_FJS->isEnabled());
        QVERIFY(!window->btOK->isEnabled() && window->btNotOK->isEnabled());
        // The + button, the hot key and the balance button are all tried on the approved voucher;
        // the count staying at 3 shows that none of them added a line.
        lineButton(window.get(), "+")->click();
        window->RunHotKey(801);
        window->btBalance->click();
        QCOMPARE(window->SQL_MX.recordCount(), 3);
        set.ui().clear();
        windowtests::click(*window, "tbDelete");
        QCOMPARE(set.ui().texts(), QStringList{"该单已审核通过，不能删除！"});

        // Printed while still approved. The account is expected with its joined partner name, as
        // the grid shows it, and the page's whole text is reported if something is absent.
        const testing::PrintedPage page = testing::PrintFirstPage(window->tbPrint, set.ui());
        QVERIFY2(page.printed, qPrintable(page.text));
        QVERIFY2(page.text.contains("记帐凭证") && page.text.contains("应收账款 - 张三(C01)") && page.text.contains(id),
                 qPrintable(page.text));
        // Taken for one kind only, since both would be saved under the same name.
        if (!testing::ScreenshotFolder().isEmpty() && kind == db::SQLite)
            QVERIFY(testing::SaveScreenshot(*window, "FormZW_Jzpz"));

        set.ui().clear();
        window->btNotOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"取消审核成功！"});
        QVERIFY(window->DBComboBox_PZZ->isEnabled());

        // The number box left empty by the delete; the voucher gone with its lines.
        set.ui().answer(ui::Answer::Yes);
        // Clearing drops the recorded messages but not the Yes queued just before, which still
        // answers the question below.
        set.ui().clear();
        windowtests::click(*window, "tbDelete");
        // The extra parentheses keep the macro from reading the comma inside the braces as a
        // separator between its arguments.
        QCOMPARE(set.ui().texts(), (QStringList{"您确信要删除该单吗?", "删除成功！"}));
        QVERIFY(window->Edit_ID->text().isEmpty());
        QCOMPARE(f.stored("select count(*) from JZPZ_MX where ID=:ID", id).toInt(), 0);
    }

    // Un-approving a machine voucher is refused even for the administrator; an un-approval whose
    // write fails (the voucher deleted elsewhere) is reported and changes nothing shown.
    void unapproval_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("deletedElsewhere");
        QTest::addColumn<QString>("message");
        // The origin decides how far un-approval gets: "XSD" is stopped as a machine voucher,
        // while "SG" passes that check and reaches the write, which then finds no voucher.
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            QTest::newRow(qPrintable(k + "machine voucher")) << kind << "XSD" << false << "该凭证是机制凭证,不能在此取消审核！";
            QTest::newRow(qPrintable(k + "write fails")) << kind << "SG" << true << "取消审核失败！原因：该凭证已被其他用户删除！";
        }
    }
    void unapproval()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, origin);
        QFETCH(bool, deletedElsewhere);
        QFETCH(QString, message);
        Fixture f(kind);
        // Stored as already approved, with the current operator as both maker and approver, so the
        // rows differ in nothing but the origin and the later deletion.
        f.set.insert("JZPZ_ZB", {{"ID", "V1"}, {"RQ", QDate(2024, 3, 15).startOfDay()}, {"PZZ", "记帐"}, {"FJS", 1}, {"DJLX", origin},
                                 {"ZDR", CurrentOperatorName}, {"SH", "T"}, {"SHR", CurrentOperatorName}});
        // Written straight to the table, so a single debit line will do; the window's balance
        // check applies to saving.
        f.set.insert("JZPZ_MX", {{"ID", "V1"}, {"XH", 1}, {"ZY", "销售"}, {"KMBM", "1001"}, {"KMQC", "库存现金"}, {"JFJE", 5}, {"DFJE", 0}});
        std::unique_ptr<TFormZW_Jzpz> window(f.open());
        QVERIFY(window);
        window->Edit_ID->setFocus();
        QTest::keyClicks(window->Edit_ID, "V1");
        // Return in the number box loads the voucher, header and lines.
        QTest::keyClick(window->Edit_ID, Qt::Key_Return);
        QCOMPARE(window->SQL_MX.recordCount(), 1);
        QCOMPARE(footer(window->DBGridEh1, "JFJE"), QString("5.00"));
        // Must come after the load: the window goes on showing an approved voucher whose header no
        // longer exists.
        if (deletedElsewhere)
            QVERIFY(f.set.connection().exec("delete from JZPZ_ZB where ID='V1'"));
        f.set.ui().clear();
        window->btNotOK->click();
        QCOMPARE(f.set.ui().texts(), QStringList{message});
        // After either refusal the window keeps its approved state: un-approving is still offered
        // and the voucher word stays locked.
        QVERIFY(window->btNotOK->isEnabled() && !window->DBComboBox_PZZ->isEnabled());
    }

    // 后翻 and 前翻 (the buttons and Ctrl+↓/↑) step to the stored neighbours and load them.
    void priorAndNext()
    {
        Fixture f(db::SQLite);
        // Each line carries its voucher's number as summary, so the checks below show that the
        // lines changed along with the header.
        for (const char *id : {"V1", "V2"}) {
            f.set.insert("JZPZ_ZB", {{"ID", id}, {"RQ", QDate(2024, 3, 15).startOfDay()}, {"PZZ", "记帐"}, {"FJS", 1}, {"DJLX", "SG"},
                                     {"ZDR", CurrentOperatorName}, {"SH", "F"}});
            f.set.insert("JZPZ_MX", {{"ID", id}, {"XH", 1}, {"ZY", id}, {"KMBM", "1001"}, {"KMQC", "库存现金"}, {"JFJE", 5}, {"DFJE", 0}});
        }
        std::unique_ptr<TFormZW_Jzpz> window(f.open());
        window->showDocumentNumber("V1");
        window->btNext->click();
        QCOMPARE(window->Edit_ID->text(), QString("V2"));
        QCOMPARE(window->SQL_MX["ZY"].asString(), QString("V2"));
        // The grid has the focus here, so the shortcut is tried in the place where the arrow keys
        // would otherwise move between lines.
        window->DBGridEh1->setFocus();
        QTest::keyClick(window.get(), Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(window->Edit_ID->text(), QString("V1"));
        QCOMPARE(window->SQL_MX["ZY"].asString(), QString("V1"));
    }

    // Closing with a line being typed asks first; No keeps the window open.
    void closingAsks()
    {
        Fixture f(db::SQLite);
        std::unique_ptr<TFormZW_Jzpz> window(f.open());
        windowtests::click(*window, "tbADD");
        windowtests::typeIntoCell(window->DBGridEh1, "ZY", "收货款");
        f.set.ui().answer(ui::Answer::No);
        f.set.ui().clear();
        // close() returns false when the window declines to close, which is what the queued No
        // brings about.
        QVERIFY(!window->close());
        QCOMPARE(f.set.ui().texts(), QStringList{"数据还没有保存，您确信要退出吗？"});
        QVERIFY(window->isVisible());
    }

    // The modal twin loads the voucher given to it and speaks its own texts.
    void twin()
    {
        Fixture f(db::SQLite);
        // The two lines balance at 5.00 each, so the totals do not stand in the way of the
        // approval below.
        f.set.insert("JZPZ_ZB", {{"ID", "V2"}, {"RQ", QDate(2024, 3, 15).startOfDay()}, {"PZZ", "记帐"}, {"FJS", 1}, {"DJLX", "SG"},
                                 {"ZDR", CurrentOperatorName}, {"SH", "F"}});
        f.set.insert("JZPZ_MX", {{"ID", "V2"}, {"XH", 1}, {"ZY", "折旧"}, {"KMBM", "1001"}, {"KMQC", "库存现金"}, {"JFJE", 5}, {"DFJE", 0}});
        f.set.insert("JZPZ_MX", {{"ID", "V2"}, {"XH", 2}, {"ZY", "折旧"}, {"KMBM", "1002"}, {"KMQC", "银行存款"}, {"JFJE", 0}, {"DFJE", 5}});
        // The caller owns the dialog. It is shown without a modal loop, so the test keeps control
        // and can drive it step by step.
        std::unique_ptr<TFormZW_JzpzShow> dialog(TFormZW_JzpzShow::CreateForDoc(nullptr, "V2"));
        windowtests::showActive(*dialog);
        QCOMPARE(dialog->SQL_MX.recordCount(), 2);
        QCOMPARE(footer(dialog->DBGridEh1, "DFJE"), QString("5.00"));
        dialog->DBComboBox_PZZ->setFocus();
        dialog->DBComboBox_PZZ->lineEdit()->selectAll();
        // Empties the voucher word through the editor, which the save must refuse before it writes
        // anything.
        QTest::keyClick(dialog->DBComboBox_PZZ->lineEdit(), Qt::Key_Delete);
        f.set.ui().clear();
        windowtests::click(*dialog, "tbSave");
        QCOMPARE(f.set.ui().texts(), QStringList{"还没有填写[凭证字]呢！"});
        dialog->DBComboBox_PZZ->lineEdit()->insert("转"); // as an input method hands it over
        f.set.ui().clear();
        // Approves without a separate save in between; finding 转 in the table afterwards proves
        // that approving stored the edited word too.
        dialog->btOK->click();
        QCOMPARE(f.set.ui().texts(), QStringList{"审核通过成功！"});
        QCOMPARE(f.stored("select PZZ from JZPZ_ZB where ID=:ID", "V2").toString(), QString("转"));
        f.set.ui().clear();
        windowtests::click(*dialog, "tbDelete");
        // The entry window says 该单 in the same situation; the twin has its own wording, so the two
        // texts must not be merged without changing a test.
        QCOMPARE(f.set.ui().texts(), QStringList{"该记帐凭证已审核通过，不能删除！"});
    }
};

QTEST_MAIN(TestFormZW_Jzpz)
#include "tst_formzw_jzpz.moc"
