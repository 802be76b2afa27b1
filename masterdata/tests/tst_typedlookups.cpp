// Typed text in the goods lookup: "%", "_" and "\" match only themselves on both kinds, and a
// text far longer than the initials column finds nothing instead of failing.
#include "masterdata/GoodsLookup.h"

#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QtTest>

// The one test method runs once per data row; each row names the database kind, the typed text and
// the codes that must be found.
class TestTypedLookups : public QObject {
    Q_OBJECT

private slots:
    void wildcardsAreLiteral_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        // The six cases are built once per kind, which makes twelve rows; the prefix in the name
        // tells which database failed.
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            // Streams the kind as the first column, so the rows below supply only the typed text
            // and the expected codes.
            const auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(k + name)) << kind; };
            row("initials") << "KLX" << QStringList{"G1"};
            row("percent") << "%" << QStringList{"G2"};
            row("underscore") << "_" << QStringList{"G3"};
            row("backslash") << "\\" << QStringList{"G4"};
            // Read as a wildcard, this would also match the "KLX" of G1.
            row("percent inside") << "K%L" << QStringList{"G2"};
            row("200,000 characters") << QString(200000, 'K') << QStringList{};
        }
    }
    void wildcardsAreLiteral()
    {
        QFETCH(int, kind);
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        const char *initials[][2] = {{"G1", "KLX"}, {"G2", "K%L"}, {"G3", "A_B"}, {"G4", "C\\D"}, {"G5", "AXB"}};
        for (const auto &[code, jp] : initials)
            set.insert("BM_SP", {{"BM", code}, {"MC", code}, {"JP", jp}, {"QY_FLAG", "T"}});
        db::Dataset goods(&set.connection());
        // The oversized text must open successfully with no rows; a false result fails the test
        // with the dataset's error.
        QVERIFY2(OpenGoodsMatches(goods, typed, GoodsLookupMatch::CodeBarcodeOrInitials, true), qPrintable(goods.lastError()));
        QStringList codes;
        for (bool more = goods.first(); more; more = goods.next())
            codes << goods["BM"].asString();
        // Each case expects at most one code, so the row order does not matter.
        QCOMPARE(codes, found);
    }
};

QTEST_MAIN(TestTypedLookups)
#include "tst_typedlookups.moc"
