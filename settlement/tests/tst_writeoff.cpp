// Write-offs: the two lists of each kind, the allocation, the approval checks and the approval
// effects on the partner and the settled documents and opening lines, on both database kinds; two
// workstations writing off one advance at once on PostgreSQL; the window driven offscreen.
#include "settlement/WriteOff.h"
#include "settlement/forms/FormJS_HXD.h"

#include "core/Numbering.h"
#include "core/PrintFormats.h"
#include "core/Settings.h"
#include "platform/db/DatasetModel.h"
#include "platform/grid/DataGrid.h"
#include "testing/AccountSet.h"
#include "testing/PrintedPage.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <barrier>
#include <thread>

namespace {

// One fixed day for every settled document and for the write-off header, so no result depends on
// the clock. The invalid QTime gives midnight. The opening balance is dated 30 days earlier, so it
// precedes them.
const QDateTime Day = QDateTime(QDate(2026, 3, 2), QTime());

// On a formal set: a second store, a handler, partner P1 with an advance received of 500 and a
// receivable of 700.
void fillMasterData(testing::AccountSet &set)
{
    set.insert("BM_BM", {{"BM", "02"}, {"MC", "分店"}, {"CC", 0}, {"QY_FLAG", "T"}});
    set.insert("BM_YG", {{"BM", "E1"}, {"MC", "李四"}, {"BMBM", "01"}, {"QY_FLAG", "T"}});
    // The balances are set by hand and do not follow from the items a test adds, so a test checks
    // how far they move. WLYE 200 is 700 - 500; a write-off of an advance against a receivable
    // lowers both sides equally and must leave it at 200.
    set.insert("BM_WLDW", {{"BM", "P1"}, {"MC", "张三"}, {"JP", "ZS"}, {"DWLX", 2}, {"QY_FLAG", "T"}, {"LLBM", "01"},
                           {"LLR", "E1"}, {"YUSYE", 500}, {"YINSYE", 700}, {"WLYE", 200}});
}

// An approved document of a settled kind with its open amount (advances carry BJ and ZJE).
void openItem(testing::AccountSet &set, const QString &table, const QString &id, double open, const QString &dept = "01")
{
    // The table decides which column takes the full amount: ZJE for the two advance tables, YJS
    // for the others. WJS starts at the same amount and EJS at 0, so the item is wholly unsettled.
    // SH is T, and ZY repeats the id.
    const bool advance = table == "SKD_ZB" || table == "FKD_ZB";
    QVariantMap row{{"ID", id}, {"RQ", Day}, {"DWBM", "P1"}, {"BMBM", dept}, {"SH", "T"}, {advance ? "ZJE" : "YJS", open},
                    {"WJS", open}, {"EJS", 0}, {"ZY", id}};
    if (advance)
        row.insert("BJ", "T");
    set.insert(table, row);
}

void openingLine(testing::AccountSet &set, int line, const QString &dept, const QString &balanceKind, double open)
{
    if (line == 1)
        set.insert("QCWLD_ZB", {{"ID", "Q1"}, {"RQ", Day.addDays(-30)}, {"SH", "T"}});
    set.insert("QCWLD_MX", {{"ID", "Q1"}, {"XH", line}, {"DJID", "Q1"}, {"DWBM", "P1"}, {"BMBM", dept}, {"KXLX", balanceKind},
                            {"YJS", open}, {"WJS", open}, {"EJS", 0}});
}

double number(testing::AccountSet &set, const QString &sql)
{
    return set.scalar(sql).toDouble();
}

// Reads one field of every line in list order and leaves the dataset's cursor moved. An amount
// that was not set reads as an empty string, so a comparison can tell a line left alone from one
// that was given a number.
QStringList listed(db::Dataset &lines, const QString &field = "DJID")
{
    QStringList values;
    for (bool more = lines.first(); more; more = lines.next())
        values << lines[field].asString();
    return values;
}

// Fills the this-time amounts from the top, posting each line before moving on. When there are
// fewer amounts than lines, QList::value() returns 0 for the rest, so those lines hold 0 and not a
// blank.
void setAmounts(db::Dataset &lines, const QList<double> &amounts)
{
    int row = 0;
    for (bool more = lines.first(); more; more = lines.next()) {
        lines.edit();
        lines["XJS"].setValue(amounts.value(row++));
        lines.post();
    }
}

// A new write-off of the kind for P1 in department 01 with both lists built; saved by save().
struct WriteOff {
    // The default connection is looked up at each construction, so a plain WriteOff works on the
    // main connection of the moment. The two-workstation test passes one connection per thread
    // instead.
    explicit WriteOff(int lx, db::Connection &connection = FormDM->MainConnection) : lx(lx), document(WriteOffDocumentKind(), connection) {}
    int lx;
    SettlementDocument document;
    // Read when the lists are built and again at each post(), so a test can change it between
    // approval and reversal.
    bool byDepartment = true;

    // The order matters: header and lines are opened, the new document is started, and the
    // partner, department and kind are posted to the header before the lists are built, because
    // LoadWriteOffList() gets the document and is not told the partner or department separately.
    void start(const QString &id)
    {
        QVERIFY(document.openHeader(id));
        QVERIFY(document.openLines());
        document.startNew({});
        db::Dataset &header = document.header;
        header.edit();
        header["RQ"].setValue(Day);
        for (auto [field, value] : {std::pair{"DWBM", "P1"}, std::pair{"DWMC", "张三"}, std::pair{"BMBM", "01"}, std::pair{"JBRBM", "E1"}})
            header[field].setValue(QString(value));
        header["LX"].setValue(lx);
        header.post();
        // The date lies long before any item in these tests, so no open item is left out because
        // of its age. Both lists are built under the same department setting.
        for (int list : {1, 2})
            QVERIFY(LoadWriteOffList(document, list, WriteOffKindOf(lx), QDate(1899, 1, 1), byDepartment));
    }
    // The text passed to save() ends up in ZY, as in 核销[预收冲应收：张三]. The partner is opened
    // afterwards because post() moves its balances; code that reopens a saved document without
    // this helper must open the partner itself.
    void save()
    {
        QVERIFY2(document.save(WriteOffKindOf(lx).caption + "：张三", true), "save");
        QVERIFY(document.openPartner("P1"));
    }
    // The document runs the approval or reversal and calls back for the write-off's own effects,
    // with forward telling the direction. The lambda reads byDepartment at that moment, not the
    // value the lists were built with. The Outcome tests as true on success and otherwise carries
    // the message.
    Outcome post(bool approving)
    {
        return document.post(approving, [&](bool forward) { return ApplyWriteOff(document, forward, byDepartment); });
    }
};

// Two lists in memory with the given open and this-time amounts.
struct Lists {
    // These datasets have no database behind them. They carry just the line number, the open
    // amount and the this-time amount, which is enough for CheckWriteOff() and AllocateWriteOff().
    db::Dataset one, two;
    Lists(const QList<std::pair<double, double>> &first, const QList<std::pair<double, double>> &second)
    {
        for (auto [list, rows] : {std::pair{&one, first}, std::pair{&two, second}}) {
            list->addField("XH", db::FieldType::Integer);
            list->addField("WJS", db::FieldType::Float);
            list->addField("XJS", db::FieldType::Float);
            list->createDataset();
            for (auto [open, amount] : rows) {
                list->append();
                (*list)["XH"].setValue(list->recordCount() + 1);
                (*list)["WJS"].setValue(open);
                (*list)["XJS"].setValue(amount);
                list->post();
            }
        }
    }
};

// Selecting everything first makes the typed text replace the old value. Return completes the
// entry, which in the window starts the partner lookup or opens a document by its number.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Types into the this-time cell of a list's row as an operator does: the cell's editor, Enter.
void typeAmount(grid::DataGrid *grid, int row, const QString &text)
{
    // The column is found by field name, so the helper survives a change of column order; the row
    // is 0-based, unlike recNo().
    const QModelIndex index = grid->model()->index(row, grid->columnOf("XJS"));
    grid->setFocus();
    grid->setCurrentIndex(index);
    grid->edit(index);
    // The open editor is a child of the grid's viewport. If the cell is read-only or the row does
    // not exist there is none, and the check stops here before the pointer is used.
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    QVERIFY2(editor, "no cell editor");
    editor->selectAll();
    editor->insert(text);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!grid->viewport()->findChild<QLineEdit *>()); // the delegate commits on the next loop pass
}

} // namespace

// Each _data slot feeds the test of the same name, which Qt runs once per row. The checks and the
// allocation work on datasets in memory; the others each build their own account set, fill it with
// the helpers above, and compare the stored rows after approval and after reversal. No test relies
// on rows left by another.
class TestWriteOff : public QObject {
    Q_OBJECT
private slots:
    // The approval checks in their order, on lists in memory.
    void checks_data()
    {
        QTest::addColumn<int>("lx");
        QTest::addColumn<QList<double>>("first");  // open, amount pairs flattened
        QTest::addColumn<QList<double>>("second");
        QTest::addColumn<QString>("message");
        // The list is 1 or 2, and 0 when the refusal concerns both or there is none. The line
        // counts from 1, and 0 means no particular line.
        QTest::addColumn<int>("list");
        QTest::addColumn<int>("line");
        const QString missing = "还没有填写[本次核销金额]呢！", unequal = "[本次核销金额]不平！",
                      beyond = "当前行的[本次核销金额]大于[未结算金额]！";
        QTest::newRow("balanced") << 0 << QList<double>{100, 100} << QList<double>{300, 100} << "" << 0 << 0;
        // A difference of one cent in either direction must be refused, so the comparison of
        // totals may not be loosened to a tolerance of 0.01 or more.
        QTest::newRow("100.00 and 100.01") << 0 << QList<double>{200, 100} << QList<double>{200, 100.01} << unequal << 0 << 0;
        QTest::newRow("100.01 and 100.00") << 2 << QList<double>{200, 100.01} << QList<double>{200, 100} << unequal << 0 << 0;
        // The totals 0 and 100 also differ, yet the expected message is the one about the missing
        // amount: the check for an empty list comes before the check for balance.
        QTest::newRow("list 1 at 0") << 0 << QList<double>{200, 0} << QList<double>{200, 100} << missing << 1 << 0;
        QTest::newRow("list 2 at 0") << 1 << QList<double>{200, 100} << QList<double>{200, 0} << missing << 2 << 0;
        // Kinds 3 and 4 balance when the two totals add up to zero: 80 + -80 = 0 passes, while 80
        // + -79.99 leaves 0.01 and is refused.
        QTest::newRow("cancelling") << 3 << QList<double>{100, 80} << QList<double>{-80, -80} << "" << 0 << 0;
        QTest::newRow("not cancelling") << 3 << QList<double>{100, 80} << QList<double>{-80, -79.99} << unequal << 0 << 0;
        // Two totals of 80 would balance on kinds 0 to 2, but here they add up to 160. The amount
        // 80 on an open -80 is out of range too, so this row also fixes that the balance is
        // checked before the single lines.
        QTest::newRow("equal on a cancelling kind") << 4 << QList<double>{100, 80} << QList<double>{-80, 80} << unequal << 0 << 0;
        QTest::newRow("-50 on -50") << 3 << QList<double>{100, 50} << QList<double>{-50, -50} << "" << 0 << 0;
        // The totals cancel, -10 + 10 = 0, so the check goes on to the lines. A positive amount on
        // a negative open amount counts as beyond it, even though 10 is smaller than 50 in size.
        QTest::newRow("+10 on -50") << 3 << QList<double>{-50, -10} << QList<double>{-50, 10} << beyond << 2 << 1;
        QTest::newRow("60 on 50") << 0 << QList<double>{50, 0, 50, 60} << QList<double>{100, 60} << beyond << 1 << 1;
    }
    void checks()
    {
        QFETCH(int, lx);
        QFETCH(QList<double>, first);
        QFETCH(QList<double>, second);
        QFETCH(QString, message);
        QFETCH(int, list);
        QFETCH(int, line);
        // Rebuilds the open and amount pairs from the flat list: {50, 0, 50, 60} becomes (50, 0)
        // and (50, 60). A pair type written with its comma could not be handed to QFETCH as one
        // macro argument. An odd value at the end would be dropped.
        const auto pairs = [](const QList<double> &flat) {
            QList<std::pair<double, double>> rows;
            for (int i = 0; i + 1 < flat.size(); i += 2)
                rows.append({flat[i], flat[i + 1]});
            return rows;
        };
        Lists lists(pairs(first), pairs(second));
        // The check may delete lines, so it needs lists it can change, and each data row builds
        // fresh ones.
        const WriteOffRefusal refusal = CheckWriteOff(WriteOffKindOf(lx), lists.one, lists.two);
        QCOMPARE(refusal.message, message);
        QCOMPARE(refusal.list, list);
        QCOMPARE(refusal.line, line);
    }

    // "自动分配": kinds 0-2 take the other list's total, kinds 3 and 4 its negation in the list's own
    // sign; with the other list empty of amounts it takes this one's total.
    void allocation_data()
    {
        QTest::addColumn<int>("lx");
        QTest::addColumn<QList<double>>("ownOpen");
        QTest::addColumn<QList<double>>("otherAmounts"); // the other list's lines, open = amount
        QTest::addColumn<QList<double>>("ownAfter");
        QTest::addColumn<QList<double>>("otherAfter");
        // The other list's total of 500 is handed out from the top: 300 fills the first line and
        // the remaining 200 goes to the second, which has 400 open.
        QTest::newRow("kind 0 under list 2") << 0 << QList<double>{300, 400} << QList<double>{500} << QList<double>{300, 200}
                                             << QList<double>{500};
        // The other total of -80 is negated to 80, which gives 50 to the first line and 30 to the
        // second. The next row mirrors it: 70 becomes -70, split into -30 and -40.
        QTest::newRow("kind 3 under list 1") << 3 << QList<double>{50, 100} << QList<double>{-80} << QList<double>{50, 30}
                                             << QList<double>{-80};
        QTest::newRow("kind 4 under list 2") << 4 << QList<double>{-30, -60} << QList<double>{70} << QList<double>{-30, -40}
                                             << QList<double>{70};
        // With nothing entered on the other side, this list takes its full 300 + 400 = 700, and
        // the other list then takes those 700 out of its open 1000.
        QTest::newRow("other empty: both filled") << 0 << QList<double>{300, 400} << QList<double>{0} << QList<double>{300, 400}
                                                  << QList<double>{700};
    }
    void allocation()
    {
        QFETCH(int, lx);
        QFETCH(QList<double>, ownOpen);
        QFETCH(QList<double>, otherAmounts);
        QFETCH(QList<double>, ownAfter);
        QFETCH(QList<double>, otherAfter);
        QList<std::pair<double, double>> own, other;
        for (double open : ownOpen)
            own.append({open, 0});
        // An amount of 0 gets an open 1000, so that line has room for the 700 allocated back to
        // it. Otherwise the open amount equals the amount and the line is already full.
        for (double amount : otherAmounts)
            other.append({amount == 0 ? 1000 : amount, amount});
        Lists lists(own, other);
        // The first argument is the list to fill and the second the one whose total is used,
        // whatever their numbers in the document. The advance test below passes the second list
        // first.
        AllocateWriteOff(lists.one, lists.two, WriteOffKindOf(lx));
        QStringList got;
        for (db::Dataset *list : {&lists.one, &lists.two}) {
            QStringList values;
            for (bool more = list->first(); more; more = list->next())
                values << QString::number((*list)["XJS"].asFloat(), 'f', 2);
            got << values.join(',');
        }
        // Both sides are compared as text with two decimals, so rounding noise in the floats does
        // not matter and a failure shows both lists in full.
        const auto text = [](const QList<double> &values) {
            QStringList out;
            for (double value : values)
                out << QString::number(value, 'f', 2);
            return out.join(',');
        };
        QCOMPARE(got, QStringList({text(ownAfter), text(otherAfter)}));
    }

    // An advance of 500 against deliveries open 300 and 400: list 1 at 500, list 2 allocated, the
    // approval lowers both balances and settles each document; the reversal restores each exactly.
    void advanceAgainstDeliveries_data() { testing::addKindRows(); }
    void advanceAgainstDeliveries()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        fillMasterData(set);
        openItem(set, "SKD_ZB", "A1", 500);
        openItem(set, "XSD_ZB", "D1", 300);
        openItem(set, "XSD_ZB", "D2", 400);
        openItem(set, "XSD_ZB", "D3", 50);
        WriteOff doc(0);
        doc.start(DocNumberPrefix() + "0001");
        QCOMPARE(listed(doc.document.lines), QStringList{"A1"});
        QCOMPARE(listed(doc.document.secondLines), QStringList({"D1", "D2", "D3"}));
        setAmounts(doc.document.lines, {500});
        AllocateWriteOff(doc.document.secondLines, doc.document.lines, WriteOffKindOf(0));
        // The 500 is used up by 300 on D1 and 200 on D2. D3 is not touched, so it reads blank and
        // not 0.
        QCOMPARE(listed(doc.document.secondLines, "XJS"), QStringList({"300", "200", ""}));
        doc.save();
        QCOMPARE(set.scalar("select ZY from HXD_ZB").toString(), QString("核销[预收冲应收：张三]"));
        // both lists numbered from 1 under one number; the line without an amount kept
        QCOMPARE(set.scalar("select count(*) from HXD_MX where POS=1 and XH=1").toInt(), 1);
        QCOMPARE(set.scalar("select count(*) from HXD_MX where POS=2 and XH in (1,2,3)").toInt(), 3);
        QVERIFY2(doc.post(true), qPrintable(set.connection().lastError()));
        // Approval takes the 500 from both balances: 500 - 500 = 0 for the advance and 700 - 500 =
        // 200 for the receivable. Their difference in WLYE stays at 200.
        QCOMPARE(number(set, "select YUSYE from BM_WLDW where BM='P1'"), 0.0);
        QCOMPARE(number(set, "select YINSYE from BM_WLDW where BM='P1'"), 200.0);
        QCOMPARE(number(set, "select WLYE from BM_WLDW where BM='P1'"), 200.0);
        QCOMPARE(number(set, "select WJS from SKD_ZB where ID='A1'"), 0.0);
        QCOMPARE(number(set, "select WJS from XSD_ZB where ID='D1'"), 0.0);
        QCOMPARE(number(set, "select WJS from XSD_ZB where ID='D2'"), 200.0);
        QCOMPARE(number(set, "select ZJE from HXD_ZB"), 500.0);
        QVERIFY2(doc.post(false), qPrintable(set.connection().lastError()));
        QCOMPARE(number(set, "select YUSYE from BM_WLDW where BM='P1'"), 500.0);
        QCOMPARE(number(set, "select YINSYE from BM_WLDW where BM='P1'"), 700.0);
        // The reversal has to raise WJS and also bring EJS back to 0; checking only one of them
        // would miss a half-undone settlement.
        for (auto [table, id, open] : {std::tuple{"SKD_ZB", "A1", 500.0}, std::tuple{"XSD_ZB", "D1", 300.0}, std::tuple{"XSD_ZB", "D2", 400.0}}) {
            QCOMPARE(number(set, QString("select WJS from %1 where ID='%2'").arg(table, id)), open);
            QCOMPARE(number(set, QString("select EJS from %1 where ID='%2'").arg(table, id)), 0.0);
        }
    }

    // Kind 3: list 2 holds only negative receivables; cancelling totals approve without moving a
    // partner balance.
    void receivablesAgainstReceivables_data() { testing::addKindRows(); }
    void receivablesAgainstReceivables()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        fillMasterData(set);
        openItem(set, "XSD_ZB", "D1", 100);
        openItem(set, "THD_ZB", "R1", -80);
        WriteOff doc(3);
        doc.start(DocNumberPrefix() + "0001");
        // The return R1 is offered in both lists, since list 1 takes receivables of either sign
        // and list 2 the negative ones. Only its line in list 2 gets an amount.
        QCOMPARE(listed(doc.document.lines), QStringList({"D1", "R1"}));
        QCOMPARE(listed(doc.document.secondLines), QStringList{"R1"});
        setAmounts(doc.document.secondLines, {-80});
        AllocateWriteOff(doc.document.lines, doc.document.secondLines, WriteOffKindOf(3));
        QCOMPARE(listed(doc.document.lines, "XJS"), QStringList({"80", ""}));
        // This call does more than check: a passing check also drops the lines without an amount,
        // here R1 from list 1. Only D1 is then saved on that side.
        QVERIFY(CheckWriteOff(WriteOffKindOf(3), doc.document.lines, doc.document.secondLines).message.isEmpty());
        QCOMPARE(doc.document.lines.recordCount(), 1); // the line at 0 removed
        doc.save();
        QVERIFY2(doc.post(true), qPrintable(set.connection().lastError()));
        // D1 goes from 100 to 100 - 80 = 20 and R1 from -80 to 0. Both belong to the same
        // receivable balance, so the partner's total does not change.
        QCOMPARE(number(set, "select WJS from XSD_ZB where ID='D1'"), 20.0);
        QCOMPARE(number(set, "select WJS from THD_ZB where ID='R1'"), 0.0);
        QCOMPARE(number(set, "select YINSYE from BM_WLDW where BM='P1'"), 700.0);
        QCOMPARE(number(set, "select YUSYE from BM_WLDW where BM='P1'"), 500.0);
    }

    // By department only the header department's items are listed and settled; without, the other
    // department's too. An opening line settled by the write-off is restored by its reversal
    // whatever the box says then.
    void byDepartment_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("byDepartment");
        testing::forEachKind([](int kind, const QString &name) {
            for (bool by : {true, false})
                QTest::newRow(qPrintable(name + (by ? " by department" : " all"))) << kind << by;
        });
    }
    void byDepartment()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, byDepartment);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        fillMasterData(set);
        openItem(set, "SKD_ZB", "A1", 500);
        openItem(set, "XSD_ZB", "D1", 100);
        openItem(set, "XSD_ZB", "D2", 150, "02");
        openingLine(set, 1, "01", "应收账款", 60);
        openingLine(set, 2, "02", "应收账款", 70);
        WriteOff doc(0);
        doc.byDepartment = byDepartment;
        doc.start(DocNumberPrefix() + "0001");
        QCOMPARE(listed(doc.document.secondLines, "DJID"),
                 byDepartment ? QStringList({"D1", "Q1"}) : QStringList({"D1", "D2", "Q1", "Q1"}));
        QCOMPARE(listed(doc.document.secondLines, "ZY").last(), QString("期初往来余额-应收账款"));
        // The amounts settle every listed line in full: 100 + 60 = 160 by department, 100 + 150 +
        // 60 + 70 = 380 without. Both totals fit within the advance of 500.
        const QList<double> amounts = byDepartment ? QList<double>{100, 60} : QList<double>{100, 150, 60, 70};
        setAmounts(doc.document.secondLines, amounts);
        setAmounts(doc.document.lines, {byDepartment ? 160.0 : 380.0});
        doc.save();
        QVERIFY2(doc.post(true), qPrintable(set.connection().lastError()));
        QCOMPARE(number(set, "select WJS from XSD_ZB where ID='D2'"), byDepartment ? 150.0 : 0.0);
        QCOMPARE(number(set, "select WJS from QCWLD_MX where XH=1"), 0.0);
        QCOMPARE(number(set, "select WJS from QCWLD_MX where XH=2"), byDepartment ? 70.0 : 0.0);
        doc.byDepartment = !byDepartment; // the box switched before the reversal
        QVERIFY2(doc.post(false), qPrintable(set.connection().lastError()));
        // If the reversal filtered by the switched setting, the run approved for all departments
        // would leave the line of department 02 at 0 and not bring back its 70.
        QCOMPARE(number(set, "select WJS from QCWLD_MX where XH=1"), 60.0);
        QCOMPARE(number(set, "select WJS from QCWLD_MX where XH=2"), 70.0);
        QCOMPARE(number(set, "select sum(EJS) from QCWLD_MX"), 0.0);
        QCOMPARE(number(set, "select YINSYE from BM_WLDW where BM='P1'"), 700.0);
    }

    // A settled document that is gone, or settled meanwhile, fails the approval naming it; nothing moves.
    void refused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + " gone")) << kind << "delete from XSD_ZB" << "单据D1已不存在";
            // Looks as if another write-off had taken 400 of the advance: 100 is left, and the
            // saved line asks for 300.
            QTest::newRow(qPrintable(name + " settled meanwhile")) << kind << "update SKD_ZB set WJS=100, EJS=400"
                                                                   << "单据A1现在的未结算金额为100.00，不能结算300.00！";
        });
    }
    void refused()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, change);
        QFETCH(QString, reason);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        fillMasterData(set);
        openItem(set, "SKD_ZB", "A1", 500);
        openItem(set, "XSD_ZB", "D1", 300);
        WriteOff doc(0);
        doc.start(DocNumberPrefix() + "0001");
        setAmounts(doc.document.lines, {300});
        setAmounts(doc.document.secondLines, {300});
        doc.save();
        // The change comes after save() and before the approval, so the saved lines still describe
        // the old state and the approval must look at the documents as they are now.
        QVERIFY(set.connection().exec(change));
        const Outcome posted = doc.post(true);
        QVERIFY2(!posted && posted.message().contains(reason), qPrintable(posted.message()));
        if (change.startsWith("delete")) // the advance, settled first, is put back with the rest
            QCOMPARE(number(set, "select WJS from SKD_ZB where ID='A1'"), 500.0);
        QCOMPARE(number(set, "select YUSYE from BM_WLDW where BM='P1'"), 500.0);
        QCOMPARE(set.scalar("select SH from HXD_ZB").toString(), QString("F"));
        // ZJE is still null because the refused approval left no total behind. number() would read
        // that as 0 and hide the difference.
        QVERIFY(set.scalar("select ZJE from HXD_ZB").isNull());
    }

    // Two workstations writing off one advance at once: one succeeds, the other is told the
    // advance's open amount now, and the partner moves once.
    void concurrentWriteOffs()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        testing::AccountSet set(db::PostgreSQL, testing::BaseData::Formal);
        fillMasterData(set);
        openItem(set, "SKD_ZB", "A1", 500);
        openItem(set, "XSD_ZB", "D1", 300);
        openItem(set, "XSD_ZB", "D2", 400);
        QStringList ids;
        for (int n = 0; n < 2; ++n) {
            WriteOff doc(0);
            doc.start(DocNumberPrefix() + QString("%1").arg(n + 1, 4, 10, QChar('0')));
            setAmounts(doc.document.lines, {300});
            // Each write-off takes 300 of the same advance but settles a different delivery, so
            // the advance is all they compete for. Saving settles nothing, so the second one still
            // finds 500 open.
            setAmounts(doc.document.secondLines, n == 0 ? QList<double>{300, 0} : QList<double>{0, 300});
            doc.save();
            ids << doc.document.storedId();
        }
        const db::ConnectionParams params = set.database().params();
        std::barrier start(2);
        QString messages[2];
        const auto workstation = [&](int n) {
            // Each thread has its own connection, declared before the document so that it is
            // destroyed after it.
            db::Connection connection;
            const bool opened = connection.open(params);
            WriteOff doc(0, connection);
            const bool ready = opened && doc.document.openHeader(ids[n]) && doc.document.openLines() && doc.document.openPartner("P1");
            // Both threads wait here so that the approvals start together. A thread that failed to
            // get ready must arrive too, or the other would wait for ever; its message stays empty
            // and the count below fails.
            start.arrive_and_wait();
            if (ready) {
                const Outcome posted = doc.post(true);
                messages[n] = posted ? "ok" : posted.message();
            }
        };
        std::thread first(workstation, 0), second(workstation, 1);
        first.join();
        second.join();
        // The slots are read after both joins, so they need no lock. Which thread wins is open, so
        // the checks hold for either: the loser sees 500 - 300 = 200, and the deliveries together
        // keep 700 - 300 = 400.
        QStringList outcome{messages[0], messages[1]};
        QCOMPARE(outcome.count("ok"), 1);
        outcome.removeAll("ok");
        QCOMPARE(outcome.value(0), QString("单据A1现在的未结算金额为200.00，不能结算300.00！"));
        QCOMPARE(number(set, "select WJS from SKD_ZB where ID='A1'"), 200.0);
        QCOMPARE(number(set, "select YUSYE from BM_WLDW where BM='P1'"), 200.0);
        QCOMPARE(number(set, "select YINSYE from BM_WLDW where BM='P1'"), 400.0);
        QCOMPARE(number(set, "select sum(WJS) from XSD_ZB"), 400.0);
    }

    // The write-off through its window's controls: the kind, the partner, typed amounts copied to
    // the other list's only line, the refusals, zero lines removed and the rest renumbered at
    // approval, locked once approved, reversed without rebuilding the lists.
    void window_data() { testing::addKindRows(); }
    void window()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        fillMasterData(set);
        set.insert("BM_WLDW", {{"BM", "P2"}, {"MC", "王五"}, {"DWLX", 2}, {"QY_FLAG", "T"}, {"LLBM", "01"}, {"LLR", "E1"}});
        openItem(set, "SKD_ZB", "A1", 500);
        openItem(set, "XSD_ZB", "D1", 50);
        openItem(set, "XSD_ZB", "D2", 300);
        openItem(set, "XSD_ZB", "D3", 100);
        QDir().mkpath(AppDir + "data/reports"); // the shipped print format, printed without preview
        // QFile::copy() does not overwrite, so a template left from an earlier run has to go
        // first.
        QFile::remove(ShippedDocTemplate("HXD"));
        QVERIFY(QFile::copy(qEnvironmentVariable("KV_DATA_DIR") + "/reports/HXD.frf", ShippedDocTemplate("HXD")));
        QVERIFY(set.connection().exec("update GG_PZ set Preview='F' where ShortName='HXD'"));
        TFormJS_HXD window;
        window.show();
        window.activateWindow(); // the grid's cell editors need the active window
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // A child of a hidden window reports itself as not visible in any case, so this says
        // something only once the window is shown.
        QVERIFY(!window.tbDC->isVisible() && !window.tbSZBL->isVisible() && !window.btJSLC->isVisible()
                && !window.DBLookupComboboxEh_JSFS->isVisible());
        QCOMPARE(window.ComboBox1->count(), 5);
        window.tbADD->click();
        QVERIFY(window.document.isNew());

        typeInto(window.DBEdit_DW, "P2"); // no open items: two empty lists
        QCOMPARE(window.document.lines.recordCount() + window.document.secondLines.recordCount(), 0);
        // Emptied before each click, so that the texts compared afterwards come from that click
        // alone.
        set.ui().clear();
        window.btOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"还没有填写[本次核销金额]呢！"});
        QCOMPARE(window.focusWidget(), window.DBGridEh1);

        typeInto(window.DBEdit_DW, "P1");
        QCOMPARE(window.document.lines.recordCount(), 1);
        QCOMPARE(window.document.secondLines.recordCount(), 3);
        typeAmount(window.DBGridEh2, 0, "60"); // D1: above its open 50
        QCOMPARE(window.document.lines["XJS"].asFloat(), 60.0); // copied into list 1's only line
        // Row 2 is D3; D2 is skipped and has no amount. What is copied to list 1 is the amount
        // just typed, not the list's total, so 100 must be entered there by hand afterwards.
        typeAmount(window.DBGridEh2, 2, "40");
        QCOMPARE(window.total(2), 100.0);
        QCOMPARE(window.DBGridEh2->footerText(window.DBGridEh2->columnOf("XJS")).trimmed(), QString("100.00"));
        typeAmount(window.DBGridEh1, 0, "100");
        set.ui().clear();
        window.btOK->click();
        // The totals agree at 100, so the check reaches the lines and stops at D1 with 60 on 50.
        // It has not come to the empty D2 yet, which therefore keeps its place, and D3 can still
        // be typed into at row 2.
        QCOMPARE(set.ui().texts(), QStringList{"当前行的[本次核销金额]大于[未结算金额]！"});
        QCOMPARE(window.document.secondLines.recNo(), 1);
        QCOMPARE(window.focusWidget(), window.DBGridEh2);
        // D1 is now within its open amount, but list 2 comes to 50 + 40 = 90, and the refusal
        // changes to the one about balance.
        typeAmount(window.DBGridEh2, 0, "50");
        set.ui().clear();
        window.btOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"[本次核销金额]不平！"});
        typeAmount(window.DBGridEh2, 2, "50"); // D1 50 + D3 50; D2 stays at 0
        QCOMPARE(window.total(1), 50.0);      // copied again
        // List 1 has to be entered last, since each entry in list 2 overwrites its only line.
        // Nothing is copied the other way because list 2 has three lines.
        typeAmount(window.DBGridEh1, 0, "100");
        set.ui().clear();
        window.btOK->click();
        QVERIFY2(set.ui().texts().contains("审核通过成功！"), qPrintable(set.ui().texts().join("|")));
        QCOMPARE(set.scalar("select count(*) from HXD_MX where POS=2").toInt(), 2); // D2 at 0 removed
        // D3 was the third line and is now number 2, because the numbers close up after D2 is
        // removed.
        QCOMPARE(set.scalar("select XH from HXD_MX where POS=2 and DJID='D3'").toInt(), 2);
        QCOMPARE(number(set, "select YUSYE from BM_WLDW where BM='P1'"), 400.0);
        QCOMPARE(number(set, "select YINSYE from BM_WLDW where BM='P1'"), 600.0);
        QCOMPARE(number(set, "select WJS from XSD_ZB where ID='D3'"), 50.0);
        QCOMPARE(window.stYUSYE->text(), QString("400.00"));
        QVERIFY(!window.ComboBox1->isEnabled());
        QVERIFY(window.DBGridEh2->isColumnReadOnly(window.DBGridEh2->columnOf("XJS")));
        QVERIFY(window.btDYPZ->isEnabled());
        QVERIFY(testing::SaveScreenshot(window, "FormJS_HXD"));

        // printed with the shipped template: both lists, list 1 first
        const testing::PrintedPage page = testing::PrintFirstPage(window.tbPrint, set.ui());
        QVERIFY2(page.printed, qPrintable(page.text));
        for (const QString &shown : {QString("核销单"), QString("张三"), QString("A1"), QString("D3"), QString("100.00")})
            QVERIFY2(page.text.contains(shown), qPrintable(shown + " not in " + page.text));
        // A1 was found above, so its position is at least 0. If D1 were absent its position would
        // be -1 and this would fail, so the line also proves that D1 is printed.
        QVERIFY2(page.text.indexOf("A1") < page.text.indexOf("D1"), qPrintable(page.text));

        set.ui().clear();
        window.btNotOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"取消审核成功！"});
        QCOMPARE(number(set, "select WJS from XSD_ZB where ID='D1'"), 50.0);
        QCOMPARE(number(set, "select YUSYE from BM_WLDW where BM='P1'"), 500.0);
        // Building the list again would bring back D2 and give three lines.
        QCOMPARE(window.document.secondLines.recordCount(), 2); // not rebuilt
        QVERIFY(window.ComboBox1->isEnabled());

        // 分部门核销 is a window setting; the kind box rebuilds both lists.
        window.CheckBox1->setChecked(false);
        window.close();
        // The default passed here is true, so false can only come from a stored setting.
        QVERIFY(!DefaultIni->readBool("HXD", "FBM", true));
        TFormJS_HXD again;
        again.show();
        again.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&again));
        QVERIFY(!again.CheckBox1->isChecked());
        // The first window is closed but still in scope, so its document can supply the number.
        // Opening it shows the saved amounts, 100 on each side.
        typeInto(again.Edit_ID, window.document.storedId());
        QCOMPARE(again.total(1), 100.0);
        QCOMPARE(again.total(2), 100.0);
        again.ComboBox1->setFocus();
        // Two steps down lead from the first kind to the third. List 1 then holds the three
        // receivables and list 2 the payables, of which there are none, and the saved amounts are
        // gone from the rebuilt lists.
        QTest::keyClick(again.ComboBox1, Qt::Key_Down);
        QTest::keyClick(again.ComboBox1, Qt::Key_Down);
        QCOMPARE(again.ComboBox1->currentText(), QString("应收冲应付"));
        QCOMPARE(again.document.lines.recordCount(), 3); // the receivables
        QCOMPARE(again.document.secondLines.recordCount(), 0);
        QCOMPARE(again.total(1), 0.0);
    }
};

// The test class is declared in this source file, so the moc output has to be included after it
// for its slots to be found.
QTEST_MAIN(TestWriteOff)
#include "tst_writeoff.moc"
