// Other income and expense: the item list, the amount chain, the line checks and the approval
// effects on the partner, the settling by a later receipt or payment and the reversal it blocks,
// on both database kinds and for both sides; concurrent approvals on PostgreSQL; the window driven
// offscreen.
#include "settlement/IncomeExpense.h"
#include "settlement/Settling.h"
#include "settlement/forms/FormJS_SRD.h"

#include "core/Numbering.h"
#include "core/Settings.h"
#include "masterdata/tests/WindowDriving.h"
#include "testing/AccountSet.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <barrier>
#include <thread>

namespace {

// A valid date with a null QTime makes Qt set midnight, so the document and the receipt that
// settles it later carry exactly the same moment.
const QDateTime Day = QDateTime(QDate(2026, 3, 2), QTime());

// Master data shared by the tests that approve or check documents: handler E1 and partner P1, both
// in department 01. DefaultSettlement is a global, so the assignment stays in force for the tests
// that run after this one.
void fillMasterData(testing::AccountSet &set)
{
    set.insert("BM_YG", {{"BM", "E1"}, {"MC", "李四"}, {"BMBM", "01"}, {"QY_FLAG", "T"}});
    // Both balances start at 1000, which shows a movement in either direction: an open part of
    // 50.5 must give 1050.5 on approval and 1000 again on reversal. WLYE starts at 0 because it is
    // expected to turn positive for income and negative for expense.
    set.insert("BM_WLDW", {{"BM", "P1"}, {"MC", "张三"}, {"JP", "ZS"}, {"DWLX", 2}, {"QY_FLAG", "T"}, {"LLBM", "01"},
                           {"LLR", "E1"}, {"YINSYE", 1000}, {"YINFYE", 1000}, {"WLYE", 0}});
    DefaultSettlement = "01";
}

// Reads one figure back from the database. A null or non-numeric value converts to 0, so an
// expected 0.0 says less than an expected 1000.0 or 50.5.
double number(testing::AccountSet &set, const QString &sql)
{
    return set.scalar(sql).toDouble();
}

// P1 in department 01 by E1 into a header in edit.
void putParty(db::Dataset &header)
{
    // The header has to be in edit before the call and the caller posts it. Names are written
    // along with the codes because no window is there to look them up from the code.
    for (auto [field, value] : {std::pair{"DWBM", "P1"}, std::pair{"DWMC", "张三"}, std::pair{"BMBM", "01"}, std::pair{"JBRBM", "E1"}})
        header[field].setValue(QString(value));
}

// Both codes are among those itemList() expects for their side, so addLine() finds them in the
// loaded list. The expected summaries and the KM1BM check in lineChecks() depend on the same
// choice.
QString firstItem(const IncomeExpenseSide &side)
{
    return side.kind.code == "SRD" ? "5301" : "5711"; // 营业外收入, 营业外支出
}

// A new document of the side for P1 in department 01 with the cash method and the lines' amounts
// on the side's first item; the lines' total is computed as a changed amount does.
struct Doc {
    // The default argument is evaluated at each call, so a Doc made without a connection takes the
    // main connection as it stands at that moment. Create the AccountSet first.
    // concurrentApprovals() passes each thread's own connection instead.
    explicit Doc(const IncomeExpenseSide &side, db::Connection &connection = FormDM->MainConnection)
        : side(side), document(side.kind, connection)
    {
    }
    // Held by reference, so the side has to outlive the Doc.
    const IncomeExpenseSide &side;
    SettlementDocument document;

    // Brings the document to the state a user reaches before saving: header, settlement method,
    // lines, totals, partner. It makes no stored copy; that is left to save(). A failing QVERIFY
    // marks the test as failed but returns from this function only, not from the test that called
    // it.
    void start(const QString &id, const QList<double> &amounts)
    {
        QVERIFY(document.openHeader(id));
        QVERIFY(document.openLines());
        document.startNew("01");
        db::Dataset &header = document.header;
        header.edit();
        header["RQ"].setValue(Day);
        putParty(header);
        header.post();
        db::Dataset method(&document.connection());
        QVERIFY(method.open(SettlementMethodsSql));
        // locate() places the dataset on method 01, and setSettlementMethod() is then handed the
        // dataset standing on that row.
        QVERIFY(method.locate("BM", {"01"}));
        document.setSettlementMethod(method);
        const Result<QList<ListedAccount>> items = LoadItemList(document.connection(), side);
        QVERIFY(items);
        for (double amount : amounts)
            addLine(items.value(), firstItem(side), amount);
        // With true the paid part is set to the new total. For 100 and 50.5 that gives ZJE 150.5,
        // XJS 150.5 and WJS 0; a test that wants an open part calls pay() afterwards, since a
        // further recompute with true would overwrite it.
        RecomputeIncomeExpense(document, side, true);
        // The approval changes the partner's balances, so the partner is opened before any post().
        // The receipt in settledBlocksReversal() and both workstations in concurrentApprovals() do
        // the same.
        QVERIFY(document.openPartner("P1"));
    }
    // A code that matches no entry of items leaves the line without an account but still with its
    // amount. lineChecks() relies on this to build the line that has to be dropped.
    void addLine(const QList<ListedAccount> &items, const QString &code, double amount)
    {
        db::Dataset &lines = document.lines;
        QVERIFY(lines.append());
        lines["ID"].setValue(document.storedId());
        lines["XH"].setValue(lines.recordCount());
        for (const ListedAccount &item : items)
            if (item.code == code)
                PutAccount(lines, QString(), item);
        lines["JE"].setValue(amount);
        QVERIFY(lines.post());
    }
    // Enters the paid part as the paid-now box would. The header is posted before PaidNowChanged()
    // derives the rest from it: 100 of 150.5 leaves WJS 50.5 and puts 100 into EJS and the
    // settlement's JSJE. Nothing is refused here; 160 goes in as well and is caught by
    // CheckPaidNow().
    void pay(double paid)
    {
        document.header.edit();
        document.header["XJS"].setValue(paid);
        document.header.post();
        PaidNowChanged(document);
    }
    // The lines are checked first because that check can drop a line and lower the total, and the
    // paid part has to be compared with the final total. It also yields the summary that is stored
    // with the document.
    Outcome save()
    {
        const ItemLinesCheck checked = CheckItemLines(document, side);
        if (!checked.ok())
            return Outcome::failure(checked.message);
        // CheckPaidNow() returns the message to show, and an empty string means the amount is
        // accepted.
        if (const QString paid = CheckPaidNow(document.header, side); !paid.isEmpty())
            return Outcome::failure(paid);
        return document.save(checked.summary, true);
    }
    // True approves and false reverses. The effects on the partner run as a callback inside
    // document.post(), which passes the direction on, so a refusal from ApplyIncomeExpense() can
    // stop the whole step.
    Outcome post(bool approving)
    {
        return document.post(approving, [&](bool forward) { return ApplyIncomeExpense(document, side, forward); });
    }
    double header(const char *field) { return document.header[field].asFloat(); }
};

// Four rows, each database kind with each side. The column names and types have to match what
// FETCH_SIDE() fetches, as QFETCH looks a column up by its name.
void sideRows()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("income");
    for (int kind : {int(db::SQLite), int(db::PostgreSQL)})
        for (bool income : {true, false})
            QTest::newRow(qPrintable(QString(kind == db::SQLite ? "sqlite " : "postgresql ") + (income ? "SRD" : "ZCD")))
                << kind << income;
}

// A macro because the test body goes on using the names it declares: kind, income, side and set.
// Put it first in the test: locals are destroyed in reverse order, so documents declared after it
// are gone before the account set they work on.
#define FETCH_SIDE()                                                                                                     \
    KV_FETCH_KIND(kind);                                                                                                 \
    QFETCH(bool, income);                                                                                                \
    const IncomeExpenseSide &side = income ? IncomeSide() : ExpenseSide();                                               \
    testing::AccountSet set(kind, testing::BaseData::Formal);                                                            \
    fillMasterData(set)

// A receipt (payment) of P1 in department 01 for amount, the partner's open items listed.
void startSettling(SettlementDocument &later, const SettlingSide &settling, double amount)
{
    // The number 0002 is used because the document under test holds 0001. Partner, date and amount
    // are posted to the header before the open documents are loaded for it.
    QVERIFY(later.openHeader(DocNumberPrefix() + "0002"));
    QVERIFY(later.openLines());
    later.startNew("01");
    later.header.edit();
    putParty(later.header);
    later.header["RQ"].setValue(Day);
    later.header["BJ"].setValue("F");
    later.header["ZJE"].setValue(amount);
    later.header.post();
    QVERIFY(LoadOpenDocuments(later, settling, QDate(1899, 1, 1), false));
}

// Selecting everything first makes the typed text replace the old content instead of adding to it.
// Return completes the entry, after which the tests expect the dependent fields to be filled.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// The side names its own balance column, YINSYE for income. A column name cannot be a bound
// parameter, so it is joined into the statement text.
QString balanceOf(testing::AccountSet &set, const IncomeExpenseSide &side)
{
    return "select " + side.balance + " from BM_WLDW where BM='P1'";
}

} // namespace

// Each test function builds its own AccountSet for every data row, so the first number is 0001
// again and the balances start from 1000. That is also why many queries need no where clause: the
// tables hold just the one document of the test.
class TestIncomeExpense : public QObject {
    Q_OBJECT
private slots:
    // Every account of the side's classes once, with those below it: the shipped chart gives its
    // sub-accounts the class of their parent, so a sub-account is also a root of the class query.
    void itemList_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("income");
        QTest::addColumn<QStringList>("codes");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString name = kind == db::SQLite ? "sqlite " : "postgresql ";
            // The order matters as well as the content, since whole lists are compared: a parent
            // stands directly before its sub-accounts, as in 5001, 500101, 500102. An account
            // found both as a root and as a child would show up here as a duplicate.
            QTest::newRow(qPrintable(name + "SRD")) << kind << true
                                                    << QStringList{"5001", "500101", "500102", "5051", "5111", "5301"};
            QTest::newRow(qPrintable(name + "ZCD"))
                << kind << false << QStringList{"5601", "560101", "5602", "560201", "5603", "560301", "5711"};
        }
    }
    void itemList()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, income);
        QFETCH(QStringList, codes);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        // fillMasterData() is not needed here, because the accounts come with the base data of the
        // set.
        const Result<QList<ListedAccount>> items = LoadItemList(set.connection(), income ? IncomeSide() : ExpenseSide());
        QVERIFY2(items, qPrintable(items.message()));
        QStringList listed;
        for (const ListedAccount &item : items.value())
            listed << item.code;
        QCOMPARE(listed, codes);
        // Position 1 is the first sub-account, 500101 or 560101. Its name is indented by two
        // spaces to show the level below its parent.
        QCOMPARE(items.value().at(1).name, QString(income ? "  商品销售收入" : "  销售人员工资"));
    }

    // 100.00 + 50.50 paid in part, approved and reversed; paid beyond the total refused.
    void amountChain_data() { sideRows(); }
    void amountChain()
    {
        FETCH_SIDE();
        Doc doc(side);
        doc.start(DocNumberPrefix() + "0001", {100.0, 50.5});
        // 100 + 50.5 = 150.5. A new document counts as paid in full, so XJS equals the total, WJS
        // is 0 and the settlement row carries the same 150.5.
        QCOMPARE(doc.header("ZJE"), 150.5);
        QCOMPARE(doc.header("XJS"), 150.5);
        QCOMPARE(doc.header("WJS"), 0.0);
        QCOMPARE(doc.document.settlement["JSJE"].asFloat(), 150.5);
        // A cheque number is entered while the settlement stands at 150.5, so that the change to
        // 100 below has something to clear.
        doc.document.settlement.edit();
        doc.document.settlement["PH"].setValue("A-17");
        doc.document.settlement.post();
        doc.pay(100);
        // 150.5 less the 100 paid now leaves 50.5 open.
        QCOMPARE(doc.header("WJS"), 50.5);
        QCOMPARE(doc.header("EJS"), 100.0);
        QCOMPARE(doc.document.settlement["JSJE"].asFloat(), 100.0);
        QVERIFY(doc.document.settlement["PH"].isNull()); // the cheque of another amount is gone
        // 160 is more than the total of 150.5. The value reaches the header, and the separate
        // check has to return the side's own wording.
        doc.pay(160);
        QCOMPARE(CheckPaidNow(doc.document.header, side), side.paidBeyondTotalText());
        QCOMPARE(side.paidBeyondTotalText(), QString(income ? "[本次现收]不能大于[应收金额]！" : "[本次现付]不能大于[应付金额]！"));
        // Back to an allowed amount, as save() would otherwise return the refusal just tested.
        doc.pay(100);
        QVERIFY(doc.save());
        QCOMPARE(number(set, "select JSJE from " + side.kind.settlementTable()), 100.0);
        QVERIFY2(doc.post(true), qPrintable(set.connection().lastError()));
        // Only the open part reaches the partner: 1000 + 50.5, not 1000 + 150.5.
        QCOMPARE(number(set, balanceOf(set, side)), 1050.5);
        // WLYE is signed across both sides: the open 50.5 raises it for income and lowers it for
        // expense.
        QCOMPARE(number(set, "select WLYE from BM_WLDW where BM='P1'"), income ? 50.5 : -50.5);
        QVERIFY2(doc.post(false), qPrintable(set.connection().lastError()));
        QCOMPARE(number(set, balanceOf(set, side)), 1000.0);
        QCOMPARE(number(set, "select WLYE from BM_WLDW where BM='P1'"), 0.0);
    }

    // Paid in full: the approval moves no balance and no receipt or payment lists the document.
    void paidInFull_data() { sideRows(); }
    void paidInFull()
    {
        FETCH_SIDE();
        Doc doc(side);
        doc.start(DocNumberPrefix() + "0001", {100.0, 50.5});
        QVERIFY(doc.save());
        QVERIFY2(doc.post(true), qPrintable(set.connection().lastError()));
        QCOMPARE(number(set, balanceOf(set, side)), 1000.0);
        const SettlingSide &settling = income ? ReceiptSide() : PaymentSide();
        SettlementDocument later(settling.kind);
        // The amount of 0 does not matter, because the receipt is never saved; the test looks only
        // at which documents were listed.
        startSettling(later, settling, 0);
        QCOMPARE(later.lines.recordCount(), 0);
    }

    // A changed line amount resets the paid part to the total; a reload keeps a lowered one.
    void reloadKeepsPaidPart_data() { sideRows(); }
    void reloadKeepsPaidPart()
    {
        FETCH_SIDE();
        // The first Doc lives in its own block and is destroyed before the second opens the same
        // number, so the values checked below come from the database.
        const QString id = DocNumberPrefix() + "0001";
        {
            Doc doc(side);
            doc.start(id, {100.0, 50.5});
            doc.pay(100);
            QVERIFY(doc.save());
        }
        Doc reopened(side);
        QVERIFY(reopened.document.openHeader(id));
        QVERIFY(reopened.document.openLines());
        // With false the recompute respects the stored paid part: XJS stays 100 and WJS is again
        // 50.5. With true it would jump back to 150.5.
        RecomputeIncomeExpense(reopened.document, side, false);
        QCOMPARE(reopened.header("XJS"), 100.0);
        QCOMPARE(reopened.header("WJS"), 50.5);
        // The recompute after loading must not leave the header modified, or a document that was
        // merely opened would count as having unsaved changes.
        QVERIFY(!reopened.document.header.hasUnsavedChanges());
        reopened.document.lines.last();
        reopened.document.lines.edit();
        // The last line goes from 50.5 to 60, so the total becomes 100 + 60 = 160. The earlier
        // payment of 100 is given up and the whole 160 counts as paid now.
        reopened.document.lines["JE"].setValue(60);
        reopened.document.lines.post();
        RecomputeIncomeExpense(reopened.document, side, true);
        QCOMPARE(reopened.header("ZJE"), 160.0);
        QCOMPARE(reopened.header("XJS"), 160.0);
        QCOMPARE(reopened.header("WJS"), 0.0);
        QCOMPARE(reopened.document.settlement["JSJE"].asFloat(), 160.0);
    }

    // The line walk: an item without amount stops at its line, a line without item is dropped (its
    // amount leaves the total), none left is refused; line 1 gives the summary.
    void lineChecks_data()
    {
        // items and amounts run in parallel and need the same length in each row. A line of 0
        // means the check points at no particular line; summary is compared only for rows that
        // pass.
        QTest::addColumn<bool>("income");
        QTest::addColumn<QStringList>("items"); // "" for a line without item
        QTest::addColumn<QList<double>>("amounts");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<double>("total");
        QTest::newRow("item without amount") << true << QStringList{"5301", "5111"} << QList<double>{10, 0}
                                             << "当前行的[金额]还没有填写呢！" << 2 << "" << 10.0;
        // The 7 goes with its line, leaving 20. The summary then names the item of the line that
        // has become the first.
        QTest::newRow("line without item dropped") << true << QStringList{"", "5301"} << QList<double>{7, 20} << "" << 0
                                                   << "收入[营业外收入]" << 20.0;
        QTest::newRow("no income lines") << true << QStringList{""} << QList<double>{0} << "还没有填写收入明细呢！" << 0 << ""
                                         << 0.0;
        QTest::newRow("no expense lines") << false << QStringList{} << QList<double>{} << "还没有填写费用明细呢！" << 0 << ""
                                          << 0.0;
        // Negative amounts are accepted, as only a missing amount stops the walk: -5 + 9 = 4. The
        // summary follows the first line even though the second is larger.
        QTest::newRow("expense summary") << false << QStringList{"5711", "5601"} << QList<double>{-5, 9} << "" << 0
                                         << "支出[营业外支出]" << 4.0;
    }
    void lineChecks()
    {
        QFETCH(bool, income);
        QFETCH(QStringList, items);
        QFETCH(QList<double>, amounts);
        QFETCH(QString, message);
        QFETCH(int, line);
        QFETCH(QString, summary);
        QFETCH(double, total);
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        fillMasterData(set);
        const IncomeExpenseSide &side = income ? IncomeSide() : ExpenseSide();
        Doc doc(side);
        // Started without lines, since the row's own lines are added below; that is why the totals
        // are recomputed once more before the check.
        doc.start(DocNumberPrefix() + "0001", {});
        const Result<QList<ListedAccount>> listed = LoadItemList(set.connection(), side);
        for (int i = 0; i < items.size(); ++i)
            doc.addLine(listed.value(), items[i], amounts[i]);
        RecomputeIncomeExpense(doc.document, side, true);
        const ItemLinesCheck checked = CheckItemLines(doc.document, side);
        QCOMPARE(checked.message, message);
        QCOMPARE(checked.line, line);
        // On a refusal the dataset has to stay on the line in question, so that a window can show
        // the user where the amount is missing.
        if (line > 0)
            QCOMPARE(doc.document.lines.recNo(), line);
        QCOMPARE(doc.header("ZJE"), total);
        if (!checked.ok())
            return;
        QVERIFY(doc.document.save(checked.summary, false));
        QCOMPARE(set.scalar("select ZY from " + side.kind.headerTable()).toString(), summary);
        // In the row with the dropped line, 5301 was added second and is still expected under XH
        // 1.
        QCOMPARE(set.scalar("select KM1BM from " + side.kind.lineTable() + " where XH=1").toString(), firstItem(side));
        // The paid part has to follow the total down when a line is dropped: 20 is stored, not 27.
        QCOMPARE(number(set, "select XJS from " + side.kind.headerTable()), total);
    }

    // A receipt (payment) settles 20 of the open 50.50: the reversal is refused until the receipt
    // is reversed; it then takes the whole open part off the balance.
    void settledBlocksReversal_data() { sideRows(); }
    void settledBlocksReversal()
    {
        FETCH_SIDE();
        Doc doc(side);
        doc.start(DocNumberPrefix() + "0001", {50.5});
        // Nothing is paid now, so all 50.5 stays open and the later receipt or payment has
        // something to settle.
        doc.pay(0);
        QVERIFY(doc.save());
        QVERIFY(doc.post(true));
        QCOMPARE(number(set, balanceOf(set, side)), 1050.5);

        const SettlingSide &settling = income ? ReceiptSide() : PaymentSide();
        SettlementDocument later(settling.kind);
        startSettling(later, settling, 20);
        QCOMPARE(later.lines.recordCount(), 1);
        // The listed line refers back to the settled document through DJID, which holds that
        // document's number.
        QCOMPARE(later.lines["DJID"].asString(), doc.document.storedId());
        later.lines.edit();
        later.lines["XJS"].setValue(20);
        later.lines.post();
        QVERIFY(later.save("张三", true));
        QVERIFY(later.openPartner("P1"));
        // The counterpart of Doc::post() for the receipt or payment: true approves it, false
        // reverses it, and ApplySettling() runs inside the step.
        const auto settle = [&](bool approving) {
            return later.post(approving, [&](bool forward) { return ApplySettling(later, settling, forward, false); });
        };
        QVERIFY2(settle(true), qPrintable(set.connection().lastError()));
        // The settled 20 is taken from the document's own open amount: 50.5 - 20 = 30.5. This is
        // the trace that blocks the reversal below.
        QCOMPARE(number(set, "select WJS from " + side.kind.headerTable()), 30.5);

        const Outcome refused = doc.post(false);
        QVERIFY(!refused);
        QCOMPARE(refused.message(), AdvanceSettledText);
        // A refused reversal must leave the document approved, so SH is read back from the
        // database and not from the open dataset.
        QCOMPARE(set.scalar("select SH from " + side.kind.headerTable()).toString(), QString("T"));
        QVERIFY2(settle(false), qPrintable(set.connection().lastError()));
        // Reversing the receipt restores the balance to what the document's approval had made it,
        // and only then can the document itself be reversed.
        QCOMPARE(number(set, balanceOf(set, side)), 1050.5);
        QVERIFY2(doc.post(false), qPrintable(set.connection().lastError()));
        QCOMPARE(number(set, balanceOf(set, side)), 1000.0);
        // The reversal takes 50.5 off the partner's balance but leaves the document's open part at
        // 50.5, ready for another approval.
        QCOMPARE(number(set, "select WJS from " + side.kind.headerTable()), 50.5);
    }

    // The road of one document through the window's controls: the partner typed, two lines added
    // in the grid, the paid part lowered, the line without amount stopping the save, approval.
    void window_data() { sideRows(); }
    void window()
    {
        FETCH_SIDE();
        // The two windows are sibling classes, and the conditional operator needs one common type,
        // hence the casts to their base.
        std::unique_ptr<IncomeExpenseWindow> window(income ? static_cast<IncomeExpenseWindow *>(new TFormJS_SRD)
                                                           : static_cast<IncomeExpenseWindow *>(new TFormJS_ZCD));
        windowtests::showActive(*window);
        window->tbADD->click();
        QVERIFY(window->document.isNew());
        typeInto(window->DBEdit_DW, "P1");
        QCOMPARE(window->DBEdit_DWMC->text(), QString("张三"));
        // The handler is filled in without being typed; E1 is also the LLR stored with P1.
        QCOMPARE(window->DBLookupComboboxEh_JBR->currentData().toString(), QString("E1"));
        const QStringList items = income ? QStringList{"5301 营业外收入", "5111 投资收益"} : QStringList{"5711 营业外支出", "5601 销售费用"};
        for (int n = 0; n < 2; ++n) {
            window->navInsert->click();
            QCOMPARE(window->document.lines.recordCount(), n + 1);
            windowtests::typeIntoCell(window->DBGridEh1, "KMBM", items[n]);
        }
        windowtests::typeIntoCell(window->DBGridEh1, "JE", "50.50");
        // Messages collected so far are discarded, so the comparison below can demand exactly one
        // text.
        set.ui().clear();
        window->tbSave->click();
        QCOMPARE(set.ui().texts(), QStringList{"当前行的[金额]还没有填写呢！"});
        QCOMPARE(window->document.lines.recNo(), 1);
        windowtests::typeIntoCell(window->DBGridEh1, "JE", "100");
        QCOMPARE(window->DBEdit_ZJE->text(), QString("150.50"));
        QCOMPARE(window->DBEdit_XJS->text(), QString("150.50"));
        QCOMPARE(window->DBGridEh1->footerText(window->DBGridEh1->columnOf("JE")).trimmed(), QString("150.50"));
        QTest::keyClick(window->focusWidget(), Qt::Key_G, Qt::AltModifier); // the shipped key of the paid-now box
        QCOMPARE(window->focusWidget(), window->DBEdit_XJS);
        typeInto(window->DBEdit_XJS, "100");
        // The only save so far was refused, so this approval also has to store the document; the
        // queries below read what it wrote.
        window->btOK->click();
        QVERIFY2(set.ui().texts().contains("审核通过成功！"), qPrintable(set.ui().texts().join("|")));
        const QString header = side.kind.headerTable();
        QCOMPARE(number(set, "select WJS from " + header), 50.5);
        QCOMPARE(number(set, "select JSJE from " + side.kind.settlementTable()), 100.0);
        QCOMPARE(set.scalar("select ZY from " + header).toString(), QString(income ? "收入[营业外收入]" : "支出[营业外支出]"));
        QCOMPARE(number(set, balanceOf(set, side)), 1050.5);
        // An approved document takes no further lines.
        QVERIFY(!window->navInsert->isEnabled());
        QVERIFY(testing::SaveScreenshot(*window, "FormJS_" + side.kind.code));
    }

    // Two workstations approving one document: once, the balance moved once.
    void concurrentApprovals()
    {
        // The test needs a PostgreSQL server, since it is about two separate connections approving
        // at the same time. Without one it is skipped, not failed.
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        testing::AccountSet set(db::PostgreSQL, testing::BaseData::Formal);
        fillMasterData(set);
        QString id;
        {
            // The document is saved and closed in its own block before the threads start; only its
            // number is carried on.
            Doc doc(IncomeSide());
            doc.start(DocNumberPrefix() + "0001", {50.5});
            doc.pay(0);
            QVERIFY(doc.save());
            id = doc.document.storedId();
        }
        const db::ConnectionParams params = set.database().params();
        std::barrier start(2);
        // Each thread writes only its own element: 1 for approved, -1 for refused, 0 if it could
        // not open the document. The results are read after both joins, so no lock is needed.
        int approved[2] = {0, 0};
        const auto workstation = [&](int n) {
            db::Connection connection;
            const bool opened = connection.open(params);
            Doc doc(IncomeSide(), connection);
            const bool ready = opened && doc.document.openHeader(id) && doc.document.openLines() && doc.document.openPartner("P1");
            // Both threads load the document while it is still unapproved and are then released
            // together. The wait comes before ready is looked at, because a thread that left early
            // would keep the other one waiting at the barrier forever.
            start.arrive_and_wait();
            if (ready)
                approved[n] = doc.post(true) ? 1 : -1;
        };
        std::thread first(workstation, 0), second(workstation, 1);
        first.join();
        second.join();
        QCOMPARE(approved[0] + approved[1], 0); // one approved, one refused
        // This also rules out the other way to a sum of 0, two threads that never got ready: the
        // balance would then still be 1000. Moved twice it would be 1101.
        QCOMPARE(number(set, "select YINSYE from BM_WLDW where BM='P1'"), 1050.5);
    }
};

// QTEST_MAIN supplies the application object that the window tests need. The moc include has to
// follow because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestIncomeExpense)
#include "tst_incomeexpense.moc"
