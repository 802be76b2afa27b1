// Receipts and payments: the open-item list, the allocation, the checks and the approval effects on
// the partner and the settled documents, on both database kinds and for both kinds of document;
// concurrent approvals on PostgreSQL; the receipt window driven offscreen.
#include "settlement/Settling.h"
#include "settlement/forms/FormJS_SKD.h"

#include "core/Numbering.h"
#include "core/PartnerBalances.h"
#include "core/PrintFormats.h"
#include "core/Settings.h"
#include "platform/files/Workbook.h"
#include "platform/grid/DataGrid.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/PrintedPage.h"
#include "testing/TestDb.h"
#include "testing/Screenshots.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <barrier>
#include <thread>

namespace {

// The null time makes this midnight. Fixture documents carry this date, and opening balances are
// dated relative to it.
const QDateTime Day = QDateTime(QDate(2026, 3, 2), QTime());

// On a formal set: the shipped head office 01, cash method 01 and document kinds, a second store.
void fillMasterData(testing::AccountSet &set)
{
    // Department 02 exists so that a test can place items outside department 01, which the
    // documents under test belong to.
    set.insert("BM_BM", {{"BM", "02"}, {"MC", "分店"}, {"CC", 0}, {"QY_FLAG", "T"}});
    set.insert("BM_YG", {{"BM", "E1"}, {"MC", "李四"}, {"BMBM", "01"}, {"QY_FLAG", "T"}});
    // The net WLYE is consistent with its parts: 1000 in YINSYE plus 50 in YUFYE gives 1050. The
    // expected balances further down are computed from these figures, so changing one means
    // recomputing them.
    set.insert("BM_WLDW", {{"BM", "P1"}, {"MC", "张三"}, {"JP", "ZS"}, {"DWLX", 2}, {"QY_FLAG", "T"}, {"LLBM", "01"},
                           {"LLR", "E1"}, {"YINSYE", 1000}, {"YUFYE", 50}, {"WLYE", 1050}});
    DefaultSettlement = "01";
}

// An approved document of a settled kind with its open amount.
void openItem(testing::AccountSet &set, const QString &table, const QString &id, double open, const QString &dept = "01",
              const QString &total = "YJS")
{
    // The total and the open amount start equal, meaning nothing has been settled yet. The total's
    // column differs by table, which is why callers pass ZJE for receipts and payments, while the
    // other kinds keep YJS.
    QVariantMap row{{"ID", id}, {"RQ", Day}, {"DWBM", "P1"}, {"BMBM", dept}, {"SH", "T"}, {total, open}, {"WJS", open}, {"ZY", id}};
    // Receipts and payments can also be settling documents, so the row has to be marked as an
    // advance (BJ = T) to count as an open item.
    if (table == "FKD_ZB" || table == "SKD_ZB")
        row.insert("BJ", "T");
    set.insert(table, row);
}

// Selecting everything first makes the typed text replace the old content, and Return finishes the
// entry as a user would, so the window reacts before the next step.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// The conversion turns a null into 0, so an expected 0.0 matches an empty column as well as a
// stored zero.
double number(testing::AccountSet &set, const QString &sql)
{
    return set.scalar(sql).toDouble();
}

// A new document of the side for P1 in department 01, its list loaded and the this-time amounts
// given per settled number; saved.
struct Doc {
    // The default connection is looked up at each construction, so the account set has to be set
    // up before the Doc. Threads pass a connection of their own. The side is held by reference and
    // must outlive the Doc.
    Doc(const SettlingSide &side, db::Connection &connection = FormDM->MainConnection) : side(side), document(side.kind, connection) {}
    const SettlingSide &side;
    SettlementDocument document;
    // Read both when the list is loaded and when the document is posted, so set it before start()
    // and leave it alone afterwards.
    bool onBehalf = false;

    // The order matters: header and lines are opened, the new document is started, its header is
    // filled and posted, and only then is the list loaded, because partner, department and the
    // advance flag decide what is listed. A failing QVERIFY in here returns from this helper only;
    // the calling test goes on but is recorded as failed.
    void start(const QString &id, bool advance, double amount)
    {
        QVERIFY(document.openHeader(id));
        QVERIFY(document.openLines());
        document.startNew("01");
        db::Dataset &header = document.header;
        header.edit();
        header["RQ"].setValue(Day);
        for (auto [field, value] : {std::pair{"DWBM", "P1"}, std::pair{"DWMC", "张三"}, std::pair{"BMBM", "01"}, std::pair{"JBRBM", "E1"}})
            header[field].setValue(QString(value));
        header["BJ"].setValue(advance ? "T" : "F");
        header["ZJE"].setValue(amount);
        // A new advance is wholly unsettled, so its open amount equals its total; settling
        // documents have no open amount of their own.
        if (advance)
            header["WJS"].setValue(amount);
        header.post();
        // The date lies long before any fixture date, so no fixture item is left out because of
        // its age.
        QVERIFY(LoadOpenDocuments(document, side, QDate(1899, 1, 1), onBehalf));
    }
    // Gives each listed line the amount stored under its document number. A line whose number is
    // not in the map gets 0, and lines sharing a number all get the same amount, which the
    // opening-line test relies on.
    void pay(const QMap<QString, double> &amounts)
    {
        db::Dataset &lines = document.lines;
        for (bool more = lines.first(); more; more = lines.next()) {
            lines.edit();
            lines["XJS"].setValue(amounts.value(lines["DJID"].asString()));
            lines.post();
        }
        // The summary prefix depends on whether this is an advance or a settling document; the
        // tests compare the resulting ZY text.
        QVERIFY2(document.save((document.header["BJ"].asString() == "T" ? side.advancePrefix : side.settlingPrefix) + "张三", true),
                 "save");
        // The partner row has to be open before post(), since approval changes its balances. The
        // concurrent test, which reopens saved documents, does the same.
        QVERIFY(document.openPartner("P1"));
    }
    // The document runs the approval and calls back for the settling effects, passing the
    // direction. The same onBehalf value as in start() goes along, so a list loaded for all
    // departments is also posted that way.
    Outcome post(bool approving)
    {
        return document.post(approving, [&](bool forward) { return ApplySettling(document, side, forward, onBehalf); });
    }
};

// Crosses both database kinds with both sides, giving four rows such as "sqlite SKD" and
// "postgresql FKD". The enum is passed as int to fit the test column.
void sideRows()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("receipt");
    for (int kind : {int(db::SQLite), int(db::PostgreSQL)})
        for (bool receipt : {true, false})
            QTest::newRow(qPrintable(QString(kind == db::SQLite ? "sqlite " : "postgresql ") + (receipt ? "SKD" : "FKD")))
                << kind << receipt;
}

} // namespace

// Qt Test runs each slot once per row of its _data twin. Tests that touch a database build a new
// account set per row, so numbers like 0001 and D1 can be reused without clashing; allocation,
// checks and withinOpen work without one.
class TestSettling : public QObject {
    Q_OBJECT
private slots:
    void allocation_data()
    {
        QTest::addColumn<double>("received");
        QTest::addColumn<QVariantList>("expected");
        // A received amount of 0 means no amount was given, so each line is filled to its open
        // amount instead of getting nothing.
        QTest::newRow("0 fills all") << 0.0 << QVariantList{300.0, 200.0, 150.0};
        // 300 goes to the first line and the remaining 120 to the second. A line filled only in
        // part ends the distribution, so the third stays null.
        QTest::newRow("420") << 420.0 << QVariantList{300.0, 120.0, QVariant()};
        // Here 300 and 200 use up the amount exactly. The second line was filled completely, so
        // the walk still reaches the third and writes 0 there, not null.
        QTest::newRow("500 leaves 0") << 500.0 << QVariantList{300.0, 200.0, 0.0};
        // More than the 650 open in total: the surplus of 350 is not forced onto any line.
        QTest::newRow("1000 all") << 1000.0 << QVariantList{300.0, 200.0, 150.0};
        QTest::newRow("below the first") << 250.0 << QVariantList{250.0, QVariant(), QVariant()};
    }
    void allocation()
    {
        QFETCH(double, received);
        QFETCH(QVariantList, expected);
        db::Dataset lines;
        lines.addField("DJLX", db::FieldType::String, 10);
        lines.addField("WJS", db::FieldType::Float);
        lines.addField("XJS", db::FieldType::Float);
        lines.createDataset();
        // The lines are appended in the order in which they should be filled; the expected lists
        // follow the same order.
        for (double open : {300.0, 200.0, 150.0}) {
            lines.append();
            lines["DJLX"].setValue("XSD");
            lines["WJS"].setValue(open);
            lines.post();
        }
        AllocateAmount(lines, received);
        // Null is kept as an empty QVariant, so the comparison tells an untouched line from one
        // that was given 0.
        QVariantList got;
        for (bool more = lines.first(); more; more = lines.next())
            got << (lines["XJS"].isNull() ? QVariant() : QVariant(lines["XJS"].asFloat()));
        QCOMPARE(got, expected);
        const double total = SumLines(lines, ReceiptSide()).total();
        // The sum is capped by the open total 300 + 200 + 150 = 650, and an amount of 0 counts as
        // "fill all". So 420 gives 420, while 0 and 1000 both give 650.
        QCOMPARE(total, received == 1000.0 || received == 0.0 ? 650.0 : qMin(received, 650.0));
    }

    void checks_data()
    {
        QTest::addColumn<double>("received");
        QTest::addColumn<double>("adjustment");
        QTest::addColumn<QString>("receiptFault");
        QTest::addColumn<QString>("paymentFault");
        // An empty text means the check passes. The line total is fixed at 100 in the test, so the
        // amounts below are to be read against 100.
        QTest::newRow("equal") << 100.0 << 0.0 << "" << "";
        // One cent above the total is still accepted, which leaves room for rounding; the next row
        // shows that two cents are not.
        QTest::newRow("a cent above") << 100.01 << 0.0 << "" << "";
        QTest::newRow("two cents above") << 100.02 << 0.0 << "[实收金额]不能大于[收款合计]！" << "[实付金额]不能大于[付款合计]！";
        QTest::newRow("nothing") << 0.0 << 0.0 << "还没有填写[实收金额]或[调减]呢！" << "还没有填写[实付金额]或[调减]呢！";
        // An adjustment alone is enough: a document without any money is valid as long as
        // something is written off.
        QTest::newRow("adjustment only") << 0.0 << 100.0 << "" << "";
    }
    void checks()
    {
        QFETCH(double, received);
        QFETCH(double, adjustment);
        QFETCH(QString, receiptFault);
        QFETCH(QString, paymentFault);
        db::Dataset header;
        for (const char *field : {"ZJE", "TJE"})
            header.addField(field, db::FieldType::Float);
        header.addField("BJ", db::FieldType::String, 1);
        header.createDataset();
        header.append();
        header["ZJE"].setValue(received);
        header["TJE"].setValue(adjustment);
        // The header is marked as a settling document, the kind that has lines to compare the
        // amount with.
        header["BJ"].setValue("F");
        header.post();
        // Both sides judge the same header and differ only in the wording of the message.
        QCOMPARE(CheckReceivedAmount(header, ReceiptSide(), 100), receiptFault);
        QCOMPARE(CheckReceivedAmount(header, PaymentSide(), 100), paymentFault);
    }

    void withinOpen_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("open");
        QTest::addColumn<bool>("passes");
        // For a negative open amount the comparison goes by size: -40 stays within -50, while -60
        // in the next row goes past it.
        QTest::newRow("-40 on -50") << -40.0 << -50.0 << true;
        QTest::newRow("-60 on -50") << -60.0 << -50.0 << false;
        // The signs must agree. -10 is far below 300 but would increase the open amount instead of
        // settling it.
        QTest::newRow("-10 on 300") << -10.0 << 300.0 << false;
        QTest::newRow("60 on 50") << 60.0 << 50.0 << false;
        // The limit is inclusive, so an item can be settled completely.
        QTest::newRow("50 on 50") << 50.0 << 50.0 << true;
    }
    void withinOpen()
    {
        QFETCH(double, amount);
        QFETCH(double, open);
        QFETCH(bool, passes);
        QCOMPARE(WithinOpen(amount, open), passes);
    }

    // A settling document over an own-side document and an advance-side one, and an advance
    // document; each reversal restores the partner exactly.
    void approvalEffects_data() { sideRows(); }
    void approvalEffects()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, receipt);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        fillMasterData(set);
        const SettlingSide &side = receipt ? ReceiptSide() : PaymentSide();
        // the receipt settles a delivery and takes back an advance payment; the payment settles a
        // purchase receipt and refunds an advance receipt
        if (!receipt)
            QVERIFY(set.connection().exec("update BM_WLDW set YINSYE=0, YUFYE=0, YINFYE=1000, YUSYE=50, WLYE=-1050 where BM='P1'"));
        // The own-side document is a delivery or a purchase receipt; the advance-side one is the
        // opposite side's money document, since a receipt takes back an advance payment and a
        // payment refunds an advance receipt.
        const QString own = receipt ? "XSD" : "RKD", advanceKind = receipt ? "FKD" : "SKD";
        openItem(set, own + "_ZB", "D1", 300);
        openItem(set, advanceKind + "_ZB", "A1", 50, "01", "ZJE");
        // The net is 1050 for the receipt and -1050 for the payment. It is remembered because both
        // reversals below must come back to it.
        const double net = number(set, "select WLYE from BM_WLDW where BM='P1'");

        Doc doc(side);
        // 330 in money plus the adjustment of 20 set below makes 350, exactly the 300 and 50 paid
        // on the two lines.
        doc.start(DocNumberPrefix() + "0001", false, 330);
        QCOMPARE(doc.document.lines.recordCount(), 2);
        doc.document.header.edit();
        doc.document.header["TJE"].setValue(20);
        doc.pay({{"D1", 300}, {"A1", 50}});
        QCOMPARE(doc.document.header["ZY"].asString(), QString(receipt ? "收款[收款：张三]" : "付款[付款：张三]"));
        QVERIFY2(doc.post(true), qPrintable(set.connection().lastError()));
        // The own balance drops by the delivery or purchase part only, 1000 - 300 = 700; the
        // advance balance gives up its own 50 and reaches 0.
        QCOMPARE(number(set, "select " + side.ownBalance + " from BM_WLDW where BM='P1'"), 700.0);
        QCOMPARE(number(set, "select " + side.advanceBalance + " from BM_WLDW where BM='P1'"), 0.0);
        // The net moves towards zero by the full 350, adjustment included: 1050 - 350 = 700, or
        // -1050 + 350 = -700 for a payment.
        QCOMPARE(number(set, "select WLYE from BM_WLDW where BM='P1'"), receipt ? 700.0 : -700.0);
        QCOMPARE(number(set, "select WJS from " + own + "_ZB where ID='D1'"), 0.0);
        QCOMPARE(number(set, "select EJS from " + own + "_ZB where ID='D1'"), 300.0);
        QCOMPARE(number(set, "select WJS from " + advanceKind + "_ZB where ID='A1'"), 0.0);
        QVERIFY2(doc.post(false), qPrintable(set.connection().lastError()));
        QCOMPARE(number(set, "select WLYE from BM_WLDW where BM='P1'"), net);
        QCOMPARE(number(set, "select WJS from " + own + "_ZB where ID='D1'"), 300.0);
        QCOMPARE(number(set, "select WJS from " + advanceKind + "_ZB where ID='A1'"), 50.0);

        Doc advance(side);
        advance.start(DocNumberPrefix() + "0002", true, 500);
        // D1 and A1 are open again after the reversal, so the empty list comes from the advance
        // flag: an advance settles nothing.
        QCOMPARE(advance.document.lines.recordCount(), 0);
        advance.pay({});
        QCOMPARE(advance.document.header["ZY"].asString(), QString(receipt ? "收款[预收：张三]" : "付款[预付：张三]"));
        QVERIFY(advance.post(true));
        QCOMPARE(number(set, "select " + side.advanceDocBalance + " from BM_WLDW where BM='P1'"), 500.0);
        // A receipt lowers the net and a payment raises it, giving 1050 - 500 = 550 or -1050 + 500
        // = -550.
        QCOMPARE(number(set, "select WLYE from BM_WLDW where BM='P1'"), net + (receipt ? -500.0 : 500.0));
        QVERIFY(advance.post(false));
        QCOMPARE(number(set, "select WLYE from BM_WLDW where BM='P1'"), net);
    }

    // An advance receipt refunded in part by a payment cannot be reversed; the refund reversed, it can.
    void advanceRefunded_data() { sideRows(); }
    void advanceRefunded()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, receipt);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        fillMasterData(set);
        const SettlingSide &side = receipt ? ReceiptSide() : PaymentSide();
        const SettlingSide &other = receipt ? PaymentSide() : ReceiptSide();
        Doc advance(side);
        advance.start(DocNumberPrefix() + "0001", true, 500);
        advance.pay({});
        QVERIFY(advance.post(true));
        Doc refund(other);
        refund.start(DocNumberPrefix() + "0002", false, 200);
        // The approved advance is the only open item in this account set, and it appears on the
        // opposite side under its own kind code.
        QCOMPARE(refund.document.lines.recordCount(), 1);
        QCOMPARE(refund.document.lines["DJLX"].asString(), side.kind.code);
        refund.pay({{advance.document.storedId(), 200}});
        QVERIFY(refund.post(true));
        // 500 less the refunded 200 leaves 300 open on the advance.
        QCOMPARE(number(set, "select WJS from " + side.kind.headerTable() + " where ID='" + advance.document.storedId() + "'"), 300.0);
        // The refund changed the stored open amount behind this object's back. The header is read
        // again so that the check compares the current 300, not the 500 loaded earlier.
        QVERIFY(advance.document.openHeader(advance.document.storedId()).value());
        QVERIFY(AdvanceSettledSince(advance.document.header));
        QCOMPARE(advance.post(false).message(), AdvanceSettledText);
        QVERIFY(refund.post(false));
        // The refund's reversal restored the stored amount, so header and lines are loaded anew
        // before the second attempt, which now has to succeed.
        QVERIFY(advance.document.openHeader(advance.document.storedId()).value());
        QVERIFY(advance.document.openLines());
        QVERIFY(advance.post(false));
    }

    // Approval fails, naming the document, on an unknown kind, a row that is gone or an open amount
    // that no longer holds the line; nothing moves.
    void refusedSettling_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite " : "postgresql ";
            // BM_WLDW is an existing table but not a document kind, so the refusal has to come
            // from the kind check and not from a missing table.
            QTest::newRow(qPrintable(prefix + "unknown kind")) << kind << "update SKD_MX set DJLX='BM_WLDW'" << "未知的单据类型[BM_WLDW]";
            QTest::newRow(qPrintable(prefix + "gone")) << kind << "delete from XSD_ZB" << "单据D1已不存在";
            // Only 100 is open now while the saved line wants 200; the message must name both
            // figures with two decimals.
            QTest::newRow(qPrintable(prefix + "settled meanwhile")) << kind << "update XSD_ZB set WJS=100, EJS=200"
                                                                     << "单据D1现在的未结算金额为100.00，不能结算200.00！";
        }
    }
    void refusedSettling()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, change);
        QFETCH(QString, reason);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        fillMasterData(set);
        openItem(set, "XSD_ZB", "D1", 300);
        Doc doc(ReceiptSide());
        doc.start(DocNumberPrefix() + "0001", false, 200);
        doc.pay({{"D1", 200}});
        // The change falls between saving and approving, as if another workstation had been at
        // work, so approval has to check the stored rows again rather than trust the saved list.
        QVERIFY(set.connection().exec(change));
        const Outcome posted = doc.post(true);
        QVERIFY(!posted);
        QVERIFY2(posted.message().contains(reason), qPrintable(posted.message()));
        // The receivable untouched at 1000 and the receipt still unapproved show that the failed
        // approval left no partial effect behind.
        QCOMPARE(number(set, "select YINSYE from BM_WLDW where BM='P1'"), 1000.0);
        QCOMPARE(set.scalar("select SH from SKD_ZB").toString(), QString("F"));
    }

    // Opening lines come last in their own order and settle the line they were listed from, also
    // when another line shares its reference; on behalf of all departments the other department's
    // items are listed too.
    void openingLines_data() { sideRows(); }
    void openingLines()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, receipt);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        fillMasterData(set);
        const SettlingSide &side = receipt ? ReceiptSide() : PaymentSide();
        const QString ownOpening = receipt ? OpeningReceivableKind : OpeningPayableKind;
        set.insert("QCWLD_ZB", {{"ID", "Q1"}, {"RQ", Day.addDays(-30)}, {"SH", "T"}});
        // Both lines carry the same reference R9 and differ in line number and department, so the
        // reference alone cannot identify the line to settle.
        for (auto [line, dept, open] : {std::tuple{1, "01", 80.0}, std::tuple{2, "02", 70.0}})
            set.insert("QCWLD_MX", {{"ID", "Q1"}, {"XH", line}, {"DJID", "R9"}, {"DWBM", "P1"}, {"BMBM", QString(dept)},
                                    {"KXLX", side.openingBalanceKinds.value(ownOpening)}, {"YJS", open}, {"WJS", open}, {"ZY", "旧账"}});
        openItem(set, (receipt ? "XSD" : "RKD") + QString("_ZB"), "D2", 40, "02");
        Doc doc(side);
        doc.start(DocNumberPrefix() + "0001", false, 0);
        QCOMPARE(doc.document.lines.recordCount(), 1);
        QCOMPARE(doc.document.lines["ZY"].asString(), "期初往来余额-" + side.openingBalanceKinds.value(ownOpening) + "-旧账");

        Doc all(side);
        all.onBehalf = true;
        all.start(DocNumberPrefix() + "0002", false, 0);
        QStringList listed;
        for (bool more = all.document.lines.first(); more; more = all.document.lines.next())
            listed << all.document.lines["DJID"].asString() + "/" + all.document.lines["QCXH"].asString();
        // QCXH holds the opening line's number and is empty for ordinary documents. D2 comes first
        // although the opening balance is dated 30 days earlier.
        QCOMPARE(listed, QStringList({"D2/", "R9/1", "R9/2"}));
        all.pay({{"R9", 30}, {"D2", 40}}); // both opening lines 30
        QVERIFY2(all.post(true), qPrintable(set.connection().lastError()));
        // Each line loses its own 30: 80 - 30 = 50 and 70 - 30 = 40. Matching by reference alone
        // would give other figures.
        QCOMPARE(number(set, "select WJS from QCWLD_MX where XH=1"), 50.0);
        QCOMPARE(number(set, "select WJS from QCWLD_MX where XH=2"), 40.0);
        // The settled total is 30 + 30 + 40 = 100. The receivable starts at 1000 and falls to 900;
        // the payable was not set up here, so it starts at nothing and falls to -100.
        QCOMPARE(number(set, "select " + side.ownBalance + " from BM_WLDW where BM='P1'"), receipt ? 900.0 : -100.0);
        QVERIFY(all.post(false));
        // The reversal gives both lines their 30 back, 80 + 70 = 150.
        QCOMPARE(number(set, "select sum(WJS) from QCWLD_MX"), 150.0);
    }

    // Workstations approving receipts on one delivery at once: the open amount is never exceeded.
    void concurrentReceipts_data()
    {
        QTest::addColumn<int>("workstations");
        QTest::addColumn<double>("open");
        QTest::addColumn<double>("each");
        QTest::addColumn<int>("approved");
        // After the first 200 only 100 is left, so the second receipt must be refused.
        QTest::newRow("two of 200 on 300") << 2 << 300.0 << 200.0 << 1;
        // Ten receipts of 10 use up the 100 exactly, and the remaining two are refused.
        QTest::newRow("twelve of 10 on 100") << 12 << 100.0 << 10.0 << 10;
    }
    void concurrentReceipts()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        QFETCH(int, workstations);
        QFETCH(double, open);
        QFETCH(double, each);
        QFETCH(int, approved);
        testing::AccountSet set(db::PostgreSQL, testing::BaseData::Formal);
        fillMasterData(set);
        openItem(set, "XSD_ZB", "D1", open);
        QStringList ids;
        // The receipts are all saved before any is approved, so each was made while the delivery
        // was still fully open. They are numbered 0001, 0002 and so on.
        for (int n = 0; n < workstations; ++n) {
            Doc doc(ReceiptSide());
            doc.start(DocNumberPrefix() + QString("%1").arg(n + 1, 4, 10, QChar('0')), false, each);
            doc.pay({{"D1", each}});
            ids << doc.document.storedId();
        }
        const db::ConnectionParams params = set.database().params();
        // Counts exactly the number of threads; it releases them together so that the approvals
        // really overlap.
        std::barrier start(workstations);
        // 0 means the workstation never got ready, 1 approved, -1 refused. Each thread writes only
        // its own element, so no lock is needed; a vector of bool would pack neighbours together
        // and lose that property.
        std::vector<int> outcome(workstations, 0);
        // Each workstation opens its own connection and loads its saved receipt through it, so the
        // approvals meet as separate database sessions. The locals are captured by reference,
        // which holds because the threads are joined before the test ends.
        const auto workstation = [&](int n) {
            db::Connection connection;
            const bool opened = connection.open(params);
            Doc doc(ReceiptSide(), connection);
            const bool ready = opened && doc.document.openHeader(ids[n]) && doc.document.openLines() && doc.document.openPartner("P1");
            // Arrival must stay outside the check below. A thread that failed to open its receipt
            // and skipped this line would leave the others waiting forever.
            start.arrive_and_wait();
            if (ready)
                outcome[n] = doc.post(true) ? 1 : -1;
        };
        std::vector<std::thread> threads;
        for (int n = 0; n < workstations; ++n)
            threads.emplace_back(workstation, n);
        // Joining comes before any look at the outcomes, so the results are complete and the
        // checks run on the test's own thread.
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(int(std::count(outcome.begin(), outcome.end(), 1)), approved);
        // Together with the line above this also catches a workstation left at 0, since the two
        // counts must add up to the number of workstations.
        QCOMPARE(int(std::count(outcome.begin(), outcome.end(), -1)), workstations - approved);
        // The settled sum must equal the approved receipts exactly: 1 x 200 in the first row, 10 x
        // 10 in the second. The open amount and the receivable below are derived from the same
        // product.
        QCOMPARE(number(set, "select EJS from XSD_ZB"), approved * each);
        QCOMPARE(number(set, "select WJS from XSD_ZB"), open - approved * each);
        QCOMPARE(number(set, "select YINSYE from BM_WLDW where BM='P1'"), 1000 - approved * each);
    }

    // Without the right JETJ the adjustment box never takes input, also after the advance box is
    // switched off; the payment's amount hot key is 332, not the receipt's 331; its on-behalf box
    // hides while approved; picked-up repair orders are listed for a receipt, approved or not.
    void windowSwitches_data() { testing::addKindRows(); }
    void windowSwitches()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        fillMasterData(set);
        // The rights listed here leave out JETJ, which is what keeps the adjustment box locked in
        // the checks below.
        set.loginEmployee("E1", "李四", "01", {}, "'FKD1','FKD2','FKD3','FKD6','FKD7','SKD1','SKD2'", {}, {});
        for (auto [code, key] : {std::pair{331, 49}, std::pair{332, 50}}) // the shipped keys moved to Ctrl+1, Ctrl+2
            QVERIFY(set.connection().exec("update GG_KEY_HOT set MOD_VALUE=2, KEY_VALUE=:key, RANGE='SKD,FKD,' where XH=:code",
                                          {{"key", key}, {"code", code}}));
        TFormJS_FKD payment;
        payment.show();
        QVERIFY(payment.DBEdit_TJ->isReadOnly());
        payment.tbADD->click();
        QVERIFY(payment.document.isNew());
        // Two clicks switch the advance box on and off again. Switching it off must not unlock the
        // adjustment for a user without the right.
        payment.CheckBox1->click();
        payment.CheckBox1->click();
        QVERIFY(payment.DBEdit_TJ->isReadOnly());
        QCOMPARE(payment.DBEdit_Amount->objectName(), QString("DBEdit_SF"));
        // Focus starts on the partner box, so a hot key that does nothing can be told from one
        // that moves the focus.
        payment.DBEdit_DW->setFocus();
        payment.RunHotKey(331);
        QCOMPARE(payment.focusWidget(), payment.DBEdit_DW);
        payment.RunHotKey(332);
        QCOMPARE(payment.focusWidget(), payment.DBEdit_Amount);
        payment.CheckBox1->click(); // an advance payment of 80
        typeInto(payment.DBEdit_DW, "P1");
        typeInto(payment.DBEdit_Amount, "80");
        QVERIFY(payment.CheckBox2->isVisible());
        payment.btOK->click();
        QVERIFY2(set.ui().texts().contains("审核通过成功！"), qPrintable(set.ui().texts().join("|")));
        QVERIFY(!payment.CheckBox2->isVisible());
        // The 50 set up for the partner plus this advance of 80.
        QCOMPARE(number(set, "select YUFYE from BM_WLDW where BM='P1'"), 130.0);

        // Both orders are picked up (已取件) and differ only in approval, to show that approval does
        // not matter for this kind.
        for (auto [id, approved] : {std::pair{"W1", "F"}, std::pair{"W2", "T"}})
            set.insert("WXD_ZB", {{"ID", id}, {"RQ", Day}, {"DWBM", "P1"}, {"BMBM", "01"}, {"SH", approved}, {"QJZT", "已取件"},
                                  {"YJS", 60}, {"WJS", 60}});
        // Approved but still under repair (维修中), so it must be missing from the list.
        set.insert("WXD_ZB", {{"ID", "W3"}, {"RQ", Day}, {"DWBM", "P1"}, {"BMBM", "01"}, {"SH", "T"}, {"QJZT", "维修中"}, {"WJS", 60}});
        TFormJS_SKD receipt;
        receipt.show();
        receipt.tbADD->click();
        typeInto(receipt.DBEdit_DW, "P1");
        QStringList listed;
        for (bool more = receipt.document.lines.first(); more; more = receipt.document.lines.next())
            listed << receipt.document.lines["DJID"].asString();
        // The advance payment of 80 approved above is an open item too, because a receipt can take
        // it back.
        QCOMPARE(listed, QStringList({"W1", "W2", payment.document.storedId()}));
    }

    // The window's open-item grid (captions, hidden technical columns, YYYY/MM/DD dates), printing
    // with the shipped template and exporting the lines; reversing a settling document lists the
    // partner's open items again as they are now, unsaved.
    void printExportAndReversal_data() { sideRows(); }
    void printExportAndReversal()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, receipt);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        fillMasterData(set);
        const QString code = receipt ? "SKD" : "FKD", own = receipt ? "XSD" : "RKD";
        QVERIFY(set.connection().exec("update GG_PZ set FileName=:file, Preview='F' where ShortName=:code",
                                      {{"file", QString(code + ".frf")}, {"code", code}}));
        QDir().mkpath(AppDir + "data/reports");
        // QFile::copy does not overwrite, so a template left by an earlier row must go first. The
        // result is ignored since the file may not exist.
        QFile::remove(ShippedDocTemplate(code));
        QVERIFY(QFile::copy(qEnvironmentVariable("KV_DATA_DIR") + "/reports/" + code + ".frf", ShippedDocTemplate(code)));
        openItem(set, own + "_ZB", "D1", 300);
        openItem(set, own + "_ZB", "D2", 200);
        // The casts give both branches a common type; the conditional operator cannot find one for
        // two unrelated window classes.
        std::unique_ptr<SettlingWindow> window(receipt ? static_cast<SettlingWindow *>(new TFormJS_SKD)
                                                       : static_cast<SettlingWindow *>(new TFormJS_FKD));
        window->show();
        window->tbADD->click();
        typeInto(window->DBEdit_DW, "P1");
        typeInto(window->DBEdit_Amount, "350");
        // Distributes the 350 as 300 on D1 and 50 on D2; the printed 50.00 and the later balances
        // follow from this.
        window->tbAuto->click();

        grid::DataGrid &grid = *window->DBGridEh1;
        QStringList titles;
        for (int column = 0; column < grid.gridColumnCount(); ++column)
            titles << grid.columnTitle(column);
        QCOMPARE(titles, QStringList({"序号", "开单日期", "单据编号", "摘要", "应结算金额", "已结算金额", "未结算金额",
                                      receipt ? "本次收款" : "本次付款", "经办人", "制单人", "审核人", "备注"}));
        const QAbstractItemModel &model = *grid.model();
        QCOMPARE(model.data(model.index(0, grid.columnOf("DJRQ"))).toString(), QString("2026-03-02"));
        // Only the this-time amount is for the user to fill in; the open amount comes from the
        // settled document.
        QVERIFY(!grid.isColumnReadOnly(grid.columnOf("XJS")) && grid.isColumnReadOnly(grid.columnOf("WJS")));

        const testing::PrintedPage page = testing::PrintFirstPage(window->tbPrint, set.ui());
        QVERIFY2(page.printed, qPrintable(page.text));
        for (const QString &shown : {QString(receipt ? "收款单" : "付款单"), QString("张三"), QString("D2"), QString("50.00")})
            QVERIFY2(page.text.contains(shown), qPrintable(shown + " not in " + page.text));

        const QString file = QDir(set.appDir()).filePath(code + ".xlsx");
        // The file name is queued before the click, because the export asks for it while the click
        // is being handled.
        set.ui().file(file);
        window->tbDC->click();
        const Result<files::SheetCells> read = files::readXlsxSheet(file, {});
        VERIFY_OK(read);
        const files::SheetCells &cells = read.value();
        QStringList sheet;
        for (const files::SheetRow &row : cells)
            for (const files::SheetCell &cell : row)
                sheet << cell.value.toString();
        // The kind column must be gone in every form: field name, caption and its values. The
        // search matches whole cells, so a longer text containing the kind code would not count.
        QVERIFY2(sheet.contains("开单日期") && sheet.contains("D2") && !sheet.contains("DJLX") && !sheet.contains(own)
                     && !sheet.contains("单据类型"),
                 qPrintable(sheet.join('|')));

        window->btOK->click();
        QCOMPARE(number(set, "select WJS from " + own + "_ZB where ID='D2'"), 150.0);
        // Earlier messages are dropped so that the comparison below sees the reversal's message
        // alone.
        set.ui().clear();
        window->btNotOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"取消审核成功！"});
        db::Dataset &lines = window->document.lines;
        // D1, settled in full before the reversal, is open again and therefore listed next to D2.
        QCOMPARE(lines.recordCount(), 2);
        QVERIFY(lines.locate("DJID", {"D2"}));
        QCOMPARE(lines["WJS"].asFloat(), 200.0); // as it is now, after the reversal
        // The list is fresh, so the former 300 and 50 are not carried over and the total shows
        // nothing.
        QVERIFY(lines["XJS"].isNull());
        QVERIFY(window->stTotal->text().trimmed().isEmpty());
        QCOMPARE(set.scalar("select count(*) from " + code + "_MX").toInt(), 2); // stored until the next save
    }

    // The road of one receipt through the window's controls.
    void receiptWindow_data() { testing::addKindRows(); }
    void receiptWindow()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        fillMasterData(set);
        openItem(set, "XSD_ZB", "D1", 300);
        openItem(set, "XSD_ZB", "D2", 200);
        // A third item of another kind. The 420 received below runs out before it, so it shows
        // what happens to a line left without an amount.
        openItem(set, "THD_ZB", "D3", 150);
        TFormJS_SKD window;
        window.show();
        window.activateWindow(); // hot keys go to the focused control of the active window
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.tbADD->click();
        QVERIFY(window.document.isNew());
        typeInto(window.DBEdit_DW, "P1");
        // The key is sent to whichever control has the focus, so the shortcut is tested from where
        // typing the partner left the user.
        QTest::keyClick(window.focusWidget(), Qt::Key_G, Qt::AltModifier); // the shipped key of the received amount
        QCOMPARE(window.focusWidget(), window.DBEdit_Amount);
        QCOMPARE(window.document.lines.recordCount(), 3);
        typeInto(window.DBEdit_Amount, "420");
        window.tbAuto->click();
        // 300 on D1 and 120 on D2.
        QCOMPARE(window.stTotal->text().trimmed(), QString("420.00"));
        QCOMPARE(window.DBEdit_Amount->text(), QString("420.00"));
        typeInto(window.DBEdit_Amount, "400");
        // Lowering the amount below the line total turns the difference into the adjustment: 420 -
        // 400 = 20.
        QCOMPARE(window.DBEdit_TJ->text(), QString("20.00"));
        window.btOK->click();
        QVERIFY2(set.ui().texts().contains("审核通过成功！"), qPrintable(set.ui().texts().join("|")));
        // Money and adjustment both reduce the receivable: 1000 - 400 - 20 = 580.
        QCOMPARE(number(set, "select YINSYE from BM_WLDW where BM='P1'"), 580.0);
        // D2 received the remaining 120 of its 200.
        QCOMPARE(number(set, "select WJS from XSD_ZB where ID='D2'"), 80.0);
        QCOMPARE(number(set, "select ZJE from SKD_ZB"), 400.0);
        QCOMPARE(number(set, "select TJE from SKD_ZB"), 20.0);
        QCOMPARE(set.scalar("select count(*) from SKD_MX").toInt(), 2); // the untouched line is dropped
        QVERIFY(testing::SaveScreenshot(window, "FormJS_SKD"));
    }
};

QTEST_MAIN(TestSettling)
#include "tst_settling.moc"
