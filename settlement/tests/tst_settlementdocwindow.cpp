// The settlement document frame on a small test kind ("CSD", on the shared columns of the shipped
// settlement tables) driven offscreen through its controls on both database kinds, and two
// workstations approving one document at once.
#include "core/DocumentDialogs.h"
#include "settlement/forms/SettlementDocWindow.h"

#include "core/Dictionary.h"
#include "core/HotKeys.h"
#include "core/Numbering.h"
#include "core/PartnerBalances.h"
#include "core/Pickers.h"
#include "core/PrintFormats.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "masterdata/tests/WindowDriving.h"
#include "platform/grid/DataGrid.h"
#include "platform/report/ReportOutput.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <barrier>
#include <thread>

namespace {

const SettlementKind &TestKind()
{
    // A function-local static is built once, at first use, and C++ makes that safe between
    // threads; concurrentApproval calls this from two. ZJE is the amount column of the header, XJS
    // that of the lines.
    static const SettlementKind kind{QStringLiteral("CSD"), QStringLiteral("测试单"), QStringLiteral("ZJE"),
                                     QStringLiteral("XJS")};
    return kind;
}

// The test kind's window: one amount box, lines from a stand-in list, the receivable lowered by
// the amount on approval.
class TestKindWindow : public SettlementDocWindow {
public:
    // The window gets no parent, so whoever creates it owns it; in Frame that is a unique_ptr.
    explicit TestKindWindow(const SettlementFrameOptions &options = {}) : SettlementDocWindow(nullptr, TestKind(), options)
    {
        addAmountBox("ZJE", "实收金额", 331);
    }

    // LoadLines reads this when it runs, so a test sets it before the step that lists the lines,
    // such as typing the partner or clicking tbRefresh.
    QList<double> openAmounts; // what the list filler lists
    // Counts the calls of ApplyEffects. The tests compare it to show that a refused or failed step
    // applied no effect.
    int effectRuns = 0;

protected:
    void LoadLines() override
    {
        db::Dataset &lines = document.lines;
        if (!lines.isActive())
            return;
        // Empties the list from its end; last() reports false once no line is left, which ends the
        // loop.
        while (lines.last())
            lines.remove();
        // A named object, so that it lasts to the end of the method and covers the appending and
        // posting of all the lines; an unnamed temporary would be gone at once.
        const SettlementDocument::LineFill fill(document);
        for (double amount : openAmounts) {
            QVERIFY(document.appendLine());
            lines["DJID"].setValue(QString("D%1").arg(lines.recordCount()));
            lines["XJS"].setValue(amount);
            lines.post();
        }
    }
    // Puts the document's own number into an added line, which gives operatorLines a value to
    // recognise that this hook ran.
    void LineAdded() override { document.lines["DJID"].setValue(document.storedId()); }
    QString LineEntryField() override { return "XJS"; }
    // Approval lowers P1's receivable by the header amount and reversal raises it again: with 80,
    // 100 becomes 20 and then 100. The result goes back to the caller, which needs it to know
    // whether the step succeeded.
    bool ApplyEffects(bool approving) override
    {
        // Counted before the update, so an attempt that fails counts as well.
        ++effectRuns;
        return UpdatePartnerBalance(document.partner, "YINSYE", !approving, false, document.header["ZJE"].asFloat());
    }
};

// The test kind's tables: the shipped receipt tables under its code.
void createTestKindTables(testing::AccountSet &set, int kind)
{
    for (const QString suffix : {"_ZB", "_MX", "_JS"}) {
        const DictTable *shipped = testing::ShippedDictionary().table("SKD" + suffix);
        QVERIFY(shipped);
        // A copy, because the shipped definition is const and shared; just the copy is renamed.
        DictTable table = *shipped;
        table.name = "CSD" + suffix;
        // CreateTableSql gets the database kind, so the same definition yields a table on either
        // database.
        QVERIFY2(set.connection().exec(CreateTableSql(table, kind)), qPrintable(set.connection().lastError()));
    }
}

void fillMasterData(testing::AccountSet &set)
{
    // The print format row of the kind. printAndExport updates it in place, so without it that
    // update would match nothing.
    set.insert("GG_PZ", {{"ShortName", "CSD"}, {"FullName", "测试单"}});
    set.insert("BM_BM", {{"BM", "01"}, {"MC", "总店"}, {"CC", 0}, {"QY_FLAG", "T"}});
    set.insert("BM_BM", {{"BM", "02"}, {"MC", "分店"}, {"CC", 0}, {"QY_FLAG", "T"}});
    // Each department has one employee, E1 in 01 and E2 in 02, so headerChecks can change the
    // department and then needs another handler.
    set.insert("BM_YG", {{"BM", "E1"}, {"MC", "张三"}, {"BMBM", "01"}, {"QY_FLAG", "T"}});
    set.insert("BM_YG", {{"BM", "E2"}, {"MC", "李四"}, {"BMBM", "02"}, {"QY_FLAG", "T"}});
    // LLBM and LLR are the department and the handler the window fills in when this partner is
    // chosen. The receivable of 100 is the starting point of the balance checks in the tests
    // below.
    set.insert("BM_WLDW", {{"BM", "P1"}, {"MC", "甲客户"}, {"JP", "JKH"}, {"DWLX", 2}, {"QY_FLAG", "T"}, {"LLBM", "01"},
                           {"LLR", "E1"}, {"YINSYE", 100}, {"WLYE", 100}});
    // Clears the settlement methods already in the account set, so that just the two below exist,
    // with known accounts.
    set.connection().exec("delete from BM_JSFS");
    set.insert("BM_JSFS", {{"BM", "01"}, {"MC", "现金"}, {"LX", 0}, {"QY_FLAG", "T"}, {"KMBM", "1001"}, {"KMQC", "库存现金"}});
    set.insert("BM_JSFS", {{"BM", "02"}, {"MC", "银行"}, {"LX", 1}, {"QY_FLAG", "T"}, {"KMBM", "1002"}, {"KMQC", "银行存款"}});
    // These rows have to be stored before the window is built. A test that adds a key later calls
    // LoadHotKeys itself.
    for (auto [code, key] : {std::pair{701, 33}, std::pair{702, 34}, std::pair{801, 46}}) // Ctrl+PageUp/PageDown/Delete
        set.insert("GG_KEY_HOT", {{"XH", code}, {"MOD_VALUE", 2}, {"KEY_VALUE", key}, {"RANGE", "CSD,"}});
    // A global, set again with every new Frame, because headerChecks empties it.
    DefaultSettlement = "01";
}

// An account set with the test kind's tables and master data, and the kind's window shown.
struct Frame {
    // beforeWindow runs after the tables and master data exist and before the window is built.
    // Rights, settings and print formats that the window must find from the start belong there;
    // rows of the kind's own tables can be inserted there too.
    explicit Frame(int kind, const std::function<void(testing::AccountSet &)> &beforeWindow = {},
                   const SettlementFrameOptions &options = {})
        : set(kind)
    {
        createTestKindTables(set, kind);
        fillMasterData(set);
        if (beforeWindow)
            beforeWindow(set);
        window = std::make_unique<TestKindWindow>(options);
        window->show();
        // Hot keys go to the focused control of the active window.
        window->activateWindow();
        // Showing and activating a window is asynchronous, so key events have to wait until it is
        // active.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    // Declared before the window on purpose: members are destroyed in reverse order, so the window
    // goes first, while its account set still exists.
    testing::AccountSet set;
    std::unique_ptr<TestKindWindow> window;
};

void typeInto(QLineEdit *edit, const QString &text)
{
    // Selecting the old text makes the typed text replace it, and Return enters it. The window
    // thus sees the same events as from an operator, which setText would not give.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

double receivable(testing::AccountSet &set)
{
    // Read from the table and not from the window, so it shows what was really stored. It starts
    // at 100.
    return set.scalar("select YINSYE from BM_WLDW where BM='P1'").toDouble();
}

QString stored(testing::AccountSet &set, const QString &column, const QString &id)
{
    // The column name is joined into the text, as it cannot be bound, and comes from the tests
    // themselves. A null reads as an empty string.
    return set.scalar("select " + column + " from CSD_ZB where ID=:ID", {{"ID", id}}).toString();
}

// A new document under the number, with partner P1 and an amount, listing the given line amounts.
void startDocument(TestKindWindow &window, const QString &id, double amount, const QList<double> &lines)
{
    // The order matters: the number opens the document that the other entries go into, and the
    // line amounts must be set before the partner and the amount are typed.
    typeInto(window.Edit_ID, id);
    QVERIFY(window.document.isNew());
    window.openAmounts = lines;
    typeInto(window.DBEdit_DW, "P1");
    typeInto(window.amountBox("ZJE"), QString::number(amount));
}

void forEachKind(const std::function<void(int, const QString &)> &row)
{
    // The enumerators are cast to int because the test column "kind" is an int column, and the
    // types must match when a row is filled.
    for (int kind : {int(db::SQLite), int(db::PostgreSQL)})
        row(kind, kind == db::SQLite ? "sqlite: " : "postgresql: ");
}

} // namespace

class TestSettlementDocWindow : public QObject {
    Q_OBJECT
private slots:
    // Qt Test takes a slot ending in _data as the data of the test with the same first part and
    // does not run it as a test. There is no kindRows test; other _data slots call this one.
    void kindRows_data()
    {
        QTest::addColumn<int>("kind");
        forEachKind([](int kind, const QString &prefix) { QTest::newRow(qPrintable(prefix + "frame")) << kind; });
    }

    // Empty -> New -> Saved -> Approved -> Saved, with the line rules of the approved state.
    void lifeOfADocument_data() { kindRows_data(); }
    // Follows one document through its states, with each step building on the one before. An
    // earlier check that fails therefore ends the whole walk, and the numbers below hold just in
    // this order.
    void lifeOfADocument()
    {
        KV_FETCH_KIND(kind);
        Frame frame(kind);
        testing::AccountSet &set = frame.set;
        TestKindWindow &window = *frame.window;
        QVERIFY(!window.document.isOpen());

        // The number is taken from the operator's series so that saving it moves the series on;
        // NextDocNumber is expected to give 0006 afterwards.
        const QString id = DocNumberPrefix() + "0005"; // an unknown number of the operator's series
        typeInto(window.Edit_ID, id);
        QVERIFY(window.document.isNew());
        QCOMPARE(window.document.header["ZDR"].asString(), QString("管理员"));
        // The settlement method comes from DefaultSettlement, set to "01" in fillMasterData.
        QCOMPARE(window.DBLookupComboboxEh_JSFS->currentText(), QString("现金"));

        typeInto(window.DBEdit_DW, "nothing");
        QCOMPARE(set.ui().texts(), QStringList{"无符合条件的往来单位！"});
        typeInto(window.DBEdit_DW, "JKH"); // pinyin initials
        QCOMPARE(window.DBEdit_DWMC->text(), QString("甲客户"));
        // Department and handler were not typed; they come from the LLBM and LLR of the partner's
        // row.
        QCOMPARE(window.DBLookupComboboxEh_BM->currentData().toString(), QString("01"));
        QCOMPARE(window.DBLookupComboboxEh_JBR->currentText(), QString("张三"));
        QCOMPARE(window.stYINSYE->text(), QString("100.00"));
        // P1's row has no YUSYE value, and the window then shows nothing instead of 0.00.
        QCOMPARE(window.stYUSYE->text(), QString());

        typeInto(window.amountBox("ZJE"), "80");
        // The settlement row follows the amount box at once, before anything is saved.
        QCOMPARE(window.document.settlement["JSJE"].asFloat(), 80.0);
        set.ui().clear();
        // The second character is the letter o, not a zero. The old amount must stay in the box
        // and in the settlement row.
        typeInto(window.amountBox("ZJE"), "8o"); // refused by the decimal checks: the amount stays
        QCOMPARE(set.ui().texts().size(), 1);
        QVERIFY2(set.ui().texts()[0].contains("[实收金额]的值[8o]"), qPrintable(set.ui().texts()[0]));
        QCOMPARE(window.amountBox("ZJE")->text(), QString("80.00"));
        QCOMPARE(window.document.settlement["JSJE"].asFloat(), 80.0);
        // Two zero lines among five, to show which step drops them: a plain save does not, the
        // approval does.
        window.openAmounts = {0, 50, 0, 30, 10};
        window.tbRefresh->click();
        QCOMPARE(window.document.lines.recordCount(), 5);
        // Moves to the line of 10, so the hot key removes that one and leaves 0, 50, 0 and 30.
        window.navLast->click();
        // A hot key goes to the control with the focus, so the grid needs it before the key is
        // sent.
        window.DBGridEh1->setFocus();
        QTest::keyClick(window.DBGridEh1, Qt::Key_Delete, Qt::ControlModifier); // hot key 801
        QCOMPARE(window.document.lines.recordCount(), 4);

        set.ui().clear();
        window.tbSave->click();
        QCOMPARE(set.ui().texts(), QStringList{"保存成功！"});
        QCOMPARE(set.scalar("select count(*) from CSD_MX where ID=:ID", {{"ID", id}}).toInt(), 4); // a plain save keeps them
        QCOMPARE(stored(set, "ZY", id), QString("测试[甲客户]"));
        // XH=1 is the settlement row that took over the amount when it was typed.
        QCOMPARE(set.scalar("select JSJE from CSD_JS where ID=:ID and XH=1", {{"ID", id}}).toDouble(), 80.0);
        QCOMPARE(NextDocNumber("CSD"), DocNumberPrefix() + "0006"); // the number was recorded
        QVERIFY(!window.document.isNew());

        set.ui().clear();
        window.btOK->click(); // quietly saved first
        QCOMPARE(set.ui().texts(), QStringList{"审核通过成功！"});
        QCOMPARE(stored(set, "SH", id), QString("T"));
        // The two zero lines are gone. 50 and 30 remain, renumbered 1 and 2, and add up to the
        // amount of 80.
        QCOMPARE(set.scalar("select count(*) from CSD_MX where ID=:ID", {{"ID", id}}).toInt(), 2);
        QCOMPARE(set.scalar("select XJS from CSD_MX where ID=:ID and XH=2", {{"ID", id}}).toDouble(), 30.0);
        // 100 - 80 = 20, in the table and in the window's own display of the balance.
        QCOMPARE(receivable(set), 20.0);
        QCOMPARE(window.stYINSYE->text(), QString("20.00"));
        QVERIFY(!window.DBEdit_DW->isEnabled() && !window.amountBox("ZJE")->isEnabled() && !window.btOK->isEnabled());
        // What an approved document still allows: reversing it, its history and the remark.
        QVERIFY(window.btNotOK->isEnabled() && window.btJSLC->isEnabled() && window.DBMemo_BZ->isEnabled());

        // No line leaves an approved document: not by the navigator, nor by hot key 801.
        window.navDelete->click();
        QTest::keyClick(window.DBGridEh1, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(window.document.lines.recordCount(), 2);
        set.ui().clear();
        window.tbDelete->click();
        // The refusal comes without the question whether to delete, as it is the single text
        // recorded.
        QCOMPARE(set.ui().texts(), QStringList{"该单已审核通过，不能删除！"});

        // The remark stays editable and saves without touching the approval or a balance.
        window.DBMemo_BZ->setPlainText("已电话确认");
        set.ui().clear();
        window.tbSave->click();
        QCOMPARE(set.ui().texts(), QStringList{"保存成功！"});
        QCOMPARE(stored(set, "BZ", id), QString("已电话确认"));
        QCOMPARE(stored(set, "SH", id), QString("T"));
        QCOMPARE(receivable(set), 20.0);
        // Still 1 from the approval: saving the remark did not run the effects again.
        QCOMPARE(window.effectRuns, 1);

        // Hot keys 702 and 701 step to the next number of the series (a new document) and back.
        window.Edit_ID->setFocus();
        QTest::keyClick(window.Edit_ID, Qt::Key_PageDown, Qt::ControlModifier);
        // 0006 follows 0005 and is not stored yet, so the window opens it as a new document.
        QCOMPARE(window.Edit_ID->text(), DocNumberPrefix() + "0006");
        QVERIFY(window.document.isNew());
        QTest::keyClick(window.Edit_ID, Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(window.document.storedId(), id);
        QVERIFY(window.document.isApproved());

        // Approved documents close without asking, even with an unsaved remark.
        window.DBMemo_BZ->setPlainText("未保存");
        set.ui().clear();
        // close() returns true when the window accepted it; the empty text list shows that no
        // question came up.
        QVERIFY(window.close());
        QCOMPARE(set.ui().texts(), QStringList());
    }

    // A vouchered document cannot be reversed: refused before anything changes, whether the
    // window saw the voucher number or another workstation set it after the document was loaded.
    // Lines the operator adds: numbered after the others, filled by the kind, the cursor in its
    // entry column; none added to an approved document.
    void operatorLines_data() { kindRows_data(); }
    // Lines added by hand go through LineAdded and LineEntryField of the test window, after one
    // line from the list.
    void operatorLines()
    {
        KV_FETCH_KIND(kind);
        SettlementFrameOptions options;
        options.operatorLines = true;
        Frame frame(kind, {}, options);
        testing::AccountSet &set = frame.set;
        TestKindWindow &window = *frame.window;
        QVERIFY(window.navInsert);
        window.navInsert->click(); // no document: nothing
        // Either state is fine without a document, a closed dataset or an open one with no lines;
        // what counts is that the click added nothing.
        QVERIFY(!window.document.lines.isActive() || window.document.lines.isEmpty());

        const QString id = DocNumberPrefix() + "0001";
        // One listed line of 20 comes first, so the added ones must get the numbers 2 and 3.
        startDocument(window, id, 0, {20});
        window.navInsert->click();
        window.navInsert->click();
        db::Dataset &lines = window.document.lines;
        QCOMPARE(lines.recordCount(), 3);
        QCOMPARE(lines.recNo(), 3);
        QCOMPARE(lines["XH"].asInteger(), 3);
        QCOMPARE(lines["DJID"].asString(), id);
        // The cursor must stand in the column that LineEntryField names, ready for typing.
        QCOMPARE(window.DBGridEh1->currentIndex().column(), window.DBGridEh1->columnOf("XJS"));
        QCOMPARE(window.DBGridEh1->currentIndex().row(), 2);
        windowtests::typeIntoCell(window.DBGridEh1, "XJS", "35");
        QCOMPARE(lines["XJS"].asFloat(), 35.0);
        window.navPrior->click();
        window.navDelete->click(); // line 2 goes; the others are renumbered at saving
        // Matches the lines that remain, 20 + 35 = 55.
        typeInto(window.amountBox("ZJE"), "55");

        set.ui().clear();
        window.btOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"审核通过成功！"});
        QCOMPARE(set.scalar("select count(*) from CSD_MX where ID=:ID", {{"ID", id}}).toInt(), 2);
        // The line of 35 was number 3 before the deletion and is stored as number 2, so the gap
        // was closed.
        QCOMPARE(set.scalar("select XJS from CSD_MX where ID=:ID and XH=2", {{"ID", id}}).toDouble(), 35.0);
        QCOMPARE(set.scalar("select DJID from CSD_MX where ID=:ID and XH=2", {{"ID", id}}).toString(), id);
        QVERIFY(!window.navInsert->isEnabled());
        // Called directly because the button is disabled: the method itself has to refuse as well,
        // for callers that do not go through the button.
        window.InsertLine();
        QCOMPARE(lines.recordCount(), 2);
    }

    void vouchered_data() { kindRows_data(); }
    // The refusal has two places, and both are tested: one works on the loaded header, the other
    // on the stored row inside the posting step. Their texts differ, as the second arrives as the
    // reason of a failed reversal.
    void vouchered()
    {
        KV_FETCH_KIND(kind);
        Frame frame(kind);
        testing::AccountSet &set = frame.set;
        TestKindWindow &window = *frame.window;
        const QString id = "X-1";
        startDocument(window, id, 60, {60});
        window.btOK->click();
        QCOMPARE(receivable(set), 40.0);

        // Changes the table behind the window's back; the header it holds still has no voucher
        // number.
        QVERIFY(set.connection().exec("update CSD_ZB set PZH='V0001' where ID=:ID", {{"ID", id}}));
        set.ui().clear();
        window.btNotOK->click(); // loaded before the voucher run: the locked check refuses
        QCOMPARE(set.ui().texts(), QStringList{"取消审核失败！原因：该单已记帐，取消审核前，请先反记帐(编制)！"});
        typeInto(window.Edit_ID, id); // loaded again: refused at once
        set.ui().clear();
        window.btNotOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"该单已记帐，取消审核前，请先反记帐(编制)！"});
        QCOMPARE(stored(set, "SH", id), QString("T"));
        QCOMPARE(receivable(set), 40.0);
        // One run, from the approval: neither refused reversal reached the effects.
        QCOMPARE(window.effectRuns, 1);

        // With the voucher number gone and the document loaded again, the same button succeeds,
        // and 40 + 60 brings the receivable back to 100.
        QVERIFY(set.connection().exec("update CSD_ZB set PZH=null where ID=:ID", {{"ID", id}}));
        typeInto(window.Edit_ID, id);
        set.ui().clear();
        window.btNotOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"取消审核成功！"});
        QCOMPARE(stored(set, "SH", id), QString("F"));
        QCOMPARE(receivable(set), 100.0);
        QVERIFY(window.DBEdit_DW->isEnabled());
    }

    // A refused right leaves the window empty.
    void refusedRights_data()
    {
        QTest::addColumn<int>("kind");
        // The rights are given as quoted codes separated by commas. The rows show which code is
        // which: without 'CSD1' the See right is missing, without 'CSD2' the Add right.
        QTest::addColumn<QString>("docRights");
        QTest::addColumn<QString>("otherRights");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("message");
        forEachKind([](int kind, const QString &prefix) {
            QTest::newRow(qPrintable(prefix + "no See")) << kind << "'CSD2'" << "" << "OWN-1" << "查看权";
            QTest::newRow(qPrintable(prefix + "unknown number without Add")) << kind << "'CSD1'" << "" << "NEW-1" << "新增权";
            QTest::newRow(qPrintable(prefix + "another maker without SEE_ALL_DJ"))
                << kind << "'CSD1','CSD2'" << "" << "OTHER-1" << "SEE_ALL_DJ";
            // The counterpart of the row above: an empty message means that the document opens.
            QTest::newRow(qPrintable(prefix + "another maker with SEE_ALL_DJ"))
                << kind << "'CSD1'" << "'SEE_ALL_DJ'" << "OTHER-1" << "";
        });
    }
    void refusedRights()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, docRights);
        QFETCH(QString, otherRights);
        QFETCH(QString, number);
        QFETCH(QString, message);
        // Login and documents are set up before the window is built, so it opens under these
        // rights. The maker of OWN-1 is the operator who logs in; OTHER-1 belongs to someone else.
        Frame frame(kind, [&](testing::AccountSet &set) {
            set.insert("CSD_ZB", {{"ID", "OWN-1"}, {"ZDR", "王五"}, {"SH", "F"}});
            set.insert("CSD_ZB", {{"ID", "OTHER-1"}, {"ZDR", "赵六"}, {"SH", "F"}});
            set.loginEmployee("E9", "王五", "09", {}, docRights, {}, otherRights);
        });
        testing::AccountSet &set = frame.set;
        TestKindWindow &window = *frame.window;
        set.ui().clear();
        typeInto(window.Edit_ID, number);
        if (message.isEmpty()) {
            QVERIFY(window.document.isOpen());
            QCOMPARE(set.ui().texts(), QStringList());
            return;
        }
        QVERIFY(!window.document.isOpen());
        QCOMPARE(set.ui().texts().size(), 1);
        QVERIFY2(set.ui().texts().value(0).contains(message), qPrintable(set.ui().texts().value(0)));
        // After most refusals the number box must be empty; when the See right is missing, the
        // number may stay in it.
        QVERIFY(window.Edit_ID->text().isEmpty() || message == "查看权");
    }

    // Another workstation approved or reversed the document after this window loaded it: the
    // stored state decides, the step fails and no effect applies.
    void changedElsewhere_data()
    {
        QTest::addColumn<int>("kind");
        // approvedHere is the state the window loads, storedFlag what the table holds when the
        // button is clicked. In each row the two disagree.
        QTest::addColumn<bool>("approvedHere");
        QTest::addColumn<QString>("storedFlag");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        forEachKind([](int kind, const QString &prefix) {
            QTest::newRow(qPrintable(prefix + "delete after approval elsewhere"))
                << kind << false << "T" << "tbDelete" << "删除失败！原因：该单已审核通过，不能删除！";
            QTest::newRow(qPrintable(prefix + "approve after approval elsewhere"))
                << kind << false << "T" << "btOK" << "审核通过失败！原因：该单已审核通过！";
            QTest::newRow(qPrintable(prefix + "reverse after reversal elsewhere"))
                << kind << true << "F" << "btNotOK" << "取消审核失败！原因：该单还没有审核！";
        });
    }
    void changedElsewhere()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, approvedHere);
        QFETCH(QString, storedFlag);
        QFETCH(QString, button);
        QFETCH(QString, message);
        Frame frame(kind);
        testing::AccountSet &set = frame.set;
        TestKindWindow &window = *frame.window;
        startDocument(window, "E-1", 30, {30});
        // Brings the document into the state the row asks for, through the window's own buttons,
        // so the balance is 100 - 30 = 70 after an approval and still 100 after a save.
        if (approvedHere)
            window.btOK->click();
        else
            window.tbSave->click();
        // Taken before the click, so the checks below measure the failing step alone.
        const double balance = receivable(set);
        const int effects = window.effectRuns;
        // Just the flag changes, without the balance. If the step went by the flag the window
        // loaded, it would go through and the balance would move.
        QVERIFY(set.connection().exec("update CSD_ZB set SH=:SH where ID='E-1'", {{"SH", storedFlag}}));
        set.ui().clear();
        // Deleting asks first, so the answer has to be queued before the click. The other two
        // buttons get none.
        if (button == "tbDelete")
            set.ui().answer(ui::Answer::Yes);
        // The test data names the button by its object name, so one test body serves all three.
        window.findChild<QAbstractButton *>(button)->click();
        // The last text is compared because deleting records its question before the failure.
        QCOMPARE(set.ui().texts().last(), message);
        QCOMPARE(set.scalar("select count(*) from CSD_ZB where ID='E-1'").toInt(), 1);
        QCOMPARE(stored(set, "SH", "E-1"), storedFlag);
        QCOMPARE(receivable(set), balance);
        QCOMPARE(window.effectRuns, effects);
        QCOMPARE(window.document.isApproved(), approvedHere); // the window keeps what it showed
    }

    // Approval asks the "OK" right before its quiet save: without it nothing is written.
    void approveWithoutRight_data() { kindRows_data(); }
    void approveWithoutRight()
    {
        KV_FETCH_KIND(kind);
        // The operator may see and add documents but has no right to approve them.
        Frame frame(kind, [](testing::AccountSet &set) { set.loginEmployee("E9", "王五", "09", {}, "'CSD1','CSD2'"); });
        testing::AccountSet &set = frame.set;
        TestKindWindow &window = *frame.window;
        startDocument(window, "R-1", 10, {10});
        set.ui().clear();
        window.btOK->click();
        QCOMPARE(set.ui().texts().size(), 1);
        QVERIFY2(set.ui().texts()[0].contains("审核权"), qPrintable(set.ui().texts()[0]));
        // Zero rows show the order: had the quiet save come before the right was asked, the header
        // would be stored by now.
        QCOMPARE(set.scalar("select count(*) from CSD_ZB").toInt(), 0);
        QCOMPARE(window.effectRuns, 0);
    }

    // The header checks come one at a time in their order, each with the focus in its box.
    void headerChecks_data() { kindRows_data(); }
    void headerChecks()
    {
        KV_FETCH_KIND(kind);
        // Frame has just set the default method, so it is cleared here, after the master data and
        // before the window. With a default, the check for a missing settlement method could not
        // be reached.
        Frame frame(kind, [](testing::AccountSet &) { DefaultSettlement.clear(); });
        testing::AccountSet &set = frame.set;
        TestKindWindow &window = *frame.window;
        set.insert("GG_KEY_HOT", {{"XH", 401}, {"ITEM", "选择往来单位"}, {"MOD_VALUE", 0}, {"KEY_VALUE", 116}, {"RANGE", "CSD,"}});
        // The key row was added after the window had loaded its keys, so they are loaded again.
        LoadHotKeys("CSD", window.SQL_KEY_HOT);
        typeInto(window.Edit_ID, "H-1");
        const auto saveSays = [&](const QString &text) {
            // Clearing first makes the comparison exact: one message from this save and nothing
            // left from earlier steps.
            set.ui().clear();
            window.tbSave->click();
            return set.ui().texts() == QStringList{text};
        };
        QVERIFY(saveSays("请先填写[往来单位]！"));
        QCOMPARE(window.focusWidget(), window.DBEdit_DW);
        QString preselection;
        // Stands in for the picker dialog: it records what the window asks for and returns P1 as
        // the choice, as if the operator had picked it.
        RegisterPicker(PartnerPicker, [&](QWidget *, const PartnerQuery &query) {
            preselection = query.preselection;
            return std::optional<CodeChoice>(CodeChoice{"P1", "甲客户"});
        });
        QTest::keyClick(window.DBEdit_DW, Qt::Key_F5); // hot key 401: the partner picker
        // The registered function refers to a local variable, so it has to be removed before the
        // test returns.
        RegisterPickerFunction(PartnerPicker.name, {});
        QCOMPARE(preselection, QString("KH"));
        QCOMPARE(window.DBEdit_DWMC->text(), QString("甲客户"));
        // Choosing P1 filled in both department and handler. Clearing the department clears the
        // handler too, which is why the handler is reported after the next selection.
        window.DBLookupComboboxEh_BM->setCurrentIndex(-1); // no department: no handler either
        QVERIFY(saveSays("请先填写[部门]！"));
        window.DBLookupComboboxEh_BM->setCurrentIndex(window.DBLookupComboboxEh_BM->findData("02"));
        QVERIFY(saveSays("请先填写[经办人]！"));
        QCOMPARE(window.focusWidget(), window.DBLookupComboboxEh_JBR);
        window.DBLookupComboboxEh_JBR->setCurrentIndex(window.DBLookupComboboxEh_JBR->findData("E2"));
        QVERIFY(saveSays("请先填写[结算方式]！"));
        // Method 02 and not 01, so the account checked at the end, 1002, can only come from this
        // choice.
        window.DBLookupComboboxEh_JSFS->setCurrentIndex(window.DBLookupComboboxEh_JSFS->findData("02"));
        QVERIFY(saveSays("保存成功！"));
        // The names are stored beside the codes, so each must follow the last selection and not
        // what the partner had filled in.
        QCOMPARE(stored(set, "BMMC", "H-1"), QString("分店"));
        QCOMPARE(stored(set, "JBRMC", "H-1"), QString("李四"));
        QCOMPARE(stored(set, "JSFSMC", "H-1"), QString("银行"));
        QCOMPARE(set.scalar("select KMBM from CSD_JS where ID='H-1'").toString(), QString("1002"));
    }

    // Printing and export save quietly first; when that save fails nothing goes out.
    void printAndExport_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("exporting");
        // Without a partner the save fails at its first header check; this is how the failing rows
        // are produced.
        QTest::addColumn<bool>("withPartner");
        QTest::addColumn<bool>("preview");
        forEachKind([](int kind, const QString &prefix) {
            QTest::newRow(qPrintable(prefix + "print")) << kind << false << true << false;
            QTest::newRow(qPrintable(prefix + "preview")) << kind << false << true << true;
            QTest::newRow(qPrintable(prefix + "print, save fails")) << kind << false << false << false;
            QTest::newRow(qPrintable(prefix + "export")) << kind << true << true << false;
            QTest::newRow(qPrintable(prefix + "export, save fails")) << kind << true << false << false;
        });
    }
    void printAndExport()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, exporting);
        QFETCH(bool, withPartner);
        QFETCH(bool, preview);
        // Takes the output in place of a printer and records it. It is declared before the frame,
        // so it outlives the window that prints.
        report::ScriptedOutput output;
        Frame frame(kind, [&](testing::AccountSet &set) {
            // A report with a single text that shows the document number. Finding that number on
            // the page proves that the header's data reached the report.
            const QByteArray format =
                "{\"format\": \"kavrel-report\", \"version\": 1, \"title\": \"测试单\","
                " \"page\": {\"width\": 100, \"height\": 50, \"orientation\": \"portrait\", \"margins\": [5, 5, 5, 5]},"
                " \"bands\": [{\"kind\": \"reportTitle\", \"height\": 20, \"objects\": ["
                " {\"type\": \"text\", \"rect\": [0, 0, 90, 8], \"text\": \"单号：[SQL_ZB.\\\"ID\\\"]\"}]}]}";
            // Stored before the window is built, as the window reads the preview setting when it
            // opens; the next check relies on that.
            QVERIFY(set.connection().exec("update GG_PZ set FileName='CSD.frf', FileData=:data, Preview=:preview, "
                                          "AddDate=:date where ShortName='CSD'",
                                          {{"data", format}, {"preview", preview ? "T" : "F"},
                                           {"date", QDateTime::currentDateTime()}}));
        });
        testing::AccountSet &set = frame.set;
        TestKindWindow &window = *frame.window;
        QCOMPARE(window.previewPrint(), preview);
        typeInto(window.Edit_ID, "P-1");
        // The line of 0 shows later that the quiet save ran and cleaned the lines: one of the two
        // remains.
        window.openAmounts = {0, 25};
        if (withPartner) {
            typeInto(window.DBEdit_DW, "P1");
            typeInto(window.amountBox("ZJE"), "25");
        }
        // The path lies in the account set's own folder, and the test checks for the file there
        // whether or not one is expected.
        const QString file = QDir(set.appDir()).filePath("export.xlsx");
        // A file name is queued just for the row that gets as far as asking for one.
        if (exporting && withPartner)
            set.ui().file(file);
        set.ui().clear();
        (exporting ? window.tbDC : window.tbPrint)->click();

        QCOMPARE(set.scalar("select count(*) from CSD_ZB where ID='P-1'").toInt(), withPartner ? 1 : 0);
        QCOMPARE(QFileInfo::exists(file), exporting && withPartner);
        // One output for print and preview, none for an export or after a failed save.
        const int prints = exporting || !withPartner ? 0 : 1;
        QCOMPARE(output.records().size(), prints);
        if (!withPartner)
            QCOMPARE(set.ui().texts(), QStringList{"请先填写[往来单位]！"});
        if (prints) {
            QCOMPARE(output.records()[0].kind, QString(preview ? "preview" : "print"));
            QVERIFY(output.records()[0].pageTexts.value(0).contains("单号：P-1"));
            // A preview ends without a message; a print reports that it is done.
            QCOMPARE(set.ui().texts(), preview ? QStringList() : QStringList{"打印完成！"});
        }
        if (withPartner) // the quiet save dropped the line of 0
            QCOMPARE(set.scalar("select count(*) from CSD_MX where ID='P-1'").toInt(), 1);

        // Hot key 421 opens the format chooser and loads the format it leaves.
        if (exporting || !withPartner || preview)
            return;
        // From here on just the plain print row continues, since the preview setting has to start
        // as off to show a change.
        set.insert("GG_KEY_HOT", {{"XH", 421}, {"MOD_VALUE", 2}, {"KEY_VALUE", 71}, {"RANGE", "CSD,"}});
        LoadHotKeys("CSD", window.SQL_KEY_HOT);
        QString chosen;
        // The chooser is a global function. The original is kept and put back right after the key
        // press, because the replacement refers to local variables.
        const auto chooser = PrintFormatChooser;
        PrintFormatChooser = [&](const QString &area, const QString &shortName, QWidget *) {
            chosen = area + " " + shortName;
            // Does what an operator would do in the chooser, switching the format to preview. The
            // window has to read the row again to notice it.
            QVERIFY(set.connection().exec("update GG_PZ set Preview='T' where ShortName='CSD'"));
        };
        QTest::keyClick(window.Edit_ID, Qt::Key_G, Qt::ControlModifier);
        PrintFormatChooser = chooser;
        QCOMPARE(chosen, QString("DJ CSD"));
        QVERIFY(window.previewPrint());
        window.tbPrint->click();
        QCOMPARE(output.records().size(), 2);
        // The same button now gives a preview as the second output, so the new setting is in use
        // and not just displayed.
        QCOMPARE(output.records()[1].kind, QString("preview"));
    }

    // The number box: leaving it unchanged keeps the unsaved edits, retyping the number reloads.
    // A failed save keeps them too, and a never-saved document is discarded by delete.
    void numberBoxAndFailures_data() { kindRows_data(); }
    void numberBoxAndFailures()
    {
        // The parts below share one window and follow on from each other: N-1 is saved first and
        // comes back for the voucher part at the end.
        KV_FETCH_KIND(kind);
        Frame frame(kind);
        testing::AccountSet &set = frame.set;
        TestKindWindow &window = *frame.window;
        startDocument(window, "N-1", 40, {40});
        window.tbSave->click();

        window.DBMemo_BZ->setPlainText("改过");
        window.Edit_ID->setFocus();
        // Moving the focus out of the number box ends its editing without a change to the number.
        // Reloading here would lose the remark.
        window.DBEdit_DW->setFocus(); // leaves the box unchanged
        QCOMPARE(window.document.header["BZ"].asString(), QString("改过"));
        // The same number typed anew does reload, and the remark goes back to the stored empty
        // one.
        typeInto(window.Edit_ID, "N-1"); // retyped: loaded again
        QCOMPARE(window.document.header["BZ"].asString(), QString());
        QCOMPARE(window.DBMemo_BZ->toPlainText(), QString());

        // Another workstation changed a line since it was read: the save fails, rolls back the
        // header it wrote first and keeps every unsaved edit for another try.
        window.DBMemo_BZ->setPlainText("再改");
        // The window changes the line from 40 to 35 but has not saved it. The table is then set to
        // 39, so the stored line no longer matches what the window read.
        window.document.lines.edit();
        window.document.lines["XJS"].setValue(35);
        window.document.lines.post();
        QVERIFY(set.connection().exec("update CSD_MX set XJS=39 where ID='N-1'"));
        set.ui().clear();
        window.tbSave->click();
        QCOMPARE(set.ui().texts().size(), 1);
        // The text after the prefix is left open, and just the beginning is compared.
        QVERIFY(set.ui().texts()[0].startsWith("保存失败！原因："));
        // The new remark must not be in the table: header and lines are saved together or not at
        // all.
        QCOMPARE(stored(set, "BZ", "N-1"), QString());
        QVERIFY(HasUnsavedChanges(window.document.header));
        QCOMPARE(window.document.header["BZ"].asString(), QString("再改"));
        QCOMPARE(window.document.lines["XJS"].asFloat(), 35.0);

        // Unsaved edits ask once before closing; No keeps the window open.
        set.ui().clear();
        // No answer is queued here, and the window stays open. close() returns false in that case.
        QVERIFY(!window.close());
        QCOMPARE(set.ui().texts(), QStringList{"数据还没有保存，您确信要退出吗？"});

        // Deleting a document never saved discards it; a document another workstation stored
        // under the same number meanwhile stays.
        typeInto(window.Edit_ID, "N-2");
        QVERIFY(window.document.isNew());
        // Stored after the window opened N-2 as new, so the window does not know of this row.
        set.insert("CSD_ZB", {{"ID", "N-2"}, {"ZDR", "别人"}, {"SH", "F"}});
        set.ui().clear();
        set.ui().answer(ui::Answer::Yes);
        window.tbDelete->click();
        QCOMPARE(set.ui().texts(), (QStringList{"您确信要删除该单吗?", "删除成功！"}));
        // The row of the other workstation survives: discarding an unsaved document must not
        // delete by number.
        QCOMPARE(set.scalar("select count(*) from CSD_ZB where ID='N-2'").toInt(), 1);
        QVERIFY(!window.document.isOpen() && window.Edit_ID->text().isEmpty());

        // A new document whose number another workstation took meanwhile is saved under the next
        // number of the series, and says so.
        startDocument(window, "N-3", 5, {5});
        // Inserted after startDocument found the number free, so the clash shows up at the save.
        set.insert("CSD_ZB", {{"ID", "N-3"}, {"ZDR", "别人"}, {"SH", "F"}});
        set.ui().clear();
        window.tbSave->click();
        // The document bears its new number after the save, and the number box must show the same
        // one.
        const QString taken = window.document.storedId();
        QVERIFY(taken.startsWith(DocNumberPrefix()));
        QCOMPARE(window.Edit_ID->text(), taken);
        // The notice about the changed number comes before the success text.
        QCOMPARE(set.ui().texts(), (QStringList{DocNumberChangedText("N-3", taken), "保存成功！"}));
        // The row that took N-3 keeps its maker, so it was not overwritten.
        QCOMPARE(stored(set, "ZDR", "N-3"), QString("别人"));
        // Line and settlement row must move to the new number with the header; under the old one
        // they would belong to the other document.
        QCOMPARE(set.scalar("select count(*) from CSD_MX where ID=:ID", {{"ID", taken}}).toInt(), 1);
        QCOMPARE(set.scalar("select count(*) from CSD_JS where ID=:ID", {{"ID", taken}}).toInt(), 1);

        // The history and voucher dialogs come from the registry.
        typeInto(window.Edit_ID, "N-1");
        window.btOK->click();
        set.ui().clear();
        window.btDYPZ->click();
        // With no voucher viewer registered, the button reports that the function is not
        // available.
        QCOMPARE(set.ui().texts(), QStringList{"该功能尚未提供。"});
        QString shown;
        RegisterPicker(VoucherViewer, PickerKey<Confirmed, VoucherQuery>::Function([&](QWidget *, const VoucherQuery &query) {
            shown = "voucher " + query.voucher;
            return std::optional<Confirmed>();
        }));
        RegisterPicker(SettlementHistoryDialog, PickerKey<Confirmed, DocumentHeaderQuery>::Function([&](QWidget *, const DocumentHeaderQuery &query) {
            shown = "history " + query.docKind + " " + query.header->field("ID").asString();
            return std::optional<Confirmed>();
        }));
        QVERIFY(set.connection().exec("update CSD_ZB set PZH='V9' where ID='N-1'"));
        // Loaded again so that the window's header carries the voucher number.
        typeInto(window.Edit_ID, "N-1");
        window.btDYPZ->click();
        QCOMPARE(shown, QString("voucher V9"));
        // A voucher run stamps the open document meanwhile: the viewer opens the voucher it bears now.
        QVERIFY(set.connection().exec("update CSD_ZB set PZH='V10' where ID='N-1'"));
        // This time the document is not loaded again, so the number has to come from the table at
        // the click.
        window.btDYPZ->click();
        QCOMPARE(shown, QString("voucher V10"));
        // Taking over the newer voucher number must not count as an edit, or closing would ask
        // about changes nobody made.
        QVERIFY(!HasUnsavedChanges(window.document.header));
        window.btJSLC->click();
        QCOMPARE(shown, QString("history CSD N-1"));
        // Both functions write to a local variable and have to be unregistered before the test
        // ends.
        RegisterPickerFunction(VoucherViewer.name, {});
        RegisterPickerFunction(SettlementHistoryDialog.name, {});
    }

    // Two workstations approve one document at the same moment: its effects apply once and the
    // other approval fails.
    void concurrentApproval()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        testing::AccountSet set(db::PostgreSQL);
        createTestKindTables(set, db::PostgreSQL);
        fillMasterData(set);
        // The document is written straight into the table, as no window takes part. It has no
        // lines, and its amount of 30 is the one the effect uses.
        set.insert("CSD_ZB", {{"ID", "C-1"}, {"DWBM", "P1"}, {"ZDR", "管理员"}, {"SH", "F"}, {"ZJE", 30}});
        // Each thread opens a connection of its own from these parameters, as two workstations
        // would.
        const db::ConnectionParams params = set.database().params();
        // Both threads load first and then wait here for each other, so that both hold the
        // unapproved state when they post.
        std::barrier start(2);
        // Each thread writes just to its own element, and the main thread reads them after both
        // joins, so no lock is needed.
        QStringList outcomes[2];
        int effects[2] = {0, 0};
        const auto workstation = [&](int n) {
            db::Connection connection;
            if (!connection.open(params)) {
                outcomes[n] << connection.lastError();
                // Gives up this thread's place in the barrier; otherwise the other one would wait
                // for it for ever.
                start.arrive_and_drop();
                return;
            }
            {
                SettlementDocument document(TestKind(), connection);
                const Result<bool> found = document.openHeader("C-1");
                // The Result has to be checked twice: whether the query worked, and whether it
                // found the document.
                const bool ready = found && found.value() && document.openLines() && document.openPartner("P1");
                // Reached even if loading failed, and the result is looked at afterwards.
                // Returning earlier would leave the other thread waiting.
                start.arrive_and_wait();
                if (!ready) {
                    outcomes[n] << "not loaded";
                    return;
                }
                // The loser loaded SH as "F" too, so its own copy cannot stop it; post has to
                // decide by the stored state.
                const Outcome posted = document.post(true, [&](bool approving) {
                    // Counted per thread inside the effect, so the sum shows whether the loser got
                    // as far as changing the balance.
                    ++effects[n];
                    return UpdatePartnerBalance(document.partner, "YINSYE", !approving, false, 30);
                });
                outcomes[n] << (posted ? QString("approved") : posted.message());
            }
        };
        std::thread first(workstation, 0), second(workstation, 1);
        first.join();
        second.join();
        // Either thread may win, so the outcomes are put together and counted, without expecting
        // an order.
        const QStringList all = outcomes[0] + outcomes[1];
        QCOMPARE(all.count("approved"), 1);
        QCOMPARE(all.count("该单已审核通过！"), 1);
        QCOMPARE(effects[0] + effects[1], 1);
        // 100 - 30 = 70; had both effects been applied, it would be 40.
        QCOMPARE(receivable(set), 70.0);
        QCOMPARE(stored(set, "SH", "C-1"), QString("T"));
    }
};

// Supplies main() with an application object, which the widgets of these tests need.
QTEST_MAIN(TestSettlementDocWindow)
#include "tst_settlementdocwindow.moc"
