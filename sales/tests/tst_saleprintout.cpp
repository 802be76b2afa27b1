// The sale printout of the delivery without a printer, on both kinds: the page subtotal over the
// line totals, the settlement-method and card variables, the copies of a receipt format, and the
// print count that only a print reaching the printer raises.
#include "sales/SalePrintout.h"

#include "DeliveryPrintFormat.h"

#include "core/Settings.h"
#include "platform/devices/RawPort.h"
#include "platform/report/ReportOutput.h"
#include "sales/SalesDelivery.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QtTest>

namespace {

// One title line, one data line for the goods name and an empty footer, with a printer port named
// in the format itself. The tests store it under a .qmx name, which is what makes Print go through
// the ports and not through the report output.
const char *const ReceiptFormat = "[Public]\nXPPort=LPT1\n[Title]\nCount=1\nT0=[id]\n[Data]\nCount=1\nD0=[spmc]\n[Footer]\nCount=0\n";

// Customer K1 with two cards; delivery S1 of 16 lines of HJ 10 (JE 8), 100 paid by method 01.
void addDelivery(testing::AccountSet &set)
{
    // The cards go in with the higher number first, so the expected C0001 cannot come from the
    // order of insertion.
    for (const char *card : {"C0002", "C0001"})
        set.insert("HY_CARD", {{"CARD", card}, {"KHBM", "K1"}, {"STATE", "在用"}});
    // CS starts at 0, so each count read later comes from the prints of that test alone.
    set.insert("XSD_ZB", {{"ID", "S1"}, {"RQ", QDate(2026, 12, 20)}, {"DWBM", "K1"}, {"DWMC", "甲客户"}, {"ZDR", "管理员"},
                          {"SH", "F"}, {"ZHJ", 160}, {"YJS", 160}, {"CS", 0}});
    // 16 lines at 7 to a page give pages of 7, 7 and 2 lines, so the subtotals are 70, 70 and 20.
    // HJ differs from JE, so a subtotal taken from JE would show as 56 on page 1.
    for (int xh = 1; xh <= 16; ++xh)
        set.insert("XSD_MX", {{"ID", "S1"}, {"XH", xh}, {"SPBM", "G1"}, {"SPMC", "商品一"}, {"SL", 1}, {"JE", 8}, {"SE", 2}, {"HJ", 10}});
    // The 100 paid differs from the 160 of the document, so the variable for method 01 cannot pass
    // by returning the total.
    set.insert("XSD_JS", {{"ID", "S1"}, {"XH", 1}, {"BM", "01"}, {"MC", "现金"}, {"LX", 0}, {"JSJE", 100}});
}

// S1 opened as a window holds it.
struct Delivery {
    // All three datasets work on the connection of the account set, so the set must be declared
    // before the Delivery and outlive it.
    db::Dataset header, lines, settlement;
    explicit Delivery(testing::AccountSet &set)
        : header(&set.connection()), lines(&set.connection()), settlement(&set.connection())
    {
        // Ends the whole test program, so no test goes on with datasets that did not open.
        if (!OpenDeliveryDatasets("S1", header, lines, settlement))
            qFatal("the delivery could not be opened");
    }
    // An empty card stands for no card read; the HYKH variable then falls back to a card of the
    // customer.
    SalePrintData data(const QString &card = {}) { return {header, lines, settlement, card}; }
};

// Asks the database and not the header dataset, so it shows what was really stored, whatever an
// open Delivery holds.
int storedCount(testing::AccountSet &set)
{
    return set.scalar("select CS from XSD_ZB where ID='S1'").toInt();
}

} // namespace

// Qt Test calls each _data function first and then the test of the same name once for each row.
// Every run builds its own account set, Delivery and printout, so no print count carries over.
class TestSalePrintout : public QObject {
    Q_OBJECT
private slots:
    // Without rows per page 7 lines make a page: the subtotal of the page the report stands on.
    void pageSubtotalOfTheLineTotals_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("subtotal");
        QTest::newRow("first line") << 1 << "70.00";
        QTest::newRow("end of page 1") << 7 << "70.00";
        QTest::newRow("start of page 2") << 8 << "70.00";
        QTest::newRow("page 3") << 15 << "20.00";
        QTest::newRow("last line") << 16 << "20.00";
    }
    void pageSubtotalOfTheLineTotals()
    {
        QFETCH(int, line);
        QFETCH(QString, subtotal);
        testing::AccountSet set(db::SQLite);
        // The format is stored with 0 copies, which must be read as 1; the check on copies() below
        // depends on it.
        AddDeliveryFormat(set, "xsd.qmx", ReceiptFormat, 0);
        addDelivery(set);
        Delivery delivery(set);
        SalePrintout printout(DeliveryPrintKind());
        printout.LoadPrintFormat();
        QVERIFY(printout.hasFormat());
        QCOMPARE(printout.rowsPerPage(), 7);
        QCOMPARE(printout.copies(), 1);
        delivery.lines.setRecNo(line);
        const report::ValueCallback variables = printout.variables(delivery.data());
        QCOMPARE(variables("CurrentXJ"), subtotal);
        QCOMPARE(variables("AllRows"), QString("7"));
    }

    void methodAndCardVariables_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("value");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "pg: ";
            QTest::newRow(qPrintable(prefix + "paid by 01")) << kind << "JSFS#01" << "" << "100.00";
            QTest::newRow(qPrintable(prefix + "02 not used")) << kind << "JSFS#02" << "" << "0.00";
            QTest::newRow(qPrintable(prefix + "card read")) << kind << "HYKH" << "C0009" << "C0009";
            QTest::newRow(qPrintable(prefix + "customer's first card")) << kind << "HYKH" << "" << "C0001";
            // A name the printout does not know must yield NoValue and not an empty text, so the
            // two cases stay distinguishable.
            QTest::newRow(qPrintable(prefix + "not the printout's")) << kind << "XYZ" << "" << report::NoValue;
        }
    }
    void methodAndCardVariables()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, name);
        QFETCH(QString, card);
        QFETCH(QString, value);
        testing::AccountSet set(kind);
        addDelivery(set);
        Delivery delivery(set);
        SalePrintout printout(DeliveryPrintKind());
        // No format was stored in this set, so the variables are shown to work without one.
        printout.LoadPrintFormat();
        QCOMPARE(printout.variables(delivery.data(card))(name), value);
    }

    // A receipt format goes to the printer once per copy; the sale is counted once.
    void receiptCopiesCountedOnce_data() { testing::addKindRows(); }
    void receiptCopiesCountedOnce()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        AddDeliveryFormat(set, "xsd.qmx", ReceiptFormat, 3);
        addDelivery(set);
        Delivery delivery(set);
        SalePrintout printout(DeliveryPrintKind());
        printout.LoadPrintFormat();
        // Takes the place of the real port for as long as it lives, so it must be created before
        // Print and stay in scope until the last check.
        devices::ScriptedPorts ports;
        QVERIFY(printout.Print(nullptr, delivery.data()));
        QCOMPARE(ports.sent().size(), 3);
        QCOMPARE(storedCount(set), 1);
        // The open header must show the new count too, without being opened again.
        QCOMPARE(delivery.header["CS"].asInteger(), 1);
        // One refusal is queued for each of the three copies, so that no copy of the second print
        // gets through.
        ports.answer({devices::SendResult::Outcome::NotOpened, "缺纸"});
        ports.answer({devices::SendResult::Outcome::NotOpened, "缺纸"});
        ports.answer({devices::SendResult::Outcome::NotOpened, "缺纸"});
        QVERIFY(!printout.Print(nullptr, delivery.data()));
        QCOMPARE(storedCount(set), 1);
    }

    // A template prints its copies in one job and counts; a preview or a failed print does not.
    void templateCountsPrintsOnly_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("failure");
        // The expected count also stands for the expected result of Print: 1 means it returns
        // true, 0 false. A preview therefore returns false although nothing failed.
        QTest::addColumn<int>("count");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "pg: ";
            QTest::newRow(qPrintable(prefix + "printed")) << kind << "F" << "" << 1;
            QTest::newRow(qPrintable(prefix + "previewed")) << kind << "T" << "" << 0;
            QTest::newRow(qPrintable(prefix + "printer failed")) << kind << "F" << "缺纸" << 0;
        }
    }
    void templateCountsPrintsOnly()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, preview);
        QFETCH(QString, failure);
        QFETCH(int, count);
        testing::AccountSet set(kind);
        AddDeliveryFormat(set, "xsd.frf", PageSubtotalTemplate(), 2, preview);
        addDelivery(set);
        Delivery delivery(set);
        SalePrintout printout(DeliveryPrintKind());
        printout.LoadPrintFormat();
        report::ScriptedOutput printer;
        if (!failure.isEmpty())
            printer.failPrinting(failure);
        QCOMPARE(printout.Print(nullptr, delivery.data()), count == 1);
        QCOMPARE(storedCount(set), count);
        if (!failure.isEmpty())
            return;
        QCOMPARE(printer.records().size(), 1);
        // The format asks for 2 copies. The print passes both on in a single record, while the
        // preview shows the document once.
        QCOMPARE(printer.records().first().copies, count == 1 ? 2 : 1);
        const QStringList page = printer.records().first().pageTexts.first();
        QCOMPARE(page.first(), QString("商品一 70.00"));
        QCOMPARE(page.last(), QString("商品一 20.00"));
    }

    // Two workstations printing one delivery: each print counts on the stored row.
    void twoWorkstationsCountTwice_data() { testing::addKindRows(); }
    void twoWorkstationsCountTwice()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        AddDeliveryFormat(set, "xsd.qmx", ReceiptFormat, 1);
        addDelivery(set);
        // Both are opened before either prints, so each holds a count of 0. Writing back its own
        // count plus one would store 1 twice; the expected 2 needs the increment to be made on the
        // stored row.
        Delivery first(set), second(set);
        SalePrintout printout(DeliveryPrintKind());
        printout.LoadPrintFormat();
        devices::ScriptedPorts ports;
        QVERIFY(printout.Print(nullptr, first.data()));
        QVERIFY(printout.Print(nullptr, second.data()));
        QCOMPARE(storedCount(set), 2);
        QCOMPARE(second.header["CS"].asInteger(), 2);
    }
};

QTEST_MAIN(TestSalePrintout)
#include "tst_saleprintout.moc"
