// The split and the multi-tender payment dialogs driven offscreen through their controls on both
// database kinds, over a delivery's header, payment lines and the enabled methods.
#include "sales/forms/FormAssignJE1.h"
#include "sales/forms/FormAssignJE2.h"

#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "platform/grid/DataGrid.h"
#include "sales/forms/SalesModule.h"
#include "sales/forms/FormXS_XSD.h"
#include "testing/AccountSet.h"
#include "testing/ShippedRows.h"
#include "testing/TestDb.h"
#include "testing/Screenshots.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// The enabled methods, one of each kind.
void addMethods(testing::AccountSet &set)
{
    // Rows already in the table go first, so the line counts and row positions the tests expect
    // depend on the list below alone.
    set.connection().exec("delete from BM_JSFS");
    // Eight methods go in, yet the dialogs are expected to show seven lines: 09, kind 9, stands in
    // the header for several methods at once and gets no line of its own. Code and kind are
    // separate numbers, so 03 is kind 2 and 04 is kind 4.
    const QList<std::tuple<QString, QString, int>> methods{{"01", "现金", 0},   {"02", "银行存款", 1}, {"03", "储值卡", 2},
                                                           {"04", "代金券", 4}, {"05", "支付宝", 5},   {"06", "微信", 6},
                                                           {"08", "积分", 8},   {"09", "多帐户", 9}};
    // The account code is 1001 plus the method's code, so 01 gives 100101. backOfficeTender looks
    // for that value on the first payment line to see that it was carried over from the method.
    for (const auto &[bm, mc, lx] : methods)
        set.insert("BM_JSFS", {{"BM", bm}, {"MC", mc}, {"LX", lx}, {"QY_FLAG", "T"}, {"KMBM", QString("1001" + bm)}});
    // A global setting with two uses in the tests: the payment grid starts on this method when the
    // header says 09, and a counter split without amounts writes it to the header.
    DefaultSettlement = "01";
}

// A document's three datasets as its window holds them.
struct Document {
    // The dialogs work on these very datasets through pointers or references, so a Document has to
    // outlive each dialog opened on it. Their edits can be read here before anything is saved.
    db::Dataset header, lines, methods;
    Document(testing::AccountSet &set, const QString &headerTable, const QString &lineTable, const QString &id)
        : header(&set.connection()), lines(&set.connection()), methods(&set.connection())
    {
        QVERIFY(header.open("select * from " + headerTable + " where ID=:ID", {{"ID", id}}));
        // Sorting by XH makes the dataset's row order the line number order, which the comparisons
        // of whole columns rely on.
        QVERIFY(lines.open("select * from " + lineTable + " where ID=:ID order by XH", {{"ID", id}}));
        QVERIFY(methods.open("select * from BM_JSFS where QY_FLAG='T' order by BM"));
    }
    double head(const char *field) { return header[field].asFloat(); }
    // Collects one field over all rows in dataset order. It walks with first() and next(), so it
    // moves the dataset's current row; without rows first() is false and the list comes back
    // empty.
    QStringList column(const char *field)
    {
        QStringList values;
        for (bool more = lines.first(); more; more = lines.next())
            values << lines[field].asString();
        return values;
    }
};

// The header starts unapproved and with method 09, the state in which the dialogs let the operator
// enter amounts. Passing "T" for approved would give a document that is only shown.
void addHeader(testing::AccountSet &set, const QString &table, const QString &id, double due, const QString &approved = "F")
{
    QVariantMap row{{"ID", id}, {"YJS", due}, {"SH", approved}, {"JSFSBM", "09"}};
    // Of the two header tables used here, XSD_ZB also gets the total ZJE, equal to the amount due;
    // RKD_ZB is filled without it.
    if (table == "XSD_ZB")
        row.insert("ZJE", due);
    set.insert(table, row);
}

// An account set with the methods and one document open.
struct Fixture {
    // Declared before the document so that it is destroyed after it: the document's datasets hold
    // a pointer to this set's connection.
    testing::AccountSet set;
    std::unique_ptr<Document> document;
    Fixture(int kind, double due, const QString &headerTable = "XSD_ZB", const QString &lineTable = "XSD_JS") : set(kind)
    {
        // The rows have to exist before the Document is made, because its constructor opens the
        // queries at once and would otherwise see neither the methods nor the header.
        addMethods(set);
        addHeader(set, headerTable, "S1", due);
        document = std::make_unique<Document>(set, headerTable, lineTable, "S1");
    }
};

void showActive(QDialog &dialog)
{
    // Key clicks and cell editors depend on focus, which a widget gets in an active window, so the
    // helper waits for activation before a test goes on.
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
}

// Finds a method's row by its code at the time of the call. Positions shift when OK drops unpaid
// lines, so a test should look the row up again rather than keep it. A method without a line gives
// -1, which typeInto and lineValue pass straight on.
int rowOf(db::Dataset &lines, const QString &method)
{
    for (int row = 0; row < lines.recordCount(); ++row)
        if (db::RowView(lines, row).string("BM") == method)
            return row;
    return -1;
}

// Types into the cell of the method's line as the operator does: the editor, the text, Enter.
void typeInto(grid::DataGrid *grid, const QString &method, const QString &field, const QString &text)
{
    // The dataset's row number is used as the grid's row, which holds as long as the grid shows
    // the lines in dataset order.
    const QModelIndex index = grid->model()->index(rowOf(*grid->dataset(), method), grid->columnOf(field));
    grid->setFocus();
    grid->setCurrentIndex(index);
    grid->edit(index);
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    QVERIFY2(editor, qPrintable(method + field));
    // With everything selected, insert() replaces the old content. An empty text therefore clears
    // the cell, which is how the tests take an amount back.
    editor->selectAll();
    editor->insert(text);
    QTest::keyClick(editor, Qt::Key_Return);
    // A closed editor is deleted later by the event loop. Without this wait the next call could
    // find the old editor in the viewport and type into that one.
    QTRY_VERIFY(!grid->viewport()->findChild<QLineEdit *>());
    QCoreApplication::sendPostedEvents(); // the recompute after the editor closed
}

double lineValue(db::Dataset &lines, const QString &method, const char *field)
{
    return db::RowView(lines, rowOf(lines, method)).number(field);
}


// Builds the smallest query a payment dialog needs. Leaving options null gives the back office
// form of the dialog, passing them gives the counter form. The query holds bare pointers, so doc
// and options must live as long as the dialog.
PaymentQuery QueryOf(Document &doc, db::Dataset *options = nullptr)
{
    PaymentQuery query;
    query.header = &doc.header;
    query.lines = &doc.lines;
    query.methods = &doc.methods;
    query.options = options;
    return query;
}

const QString AboveDue = "当前结算方式的[收款]不能大于[应收金额]！";
const QString NotTyped = "当前结算方式不能直接输入[收款]！";

} // namespace

// Each test runs once per database kind through its _data function and starts with a new
// AccountSet. Settings such as DefaultSettlement and ServerToday and the registered pickers are
// globals outside that set, so a test has to set those it depends on.
class TestFormAssignJE : public QObject {
    Q_OBJECT
private slots:
    // Back office: one line per method, change from cash, a non-cash line above the amount due
    // refused at once, two together refused on OK; OK keeps the paid lines numbered from 1.
    void backOfficeTender_data() { testing::addKindRows(); }
    void backOfficeTender()
    {
        KV_FETCH_KIND(kind);
        Fixture fixture(kind, 100);
        testing::AccountSet &set = fixture.set;
        Document &doc = *fixture.document;
        TFormAssignJE2 dialog(nullptr, QueryOf(doc));
        showActive(dialog);
        QCOMPARE(dialog.DBGridEh1->currentIndex().row(), rowOf(doc.lines, "01")); // the multi-account header: DefaultSettlement
        QCOMPARE(dialog.DBGridEh1->currentIndex().column(), dialog.DBGridEh1->columnOf("SK"));
        // One line per enabled method in code order, with 09 left out. The row numbers used
        // further down, 0 for the first and 6 for the last, follow from this.
        QCOMPARE(doc.column("BM"), QStringList({"01", "02", "03", "04", "05", "06", "08"}));
        QCOMPARE(doc.column("XH"), QStringList({"1", "2", "3", "4", "5", "6", "7"}));
        QCOMPARE(doc.column("KMBM").first(), QString("100101"));
        // The lines are locked while the dialog is open and have to be free again after OK or
        // Cancel, which the tests check at both ends.
        QVERIFY(SettlementLinesLocked(doc.lines));
        // The query has neither counter options nor a member, so the message panel and the buttons
        // for points and vouchers are hidden.
        QVERIFY(dialog.PanelMessage->isHidden() && dialog.btExchange->isHidden() && dialog.btVoucher->isHidden());

        typeInto(dialog.DBGridEh1, "02", "SK", "60");
        QTRY_COMPARE(dialog.DBGridEh1->currentIndex().row(), rowOf(doc.lines, "02") + 1); // Enter: the next line
        // Row 6 is the last of the seven lines. Enter in its PH column has no next cell to go to,
        // so it wraps to the first line.
        dialog.DBGridEh1->setCurrentIndex(dialog.DBGridEh1->model()->index(6, dialog.DBGridEh1->columnOf("PH")));
        QTest::keyClick(dialog.DBGridEh1, Qt::Key_Return);
        QCOMPARE(dialog.DBGridEh1->currentIndex().row(), 0); // from behind the last line back to the first
        typeInto(dialog.DBGridEh1, "01", "SK", "50");
        QTRY_VERIFY(dialog.btOK->hasFocus()); // received = due on the amount column: Enter goes to OK
        // The keypad asterisk is the way back from the OK button: it returns the focus to the
        // grid, on the amount column.
        QTest::keyClick(dialog.btOK, Qt::Key_Asterisk, Qt::KeypadModifier);
        QVERIFY(dialog.DBGridEh1->hasFocus());
        QCOMPARE(dialog.DBGridEh1->currentIndex().column(), dialog.DBGridEh1->columnOf("SK"));
        // Bank covers 60 of the 100 due, leaving 40 for cash. Of the 50 handed over 40 settle the
        // document and 10 are change.
        QCOMPARE(lineValue(doc.lines, "01", "ZL"), 10.0);
        QCOMPARE(lineValue(doc.lines, "01", "JSJE"), 40.0);
        QVERIFY(testing::SaveScreenshot(dialog, "payment-backoffice"));
        // The header sums the lines: received 60 + 50 = 110, change 10, settled 110 - 10 = 100,
        // and 100 - 100 = 0 left open.
        QCOMPARE(doc.head("SK"), 110.0);
        QCOMPARE(doc.head("ZL"), 10.0);
        QCOMPARE(doc.head("XJS"), 100.0);
        QCOMPARE(doc.head("WJS"), 0.0);
        grid::DataGrid &grid = *dialog.DBGridEh1;
        QCOMPARE(grid.footerText(grid.columnOf("SK")), QString("110.00"));
        // This footer has two rows. The first is the settled total; the second is empty here, with
        // nothing left open.
        QCOMPARE(grid.footerText(grid.columnOf("JSJE")), QString("100.00\n"));
        QCOMPARE(grid.datasetModel()->index(rowOf(doc.lines, "01"), grid.columnOf("SK")).data().toString(), QString("50.00"));

        // The recorded messages pile up, so they are cleared before a step whose messages are
        // compared as a whole list.
        set.ui().clear();
        // One cent above the 100 due is enough for a non-cash line to be refused. The refusal
        // comes on entry and puts the old 60 back.
        typeInto(dialog.DBGridEh1, "02", "SK", "100.01");
        QCOMPARE(set.ui().texts(), QStringList{AboveDue});
        QCOMPARE(lineValue(doc.lines, "02", "SK"), 60.0);
        // 50 alone is below the 100 due, so the entry is accepted. Together with the 60 by bank
        // the non-cash lines reach 110, which is checked when OK is pressed.
        typeInto(dialog.DBGridEh1, "03", "SK", "50");
        set.ui().clear();
        dialog.btOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"所有非现金的[结算方式]，其[实收]合计不能大于[应收金额]！"});
        QVERIFY(dialog.isVisible());
        // A refused OK must leave the lines alone: the unpaid ones are still there for the
        // operator to correct the amounts.
        QCOMPARE(doc.lines.recordCount(), 7);

        typeInto(dialog.DBGridEh1, "03", "SK", "");
        QTest::keyClick(dialog.DBGridEh1, Qt::Key_Plus); // "+" anywhere is OK
        QVERIFY(!dialog.isVisible() && dialog.confirmed());
        QCOMPARE(doc.column("BM"), QStringList({"01", "02"}));
        QCOMPARE(doc.column("XH"), QStringList({"1", "2"}));
        QCOMPARE(doc.header["JSFSBM"].asString(), QString("09")); // back office: the header's method stays
        QVERIFY(!SettlementLinesLocked(doc.lines));
        QVERIFY(!doc.lines.fieldInfo(doc.lines.fieldIndex("SK")).onSetText); // the dialog's hooks are gone
        // OK changes the datasets in memory and leaves saving to the caller. The count below reads
        // the table itself, so it shows that the dropped lines were not stored either.
        QVERIFY(doc.lines.updateBatch() && doc.header.updateBatch());
        QCOMPARE(set.scalar("select count(*) from XSD_JS where ID='S1'").toInt(), 2);
    }

    // Counter: large totals, the change of 88.50 from 100, the display told the tendered total,
    // online lines not typed into, reset, and the header's method from the lines on OK.
    void counterTender_data() { testing::addKindRows(); }
    void counterTender()
    {
        KV_FETCH_KIND(kind);
        Fixture fixture(kind, 88.5);
        testing::AccountSet &set = fixture.set;
        Document &doc = *fixture.document;
        db::Dataset options(&set.connection());
        // Handing over an options row is what turns the dialog into its counter form, with the
        // large totals in place of the grid's footer.
        QVERIFY(options.open("select * from GG_XTBL"));
        QList<std::pair<int, double>> shown;
        PaymentQuery query = QueryOf(doc, &options);
        // Stands in for the customer display and records each call. It captures the list by
        // reference, so shown is declared before the dialog that calls it.
        query.display = [&](int code, double amount) { shown.append({code, amount}); };
        TFormAssignJE2 dialog(nullptr, query);
        showActive(dialog);
        QVERIFY(dialog.PanelLargerFont->isVisible() && !dialog.DBGridEh1->isFooterVisible());
        QVERIFY(!dialog.DBGridEh1->isColumnVisible(dialog.DBGridEh1->columnOf("ZL")));
        QVERIFY(dialog.btAliPay->isVisible() && dialog.btWxPay->isVisible() && !dialog.btVoucher->isEnabled());
        QCOMPARE(dialog.PanelMessage->text(), QString("无提示信息"));

        typeInto(dialog.DBGridEh1, "01", "SK", "100");
        // 100 tendered against 88.50 due gives 11.50 change. The line keeps all three numbers: 100
        // received, 11.50 change and 88.50 settled.
        QCOMPARE(lineValue(doc.lines, "01", "ZL"), 11.5);
        QCOMPARE(lineValue(doc.lines, "01", "JSJE"), 88.5);
        QCOMPARE(doc.head("SK"), 100.0);
        QCOMPARE(doc.head("ZL"), 11.5);
        QCOMPARE(doc.head("XJS"), 88.5);
        QCOMPARE(doc.head("EJS"), 88.5);
        QCOMPARE(doc.head("WJS"), 0.0);
        QCOMPARE(dialog.lbZL->text(), QString("11.50"));
        // Code 3 goes with the tendered total, so the last call carries 100 and neither the 88.50
        // due nor the 11.50 change.
        QCOMPARE(shown.last(), std::make_pair(3, 100.0));
        QVERIFY(testing::SaveScreenshot(dialog, "payment-counter"));

        set.ui().clear();
        // Method 05 is paid through its button, so typing is answered with NotTyped. The button
        // click then adds the second message, and the comparison covers both in this order.
        typeInto(dialog.DBGridEh1, "05", "SK", "10");
        dialog.btAliPay->click();
        QCOMPARE(set.ui().texts(), QStringList({NotTyped, "请先配置[支付宝支付]的相关参数！"})); // no payment program here

        // F2 resets the amounts, not the lines: the received total falls to 0 while all seven
        // lines stay for a new entry.
        QTest::keyClick(dialog.DBGridEh1, Qt::Key_F2);
        QCOMPARE(doc.head("SK"), 0.0);
        QCOMPARE(doc.lines.recordCount(), 7);
        typeInto(dialog.DBGridEh1, "02", "SK", "60");
        typeInto(dialog.DBGridEh1, "01", "SK", "50");
        QTest::keyClick(dialog.DBGridEh1, Qt::Key_F1);
        QVERIFY(dialog.confirmed());
        QCOMPARE(doc.column("BM"), QStringList({"01", "02"}));
        // addHeader already stored 09, but no name. JSFSMC is therefore the field that shows OK
        // writing the header's method from the two paid lines.
        QCOMPARE(doc.header["JSFSBM"].asString(), QString("09"));
        QCOMPARE(doc.header["JSFSMC"].asString(), QString("多帐户"));
    }

    // Points at 100 a yuan: all 520 when they do not cover the amount due, else the points it needs.
    void points_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("due");
        QTest::addColumn<double>("points");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("message");
        for (int kind : {db::SQLite, db::PostgreSQL}) {
            const QString k = kind == db::SQLite ? "sqlite " : "postgres ";
            // 520 points at 100 a yuan are worth 5.20, less than the 20 due, so all of them are
            // used and none remain.
            QTest::newRow(qPrintable(k + "all points")) << kind << 20.0 << 520.0 << 5.2 << "本次共消耗520点积分，剩余0点积分。";
            // 3.50 due needs 3.5 * 100 = 350 points, which leaves 520 - 350 = 170.
            QTest::newRow(qPrintable(k + "points needed")) << kind << 3.5 << 350.0 << 3.5 << "本次共消耗350点积分，剩余170点积分。";
        }
    }
    void points()
    {
        KV_FETCH_KIND(kind);
        QFETCH(double, due);
        QFETCH(double, points);
        QFETCH(double, amount);
        QFETCH(QString, message);
        PointsPerYuan = 100;
        Fixture fixture(kind, due);
        testing::AccountSet &set = fixture.set;
        Document &doc = *fixture.document;
        PaymentQuery query = QueryOf(doc);
        // Membership and remaining points come from the caller's query. Together with the rate set
        // above they make the exchange button visible and usable, even without counter options.
        query.member = true;
        query.remainingPoints = 520;
        TFormAssignJE2 dialog(nullptr, query);
        showActive(dialog);
        QCOMPARE(dialog.PanelMessage->text(), QString("剩余积分：520"));
        QVERIFY(dialog.btExchange->isVisible() && dialog.btExchange->isEnabled());
        QTest::keyClick(dialog.DBGridEh1, Qt::Key_F3);
        QCOMPARE(set.ui().texts(), QStringList{message});
        QCOMPARE(lineValue(doc.lines, "08", "DXJF"), points);
        QCOMPARE(lineValue(doc.lines, "08", "SK"), amount);
        QCOMPARE(doc.head("SK"), amount);
        typeInto(dialog.DBGridEh1, "08", "SK", "1"); // typed: the caller derives the points
        QVERIFY(db::RowView(doc.lines, rowOf(doc.lines, "08")).value("DXJF").isNull());
        // The rate is a global, so it goes back to 0 for the tests that run afterwards.
        PointsPerYuan = 0;
    }

    // Vouchers by number at the counter: the rule's hint, capped at the deductible amount, expired
    // and repeated numbers refused, typed amounts and numbers refused while numbers count.
    void vouchers_data() { testing::addKindRows(); }
    void vouchers()
    {
        KV_FETCH_KIND(kind);
        Fixture fixture(kind, 200);
        testing::AccountSet &set = fixture.set;
        Document &doc = *fixture.document;
        // A fixed date keeps the validity periods below independent of the day the test runs.
        ServerToday = QDate(2026, 6, 15);
        // Batch A ends today and is still accepted, so the last day of the period counts as valid.
        // Batch C, which ended yesterday, is the expired one.
        set.insert("DJQ_ZB", {{"PH", "A"}, {"MZ", 15}, {"QQ", ServerToday.addDays(-10)}, {"ZQ", ServerToday}});
        set.insert("DJQ_ZB", {{"PH", "C"}, {"MZ", 15}, {"QQ", ServerToday.addDays(-10)}, {"ZQ", ServerToday.addDays(-1)}});
        // A number's first letter is its batch, so A001 to A003 are worth 15 each and C001 belongs
        // to the expired batch.
        for (const QString hm : {"A001", "A002", "A003", "C001"})
            set.insert("DJQ_MX", {{"PH", hm.left(1)}, {"HM", hm}, {"ZT", "0"}});
        set.connection().exec("delete from GG_XTBL");
        // Each full 100 of the amount due allows 10 in vouchers, so 200 due allows 2 * 10 = 20.
        // That is the figure in the hint and the cap for the numbers entered.
        set.insert("GG_XTBL", {{"DWMC", "店"}, {"DJQ_QY", "T"}, {"DJQ_BH", "F"}, {"DJQ_MZJE", 100}, {"DJQ_DKJE", 10}});
        db::Dataset options(&set.connection());
        QVERIFY(options.open("select * from GG_XTBL"));
        QList<double> shown;
        PaymentQuery query = QueryOf(doc, &options);
        // Any code other than 3 is recorded as -1, so the comparison with {0, 15, 20} also shows
        // that no other code was sent.
        query.display = [&](int code, double amount) { shown.append(code == 3 ? amount : -1); };
        TFormAssignJE2 dialog(nullptr, query);
        showActive(dialog);
        QCOMPARE(dialog.PanelMessage->text(), QString(" 消费已满200元，可抵扣代金券20元。"));
        QVERIFY(dialog.btVoucher->isEnabled());
        QVERIFY(testing::SaveScreenshot(dialog, "payment-counter-vouchers"));

        // The answers are queued in advance and each F6 prompt takes the next one: valid,
        // repeated, expired, valid but cut by the cap, and one more after the cap is reached.
        for (const QString number : {"A001", "A001", "C001", "A002", "A003"})
            set.ui().input(number);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(dialog.DBGridEh1, Qt::Key_F6);
        // Five prompts and three refusals. A001 and A002 are taken without a message, although
        // A002 counts for only 5 of its 15.
        QCOMPARE(set.ui().texts(), QStringList({"请输入代金券编号：", "请输入代金券编号：", "代金券编号(A001)已使用！",
                                                "请输入代金券编号：", "代金券编号(C001)已过期！", "请输入代金券编号：",
                                                "请输入代金券编号：", "[代金券]用多了！"}));
        QCOMPARE(db::RowView(doc.lines, rowOf(doc.lines, "04")).string("PH"), QString("A001,A002"));
        // Two vouchers of 15 make 30, cut to the deductible 20.
        QCOMPARE(lineValue(doc.lines, "04", "SK"), 20.0);
        // The display gets 0 on opening, 15 after A001 and 20 after A002. The three refused
        // numbers send nothing.
        QCOMPARE(shown, QList<double>({0, 15, 20}));

        set.ui().clear();
        // Amount and ticket number of the voucher line come from the numbers entered, so typing
        // into either is refused and the 20 stays.
        typeInto(dialog.DBGridEh1, "04", "SK", "5");
        typeInto(dialog.DBGridEh1, "04", "PH", "A003");
        QCOMPARE(set.ui().texts(), QStringList({NotTyped, "不能在[票据号码]中直接填写代金券的号码！"}));
        QCOMPARE(lineValue(doc.lines, "04", "SK"), 20.0);
        typeInto(dialog.DBGridEh1, "02", "PH", "R-7"); // another line's ticket number is free text
        QCOMPARE(db::RowView(doc.lines, rowOf(doc.lines, "02")).string("PH"), QString("R-7"));
    }

    // Cancel leaves no lines and everything open; an approved document only shows its lines;
    // opening again keeps the lines.
    void cancelApprovedAndReopen_data() { testing::addKindRows(); }
    void cancelApprovedAndReopen()
    {
        KV_FETCH_KIND(kind);
        Fixture fixture(kind, 100);
        testing::AccountSet &set = fixture.set;
        Document &doc = *fixture.document;
        {
            TFormAssignJE2 dialog(nullptr, QueryOf(doc));
            showActive(dialog);
            typeInto(dialog.DBGridEh1, "01", "SK", "30");
            QTest::keyClick(dialog.DBGridEh1, Qt::Key_Escape);
            QVERIFY(!dialog.isVisible() && !dialog.confirmed());
        }
        // Cancel removes the lines the dialog had added and puts the header back to nothing
        // settled, with the whole 100 open again.
        QCOMPARE(doc.lines.recordCount(), 0);
        QCOMPARE(doc.head("XJS"), 0.0);
        QCOMPARE(doc.head("WJS"), 100.0);
        QVERIFY(!SettlementLinesLocked(doc.lines));

        {
            TFormAssignJE2 dialog(nullptr, QueryOf(doc));
            showActive(dialog);
            typeInto(dialog.DBGridEh1, "01", "SK", "30");
            // 30 of the 100 due is enough for OK. A part payment is allowed and leaves 70 open,
            // which the next dialog has to find again.
            dialog.btOK->click();
        }
        {
            TFormAssignJE2 dialog(nullptr, QueryOf(doc));
            showActive(dialog); // opened again: the one paid line stays, nothing is added
            QCOMPARE(doc.column("BM"), QStringList{"01"});
            QCOMPARE(doc.head("WJS"), 70.0);
            QTest::keyClick(dialog.DBGridEh1, Qt::Key_Escape);
        }
        QCOMPARE(doc.lines.recordCount(), 0); // cancelled: dropped again

        // The approved document is stored fully settled, so any reset or recalculation by the
        // dialog would show up as a changed value.
        set.insert("XSD_ZB", {{"ID", "S2"}, {"YJS", 100}, {"SK", 100}, {"XJS", 100}, {"EJS", 100}, {"WJS", 0}, {"SH", "T"}});
        set.insert("XSD_JS", {{"ID", "S2"}, {"XH", 1}, {"BM", "02"}, {"MC", "银行存款"}, {"LX", 1}, {"SK", 100}, {"JSJE", 100}});
        Document approved(set, "XSD_ZB", "XSD_JS", "S2");
        // Reset, cancel and OK are each tried on a new dialog. On an open document each of them
        // could change the lines; here none may.
        for (const Qt::Key key : {Qt::Key_F2, Qt::Key_Escape, Qt::Key_F1}) {
            TFormAssignJE2 dialog(nullptr, QueryOf(approved));
            showActive(dialog);
            QVERIFY(approved.lines.recordCount() == 1 && dialog.DBGridEh1->isReadOnly() && dialog.btReset->isHidden());
            QTest::keyClick(dialog.DBGridEh1, key);
            QCOMPARE(approved.lines.recordCount(), 1);
            QCOMPARE(approved.head("XJS"), 100.0);
            // Unchanged values are not enough: a leftover edit would be written with the caller's
            // next save, so both datasets must also be free of pending changes.
            QVERIFY(!approved.header.hasUnsavedChanges() && !approved.lines.hasUnsavedChanges());
        }
    }

    // The split: at the counter 60 cash and 40 bank give two lines and the multi-account method,
    // no amount gives the default method, a total above the amount to settle is refused; the back
    // office takes it with WJS below zero; the purchase receipt's lines carry no kind; cancel drops
    // the lines; existing lines are kept.
    void split_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("docKind");
        QTest::addColumn<QStringList>("amounts"); // cash, bank
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("methods");
        QTest::addColumn<QString>("headerMethod");
        QTest::addColumn<double>("unsettled");
        for (int kind : {db::SQLite, db::PostgreSQL}) {
            const QString k = kind == db::SQLite ? "sqlite " : "postgres ";
            QTest::newRow(qPrintable(k + "counter split")) << kind << "XTD_POS" << QStringList{"60", "40"} << true
                                                           << QStringList{"01", "02"} << "09" << 0.0;
            // An empty cell and a typed 0 both count as unpaid, so no line is left and all 100
            // stay open. The header then gets the default method 01.
            QTest::newRow(qPrintable(k + "counter nothing")) << kind << "XTD_POS" << QStringList{"", "0"} << true << QStringList{}
                                                             << "01" << 100.0;
            // 60 + 40.01 is one cent above the 100 to settle. The counter refuses it, while the
            // next row expects the return XTD to accept the same amounts with -0.01 left.
            QTest::newRow(qPrintable(k + "counter above")) << kind << "XTD_POS" << QStringList{"60", "40.01"} << false
                                                           << QStringList{} << "09" << -0.01;
            QTest::newRow(qPrintable(k + "return above")) << kind << "XTD" << QStringList{"60", "40.01"} << true
                                                          << QStringList{"01", "02"} << "09" << -0.01;
            // The header method is empty because the checks further down compare it for the two
            // delivery-shaped kinds and not for the receipt.
            QTest::newRow(qPrintable(k + "receipt")) << kind << "RKD" << QStringList{"", "100"} << true << QStringList{"02"} << ""
                                                     << 0.0;
        }
    }
    void split()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, docKind);
        QFETCH(QStringList, amounts);
        QFETCH(bool, accepted);
        QFETCH(QStringList, methods);
        QFETCH(QString, headerMethod);
        QFETCH(double, unsettled);
        // The return's lines have the delivery's shape; the receipt's have no kind.
        const bool receipt = docKind == "RKD";
        Fixture fixture(kind, 100, receipt ? "RKD_ZB" : "XSD_ZB", receipt ? "RKD_JS" : "XSD_JS");
        testing::AccountSet &set = fixture.set;
        Document &doc = *fixture.document;
        TFormAssignJE1 dialog(nullptr, doc.header, doc.lines, doc.methods, docKind);
        showActive(dialog);
        QCOMPARE(doc.lines.recordCount(), 7);
        typeInto(dialog.DBGridEh1, "01", "JSJE", amounts[0]);
        typeInto(dialog.DBGridEh1, "02", "JSJE", amounts[1]);
        // A ticket number does not keep a line. In the "counter nothing" row 02 has this number
        // but no amount, and OK still drops it.
        typeInto(dialog.DBGridEh1, "02", "PH", "CHQ-1");
        // The open amount is updated while typing, before OK, and goes below zero when too much is
        // entered: 100 - 100.01 = -0.01.
        QCOMPARE(doc.head("WJS"), unsettled);
        grid::DataGrid &grid = *dialog.DBGridEh1;
        QCOMPARE(grid.footerText(grid.columnOf("MC")), QString("合计\n余款"));
        if (docKind == "XTD")
            QVERIFY(testing::SaveScreenshot(dialog, "split"));
        set.ui().clear();
        dialog.btOK->click();
        QCOMPARE(dialog.confirmed(), accepted);
        if (!accepted) {
            QCOMPARE(set.ui().texts(), QStringList{"[结算金额]合计不能大于[应付]！"});
            QCOMPARE(doc.lines.recordCount(), 7);
            // After the refusal the dialog is still open with all lines, so the test leaves by
            // Escape, which also undoes the amounts in the header.
            QTest::keyClick(dialog.DBGridEh1, Qt::Key_Escape);
            QCOMPARE(doc.lines.recordCount(), 0);
            QCOMPARE(doc.head("XJS"), 0.0);
            QCOMPARE(doc.head("WJS"), 100.0);
            return;
        }
        QCOMPARE(doc.column("BM"), methods);
        for (int i = 0; i < methods.size(); ++i)
            QCOMPARE(doc.column("XH")[i], QString::number(i + 1));
        QCOMPARE(doc.head("XJS"), 100.0 - unsettled);
        QCOMPARE(doc.head("EJS"), 100.0 - unsettled);
        if (docKind == "XTD_POS")
            QCOMPARE(doc.header["JSFSBM"].asString(), headerMethod);
        else if (docKind == "XTD")
            QCOMPARE(doc.header["JSFSBM"].asString(), QString("09")); // the back office keeps its method
        QVERIFY(doc.lines.updateBatch());
        // With no lines left, a second dialog would fill in one per method again, so there is
        // nothing kept to check.
        if (methods.isEmpty())
            return;
        TFormAssignJE1 again(nullptr, doc.header, doc.lines, doc.methods, docKind);
        showActive(again); // the lines there are kept
        QCOMPARE(doc.column("BM"), methods);
        again.btOK->click();
    }

    // The registered split runs modally; a read-only question only shows the lines.
    void registeredSplitShowsOnly_data() { testing::addKindRows(); }
    void registeredSplitShowsOnly()
    {
        KV_FETCH_KIND(kind);
        Fixture fixture(kind, 100, "RKD_ZB", "RKD_JS");
        Document &doc = *fixture.document;
        fixture.set.insert("RKD_JS", {{"ID", "S1"}, {"XH", 1}, {"BM", "02"}, {"MC", "银行存款"}, {"JSJE", 40}});
        // The line was inserted after the fixture had opened its datasets, so they have to be read
        // again to see it.
        QVERIFY(doc.lines.requery());
        RegisterSales();
        bool shownReadOnly = false;
        // RunPicker does not return until its dialog closes, so the look at it and the Escape that
        // ends it are scheduled before the call.
        QTimer::singleShot(50, [&] {
            auto *dialog = qobject_cast<TFormAssignJE1 *>(QApplication::activeModalWidget());
            shownReadOnly = dialog && dialog->DBGridEh1->isReadOnly();
            if (dialog)
                QTest::keyClick(dialog->DBGridEh1, Qt::Key_Escape);
        });
        // The last member of the query asks for showing only. Escape gives an empty result, and
        // the existing line stays, unlike in an editable split, where cancel drops the lines.
        const auto result = RunPicker(SettlementSplitDialog, SettlementSplitQuery{&doc.header, &doc.lines, &doc.methods, "RKD", true}, nullptr);
        QVERIFY(!result && shownReadOnly);
        QCOMPARE(doc.lines.recordCount(), 1);
    }

    // The delivery window opens the payment through its key only while the header's method is the
    // several-accounts one, with its own datasets and the member's remaining points.
    void deliveryOpensPayment_data() { testing::addKindRows(); }
    void deliveryOpensPayment()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        addMethods(set);
        testing::LoadShippedRows(set, "GG_KEY_HOT");
        // The customer is of type 3 and has 520 points. The window has to turn this into the
        // member flag and the remaining points of the query.
        set.insert("BM_WLDW", {{"BM", "K1"}, {"MC", "会员甲"}, {"DWLX", 3}, {"QY_FLAG", "T"}, {"SYJF", 520}});
        set.insert("XSD_ZB", {{"ID", "S1"}, {"RQ", QDate(2026, 5, 1)}, {"ZDR", "管理员"}, {"SH", "F"}, {"DWBM", "K1"},
                              {"DWMC", "会员甲"}, {"JSFSBM", "01"}, {"YJS", 50}});
        RegisterSales();
        std::optional<PaymentQuery> asked;
        // Registered after RegisterSales so that it replaces the real payment dialog. It keeps a
        // copy of the query and confirms at once, so no modal window opens.
        RegisterPicker(PaymentDialog, [&](QWidget *, const PaymentQuery &query) -> std::optional<Confirmed> {
            asked = query;
            return Confirmed{};
        });
        QPointer<TFormXS_XSD> window = qobject_cast<TFormXS_XSD *>(ShowChildWindow("TFormXS_XSD"));
        QVERIFY(window);
        window->show();
        window->Edit_ID->setFocus();
        window->Edit_ID->setText("S1");
        window->Edit_IDExit();
        QVERIFY(window->headerOpen());
        window->btSettlementSplit->click();
        QVERIFY(!asked); // cash: no split
        QComboBox *methods = window->DBLookupComboBox_JSFS;
        methods->setCurrentIndex(methods->findData("09"));
        // setCurrentIndex() does not emit activated(), which Qt sends for a choice made by the
        // user, so the test emits it to have the window react.
        emit methods->activated(methods->currentIndex());
        window->btSettlementSplit->click();
        QVERIFY(asked);
        // The addresses are compared: the dialog must work on the window's own datasets, not on
        // others with the same content.
        QCOMPARE(asked->header, &window->SQL_ZB);
        QCOMPARE(asked->lines, &window->SQL_JS);
        QCOMPARE(asked->methods, &window->SQL_JSFS);
        QVERIFY(!asked->options && asked->member);
        QCOMPARE(asked->remainingPoints, 520.0);
        // The registration is global, so the real dialog goes back in place of the lambda, which
        // refers to a local of this test.
        RegisterPicker(PaymentDialog, PickerKey<Confirmed, PaymentQuery>::Function(RunPayment));
        // The window's datasets use the set's connection, so the window has to go before the set
        // is destroyed at the end of the function.
        delete window.data();
    }
};

QTEST_MAIN(TestFormAssignJE)
#include "tst_formassignje.moc"
