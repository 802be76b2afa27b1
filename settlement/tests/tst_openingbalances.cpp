// Opening partner balances: what approving and reversing each balance kind does to the partner, the
// check of typed lines that name one partner and kind twice, and the reversal refused while a
// receipt settles one of the document's lines, on both database kinds.
#include "settlement/OpeningBalances.h"
#include "settlement/Settling.h"

#include "core/Numbering.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QtTest>
#include <barrier>
#include <thread>

namespace {

// An invalid QTime beside a valid date gives midnight, so this is 2026-01-01 00:00.
const QDateTime Day = QDateTime(QDate(2026, 1, 1), QTime());
// Every partner column the tests watch. fillMasterData sets these to 0 and partnerColumns reads
// them back, so a column left out here is neither prepared nor compared.
const QStringList Columns{"YINSYE", "YINFYE", "YUSYE", "YUFYE", "WLYE", "CARD_CZ", "CARD_XF", "CARD_YE", "LJJF", "DXJF", "SYJF", "LJXF"};

// A member M1 with every counter at 0 (and handler E1 for the receipt).
void fillMasterData(testing::AccountSet &set)
{
    set.insert("BM_YG", {{"BM", "E1"}, {"MC", "李四"}, {"BMBM", "01"}, {"QY_FLAG", "T"}});
    QVariantMap member{{"BM", "M1"}, {"MC", "张三"}, {"DWLX", 3}, {"QY_FLAG", "T"}, {"LLBM", "01"}, {"LLR", "E1"}};
    // The zeros matter: the settling tests compare balances as absolute values (800, 0), not as
    // differences.
    for (const QString &column : Columns)
        member.insert(column, 0);
    set.insert("BM_WLDW", member);
}

// The saved opening document Q1 with typed lines (kind, YJS, EJS) for the partner.
void openingDocument(testing::AccountSet &set, const QList<std::tuple<QString, double, double>> &lines, const QString &partner = "M1",
                     const QString &lineKind = TypedOpeningLine)
{
    // Written straight to the tables as not yet approved (SH 'F'). No saving check runs, so a test
    // can store lines that repeat a partner and kind.
    set.insert("QCWLD_ZB", {{"ID", "Q1"}, {"RQ", Day}, {"SH", "F"}, {"ZDR", CurrentOperatorName}});
    int xh = 0;
    // XH counts from 1 in list order, which duplicates() relies on when it changes the line with
    // XH=2. WJS, the amount still open, is derived: 400 due with 100 settled leaves 300.
    for (const auto &[kind, due, settled] : lines)
        set.insert("QCWLD_MX", {{"ID", "Q1"}, {"XH", ++xh}, {"DJLX", lineKind}, {"DJID", "Q1"}, {"DJRQ", Day}, {"DWBM", partner},
                                {"DWMC", "张三"}, {"KXLX", kind}, {"YJS", due}, {"EJS", settled}, {"WJS", due - settled}, {"BMBM", "01"},
                                {"JBRMC", "李四"}});
}

// Approves (true) or reverses (false) the document. The document's own post runs the callback and
// hands it the direction, and ApplyOpeningBalances moves the partner's balances.
Outcome post(SettlementDocument &document, bool approving)
{
    return document.post(approving, [&](bool forward) { return ApplyOpeningBalances(document, forward); });
}

// Reads M1's columns from the database rather than from an open document, so two snapshots show
// what a posting really stored.
QMap<QString, double> partnerColumns(testing::AccountSet &set)
{
    QMap<QString, double> values;
    for (const QString &column : Columns)
        values.insert(column, set.scalar("select " + column + " from BM_WLDW where BM='M1'").toDouble());
    return values;
}

// A saved receipt of 200 for M1 settling the opening receivable line listed for it.
struct Receipt {
    // The concurrent test passes a connection per thread; the fixture takes the main one.
    explicit Receipt(db::Connection &connection = FormDM->MainConnection) : document(ReceiptSide().kind, connection) {}
    SettlementDocument document;

    // Needs the opening document approved beforehand, as its receivable is the one line expected
    // in the list. The header is filled and posted before LoadOpenDocuments because the partner
    // reaches that call only through the document.
    void start()
    {
        // Only success is checked, without the .value() used for stored documents, because this
        // receipt does not exist yet. The concurrent test later opens it under this same number.
        QVERIFY(document.openHeader(DocNumberPrefix() + "0001"));
        QVERIFY(document.openLines());
        document.startNew("01");
        db::Dataset &header = document.header;
        header.edit();
        for (auto [field, value] : {std::pair{"DWBM", "M1"}, std::pair{"DWMC", "张三"}, std::pair{"BMBM", "01"}, std::pair{"BJ", "F"}})
            header[field].setValue(QString(value));
        header["RQ"].setValue(Day.addDays(10));
        header["ZJE"].setValue(200);
        header.post();
        QVERIFY(LoadOpenDocuments(document, ReceiptSide(), QDate(2026, 1, 1), false));
        QCOMPARE(document.lines.recordCount(), 1);
        document.lines.edit();
        // Settles 200 of the 1000 open, matching the header's ZJE of 200. WJS of the opening line
        // drops to 800 only when the receipt is approved, not at this save.
        document.lines["XJS"].setValue(200);
        document.lines.post();
        QVERIFY(document.save("收款：张三", true));
        // The partner is opened before any posting; the concurrent test does the same for its own
        // copy of the receipt.
        QVERIFY(document.openPartner("M1"));
    }
    // Counterpart of the free post() for receipts: the same direction flag, with ApplySettling as
    // the step that moves the amounts.
    Outcome post(bool approving)
    {
        return document.post(approving, [&](bool forward) { return ApplySettling(document, ReceiptSide(), forward, false); });
    }
};

// Member M1's opening receivable of 1,000 approved, and a saved receipt of 200 listing it.
struct ApprovedReceivable {
    // The order is fixed: the partner must exist before the opening document names it, and the
    // approval must come before receipt.start(), which expects the receivable to be listed. The
    // receipt stays saved but unapproved.
    explicit ApprovedReceivable(int kind) : set(kind, testing::BaseData::Formal)
    {
        fillMasterData(set);
        openingDocument(set, {{"应收账款", 1000, 0}});
        QVERIFY(opening.openHeader("Q1").value());
        QVERIFY(opening.openLines());
        QVERIFY(post(opening, true));
        receipt.start();
    }
    // Declared first so that it is built before the two documents and destroyed after them.
    testing::AccountSet set;
    SettlementDocument opening{OpeningBalancesDocumentKind()};
    Receipt receipt;
};

} // namespace

// Qt Test runs each slot once per row of its _data function. The database tests build a fresh
// account set for each run, so no balance carries over from one row to the next; lineDefaults and
// lineChecks work without a database.
class TestOpeningBalances : public QObject {
    Q_OBJECT
private slots:
    // Each balance kind moves its columns of the partner and the net; the reversal restores each.
    void kinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("balanceKind");
        QTest::addColumn<double>("due");
        QTest::addColumn<double>("settled");
        // Holds only the columns that change. A missing one reads as 0 in kinds(), which thereby
        // also checks that the others stay put.
        QTest::addColumn<QVariantMap>("moved");
        using M = QVariantMap;
        // WLYE is the net: receivables and prepayments made raise it, payables and advances
        // received lower it. So 400 due with 100 settled on a payable gives YINFYE 300 and WLYE
        // -300. A card top-up of 500 with 200 used leaves 300 in both CARD_YE and YUSYE, and
        // points and accumulated spending leave the net alone.
        const QList<std::tuple<const char *, double, double, M>> rows{
            {"应收账款", 1000, 0, M{{"YINSYE", 1000}, {"WLYE", 1000}}},
            {"应付账款", 400, 100, M{{"YINFYE", 300}, {"WLYE", -300}}},
            {"预收账款", 200, 0, M{{"YUSYE", 200}, {"WLYE", -200}}},
            {"预付账款", 150, 50, M{{"YUFYE", 100}, {"WLYE", 100}}},
            {"会员充值", 500, 200, M{{"CARD_CZ", 500}, {"CARD_XF", 200}, {"CARD_YE", 300}, {"YUSYE", 300}, {"WLYE", -300}}},
            {"会员积分", 800, 300, M{{"LJJF", 800}, {"DXJF", 300}, {"SYJF", 500}}},
            {"累计消费", 120, 0, M{{"LJXF", 120}}},
        };
        testing::forEachKind([&](int kind, const QString &kindName) {
            for (const auto &[name, due, settled, moved] : rows)
                QTest::newRow(qPrintable(kindName + " " + name)) << kind << QString::fromUtf8(name) << due << settled << moved;
        });
    }
    void kinds()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, balanceKind);
        QFETCH(double, due);
        QFETCH(double, settled);
        QFETCH(QVariantMap, moved);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        fillMasterData(set);
        openingDocument(set, {{balanceKind, due, settled}});
        const QMap<QString, double> before = partnerColumns(set);
        SettlementDocument document(OpeningBalancesDocumentKind());
        QVERIFY(document.openHeader("Q1").value());
        QVERIFY(document.openLines());
        QVERIFY2(post(document, true), qPrintable(set.connection().lastError()));
        const QMap<QString, double> after = partnerColumns(set);
        // Compares the movement, after minus before, with the row's expectation, within 0.001 for
        // floating-point noise.
        for (const QString &column : Columns)
            QVERIFY2(qAbs(after[column] - before[column] - moved.value(column).toDouble()) < 0.001,
                     qPrintable(column + ": " + QString::number(after[column])));
        QVERIFY2(post(document, false), qPrintable(set.connection().lastError()));
        // The whole map must equal the first snapshot, so the reversal has to restore the columns
        // exactly, without the tolerance used above.
        QCOMPARE(partnerColumns(set), before);
    }

    // A supplier's line defaults to payables, others' to receivables; receivables and payables
    // start due at the business date, other kinds have no due date.
    void lineDefaults()
    {
        QCOMPARE(OpeningKindForPartner(1), QString("应付账款"));
        QCOMPARE(OpeningKindForPartner(2), QString("应收账款"));
        QCOMPARE(OpeningKindForPartner(3), QString("应收账款"));
        const QDate today(2026, 1, 5);
        QCOMPARE(OpeningDueDate("应收账款", today).toDateTime().date(), today);
        QCOMPARE(OpeningDueDate("应付账款", today).toDateTime().date(), today);
        // Null, not the business date: a caller can tell "no due date" from "due today".
        QVERIFY(OpeningDueDate("预收账款", today).isNull());
        QVERIFY(OpeningDueDate("会员积分", today).isNull());
    }

    // The saving check of the lines on lines in memory.
    void lineChecks_data()
    {
        QTest::addColumn<QStringList>("lines"); // DWBM|JBRMC|BMBM|KXLX per line
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("line");
        // Records remaining after the check, since it deletes lines without a partner.
        QTest::addColumn<int>("left");
        QTest::newRow("complete, one without partner dropped") << QStringList{"|||", "M1|李四|01|应收账款"} << "" << 0 << 1;
        // The second line lacks both handler and department; the message expected is the
        // department's, with the line counted from 1.
        QTest::newRow("no handler, no department") << QStringList{"M1|李四|01|应收账款", "M1|||应付账款"} << "当前行的[部门]还没有填写呢！" << 2 << 2;
        QTest::newRow("no kind") << QStringList{"M1|李四|01|"} << "当前行的[款项类型]还没有填写呢！" << 1 << 1;
        // A line without a partner is dropped even when all else is filled in. Nothing remains, so
        // the fault concerns the document and its line number is 0.
        QTest::newRow("no line left") << QStringList{"|李四|01|应收账款"} << "还没有填写往来余额明细呢！" << 0 << 0;
    }
    void lineChecks()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, message);
        QFETCH(int, line);
        QFETCH(int, left);
        db::Dataset header, rows;
        header.addField("ZY", db::FieldType::String, 200);
        header.createDataset();
        header.append();
        header.post();
        for (const char *field : {"ID", "DWBM", "DWMC", "JBRMC", "BMBM", "KXLX"})
            rows.addField(field, db::FieldType::String, 30);
        rows.addField("XH", db::FieldType::Integer);
        rows.createDataset();
        for (const QString &line : lines) {
            // split keeps empty parts, so "|||" still yields the four that are indexed below.
            const QStringList parts = line.split('|');
            rows.append();
            rows["DWBM"].setValue(parts[0]);
            // Set on every line, even those without a DWBM, which shows that the code and not the
            // name decides whether a line is dropped.
            rows["DWMC"].setValue("张三");
            rows["JBRMC"].setValue(parts[1]);
            rows["BMBM"].setValue(parts[2]);
            rows["KXLX"].setValue(parts[3]);
            rows.post();
        }
        const OpeningLinesFault fault = CheckOpeningLines(header, rows, "Q9");
        QCOMPARE(fault.message, message);
        QCOMPARE(fault.line, line);
        QCOMPARE(rows.recordCount(), left);
        if (message.isEmpty()) {
            QCOMPARE(header["ZY"].asString(), QString("期初往来余额[张三]"));
            QCOMPARE(rows["XH"].asInteger(), 1);
            QCOMPARE(rows["ID"].asString(), QString("Q9"));
        }
    }

    // Two typed lines of one partner and kind are named with their count; carried lines are not
    // examined, nor two partners of one name.
    void duplicates_data() { testing::addKindRows(); }
    void duplicates()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        fillMasterData(set);
        // The third line shares the partner but not the kind, so the count stays at 2.
        openingDocument(set, {{"应收账款", 100, 0}, {"应收账款", 50, 0}, {"应付账款", 10, 0}});
        QCOMPARE(DuplicateOpeningLinesText(set.connection(), "Q1"),
                 QString("[张三]的[应收账款]在本单中有[2]条记录!\r\r为了方便会计核算，请将它们分开，用[2]个[期初往来余额单]分别填写。"));
        // With another DJLX the second line no longer counts as typed, leaving one typed
        // receivable.
        QVERIFY(set.connection().exec("update QCWLD_MX set DJLX='销售单' where XH=2"));
        QVERIFY(DuplicateOpeningLinesText(set.connection(), "Q1").isEmpty());
        // Typed again, but under code M2 with the name unchanged: lines are matched by DWBM, not
        // by DWMC.
        QVERIFY(set.connection().exec("update QCWLD_MX set DJLX=:typed, DWBM='M2' where XH=2", {{"typed", TypedOpeningLine}}));
        QVERIFY(DuplicateOpeningLinesText(set.connection(), "Q1").isEmpty());
    }

    // A receipt settling 200 of the opening receivable refuses the reversal, nothing changed;
    // once the receipt is reversed it passes.
    void reversalWhileSettled_data() { testing::addKindRows(); }
    void reversalWhileSettled()
    {
        KV_FETCH_KIND(kind);
        ApprovedReceivable fixture(kind);
        testing::AccountSet &set = fixture.set;
        SettlementDocument &opening = fixture.opening;
        Receipt &receipt = fixture.receipt;
        const auto settle = [&](bool approving) { return receipt.post(approving); };
        QVERIFY2(settle(true), qPrintable(set.connection().lastError()));
        QCOMPARE(set.scalar("select WJS from QCWLD_MX").toDouble(), 800.0);

        // The reversal would take the full 1000 from a balance of 800 and leave -200. It is
        // refused instead, and the approval flag and balance below must be as they were.
        const Outcome refused = post(opening, false);
        QCOMPARE(refused.message(), AdvanceSettledText);
        QCOMPARE(set.scalar("select SH from QCWLD_ZB").toString(), QString("T"));
        QCOMPARE(set.scalar("select YINSYE from BM_WLDW where BM='M1'").toDouble(), 800.0);

        // Undoing the receipt brings the receivable back to 1000, so the opening reversal then
        // ends at exactly 0.
        QVERIFY(settle(false));
        QVERIFY2(post(opening, false), qPrintable(set.connection().lastError()));
        QCOMPARE(set.scalar("select YINSYE from BM_WLDW where BM='M1'").toDouble(), 0.0);
    }

    // A receipt cannot settle a line of an opening document no longer approved; at the same moment
    // as the un-approval on PostgreSQL one of the two waits for the other and is refused.
    void unapprovedLineNotSettled_data() { testing::addKindRows(); }
    void unapprovedLineNotSettled()
    {
        KV_FETCH_KIND(kind);
        ApprovedReceivable fixture(kind);
        testing::AccountSet &set = fixture.set;
        Receipt &receipt = fixture.receipt;
        // This passes although the receipt already lists the line: a receipt that is only saved
        // does not hold up the reversal.
        QVERIFY(post(fixture.opening, false));
        QCOMPARE(receipt.post(true).message(), QString("期初往来余额单Q1还没有审核，不能结算！"));
        QCOMPARE(set.scalar("select WJS from QCWLD_MX").toDouble(), 1000.0);
    }

    // Thread 0 reverses the opening document while thread 1 approves the receipt. Either may win,
    // but exactly one must succeed.
    void receiptAtTheMomentOfTheUnapproval()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        ApprovedReceivable fixture(db::PostgreSQL);
        testing::AccountSet &set = fixture.set;
        const db::ConnectionParams params = set.database().params();
        std::barrier start(2);
        QString outcome[2];
        const auto workstation = [&](int n) {
            db::Connection connection;
            const bool opened = connection.open(params);
            SettlementDocument opening(OpeningBalancesDocumentKind(), connection);
            Receipt receipt(connection);
            // Both documents are loaded before the barrier, so each thread starts from a state in
            // which its posting looks allowed. The loser can be refused only by what the database
            // holds when it posts.
            const bool ready = opened
                && (n == 0 ? opening.openHeader("Q1").value() && bool(opening.openLines())
                           : receipt.document.openHeader(DocNumberPrefix() + "0001").value() && bool(receipt.document.openLines())
                                 && bool(receipt.document.openPartner("M1")));
            // Reached even when the preparation failed; otherwise the other thread would wait at
            // the barrier for good. The unready thread leaves its outcome empty, which fails the
            // comparisons below.
            start.arrive_and_wait();
            if (!ready)
                return;
            const Outcome posted = n == 0 ? post(opening, false) : receipt.post(true);
            // Each thread writes only its own element, and the array is read after both joins, so
            // it needs no lock.
            outcome[n] = posted ? "ok" : posted.message();
        };
        std::thread first(workstation, 0), second(workstation, 1);
        first.join();
        second.join();
        // The receipt's outcome decides which set of results to expect. Receipt first: still
        // approved, 800 open and a balance of 800. Reversal first: SH 'F', the line still open at
        // 1000 and a balance of 0. A mixture would mean both postings took partial effect.
        const bool receiptFirst = outcome[1] == "ok";
        QCOMPARE(outcome[0], receiptFirst ? AdvanceSettledText : QString("ok"));
        QCOMPARE(outcome[1], receiptFirst ? QString("ok") : QString("期初往来余额单Q1还没有审核，不能结算！"));
        QCOMPARE(set.scalar("select SH from QCWLD_ZB").toString(), QString(receiptFirst ? "T" : "F"));
        QCOMPARE(set.scalar("select WJS from QCWLD_MX").toDouble(), receiptFirst ? 800.0 : 1000.0);
        QCOMPARE(set.scalar("select YINSYE from BM_WLDW where BM='M1'").toDouble(), receiptFirst ? 800.0 : 0.0);
    }
};

QTEST_MAIN(TestOpeningBalances)
#include "tst_openingbalances.moc"
