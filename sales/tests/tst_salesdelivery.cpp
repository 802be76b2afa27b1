// Rules of the sales delivery without its window: the tables a new account set makes, opening a
// number, the promotions in force, the whole-document discount, the settings and the hot-key table.
#include "sales/SalesDelivery.h"

#include "core/DataModule.h"
#include "core/Dictionary.h"
#include "platform/settings/IniFile.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QTemporaryDir>
#include <QtTest>

// Each test calls the delivery rules directly, on an account set, a settings file or plain values
// of its own, so the tests can run in any order.
class TestSalesDelivery : public QObject {
    Q_OBJECT
private slots:
    // Every column the dictionary gives, in its order and of its type, on both kinds.
    void newAccountSetHasTheDictionaryTables_data() { testing::addKindRows(); }
    void newAccountSetHasTheDictionaryTables()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        // The expected columns come from the shipped dictionary and not from a list in the test,
        // so a column added there is checked without a change here.
        for (const QString &table : {DeliveryHeaderTable, DeliveryLineTable, DeliverySettlementTable}) {
            const DictTable *defined = testing::ShippedDictionary().table(table);
            // Has to stop the test here, because the loop below dereferences the definition.
            QVERIFY2(defined, qPrintable(table));
            QStringList expected, types;
            for (const DictColumn &column : defined->columns) {
                // Both sides are put in upper case, so the letter case in which a database reports
                // its names does not matter.
                expected << column.name.toUpper();
                types << column.type;
            }
            QStringList made;
            for (const QString &column : set.connection().tableColumns(table))
                made << column.toUpper();
            QCOMPARE(made, expected);
            // The index serves both lists, which is sound only because the comparison above has
            // proved them equal in length and order. The scale is compared for numeric columns
            // alone.
            for (int i = 0; i < defined->columns.size(); ++i)
                if (types[i] == "numeric")
                    QCOMPARE(set.connection().declaredScale(table, expected[i]), defined->columns[i].decimals);
            // A header is identified by one column; a line or settlement row needs two.
            QCOMPARE(set.connection().primaryKey(table).size(), table == DeliveryHeaderTable ? 1 : 2);
        }
        QCOMPARE(set.connection().declaredType(DeliveryHeaderTable, "ID_JBD").isEmpty(), false);
    }

    // A database failure on any of the three tables leaves none of them open.
    void failedOpenLeavesNothingOpen_data() { testing::addKindRows(); }
    void failedOpenLeavesNothingOpen()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        set.insert("XSD_ZB", {{"ID", "S1"}, {"ZDR", "管理员"}, {"SH", "F"}});
        db::Dataset header(&set.connection()), lines(&set.connection()), settlement(&set.connection());
        // The first opening must succeed, so that the failure later meets datasets that are
        // already active and has something to close.
        VERIFY_OK(OpenDeliveryDatasets("S1", header, lines, settlement));
        QCOMPARE(header.recordCount(), 1);
        // Only the settlement table goes; header and lines could still be opened, which is what
        // makes a partly opened delivery possible.
        QVERIFY(set.connection().exec("drop table XSD_JS"));
        // The table was dropped by plain SQL, so what the connection remembers of the schema is
        // discarded before the next opening.
        set.connection().invalidateSchema();
        const Outcome failed = OpenDeliveryDatasets("S1", header, lines, settlement);
        QVERIFY(!failed.ok());
        QVERIFY(!failed.message().isEmpty());
        QVERIFY(!header.isActive() && !lines.isActive() && !settlement.isActive());
    }

    // Plans in force now: begun, not past their last day (which lasts until midnight), enabled.
    void activePromotions_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<bool>("active");
        // A fixed evening hour separates the two bounds. A plan ending today at 00:00 is still in
        // force at 21:30, because the end counts by day, while one starting at 22:00 is not,
        // because the start counts by time.
        const QDateTime now(QDate(2026, 5, 10), QTime(21, 30));
        const QDate today = now.date();
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            // Returns a pointer because a lambda with a deduced return type would drop the
            // reference, and QTestData cannot be copied. The rows below dereference it to stream
            // their values.
            const auto row = [&](const char *name) { return &QTest::newRow(qPrintable(prefix + name)); };
            *row("last day, evening") << kind << today.addDays(-3).startOfDay() << today.startOfDay() << "T" << true;
            *row("ended yesterday") << kind << today.addDays(-3).startOfDay() << QDateTime(today.addDays(-1), QTime(23, 59)) << "T" << false;
            *row("begins later today") << kind << QDateTime(today, QTime(22, 0)) << today.addDays(2).startOfDay() << "T" << false;
            *row("began this morning") << kind << QDateTime(today, QTime(8, 0)) << today.addDays(2).startOfDay() << "T" << true;
            *row("disabled") << kind << today.addDays(-3).startOfDay() << today.addDays(2).startOfDay() << "F" << false;
        }
    }
    void activePromotions()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QString, enabled);
        QFETCH(bool, active);
        testing::AccountSet set(kind);
        set.insert("BM_ZPCX", {{"BM", "P1"}, {"MC", "满赠"}, {"LX", "0"}, {"QSSJ", start}, {"JZSJ", end}, {"QY_FLAG", enabled}});
        db::Dataset promotions(&set.connection());
        // The moment is passed in and not taken from the clock. It must stay equal to the one the
        // rows are built around in the data function.
        VERIFY_OK(OpenActivePromotions(promotions, QDateTime(QDate(2026, 5, 10), QTime(21, 30))));
        QCOMPARE(promotions.recordCount(), active ? 1 : 0);
    }

    void wholeDocumentDiscount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("discount");
        // Text that is no number gives 100 and not 0, and so does empty text.
        QTest::newRow("not a number") << "abc" << 100.0;
        QTest::newRow("empty") << "" << 100.0;
        QTest::newRow("rounded to cents") << "85.555" << 85.56;
        QTest::newRow("blanks around") << " 90 " << 90.0;
    }
    void wholeDocumentDiscount()
    {
        QFETCH(QString, text);
        QFETCH(double, discount);
        // QCOMPARE lets doubles differ slightly, while here 85.555 has to come out as exactly
        // 85.56.
        COMPARE_EXACT(WholeDocumentDiscount(text), discount);
    }

    void settingsRead_data()
    {
        QTest::addColumn<QString>("invoiceType");
        QTest::addColumn<QString>("saleType");
        QTest::addColumn<int>("readInvoiceType");
        QTest::addColumn<QString>("readSaleType");
        QTest::newRow("in range") << "2" << "批发" << 2 << "批发";
        // 7 lies above the accepted range and -1 below it; both fall back to 0. The sale type is
        // judged separately, so a valid one is kept beside a bad invoice type.
        QTest::newRow("out of range") << "7" << "零售" << 0 << "零售";
        QTest::newRow("negative, unknown sale type") << "-1" << "团购" << 0 << "零售";
    }
    void settingsRead()
    {
        QFETCH(QString, invoiceType);
        QFETCH(QString, saleType);
        QFETCH(int, readInvoiceType);
        QFETCH(QString, readSaleType);
        QTemporaryDir dir;
        IniFile ini(dir.filePath("Default.ini"));
        // The values are written as text, the way a hand-edited file could hold them, so the
        // reader has to do the range checks itself.
        QVERIFY(ini.writeString("XSD", "PJLX", invoiceType) && ini.writeString("XSD", "LX", saleType));
        const DeliverySettings settings = ReadDeliverySettings(ini);
        QCOMPARE(settings.invoiceType, readInvoiceType);
        QCOMPARE(settings.saleType, readSaleType);

        // Every right is withheld, so whatever needs one must be taken back.
        DeliveryRights none{false, false, false, false};
        DeliverySettings wanted = settings;
        // Set explicitly, since two of the three rows read retail and would leave nothing to take
        // away.
        wanted.saleType = WholesaleSale;
        wanted.lastPrice = true;
        const DeliverySettings allowed = AllowedSettings(wanted, none);
        QCOMPARE(allowed.saleType, RetailSale);
        QVERIFY(!allowed.lastPrice);
    }

    void hotKeysActWhen_data()
    {
        // The three flags are the answers for three states of the window: no delivery open, an
        // open one that can be edited, and an open one that is approved.
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("approved");
        // The rows cover the patterns in use: keys that act in every state, keys that need an open
        // delivery, keys that need an editable one, and 502, which needs an approved one. 490 must
        // not act at all.
        QTest::newRow("101 number box") << 101 << true << true << true;
        QTest::newRow("421 print format") << 421 << true << true << true;
        QTest::newRow("702 next") << 702 << true << true << true;
        QTest::newRow("403 picture") << 403 << false << true << true;
        QTest::newRow("404 search") << 404 << false << true << true;
        QTest::newRow("402 goods picker") << 402 << false << true << false;
        QTest::newRow("409 discount") << 409 << false << true << false;
        QTest::newRow("801 delete line") << 801 << false << true << false;
        QTest::newRow("182 payment term") << 182 << false << true << false;
        QTest::newRow("502 reverse") << 502 << false << false << true;
        QTest::newRow("490 is the counter's") << 490 << false << false << false;
    }
    void hotKeysActWhen()
    {
        QFETCH(int, code);
        QFETCH(bool, closed);
        QFETCH(bool, editable);
        QFETCH(bool, approved);
        // The second argument says whether a delivery is open, the third whether it is approved.
        QCOMPARE(DeliveryHotKeyActs(code, false, false), closed);
        QCOMPARE(DeliveryHotKeyActs(code, true, false), editable);
        QCOMPARE(DeliveryHotKeyActs(code, true, true), approved);
    }
};

QTEST_MAIN(TestSalesDelivery)
#include "tst_salesdelivery.moc"
