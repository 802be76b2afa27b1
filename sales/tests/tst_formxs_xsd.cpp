// The sales delivery window driven offscreen through its controls on both database kinds: loading
// by number, the rights, a new document, the approval state, the hot keys, the settings and closing.
#include "sales/forms/FormXS_XSD.h"

#include "core/DocumentOpener.h"
#include "core/Pickers.h"
#include "core/PrintFormats.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "masterdata/tests/WindowDriving.h"
#include "platform/grid/DataGrid.h"
#include "sales/forms/SalesModule.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QtTest>

namespace {

// Already quoted and comma-separated, the form loginEmployee takes for the document rights; tests
// that need one right alone write it out instead.
const QString Rights = "'XSD1','XSD2'"; // See and Add

// Focus and clear come first so that the typed text replaces what the box held. The closing Return
// commits it: the number box then loads a document and the barcode box takes in goods, so a test
// runs the same path as a user.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Writes straight to the tables, so it has to run before the window loads the number. Lines are
// numbered from 1 with goods G1, G2 and so on, and each quantity equals its line number: two lines
// carry 1 and 2, three in sum. Passing 0 gives a header without lines. No price or amount is set,
// which leaves the amount total empty.
void addDelivery(testing::AccountSet &set, const QString &id, const QString &maker, const QString &approved, int lines = 1)
{
    set.insert("XSD_ZB", {{"ID", id}, {"RQ", QDate(2026, 5, 1)}, {"ZDR", maker}, {"SH", approved}, {"DWBM", "K1"}, {"DWMC", "甲客户"},
                          {"ZDZK", 100}, {"PJLX", "1"}, {"PJHM", "F001"}});
    for (int xh = 1; xh <= lines; ++xh)
        set.insert("XSD_MX", {{"ID", id}, {"XH", xh}, {"SPBM", QString("G%1").arg(xh)}, {"SL", xh}});
}

// A formal set (its hot keys, other rights' names and cash method 01) with a customer.
void prepare(testing::AccountSet &set)
{
    // The balance of 120.5 is the one the loading test expects to see as 120.50 once a delivery of
    // K1 is open.
    set.insert("BM_WLDW", {{"BM", "K1"}, {"MC", "甲客户"}, {"DWLX", 4}, {"QY_FLAG", "T"}, {"YUSYE", 5}, {"YINSYE", 120.5}, {"YINFYE", 0}});
    // These three are globals that a new document copies into its header, so the new-document test
    // finds 01, K1 and POS-7 there. Setting them for each test keeps a value changed elsewhere
    // from leaking in.
    DefaultSettlement = "01";
    DefaultCustomer = "K1";
    HostName = "POS-7";
}

// The one window, shown and active so that keys reach it.
QPointer<TFormXS_XSD> openWindow()
{
    // A missing window or one of another class gives a null pointer here. QPointer also turns null
    // by itself when the window is deleted, which the closing tests rely on to tell a refused
    // close from an accepted one.
    QPointer<TFormXS_XSD> window = qobject_cast<TFormXS_XSD *>(ShowChildWindow("TFormXS_XSD"));
    if (window) {
        window->show();
        window->activateWindow();
        // An inactive window only produces a warning and the test goes on. Later checks on the
        // focus widget may then fail, and this warning in the log explains why.
        if (!QTest::qWaitForWindowActive(window))
            qWarning("the delivery window did not become active");
    }
    return window;
}

// Typing with Return loads even when the number is the one already open, unlike merely leaving the
// box, so tests also call this to reread a delivery they changed in the database.
void load(TFormXS_XSD &window, const QString &id)
{
    typeInto(window.Edit_ID, id);
}

// Deletes the window on every way out of a test, including the early return of a failed check. It
// keeps a reference to the test's own QPointer, so a window that is already gone reads as null and
// the delete does nothing. Declare it after the account set and the window pointer: destruction
// runs backwards, so the window goes while its database connection still exists.
struct WindowCloser {
    QPointer<TFormXS_XSD> &window;
    ~WindowCloser() { delete window.data(); }
};

} // namespace

class TestFormXS_XSD : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests, because openWindow asks for the window by its class name and
    // OpenDocument by the header table's name.
    void initTestCase() { RegisterSales(); }

    // Leaving the number box twice loads once; typing again reloads; the document opener brings
    // the one window with the number.
    void loadsOnceAndByOpener_data() { testing::addKindRows(); }
    void loadsOnceAndByOpener()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        addDelivery(set, "S1", "管理员", "F", 2);
        addDelivery(set, "S2", "管理员", "F");
        // Puts the old number of decimals back on any exit, a failed check included, since the
        // setting is a global shared with the tests that follow.
        const QScopedValueRollback quantityDecimals(QtyDecimals, 3);
        QPointer<TFormXS_XSD> window = openWindow();
        WindowCloser closer{window};
        QVERIFY(window);

        load(*window, "S1");
        QVERIFY(window->headerOpen());
        QCOMPARE(window->DBEdit_DWMC->text(), QString("甲客户"));
        QCOMPARE(window->Edit_YINSYE->text(), QString("120.50"));
        QCOMPARE(window->ComboBox_PJLX->currentIndex(), 1);
        QCOMPARE(window->SQL_MX.recordCount(), 2);
        // Footers: the quantity at its decimals, a zero sum shown empty, 12 wide.
        const auto footer = [&](const char *field) { return window->DBGridEh1->footerText(window->DBGridEh1->columnOf(field)); };
        // Quantities 1 and 2 add up to 3, written with the three decimals set above as 3.000;
        // those five characters are then padded with seven blanks on the left to reach 12.
        QCOMPARE(footer("SL"), QString("3.000").rightJustified(12));
        QCOMPARE(footer("JE").trimmed(), QString());
        QCOMPARE(footer("SPMC"), QString("合计(记录:2)"));
        // Posting changes the window's dataset but not the stored row, as the reload below brings
        // F001 back. The text "edited" therefore works as a marker: it survives as long as no load
        // has happened.
        window->SQL_ZB.edit();
        window->SQL_ZB["PJHM"].setValue("edited");
        window->SQL_ZB.post();
        window->Edit_IDExit(); // left again: nothing reloads
        QCOMPARE(window->SQL_ZB["PJHM"].asString(), QString("edited"));
        load(*window, "S1"); // typed again: loaded again
        QCOMPARE(window->SQL_ZB["PJHM"].asString(), QString("F001"));

        // Setting the text without Return loads nothing, yet the footer and the balance disappear
        // at once, so the figures of S1 do not stand beside a number they do not belong to.
        window->Edit_ID->setText("S");
        QVERIFY(!window->DBGridEh1->isFooterVisible() && window->Edit_YINSYE->text().isEmpty());
        OpenDocument("XSD_ZB", "S2");
        // Comparing pointers shows that the opener reused the open window and did not create a
        // second one.
        QCOMPARE(qobject_cast<TFormXS_XSD *>(ChildWindowInstance("TFormXS_XSD")), window.data());
        QCOMPARE(window->Edit_ID->text(), QString("S2"));
        QCOMPARE(window->SQL_ZB["ID"].asString(), QString("S2"));
        QCOMPARE(window->SQL_MX.recordCount(), 1);
        QVERIFY(set.ui().texts().isEmpty());
    }

    // Refusals show the rights' messages and load nothing.
    void rights_data()
    {
        // An empty message column means that no box may appear. The number NEW1 belongs to no
        // delivery: entering an unknown number counts as starting a new one, which is why that row
        // is refused for lack of the Add right and not as a document that was not found.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("docRights");
        QTest::addColumn<QString>("otherRights");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("loaded");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            // Returns a pointer because a plain lambda return type would drop the reference and
            // try to copy QTestData, which cannot be copied. This is why each row below starts
            // with an asterisk.
            const auto row = [&](const char *name) { return &QTest::newRow(qPrintable(prefix + name)); };
            *row("no See right") << kind << "'XSD2'" << "" << "OWN" << "对不起，您没有该单据的[查看权]！" << false;
            *row("another's without SEE_ALL_DJ") << kind << Rights << "" << "OTHER" << "对不起，您没有[查看他人单据]！" << false;
            *row("another's with SEE_ALL_DJ") << kind << Rights << "'SEE_ALL_DJ'" << "OTHER" << "" << true;
            *row("unknown without Add") << kind << "'XSD1'" << "" << "NEW1" << "对不起，您没有该单据的[新增权]！" << false;
            *row("own document") << kind << "'XSD1'" << "" << "OWN" << "" << true;
        }
    }
    void rights()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, docRights);
        QFETCH(QString, otherRights);
        QFETCH(QString, number);
        QFETCH(QString, message);
        QFETCH(bool, loaded);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        // Ownership goes by the maker's name in the header: OWN carries the name that logs in
        // below, OTHER a different one.
        addDelivery(set, "OWN", "李四", "F");
        addDelivery(set, "OTHER", "张三", "F");
        // The login replaces the set's default user and comes before the window opens, so that
        // both the window and the load see the rights of this row.
        set.loginEmployee("0101", "李四", "11", {}, docRights, {}, otherRights);
        QPointer<TFormXS_XSD> window = openWindow();
        WindowCloser closer{window};

        load(*window, number);
        // Only the part before the first line break is compared, so further lines of a message do
        // not matter. With no message, value(0) gives an empty string, which matches the rows that
        // expect none.
        QCOMPARE(set.ui().texts().value(0).section(QRegularExpression("[\r\n]"), 0, 0), message);
        QCOMPARE(window->headerOpen(), loaded);
        // A refusal also empties the number box, so no number is left standing without its
        // document.
        QCOMPARE(window->Edit_ID->text(), loaded ? number : QString());
        QCOMPARE(window->SQL_MX.isActive(), loaded);
    }

    // 新增 starts a document with the new-header defaults, one empty line and the cursor on the
    // line's second column; it is saved by nobody yet, so closing asks and No keeps it.
    void newDocument_data() { testing::addKindRows(); }
    void newDocument()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        // Pinned to the local date so that the date box of the new document can be compared with a
        // known value further down.
        ServerToday = QDate::currentDate();
        QPointer<TFormXS_XSD> window = openWindow();
        WindowCloser closer{window};

        window->tbADD->click();
        QVERIFY(!window->Edit_ID->text().isEmpty());
        // A reference into the window, valid only as long as the window lives; the closing step
        // below must therefore leave it alive.
        db::Dataset &header = window->SQL_ZB;
        QVERIFY(window->headerOpen());
        QCOMPARE(header["ZDR"].asString(), QString("管理员"));
        // 100 is the full price, so a new document starts without a discount on the whole.
        QCOMPARE(header["ZDZK"].asFloat(), 100.0);
        QCOMPARE(header["JSFSBM"].asString(), QString("01"));
        QCOMPARE(header["JQH"].asString(), QString("POS-7"));
        QCOMPARE(header["SH"].asString(), QString("F"));
        QCOMPARE(header["LX"].asString(), QString("零售"));
        QCOMPARE(header["DWBM"].asString(), QString("K1"));
        QCOMPARE(window->DBEdit_ZDR->text(), QString("管理员"));
        // The header default supplies just the code 01; the name shown here is that of the set's
        // own settlement method.
        QCOMPARE(window->DBEdit_JSFSMC->text(), QString("现金"));
        QCOMPARE(window->SQL_MX.recordCount(), 1);
        QVERIFY(window->SQL_MX["SPBM"].isNull());
        // Column 1 is the second one, counted from 0, and row 0 is the one empty line.
        QCOMPARE(window->DBGridEh1->currentIndex().column(), 1);
        QCOMPARE(window->DBGridEh1->currentIndex().row(), 0);
        QVERIFY(window->state().isNew);
        QCOMPARE(window->DateTimePicker_RQ->date(), ServerToday);
        // The two buttons mirror the approval flag: btOK is usable while SH is F, btNotOK once it
        // is T.
        QVERIFY(window->btOK->isEnabled() && !window->btNotOK->isEnabled());
        QVERIFY(window->Edit_Codebar->isEnabled());

        // The answer has to be queued before close(), because the question is asked and answered
        // inside that call.
        set.ui().answer(ui::Answer::No);
        window->close();
        // An accepted close would delete the window and turn the pointer null, so a live pointer
        // shows that No stopped the closing.
        QVERIFY(window);
        QCOMPARE(set.ui().texts(), QStringList{"数据还没有保存，您确信要退出吗？"});
        QCOMPARE(set.ui().shown().value(0).caption, QString("提示"));
        QVERIFY(window->headerOpen());
        // The header with its number exists in the window's dataset alone; no row reaches the
        // table without a save.
        QCOMPARE(set.scalar("select count(*) from XSD_ZB").toInt(), 0);
    }

    // An approved document opens read-only: only the hot keys that act always, or on any open
    // document, still act.
    void approvedDocument_data() { testing::addKindRows(); }
    void approvedDocument()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        ServerToday = QDate::currentDate();
        // D1 is open for changes and D2 approved with two lines. Having both lets the test step
        // between them and see the controls lock and unlock.
        addDelivery(set, "D1", "管理员", "F");
        addDelivery(set, "D2", "管理员", "T", 2);
        QPointer<TFormXS_XSD> window = openWindow();
        WindowCloser closer{window};
        int chooserRuns = 0;
        // Adds the result of the comparison, 1 or 0, so that only a call for this document's short
        // name counts.
        PrintFormatChooser = [&](const QString &, const QString &shortName, QWidget *) { chooserRuns += shortName == "XSD"; };

        load(*window, "D2");
        QVERIFY(window->approved());
        // Checks the controls in a loop so that a failure names the one that was still enabled.
        for (QWidget *control : std::initializer_list<QWidget *>{window->DBEdit_DWBM, window->SpeedButton_DW, window->DateTimePicker_RQ,
                                                                 window->DBLookupComboBox_BM, window->DBEdit_TJE, window->DBEdit_SK,
                                                                 window->Edit_Codebar, window->btOK})
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        QVERIFY(window->btNotOK->isEnabled());
        const int spbm = window->DBGridEh1->columnOf("SPBM"), sl = window->DBGridEh1->columnOf("SL");
        QVERIFY(window->DBGridEh1->isColumnReadOnly(spbm) && window->DBGridEh1->isColumnReadOnly(sl));
        // Moving to the second line rules out another reason for the delete key to do nothing:
        // right after opening, 801 leaves the lines alone even in an editable delivery.
        window->SQL_MX.setRecNo(2);
        // Both methods report the refusal by returning false, and the hot keys below run into the
        // same lock. None of these attempts shows a message, as the check on the texts confirms.
        QVERIFY(!window->InsertLine());
        QVERIFY(!window->DeleteCurrentLine());
        window->RunHotKey(402); // the goods picker
        window->RunHotKey(801); // delete the line
        QCOMPARE(window->SQL_MX.recordCount(), 2);
        QVERIFY(set.ui().texts().isEmpty());

        // Printing changes no line, so its key still acts on an approved document.
        window->RunHotKey(421);
        QCOMPARE(chooserRuns, 1);
        // Focus starts in the grid so that hot key 101 really has to move it to the number box.
        window->DBGridEh1->setFocus();
        window->RunHotKey(101);
        QCOMPARE(QApplication::focusWidget(), window->Edit_ID);
        // 701 steps back to D1 and 702 forward to D2. The lock is worked out again for each
        // document loaded: D1 gives back the barcode box, btOK and the goods-code column that D2
        // had blocked.
        window->RunHotKey(701);
        QCOMPARE(window->Edit_ID->text(), QString("D1"));
        QVERIFY(!window->approved() && window->Edit_Codebar->isEnabled() && window->btOK->isEnabled());
        QVERIFY(!window->DBGridEh1->isColumnReadOnly(spbm));
        window->RunHotKey(702);
        QCOMPARE(window->Edit_ID->text(), QString("D2"));
        PrintFormatChooser = {};
    }

    // 801 deletes nothing right after opening; 409 asks for the discount (only with SJTZ); a key
    // the hot-key table binds only for the counter does nothing here; hot keys beat mnemonics.
    void hotKeysThroughTheKeyboard_data()
    {
        // The discount column is what the header must hold afterwards, starting from a stored 90.
        // Text that is no number gives 100, 85.555 is rounded to two decimals as 85.56, and
        // without the right no question is asked and 90 stays.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("otherRights");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("prompts");
        QTest::addColumn<double>("discount");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            const auto row = [&](const char *name) { return &QTest::newRow(qPrintable(prefix + name)); };
            *row("not a number") << kind << "'SJTZ'" << "abc" << 1 << 100.0;
            *row("rounded") << kind << "'SJTZ'" << "85.555" << 1 << 85.56;
            *row("without SJTZ") << kind << "" << "70" << 0 << 90.0;
        }
    }
    void hotKeysThroughTheKeyboard()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, otherRights);
        QFETCH(QString, answer);
        QFETCH(int, prompts);
        QFETCH(double, discount);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        addDelivery(set, "S1", "李四", "F", 2);
        // 90 differs from the default of 100, so an untouched discount can be told from one reset
        // by invalid input. The change has to precede the load that reads it.
        set.connection().exec("update XSD_ZB set ZDZK=90");
        // The hot-key table is changed before the login and the window, so that neither has worked
        // with the old binding.
        set.connection().exec("update GG_KEY_HOT set RANGE='XSD_POS,' where XH=404"); // Ctrl+F only at the counter
        set.loginEmployee("0101", "李四", "11", {}, Rights, {}, otherRights);
        QPointer<TFormXS_XSD> window = openWindow();
        WindowCloser closer{window};
        load(*window, "S1");

        window->Edit_Codebar->setFocus();
        QTest::keyClick(window->Edit_Codebar, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(window->SQL_MX.recordCount(), 2); // the lines were just opened
        // An explicit move to a line is what makes the same key delete. G1 remains afterwards, so
        // the line removed was the second.
        window->SQL_MX.setRecNo(2);
        QTest::keyClick(window->Edit_Codebar, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(window->SQL_MX.recordCount(), 1);
        QCOMPARE(window->SQL_MX["SPBM"].asString(), QString("G1"));

        // The answer is queued only where a question is expected, so the row without the right
        // leaves no unused answer behind.
        if (prompts)
            set.ui().input(answer);
        QTest::keyClick(window->Edit_Codebar, Qt::Key_F8);
        // Counts input boxes that match in kind, caption and text. The row without the right must
        // end at 0, which shows that the question itself was withheld and not just its result
        // ignored.
        int shownPrompts = 0;
        for (const ui::ShownBox &box : set.ui().shown())
            shownPrompts += box.kind == "input" && box.caption == "整单折扣" && box.text == "请输入整单折扣：";
        QCOMPARE(shownPrompts, prompts);
        QCOMPARE(window->SQL_ZB["ZDZK"].asFloat(), discount);

        // Drops the boxes recorded so far, so that the empty list below speaks for Ctrl+F alone.
        set.ui().clear();
        QTest::keyClick(window->Edit_Codebar, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(set.ui().texts().isEmpty());

        // Alt+D is the number box's hot key before it is the mnemonic of 删除[&D].
        QTest::keyClick(window->Edit_Codebar, Qt::Key_D, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), window->Edit_ID);
        QVERIFY(set.ui().texts().isEmpty());
    }

    // A section's department stocks from its parent: the stock department, its only warehouse
    // and the department's employees follow the department box; the remark takes Ctrl+Enter.
    void departmentAndRemark_data() { testing::addKindRows(); }
    void departmentAndRemark()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        // A global switch that limits the employee box to the chosen department; it is set before
        // the window opens and turned off again once the box has been checked.
        LimitEmployeesByDept = true;
        // Department 0201 is a section below store 02, its parent in FL. The warehouse belongs to
        // the store by its BMBM of 02, although its own code begins with 0201. Of the two
        // employees, E1 works in the section and E2 in department 03.
        set.insert("BM_BM", {{"BM", "02"}, {"MC", "一店"}, {"CC", 1}, {"FL", "*"}, {"LX", "门店"}, {"QY_FLAG", "T"}});
        set.insert("BM_BM", {{"BM", "0201"}, {"MC", "家电柜"}, {"CC", 2}, {"FL", "02"}, {"LX", "科室"}, {"QY_FLAG", "T"}});
        set.insert("BM_CK", {{"BM", "0201K"}, {"MC", "一店仓库"}, {"BMBM", "02"}, {"QY_FLAG", "T"}});
        set.insert("BM_YG", {{"BM", "E1"}, {"MC", "王营业"}, {"BMBM", "0201"}, {"QY_FLAG", "T"}});
        set.insert("BM_YG", {{"BM", "E2"}, {"MC", "赵会计"}, {"BMBM", "03"}, {"QY_FLAG", "T"}});
        addDelivery(set, "S1", "管理员", "F");
        QPointer<TFormXS_XSD> window = openWindow();
        WindowCloser closer{window};
        load(*window, "S1");

        const int section = window->DBLookupComboBox_BM->findData("0201");
        QVERIFY(section >= 0);
        // Qt emits activated only when a user picks an entry, not on setCurrentIndex, so the next
        // line sends the signal by hand to run the window's handler.
        window->DBLookupComboBox_BM->setCurrentIndex(section);
        emit window->DBLookupComboBox_BM->activated(section);
        QCOMPARE(window->SQL_ZB["BMBM"].asString(), QString("0201"));
        QCOMPARE(window->SQL_ZB["BMMC"].asString(), QString("家电柜"));
        // The document keeps the section 0201 as its department while stock is taken from the
        // parent 02. That store has a single warehouse, so it becomes the fixed one without a
        // choice.
        QCOMPARE(window->state().stockDept, QString("02"));
        QCOMPARE(window->state().fixedWarehouse.code, QString("0201K"));
        // Only E1 is left in the box, since E2 belongs to another department; the item data holds
        // the employee's code.
        QCOMPARE(window->DBLookupComboBox_JBR->count(), 1);
        QCOMPARE(window->DBLookupComboBox_JBR->itemData(0).toString(), QString("E1"));
        LimitEmployeesByDept = false;

        window->DBMemo_BZ->setFocus();
        QTest::keyClicks(window->DBMemo_BZ, "a");
        QTest::keyClick(window->DBMemo_BZ, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClicks(window->DBMemo_BZ, "b");
        // The field is read while the remark box still has the focus, so typed text reaches the
        // header without leaving the box.
        QCOMPARE(window->SQL_ZB["BZ"].asString(), QString("a\nb"));
        // Plain Enter moves the focus on and must not add a line break, hence the unchanged text
        // checked below.
        QTest::keyClick(window->DBMemo_BZ, Qt::Key_Return);
        QVERIFY(QApplication::focusWidget() != window->DBMemo_BZ);
        QCOMPARE(window->DBMemo_BZ->toPlainText(), QString("a\nb"));
    }

    // The other rights shape the window once, for good.
    void rightsShapeTheWindow_data() { testing::addKindRows(); }
    void rightsShapeTheWindow()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        addDelivery(set, "S1", "李四", "F");
        // Both settings ask for something this user has no right to, and they are written before
        // the window opens, when it restores them. The window must fall back to the retail type
        // and hide the check box in spite of them.
        DefaultIni->writeString("XSD", "LX", "批发");
        DefaultIni->writeBool("XSD", "DJ", true);
        // With no other rights granted, the customer, the discount sum, the sale type and the
        // price columns are locked, while the two document rights keep quantity and goods code
        // open.
        set.loginEmployee("0101", "李四", "11", {}, Rights, {}, {});
        QPointer<TFormXS_XSD> window = openWindow();
        WindowCloser closer{window};
        load(*window, "S1");

        QVERIFY(window->DBEdit_DWBM->isReadOnly());
        // Without Qt::TabFocus the Tab key skips the box, so the user does not stop at a field
        // that takes no typing.
        QVERIFY(!(window->DBEdit_DWBM->focusPolicy() & Qt::TabFocus));
        QVERIFY(window->DBEdit_TJE->isReadOnly());
        QVERIFY(!window->ComboBox_LX->isEnabled());
        QCOMPARE(window->ComboBox_LX->currentText(), QString("零售"));
        QVERIFY(window->CheckBox_DJ->isHidden());
        // The list of price columns comes from the program itself, so a column added there is
        // checked here as well, under its own name.
        for (const QString &field : PriceChangeColumns.split(','))
            QVERIFY2(window->DBGridEh1->isColumnReadOnly(window->DBGridEh1->columnOf(field)), qPrintable(field));
        QVERIFY(!window->DBGridEh1->isColumnReadOnly(window->DBGridEh1->columnOf("SL")));
        QVERIFY(!window->DBGridEh1->isColumnReadOnly(window->DBGridEh1->columnOf("SPBM")));

        // Without typing the customer is still picked, or read from a member card.
        set.insert("BM_WLDW", {{"BM", "K2"}, {"MC", "乙客户"}, {"DWLX", 4}, {"QY_FLAG", "T"}});
        // M1 differs from K2 in DWLX, 3 in place of 4, and in SB_FLAG. The state checks below read
        // these as a member with double points. Both rows are added after the load, so the window
        // has to look M1 up when the card is read.
        set.insert("BM_WLDW", {{"BM", "M1"}, {"MC", "会员甲"}, {"DWLX", 3}, {"SB_FLAG", "T"}, {"QY_FLAG", "T"}});
        // Returns K2 only when the window asks with the preselection KH; any other query ends like
        // a cancelled dialog and the name check below fails.
        RegisterPicker(PartnerPicker, PickerKey<CodeChoice, PartnerQuery>::Function([](QWidget *, const PartnerQuery &query) {
                           return query.preselection == "KH" ? std::optional<CodeChoice>(CodeChoice{"K2", "乙客户"}) : std::nullopt;
                       }));
        RegisterPicker(MemberCardInput, PickerKey<MemberCardChoice, NoQuery>::Function([](QWidget *, const NoQuery &) {
                           return std::optional<MemberCardChoice>(MemberCardChoice{"M1", "C0001"});
                       }));
        window->RunHotKey(401);
        QCOMPARE(window->SQL_ZB["DWMC"].asString(), QString("乙客户"));
        window->RunHotKey(408);
        QCOMPARE(window->SQL_ZB["DWBM"].asString(), QString("M1"));
        // The card input hands over just the code M1 and the card number, so the name shown must
        // come from the partner table.
        QCOMPARE(window->DBEdit_DWMC->text(), QString("会员甲"));
        QCOMPARE(window->state().enteredCard, QString("C0001"));
        QVERIFY(window->state().member && window->state().doublePoints);
        RegisterPicker(PartnerPicker, {});
        RegisterPicker(MemberCardInput, {});
    }

    // An out-of-range invoice type restores as 收据; the four settings are written at close.
    void settingsRestoredAndWritten_data() { testing::addKindRows(); }
    void settingsRestoredAndWritten()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        // The value lies outside the box's entries and has to be stored before the window opens,
        // because the window restores its settings then.
        DefaultIni->writeInteger("XSD", "PJLX", 7);
        QPointer<TFormXS_XSD> window = openWindow();
        // No WindowCloser is used, since this test ends with the window closing and deleting
        // itself.
        QVERIFY(window);
        QCOMPARE(window->ComboBox_PJLX->currentIndex(), 0);
        window->ComboBox_PJLX->setCurrentIndex(2);
        window->ComboBox_LX->setCurrentText("批发");
        window->CheckBox_DJ->setChecked(true);
        window->CheckBox_AddUp->setChecked(true);
        window->close();
        // The deletion happens in the event loop after close() returns, so the test keeps
        // processing events until the pointer turns null. From here on only the settings may be
        // read, not the window.
        QTRY_VERIFY(!window);
        QCOMPARE(DefaultIni->readInteger("XSD", "PJLX"), 2);
        QCOMPARE(DefaultIni->readString("XSD", "LX"), QString("批发"));
        QVERIFY(DefaultIni->readBool("XSD", "DJ"));
        QVERIFY(DefaultIni->readBool("XSD", "AddUp"));
        QVERIFY(set.ui().texts().isEmpty());
    }

    // A load that fails on the database says why, empties the box and leaves nothing open.
    void failedLoad_data() { testing::addKindRows(); }
    void failedLoad()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        addDelivery(set, "S1", "管理员", "F");
        QPointer<TFormXS_XSD> window = openWindow();
        WindowCloser closer{window};
        // The header and line tables stay intact, so it is the settlement part alone that fails.
        // The load must then close the datasets that could still be opened and not leave half a
        // delivery on screen.
        QVERIFY(set.connection().exec("drop table XSD_JS"));
        // Makes the connection forget what it knows about the tables, so that no remembered
        // description of the dropped one is used.
        set.connection().invalidateSchema();

        load(*window, "S1");
        // Only the start of the message is fixed; the reason after it comes from the database and
        // differs between the two kinds.
        QVERIFY(set.ui().lastText().startsWith("打开单据失败！原因："));
        QVERIFY(window->Edit_ID->text().isEmpty());
        QVERIFY(!window->SQL_ZB.isActive() && !window->SQL_MX.isActive() && !window->SQL_JS.isActive());
        QVERIFY(!window->btOK->isEnabled());
    }

    // Goods through the barcode box: scanned twice with accumulation on, "+3" for the quantity;
    // the totals follow in the footer; a discount typed on a line that takes none is refused.
    void linesThroughTheBarcodeBox_data() { testing::addKindRows(); }
    void linesThroughTheBarcodeBox()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        // Department 02 owns warehouse 0101, and the stock rows below refer to both. These codes
        // must agree, or the scanned goods would not be found in the delivery's department.
        set.insert("BM_BM", {{"BM", "02"}, {"MC", "一店"}, {"QY_FLAG", "T"}});
        set.insert("BM_CK", {{"BM", "0101"}, {"MC", "一店仓库"}, {"BMBM", "02"}, {"QY_FLAG", "T"}});
        // Both goods sell at 10, cost 4 and have 50 in stock. They differ in DZ_FLAG: G1 takes a
        // discount and N1 does not.
        for (auto [code, barcode, discount] : {std::tuple{"G1", "6901", "T"}, std::tuple{"N1", "6902", "F"}}) {
            set.insert("BM_SP", {{"BM", code}, {"TM", barcode}, {"MC", "商品"}, {"LSJ", 10}, {"RT", 0}, {"QY_FLAG", "T"},
                                 {"DZ_FLAG", discount}, {"JF_FLAG", "T"}, {"ZP_FLAG", "F"}});
            set.insert("KC_KCDTB", {{"BMBM", "02"}, {"CKBM", "0101"}, {"CKMC", "一店仓库"}, {"SPBM", code}, {"KCSL", 50}, {"KYSL", 50}, {"CBJJ", 4}});
        }
        addDelivery(set, "S1", "管理员", "F", 0);
        // Needs no condition, as the set holds this one delivery. It has to come before the load,
        // which reads the department.
        set.connection().exec("update XSD_ZB set BMBM='02', BMMC='一店'");
        QPointer<TFormXS_XSD> window = openWindow();
        WindowCloser closer{window};
        load(*window, "S1");
        window->CheckBox_AddUp->setChecked(true);
        typeInto(window->Edit_Codebar, "6901");
        typeInto(window->Edit_Codebar, "6901");
        // With accumulation on, the second scan raises the quantity of the existing line from 1 to
        // 2 and adds no line.
        QCOMPARE(window->SQL_MX.recordCount(), 1);
        QCOMPARE(window->SQL_MX["SL"].asFloat(), 2.0);
        QVERIFY(window->Edit_Codebar->text().isEmpty());
        // Replaces the quantity and does not add to it: from 2 it goes to 3, so the amount is 3 ×
        // 10 = 30 and not 50.
        typeInto(window->Edit_Codebar, "+3");
        QCOMPARE(window->SQL_MX["JE"].asFloat(), 30.0);
        QCOMPARE(window->SQL_MX["CKBM"].asString(), QString("0101"));
        QCOMPARE(window->DBEdit_ZHJ->text(), QString("30.00"));
        // Three pieces at a cost of 4 each give 12.00, taken from the stock row.
        QCOMPARE(window->DBGridEh1->footerText(window->DBGridEh1->columnOf("XSCB")).trimmed(), QString("12.00"));

        typeInto(window->Edit_Codebar, "6902");
        QCOMPARE(window->SQL_MX.recordCount(), 2);
        window->SQL_MX["ZK"].setText("90"); // as the grid hands a typed cell over
        QCOMPARE(set.ui().lastText(), NoDiscountAllowed);
        QCOMPARE(window->SQL_MX["ZK"].asFloat(), 100.0);
        // An unknown code leaves only a message: two lines remain, and the total stays at 30 + 10
        // = 40.
        typeInto(window->Edit_Codebar, "nothing");
        QCOMPARE(set.ui().lastText(), NoGoodsFound);
        QCOMPARE(window->SQL_MX.recordCount(), 2);
        QCOMPARE(window->DBEdit_ZHJ->text(), QString("40.00"));

        // Accumulation is for scanning: G1 typed into the cell keeps a line of its own although
        // another line already holds it. Its price of 10 lifts the total from 40 to 50.
        QVERIFY(window->InsertLine());
        window->SQL_MX["SPBM"].setText("G1"); // a code typed into the goods-code cell
        QCOMPARE(window->SQL_MX.recordCount(), 3);
        QCOMPARE(window->SQL_MX["SPMC"].asString(), QString("商品"));
        QCOMPARE(window->DBEdit_ZHJ->text(), QString("50.00"));
    }

    // A quantity typed into the grid's cell moves the header's total and the footers with it, and
    // Enter leaves the one line alone.
    void quantityTypedIntoTheGrid_data() { testing::addKindRows(); }
    void quantityTypedIntoTheGrid()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        set.insert("BM_BM", {{"BM", "02"}, {"MC", "一店"}, {"QY_FLAG", "T"}});
        set.insert("BM_CK", {{"BM", "0101"}, {"MC", "一店仓库"}, {"BMBM", "02"}, {"QY_FLAG", "T"}});
        set.insert("BM_SP", {{"BM", "G1"}, {"TM", "6901"}, {"MC", "商品"}, {"LSJ", 10}, {"RT", 0}, {"QY_FLAG", "T"},
                             {"DZ_FLAG", "T"}, {"JF_FLAG", "T"}, {"ZP_FLAG", "F"}});
        set.insert("KC_KCDTB", {{"BMBM", "02"}, {"CKBM", "0101"}, {"CKMC", "一店仓库"}, {"SPBM", "G1"}, {"KCSL", 50}, {"KYSL", 50}, {"CBJJ", 4}});
        addDelivery(set, "S1", "管理员", "F", 0);
        set.connection().exec("update XSD_ZB set BMBM='02', BMMC='一店'");
        QPointer<TFormXS_XSD> window = openWindow();
        WindowCloser closer{window};
        load(*window, "S1");
        typeInto(window->Edit_Codebar, "6901");
        // Goes through the cell editor like a user, where other tests set the dataset field. The
        // scanned quantity of 1 becomes 4, so the amount is 4 × 10 = 40 and the cost 4 × 4 = 16.
        windowtests::typeIntoCell(window->DBGridEh1, "SL", "4");
        QCOMPARE(window->SQL_MX.recordCount(), 1);
        QCOMPARE(window->SQL_MX["SL"].asFloat(), 4.0);
        QCOMPARE(window->DBEdit_ZHJ->text(), QString("40.00"));
        const auto footer = [&](const char *field) { return window->DBGridEh1->footerText(window->DBGridEh1->columnOf(field)).trimmed(); };
        QCOMPARE(footer("XSCB"), QString("16.00"));
        QCOMPARE(footer("JE"), QString("40.00"));
    }

    // The goods picker (hot key 402) needs the department; each chosen code gets a line of its own.
    void goodsPicker_data() { testing::addKindRows(); }
    void goodsPicker()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        set.insert("BM_BM", {{"BM", "02"}, {"MC", "一店"}, {"QY_FLAG", "T"}});
        for (const char *code : {"G1", "G2"}) {
            set.insert("BM_SP", {{"BM", code}, {"TM", code}, {"MC", code}, {"LSJ", 5}, {"QY_FLAG", "T"}, {"DZ_FLAG", "T"}, {"JF_FLAG", "T"}});
            set.insert("KC_KCDTB", {{"BMBM", "02"}, {"CKBM", "0101"}, {"CKMC", "库"}, {"SPBM", code}, {"KCSL", 1}, {"KYSL", 1}, {"CBJJ", 2}});
        }
        // Filled by the picker function below and read after the hot key has run, so it must be
        // declared outside that function.
        StockProductQuery asked;
        RegisterPicker(StockProductPicker, [&](QWidget *, const StockProductQuery &query) -> std::optional<ProductChoice> {
            asked = query;
            return ProductChoice{{"G1", "G2"}};
        });
        addDelivery(set, "S1", "管理员", "F", 1);
        // Empties the goods code of the one line, so that the first chosen code can fill it. This
        // is why two choices end in two lines and not three.
        set.connection().exec("update XSD_MX set SPBM=null");
        QPointer<TFormXS_XSD> window = openWindow();
        WindowCloser closer{window};
        load(*window, "S1");
        window->RunHotKey(402);
        QCOMPARE(set.ui().lastText(), QString("请先填写[部门]！"));
        QCOMPARE(window->SQL_MX.recordCount(), 1);

        // The window does not notice a change made directly in the database, so the number is
        // typed again to bring the department in.
        set.connection().exec("update XSD_ZB set BMBM='02', BMMC='一店'");
        load(*window, "S1");
        window->RunHotKey(402);
        QCOMPARE(asked.department, QString("02"));
        QCOMPARE(window->SQL_MX.recordCount(), 2);
        // Each chosen code comes in with quantity 1 at the price of 5, which makes 10. The current
        // line is the one filled last, G2.
        QCOMPARE(window->SQL_ZB["ZJE"].asFloat(), 10.0);
        QCOMPARE(window->SQL_MX["SPBM"].asString(), QString("G2"));
        RegisterPicker(StockProductPicker, {});
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below it
// because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TestFormXS_XSD)
#include "tst_formxs_xsd.moc"
