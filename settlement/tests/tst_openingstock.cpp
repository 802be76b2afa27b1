// Opening stock: what approving and reversing a document does to the stock rows (value, average
// cost, lent and borrowed quantities), the reversal refused when the stock has been sold since, the
// line arithmetic and the saving check, on both database kinds.
#include "settlement/OpeningStock.h"

#include "core/Settings.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QtTest>

namespace {

// fillMasterData, openingDocument and stockRow share these codes: the stock row is looked up by
// department, warehouse and goods together, so a document written with another code would not show
// up in it.
const QString Goods = "G001", Dept = "0101", Warehouse = "010101";
// stockRow returns exactly these columns. An expected row is compared with it as a whole map, so a
// column added here must be added to the rows of approvalAndReversal_data too.
const QStringList StockColumns{"KCSL", "KYSL", "KCJE", "CBJJ", "JCSL", "JRSL"};

struct OpeningLine {
    // The zero defaults let a row leave out the trailing members: {10, 2.5} is 10 pieces at 2.5
    // with nothing lent or borrowed, {10, 2.5, 0, 3} has 3 borrowed.
    double quantity = 0, cost = 0, lent = 0, borrowed = 0;
};
using StockRow = QMap<QString, double>;                // column: value
using TypedFields = QList<std::pair<QString, double>>; // in the order typed

void fillMasterData(testing::AccountSet &set)
{
    set.insert("BM_SP", {{"BM", Goods}, {"MC", "测试饮料"}, {"TM", "6900000000017"}, {"JP", "CSYL"}, {"MJSL", 12}, {"JJ", 2.5},
                         {"QY_FLAG", "T"}});
    // These settings are globals outside the account set, so each test sets them again here and
    // does not depend on what an earlier one left.
    PriceDecimals = 2;
    QtyDecimals = 0;
    AllowNegativeStock = false;
}

// The saved, unapproved document of the lines in the department's warehouse.
void openingDocument(testing::AccountSet &set, const QString &id, const QList<OpeningLine> &lines)
{
    // SH starts as "F", so that PostOpeningStock has an unapproved document to approve.
    set.insert("QCKCD_ZB", {{"ID", id}, {"RQ", QDateTime(QDate(2026, 1, 1), QTime())}, {"BMBM", Dept}, {"SH", "F"},
                            {"ZDR", CurrentOperatorName}});
    // Line numbers start at 1, as the increment comes before the use.
    int xh = 0;
    for (const OpeningLine &line : lines)
        set.insert("QCKCD_MX", {{"ID", id}, {"XH", ++xh}, {"SPBM", Goods}, {"SPMC", "测试饮料"}, {"SL", line.quantity}, {"DJ", line.cost},
                                {"JE", line.quantity * line.cost}, {"JCSL", line.lent}, {"JRSL", line.borrowed}, {"CKBM", Warehouse},
                                {"CKMC", "一号门店仓库"}});
}

StockRow stockRow(testing::AccountSet &set)
{
    StockRow values;
    // A column name cannot be bound as a parameter, so it is joined into the text from the fixed
    // list above, while the codes are bound. An invalid value converts to 0.
    for (const QString &column : StockColumns)
        values.insert(column, set.scalar("select " + column + " from KC_KCDTB where BMBM=:d and CKBM=:w and SPBM=:g",
                                         {{"d", Dept}, {"w", Warehouse}, {"g", Goods}})
                                  .toDouble());
    return values;
}

QString approvalFlag(testing::AccountSet &set, const QString &id)
{
    return set.scalar("select SH from QCKCD_ZB where ID=:ID", {{"ID", id}}).toString();
}

// An empty line dataset of the table, with one new line of the goods' pack size.
void newLine(db::Dataset &lines)
{
    // No document bears the ID "none", so the dataset opens with the table's columns and no rows.
    QVERIFY(lines.open("select * from QCKCD_MX where ID=:ID order by XH", {{"ID", "none"}}));
    // The new line is left unposted: the caller fills in more fields and posts it, or works on it
    // as it is.
    lines.append();
    lines["MJSL"].setValue(12);
}

} // namespace

// Lets a QVariant carry the type, which the test data columns need. The macro has to stand at
// global scope, hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(OpeningLine)

class TestOpeningStock : public QObject {
    Q_OBJECT
private slots:
    // An earlier approved document (or none), then this one approved and reversed: the row as
    // approved, and back as it was (a row left with nothing on hand keeps its average cost).
    void approvalAndReversal_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<OpeningLine>>("earlier");
        QTest::addColumn<OpeningLine>("line");
        QTest::addColumn<StockRow>("approved");
        using Row = StockRow;
        // The database name leads the row name, which keeps the rows of the two kinds apart in the
        // test output.
        testing::forEachKind([](int kind, const QString &db) {
            // 10 pieces at 2.5 give a value of 25, and 25 / 10 gives the average cost of 2.5.
            QTest::newRow(qPrintable(db + ": into an empty row"))
                << kind << QList<OpeningLine>{} << OpeningLine{10, 2.5}
                << Row{{"KCSL", 10}, {"KYSL", 10}, {"KCJE", 25}, {"CBJJ", 2.5}, {"JCSL", 0}, {"JRSL", 0}};
            // 10 at 2.5 and 10 at 3.5 give 25 + 35 = 60 over 20 pieces, an average of 3.
            QTest::newRow(qPrintable(db + ": the average of two documents"))
                << kind << QList<OpeningLine>{{10, 2.5}} << OpeningLine{10, 3.5}
                << Row{{"KCSL", 20}, {"KYSL", 20}, {"KCJE", 60}, {"CBJJ", 3}, {"JCSL", 0}, {"JRSL", 0}};
            // Lending lowers the available quantity alone: KYSL is 10 - 2 = 8, while KCSL and the
            // value stay as bought.
            QTest::newRow(qPrintable(db + ": lent out"))
                << kind << QList<OpeningLine>{} << OpeningLine{10, 2.5, 2}
                << Row{{"KCSL", 10}, {"KYSL", 8}, {"KCJE", 25}, {"CBJJ", 2.5}, {"JCSL", 2}, {"JRSL", 0}};
            // Borrowed pieces add to the available quantity, 10 + 3 = 13, but not to KCSL or to
            // the value.
            QTest::newRow(qPrintable(db + ": borrowed"))
                << kind << QList<OpeningLine>{} << OpeningLine{10, 2.5, 0, 3}
                << Row{{"KCSL", 10}, {"KYSL", 13}, {"KCJE", 25}, {"CBJJ", 2.5}, {"JCSL", 0}, {"JRSL", 3}};
        });
    }
    void approvalAndReversal()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QList<OpeningLine>, earlier);
        QFETCH(OpeningLine, line);
        QFETCH(StockRow, approved);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        fillMasterData(set);
        if (!earlier.isEmpty()) {
            openingDocument(set, "Q0", earlier);
            QVERIFY(PostOpeningStock(set.connection(), "Q0", true));
        }
        // Taken after the earlier document was posted and before this one, so it is the state the
        // reversal has to bring back.
        const StockRow before = stockRow(set);
        openingDocument(set, "Q1", {line});
        const Outcome approval = PostOpeningStock(set.connection(), "Q1", true);
        QVERIFY2(approval, qPrintable(approval.message()));
        QCOMPARE(stockRow(set), approved);
        QCOMPARE(approvalFlag(set, "Q1"), QString("T"));
        // The second approval must fail on the stored flag; the row compared next would otherwise
        // hold the quantity twice.
        QCOMPARE(PostOpeningStock(set.connection(), "Q1", true).message(), QString("该单已审核通过！")); // its stock once
        QCOMPARE(stockRow(set), approved);
        QVERIFY(PostOpeningStock(set.connection(), "Q1", false));
        StockRow restored = before;
        // Into an empty row, before holds an average of 0, yet 2.5 is expected after the reversal.
        // With the earlier document, 10 pieces remain and the average must go from 3 back to 2.5.
        if (before.value("KCSL") <= 0)
            restored["CBJJ"] = approved.value("CBJJ"); // the average stays while nothing is on hand
        QCOMPARE(stockRow(set), restored);
        QCOMPARE(approvalFlag(set, "Q1"), QString("F"));
    }

    // 15 of the 20 sold since: the reversal would leave 5 - 20 available; refused with nothing
    // changed, or with negative stock allowed passed, the average cost kept.
    void reversalAfterSales_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("negativeAllowed");
        testing::forEachKind([](int kind, const QString &db) {
            QTest::newRow(qPrintable(db + ": refused")) << kind << false;
            QTest::newRow(qPrintable(db + ": negative allowed")) << kind << true;
        });
    }
    void reversalAfterSales()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, negativeAllowed);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        fillMasterData(set);
        openingDocument(set, "Q1", {{20, 2.5}});
        QVERIFY(PostOpeningStock(set.connection(), "Q1", true));
        // Writes what selling 15 of 20 leaves, without a sales document: 5 pieces worth 5 * 2.5 =
        // 12.5.
        QVERIFY(set.connection().exec("update KC_KCDTB set KCSL=5, KYSL=5, KCJE=12.5"));
        AllowNegativeStock = negativeAllowed;
        const Outcome reversal = PostOpeningStock(set.connection(), "Q1", false);
        // Reset before the first check, because a failing QCOMPARE returns from the function at
        // once and would leave the global changed.
        AllowNegativeStock = false;
        if (!negativeAllowed) {
            // The number in the message is the quantity available before the reversal, not the -15
            // it would lead to.
            QCOMPARE(reversal.message(), QString("取消审核后，当前行商品的可用库存数量(5)将为负数！"));
            QCOMPARE(approvalFlag(set, "Q1"), QString("T"));
            QCOMPARE(stockRow(set).value("KYSL"), 5.0);
            return;
        }
        QVERIFY2(reversal, qPrintable(reversal.message()));
        QCOMPARE(stockRow(set).value("KCSL"), -15.0);
        QCOMPARE(stockRow(set).value("KYSL"), -15.0);
        QCOMPARE(stockRow(set).value("CBJJ"), 2.5);
    }

    // A typed field of the line and what follows: packs and loose units, the quantity, the amount.
    void lineArithmetic_data()
    {
        QTest::addColumn<TypedFields>("typed");
        QTest::addColumn<StockRow>("expected");
        using Typed = TypedFields;
        using Row = StockRow;
        // With 12 to the pack, 30 pieces are 2 packs and 6 loose units.
        QTest::newRow("quantity into packs") << Typed{{"SL", 30}} << Row{{"SL", 30}, {"JS", 2}, {"SS", 6}};
        // The other direction: 3 * 12 + 1 = 37 pieces.
        QTest::newRow("packs and loose units") << Typed{{"JS", 3}, {"SS", 1}} << Row{{"SL", 37}, {"JS", 3}, {"SS", 1}};
        // 3 * 3.335 is 10.005, which must round up to 10.01. Neither number has an exact binary
        // form, so this row guards the handling of the half.
        QTest::newRow("amount rounded") << Typed{{"SL", 3}, {"DJ", 3.335}} << Row{{"SL", 3}, {"JE", 10.01}};
    }
    void lineArithmetic()
    {
        QFETCH(TypedFields, typed);
        QFETCH(StockRow, expected);
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        fillMasterData(set);
        db::Dataset lines(&set.connection());
        newLine(lines);
        // RecomputeOpeningStockLine runs after each field, as in typing, and gets the field's name
        // because that decides what is derived from what.
        for (const auto &[field, value] : typed) {
            lines[field].setValue(value);
            RecomputeOpeningStockLine(field, lines);
        }
        // Compares just the fields the row lists; the rest of the line is not checked.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(lines[it.key()].asFloat(), it.value());
    }

    // The saving check stops at the first faulty line with its message; a line without goods goes.
    void lineChecks_data()
    {
        QTest::addColumn<QString>("goods");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("warehouse");
        QTest::addColumn<QString>("message");
        // Both entries are missing, so this row fixes the order: the quantity is reported before
        // the warehouse.
        QTest::newRow("no quantity nor warehouse") << Goods << 0.0 << "" << "当前行的[数量]还没有填写呢！";
        QTest::newRow("no warehouse") << Goods << 5.0 << "" << "当前行的[仓库]还没有填写呢！";
        // A code that is not in the goods table gets the same message as a missing one.
        QTest::newRow("unknown goods") << "G999" << 5.0 << Warehouse << "当前行的[商品编码]还没有填写呢！";
        // The single filled line has no goods and is dropped, so the message concerns the document
        // and not a line.
        QTest::newRow("only a line without goods") << "" << 5.0 << Warehouse << "还没有填写商品明细呢！";
        QTest::newRow("valid") << Goods << 5.0 << Warehouse << "";
    }
    void lineChecks()
    {
        QFETCH(QString, goods);
        QFETCH(double, quantity);
        QFETCH(QString, warehouse);
        QFETCH(QString, message);
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        fillMasterData(set);
        db::Dataset header(&set.connection());
        QVERIFY(header.open("select * from QCKCD_ZB where ID=:ID", {{"ID", "none"}}));
        header.append();
        db::Dataset lines(&set.connection());
        newLine(lines);
        // This line has a pack size but no goods. With the empty one after it, two lines stand
        // before the line under test, which is third at first.
        lines.post();
        lines.append(); // an empty line before it goes
        lines.post();
        lines.append();
        for (auto [field, value] : {std::pair{"SPBM", QVariant(goods)}, std::pair{"SPMC", QVariant("测试饮料")},
                                    std::pair{"SL", QVariant(quantity)}, std::pair{"CKBM", QVariant(warehouse)}})
            lines[field].setValue(value);
        lines.post();
        const OpeningLinesFault fault = CheckOpeningStockLines(set.connection(), header, lines, "Q1");
        QCOMPARE(fault.message, message);
        if (message.isEmpty()) {
            // A passing check also prepares the lines for saving: the blank ones are gone, the
            // rest is numbered from 1 and bears the document's number, and the header gets its
            // summary.
            QCOMPARE(lines.recordCount(), 1);
            QCOMPARE(lines["XH"].asInteger(), 1);
            QCOMPARE(lines["ID"].asString(), QString("Q1"));
            QCOMPARE(header["ZY"].asString(), QString("期初库存[测试饮料]"));
        } else if (fault.line > 0) {
            QCOMPARE(fault.line, 1); // the lines without goods went first
            QCOMPARE(lines.recNo(), 1);
        }
    }

    // The totals over the lines, rounded, the current line kept.
    void totals()
    {
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        fillMasterData(set);
        db::Dataset lines(&set.connection());
        newLine(lines);
        for (auto [quantity, amount, lent] : {std::tuple{30.0, 75.004, 2.0}, std::tuple{7.0, 10.1, 1.0}}) {
            // newLine has already started the first line, so a further one is appended from the
            // second round on.
            if (lines.state() != db::DatasetState::Insert)
                lines.append();
            lines["SL"].setValue(quantity);
            lines["JE"].setValue(amount);
            lines["JCSL"].setValue(lent);
            lines.post();
        }
        lines.first();
        const OpeningStockTotals totals = SumOpeningStockLines(lines);
        QCOMPARE(lines.recNo(), 1);
        QCOMPARE(totals.quantity, 37.0);
        QCOMPARE(totals.lent, 3.0);
        db::Dataset header(&set.connection());
        QVERIFY(header.open("select * from QCKCD_ZB where ID=:ID", {{"ID", "none"}}));
        header.append();
        PutOpeningStockTotals(header, totals);
        QCOMPARE(header["ZSL"].asFloat(), 37.0);
        // 75.004 + 10.1 is 85.104, stored as 85.1.
        QCOMPARE(header["ZJE"].asFloat(), 85.1);
    }
};

// The test class with Q_OBJECT is defined in this source file, so its moc output has to be
// included below.
QTEST_MAIN(TestOpeningStock)
#include "tst_openingstock.moc"
