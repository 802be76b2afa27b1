// Rules of the transfer document on both database kinds, on a demo account set (its goods and
// categories): the line pricing and totals, the reference copies, transfer-all, the import's
// completion, the goods lookup of the source warehouse and the header checks at save.
#include "inventory/Transfers.h"

#include "core/DataModule.h"
#include "core/Lookups.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QtTest>
#include <thread>

namespace {

// The demo set's department 0101 with its warehouses 010101 and 010102; the section 010101 of it.
const QString Dept = QStringLiteral("0101");
const QString Source = QStringLiteral("010101");
const QString Target = QStringLiteral("010102");
const QString Juice = QStringLiteral("01020001"); // 橙汁, category 0102, 12 a pack, JJ 5.5, PFJ 6.8
const QString Cola = QStringLiteral("01010001");  // 可口可乐, category 0101
const QString Sprite = QStringLiteral("01010002"); // 雪碧, no stock row, JJ 1.7
const QString Chips = QStringLiteral("02000001"); // 原味薯片, category 02

template <typename AddCases>
void forEachKind(AddCases addCases)
{
    for (int kind : {int(db::SQLite), int(db::PostgreSQL)})
        addCases(kind, QString(kind == db::SQLite ? "sqlite: " : "postgresql: "));
}

void addKindColumn()
{
    QTest::addColumn<int>("kind");
}

// Stock of the source warehouse: juice 100 at 5.00 (its LSJ made 8.00), cola 48 at 1.50, chips 10 at 3.00.
struct Fixture {
    explicit Fixture(int kind) : set(kind, testing::BaseData::Demo), header(&set.connection()), lines(&set.connection())
    {
        AllowNegativeStock = false;
        PriceDecimals = 2;
        QtyDecimals = 0;
        QVERIFY(set.connection().exec("update BM_SP set LSJ=8 where BM=:g", {{"g", Juice}}));
        stock(Juice, 100, 5);
        stock(Cola, 48, 1.5);
        stock(Chips, 10, 3);
        QVERIFY(header.open("select * from DBD_ZB where ID=:id", {{"id", "D1"}}));
        QVERIFY(lines.open("select * from DBD_MX where ID=:id order by XH", {{"id", "D1"}}));
        QVERIFY(header.append());
        const std::pair<const char *, QString> values[] = {{"ID", "D1"},          {"SH", "F"},           {"DCBMBM", Dept},
                                                           {"RQ", QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss")},
                                                           {"QR", "F"},           {"DCCKMC", "一号门店仓库"}, {"DRCKMC", "一号门店冷库"},
                                                           {"DCCKBM", Source},    {"DRBMBM", Dept},      {"DRCKBM", Target},
                                                           {"JBRBM", "0001"},     {"SYJG", CostPriceType}};
        for (const auto &[field, value] : values)
            header[field].setValue(value);
        QVERIFY(header.post());
    }
    void stock(const QString &goods, double quantity, double cost)
    {
        set.insert("KC_KCDTB", {{"BMBM", Dept}, {"CKBM", Source}, {"SPBM", goods}, {"KCSL", quantity}, {"KYSL", quantity},
                                {"KCJE", quantity * cost}, {"CBJJ", cost}, {"JCSL", 0}, {"JRSL", 0}, {"YDSL", 0}});
    }
    void line(const QString &goods, double quantity, double cost = 0, double price = 0)
    {
        QVERIFY(lines.append());
        lines["XH"].setValue(lines.recordCount());
        lines["SPBM"].setValue(goods);
        lines["SL"].setValue(quantity);
        lines["CBJJ"].setValue(cost);
        lines["DJ"].setValue(price);
        lines["JE"].setValue(quantity * price);
        QVERIFY(lines.post());
    }
    TransferPricing pricing(const QString &priceType) { return {Dept, Source, TransferPriceField(priceType)}; }
    // D1 stored: 10 juice at retail 8.00 (cost 5.00), into the target department and warehouse.
    void storeRetailTransfer(const QString &targetDept = Dept)
    {
        header.edit();
        header["DRBMBM"].setValue(targetDept);
        line(Juice, 10, 5, 8);
        QVERIFY(RecalcTransferTotals(header, lines).ok());
        QVERIFY(CheckStockLines(TransferKind(), header, lines).ok());
        const Result<QString> saved = SaveStockDocument(set.connection(), TransferKind(), header, lines, false);
        QVERIFY2(saved.ok(), qPrintable(saved.message()));
    }
    Outcome post(bool approving, bool needsConfirm)
    {
        return PostTransfer(set.connection(), header, lines, Dept, Dept, approving, needsConfirm);
    }
    // The juice row of the department and warehouse as "KCSL KYSL KCJE CBJJ", "none" without one.
    QString row(const QString &dept, const QString &warehouse)
    {
        QString text = "none";
        (void)set.connection().forEachRow("select KCSL,KYSL,KCJE,CBJJ from KC_KCDTB where BMBM=:b and CKBM=:c and SPBM=:s",
                                          {{"b", dept}, {"c", warehouse}, {"s", Juice}}, [&](const db::Row &r) {
                                              text = QString("%1 %2 %3 %4").arg(r.value(0).toDouble()).arg(r.value(1).toDouble())
                                                         .arg(r.value(2).toDouble()).arg(r.value(3).toDouble());
                                          });
        return text;
    }
    QString stored(const char *field) { return set.scalar(QString("select ") + field + " from DBD_ZB where ID='D1'").toString(); }
    int listed(bool confirmed)
    {
        db::Dataset list(&set.connection());
        const QDate today = QDate::currentDate();
        const Outcome opened = OpenConfirmationList(list, {today.addDays(-1), today, "%", confirmed});
        return opened.ok() ? list.recordCount() : -1;
    }
    // The line of the goods as "SL JS SS CBJJ DJ JE".
    QString lineOf(const QString &goods)
    {
        if (!lines.locate("SPBM", {goods}))
            return "none";
        QStringList values;
        for (const char *field : {"SL", "JS", "SS", "CBJJ", "DJ", "JE"})
            values << QString::number(lines[field].asFloat());
        return values.join(' ');
    }
    testing::AccountSet set;
    db::Dataset header, lines;
};

} // namespace

class TestTransfers : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { AllowNegativeStock = false; }

    // Repricing sets DJ and JE from the price type and leaves the cost; the totals then give the
    // transfer cost and difference per line and in the header. The prices come with the
    // warehouse's stock rows or, where the lines are few beside those rows, by goods code.
    void repricedLinesAndTotals_data()
    {
        addKindColumn();
        QTest::addColumn<QString>("priceType");
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("otherStockRows");
        forEachKind([](int kind, const QString &prefix) {
            for (int others : {0, 20}) {
                const QString rows = others ? " among many stock rows" : "";
                QTest::newRow(qPrintable(prefix + "retail" + rows)) << kind << "零售价" << 8.0 << others;
                QTest::newRow(qPrintable(prefix + "wholesale" + rows)) << kind << "批发价" << 6.8 << others;
                QTest::newRow(qPrintable(prefix + "cost: the source stock row" + rows)) << kind << "成本价" << 5.0 << others;
            }
        });
    }
    void repricedLinesAndTotals()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, priceType);
        QFETCH(double, price);
        QFETCH(int, otherStockRows);
        Fixture f(kind);
        for (int i = 0; i < otherStockRows; ++i)
            f.stock(QString("X%1").arg(i), 1, 1);
        f.line(Juice, 10, 5, 5);
        f.line(Sprite, 3, 1.7, 1.7); // no stock row: 0 at cost
        QVERIFY(f.lines.setRecNo(2));
        QVERIFY(RepriceTransferLines(f.set.connection(), f.lines, f.pricing(priceType)));
        VERIFY_OK(RecalcTransferTotals(f.header, f.lines));
        QCOMPARE(f.lines.recNo(), 2); // the current line kept
        QVERIFY(f.lines.locate("SPBM", {Juice}));
        COMPARE_EXACT(f.lines["DJ"].asFloat(), price);
        COMPARE_EXACT(f.lines["JE"].asFloat(), 10 * price);
        COMPARE_EXACT(f.lines["CBJJ"].asFloat(), 5.0);
        COMPARE_EXACT(f.lines["DBCB"].asFloat(), 50.0);
        COMPARE_EXACT(f.lines["DBCE"].asFloat(), 10 * price - 50);
        const double spritePrice = priceType == CostPriceType ? 0 : f.set.scalar("select " + TransferPriceField(priceType)
                                                                                     + " from BM_SP where BM=:g", {{"g", Sprite}}).toDouble();
        QVERIFY(f.lines.locate("SPBM", {Sprite}));
        COMPARE_EXACT(f.lines["DBCB"].asFloat(), 5.1);
        const double spriteAmount = RoundMoney({}, 3 * spritePrice);
        COMPARE_EXACT(f.header["ZSL"].asFloat(), 13.0);
        COMPARE_EXACT(f.header["ZJE"].asFloat(), RoundMoney({}, 10 * price + spriteAmount));
        COMPARE_EXACT(f.header["ZCB"].asFloat(), 55.1);
        COMPARE_EXACT(f.header["ZCE"].asFloat(), RoundMoney({}, 10 * price + spriteAmount - 55.1));
    }

    // Each reference kind at cost and at retail: what comes from the source line, the stock row
    // and the goods row.
    void referenceCopies_data()
    {
        addKindColumn();
        QTest::addColumn<int>("reference");
        QTest::addColumn<QString>("priceType");
        QTest::addColumn<QString>("line"); // SL JS SS CBJJ DJ JE of the juice
        forEachKind([](int kind, const QString &prefix) {
            const int receipt = int(TransferReference::Receipt), transfer = int(TransferReference::Transfer),
                      request = int(TransferReference::Replenishment);
            QTest::newRow(qPrintable(prefix + "receipt at cost: its price and amount")) << kind << receipt << "成本价" << "25 2 1 4.5 4.5 112.51";
            QTest::newRow(qPrintable(prefix + "receipt at retail: its price the cost")) << kind << receipt << "零售价" << "25 2 1 4.5 8 200";
            QTest::newRow(qPrintable(prefix + "transfer at cost")) << kind << transfer << "成本价" << "25 2 1 5 5 125";
            QTest::newRow(qPrintable(prefix + "request at retail")) << kind << request << "零售价" << "25 2 1 5 8 200";
        });
    }
    void referenceCopies()
    {
        KV_FETCH_KIND(kind);
        QFETCH(int, reference);
        QFETCH(QString, priceType);
        QFETCH(QString, line);
        Fixture f(kind);
        const TransferReferenceSource &source = ReferenceSourceOf(TransferReference(reference));
        QVariantMap values{{"ID", "R1"}, {"XH", 1}, {"SPBM", Juice}, {"SL", 25}};
        if (reference != int(TransferReference::Replenishment)) {
            values["SPMC"] = "橙汁(单据)";
            values["MJSL"] = 12;
        }
        if (reference == int(TransferReference::Receipt)) {
            values["JS"] = 2;
            values["SS"] = 1;
            values["DJ"] = 4.5;
            values["JE"] = 112.51; // the receipt's own amount kept at cost
        }
        f.set.insert(source.lineTable, values);
        values["XH"] = 2;
        f.set.insert(source.lineTable, values); // lines of one goods stay separate
        f.line(QString(), 0); // the empty current line is taken first
        QVERIFY(CopyTransferReference(f.set.connection(), TransferReference(reference), "R1", f.lines, f.pricing(priceType)));
        QCOMPARE(f.lines.recordCount(), 2);
        QCOMPARE(f.lineOf(Juice), line);
        QCOMPARE(f.lines["SPMC"].asString(), QString(reference == int(TransferReference::Replenishment) ? "橙汁1L" : "橙汁(单据)"));
        QCOMPARE(f.lines["MJSL"].asFloat(), 12.0);
    }

    // Every row of the source warehouse with available stock, by code, its whole KYSL; a category
    // takes its sub-categories; the lines present stay.
    void transferAll_data()
    {
        addKindColumn();
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("goods");
        forEachKind([](int kind, const QString &prefix) {
            QTest::newRow(qPrintable(prefix + "all")) << kind << "%" << QStringList{Juice, Cola, Juice, Chips};
            QTest::newRow(qPrintable(prefix + "drinks and below")) << kind << "01" << QStringList{Juice, Cola, Juice};
            QTest::newRow(qPrintable(prefix + "juices")) << kind << "0102" << QStringList{Juice, Juice};
            QTest::newRow(qPrintable(prefix + "a wildcard is a character")) << kind << "0_" << QStringList{Juice};
        });
    }
    void transferAll()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, category);
        QFETCH(QStringList, goods);
        Fixture f(kind);
        f.line(Juice, 1, 5, 5);
        f.stock(Sprite, 0, 1.7); // nothing available
        QVERIFY(f.set.connection().exec("update KC_KCDTB set KYSL=36 where SPBM=:g", {{"g", Cola}}));
        QVERIFY(AddAllStockLines(f.set.connection(), f.lines, f.pricing("零售价"), category));
        QStringList found;
        for (bool more = f.lines.first(); more; more = f.lines.next())
            found << f.lines["SPBM"].asString();
        QCOMPARE(found, goods);
        if (goods.contains(Cola))
            QCOMPARE(f.lineOf(Cola), QString("36 1 12 1.5 3 108")); // 24 a pack, KYSL not KCSL
    }

    // Imported lines: goods fields only where empty, packs or quantity from the other, the cost
    // falling back to the purchase price, goods not in BM_SP priced 0.
    void importCompletion_data()
    {
        addKindColumn();
        forEachKind([](int kind, const QString &prefix) { QTest::newRow(qPrintable(prefix + "import")) << kind; });
    }
    void importCompletion()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        f.line(Juice, 25);
        f.lines.edit();
        f.lines["MJSL"].setValue(12);
        f.lines["SPMC"].setValue("自带名称");
        f.lines.post();
        f.line(Sprite, 0);
        f.lines.edit();
        f.lines["MJSL"].setValue(24);
        f.lines["JS"].setValue(1);
        f.lines["SS"].setValue(2);
        f.lines.post();
        f.line("NOSUCH", 2, 0, 9);
        QVERIFY(CompleteImportedTransferLines(f.set.connection(), f.lines, f.pricing("零售价")));
        QCOMPARE(f.lineOf(Juice), QString("25 2 1 5 8 200"));
        QCOMPARE(f.lines["SPMC"].asString(), QString("自带名称"));
        QCOMPARE(f.lineOf(Sprite), QString("26 1 2 1.7 3 78")); // no stock row: the purchase price
        QCOMPARE(f.lines["SPMC"].asString(), QString("雪碧330ml"));
        QCOMPARE(f.lineOf("NOSUCH"), QString("2 0 2 0 0 0"));
    }

    // The goods lookup of the source warehouse: goods without available stock are not found by
    // code or barcode unless negative stock is allowed, and then enter at the purchase price.
    void goodsOfTheSourceWarehouse_data()
    {
        addKindColumn();
        QTest::addColumn<bool>("negative");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("found");
        QTest::addColumn<double>("cost");
        forEachKind([](int kind, const QString &prefix) {
            QTest::newRow(qPrintable(prefix + "in stock, by barcode")) << kind << false << "6901234567816" << 1 << 5.0;
            QTest::newRow(qPrintable(prefix + "no stock, by code")) << kind << false << Sprite << 0 << 0.0;
            QTest::newRow(qPrintable(prefix + "no stock, by barcode")) << kind << false << "6901234567809" << 0 << 0.0;
            QTest::newRow(qPrintable(prefix + "negative allowed")) << kind << true << Sprite << 1 << 1.7;
        });
    }
    void goodsOfTheSourceWarehouse()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, negative);
        QFETCH(QString, text);
        QFETCH(int, found);
        QFETCH(double, cost);
        Fixture f(kind);
        AllowNegativeStock = negative;
        db::Dataset goods(&f.set.connection());
        QVERIFY(OpenStockDocGoods(TransferKind(), goods, text, false, Dept, Source));
        QCOMPARE(goods.recordCount(), found);
        if (found)
            COMPARE_EXACT(EntryUnitPrice(TransferKind(), f.set.connection(), Dept, Source, goods["BM"].asString(),
                                         goods["JJ"].asFloat()),
                          cost);
    }

    // The save: the header values in their order, then one stock row on both sides refused
    // (a section's row is its department's); nothing is stored on a refusal.
    void saveChecks_data()
    {
        addKindColumn();
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("refusal");
        forEachKind([](int kind, const QString &prefix) {
            QTest::newRow(qPrintable(prefix + "other warehouse")) << kind << "" << "" << "";
            QTest::newRow(qPrintable(prefix + "same warehouse")) << kind << "DRCKBM" << Source << "调出仓库与调入仓库不能相同！";
            QTest::newRow(qPrintable(prefix + "section of the source department"))
                << kind << "DRBMBM,DRCKBM" << "010101," + Source << "调出仓库与调入仓库不能相同！";
        });
    }
    void saveChecks()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, refusal);
        Fixture f(kind);
        f.header.edit();
        const QStringList fields = field.split(',', Qt::SkipEmptyParts), values = value.split(',');
        for (int i = 0; i < fields.size(); ++i)
            f.header[fields[i]].setValue(values[i]);
        f.line(Juice, -2, 5, 5); // negative quantities allowed
        VERIFY_OK(CheckStockLines(TransferKind(), f.header, f.lines));
        const Result<QString> saved = SaveStockDocument(f.set.connection(), TransferKind(), f.header, f.lines, false);
        QCOMPARE(saved.ok() ? QString() : saved.message(), refusal);
        QCOMPARE(f.set.scalar("select count(*) from DBD_MX").toInt(), refusal.isEmpty() ? 1 : 0);
        QCOMPARE(f.set.scalar("select count(*) from DBD_ZB").toInt(), refusal.isEmpty() ? 1 : 0);
        QCOMPARE(f.lines.recordCount(), 1); // the window's rows stay
    }

    // Approval, the receiving side's confirmation and the reversals, with the confirmation
    // required or not: which rows move, QR, and the lists the transfer is in.
    void approvalAndConfirmation_data()
    {
        addKindColumn();
        QTest::addColumn<bool>("needsConfirm");
        forEachKind([](int kind, const QString &prefix) {
            QTest::newRow(qPrintable(prefix + "received at once")) << kind << false;
            QTest::newRow(qPrintable(prefix + "confirmed by the receiver")) << kind << true;
        });
    }
    void approvalAndConfirmation()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, needsConfirm);
        Fixture f(kind);
        f.storeRetailTransfer();
        VERIFY_OK(f.post(true, needsConfirm));
        QCOMPARE(f.row(Dept, Source), QString("90 90 450 5"));
        QCOMPARE(f.stored("SH"), QString("T"));
        if (!needsConfirm) {
            QCOMPARE(f.row(Dept, Target), QString("10 10 80 8"));
            QCOMPARE(f.stored("QR"), QString("T"));
            VERIFY_OK(f.post(false, needsConfirm));
            QCOMPARE(f.row(Dept, Source), QString("100 100 500 5"));
            QCOMPARE(f.row(Dept, Target), QString("0 0 0 8"));
            QCOMPARE(f.stored("QR"), QString("F"));
            return;
        }
        QCOMPARE(f.row(Dept, Target), QString("none"));
        QCOMPARE(f.stored("QR"), QString("F"));
        QCOMPARE(f.listed(false), 1);
        CurrentOperatorName = "李四";
        VERIFY_OK(ConfirmTransfer(f.set.connection(), "D1", true));
        QCOMPARE(f.row(Dept, Target), QString("10 10 80 8"));
        QCOMPARE(f.stored("QR") + f.stored("QRR"), QString("T李四"));
        QCOMPARE(f.listed(false), 0);
        QCOMPARE(f.listed(true), 1);
        QCOMPARE(ConfirmTransfer(f.set.connection(), "D1", true).message(), QString("该单的审核状态已被其它操作改变，请重新打开！"));
        QVERIFY(f.header.requery());
        QCOMPARE(f.post(false, needsConfirm).message(), QString("该单已[确认调入]，取消审核前，请先取消[确认调入]！"));
        VERIFY_OK(ConfirmTransfer(f.set.connection(), "D1", false));
        QCOMPARE(f.row(Dept, Target), QString("0 0 0 8"));
        QVERIFY(f.header.requery());
        VERIFY_OK(f.post(false, needsConfirm));
        QCOMPARE(f.row(Dept, Source), QString("100 100 500 5"));
        QCOMPARE(f.row(Dept, Target), QString("0 0 0 8"));
    }

    // Refusals change nothing: a short source, a received transfer whose goods have left the
    // target, a vouchered one, the setting switched after the approval.
    void refusals_data()
    {
        addKindColumn();
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("approvedConfirming");
        QTest::addColumn<bool>("reversingConfirming");
        QTest::addColumn<QString>("refusal");
        forEachKind([](int kind, const QString &prefix) {
            QTest::newRow(qPrintable(prefix + "source short")) << kind << "update KC_KCDTB set KYSL=3" << false << false
                                                               << "审核通过后，调出仓库当前行商品的可用库存数量(3)将为负数！";
            QTest::newRow(qPrintable(prefix + "target emptied")) << kind << "" << false << false
                                                                 << "取消审核后，调入仓库当前行商品的可用库存数量(4)将为负数！";
            QTest::newRow(qPrintable(prefix + "vouchered")) << kind << "update DBD_ZB set PZH='P1'" << false << false
                                                            << "该单已记帐，取消审核前，请先反记帐(编制)！";
            QTest::newRow(qPrintable(prefix + "setting switched on")) << kind << "" << false << true
                                                                      << "该单已[确认调入]，取消审核前，请先取消[确认调入]！";
        });
    }
    void refusals()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, change);
        QFETCH(bool, approvedConfirming);
        QFETCH(bool, reversingConfirming);
        QFETCH(QString, refusal);
        Fixture f(kind);
        f.storeRetailTransfer();
        const bool atApproval = refusal.startsWith("审核通过");
        if (!change.isEmpty() && atApproval)
            QVERIFY(f.set.connection().exec(change));
        if (atApproval) {
            QCOMPARE(f.post(true, approvedConfirming).message(), refusal);
            QCOMPARE(f.row(Dept, Source), QString("100 3 500 5"));
            QCOMPARE(f.row(Dept, Target), QString("none"));
            QCOMPARE(f.stored("SH") + f.stored("QR"), QString("FF"));
            return;
        }
        VERIFY_OK(f.post(true, approvedConfirming));
        QVERIFY(f.set.connection().exec(change.isEmpty() ? "update KC_KCDTB set KYSL=4 where CKBM='010102'" : change));
        QVERIFY(f.header.requery());
        const QString source = f.row(Dept, Source), target = f.row(Dept, Target);
        QCOMPARE(f.post(false, reversingConfirming).message(), refusal);
        QCOMPARE(f.row(Dept, Source), source);
        QCOMPARE(f.row(Dept, Target), target);
        QCOMPARE(f.stored("SH") + f.stored("QR"), QString("TT"));
    }

    // Approved while confirmation was required and reversed after it was switched off: the
    // target, which never received the goods, is left alone.
    void reversedAfterTheSettingWasSwitchedOff_data() { concurrentConfirmations_data(); }
    void reversedAfterTheSettingWasSwitchedOff()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        f.set.insert("KC_KCDTB", {{"BMBM", Dept}, {"CKBM", Target}, {"SPBM", Juice}, {"KCSL", 4}, {"KYSL", 4}, {"KCJE", 20},
                                  {"CBJJ", 5}, {"JCSL", 0}, {"JRSL", 0}, {"YDSL", 0}});
        f.storeRetailTransfer();
        VERIFY_OK(f.post(true, true));
        VERIFY_OK(f.post(false, false));
        QCOMPARE(f.row(Dept, Source), QString("100 100 500 5"));
        QCOMPARE(f.row(Dept, Target), QString("4 4 20 5"));
    }

    // A target section's transfers land on its department's row, at approval and at confirmation.
    void sectionTarget_data() { approvalAndConfirmation_data(); }
    void sectionTarget()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, needsConfirm);
        Fixture f(kind);
        f.storeRetailTransfer("010101");
        VERIFY_OK(PostTransfer(f.set.connection(), f.header, f.lines, Dept, StockDeptOf("010101"), true, needsConfirm));
        if (needsConfirm)
            VERIFY_OK(ConfirmTransfer(f.set.connection(), "D1", true));
        QCOMPARE(f.row(Dept, Target), QString("10 10 80 8"));
        QCOMPARE(f.row("010101", Target), QString("none"));
    }

    // Two workstations confirming one transfer at once: the target rises once, the other is told.
    void concurrentConfirmations_data()
    {
        addKindColumn();
        forEachKind([](int kind, const QString &prefix) { QTest::newRow(qPrintable(prefix + "two at once")) << kind; });
    }
    void concurrentConfirmations()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        f.storeRetailTransfer();
        VERIFY_OK(f.post(true, true));
        QStringList results(2);
        std::vector<std::thread> workstations;
        for (int i = 0; i < 2; ++i)
            workstations.emplace_back([&, i] {
                std::unique_ptr<db::Connection> own = f.set.database().connect();
                const Outcome confirmed = ConfirmTransfer(*own, "D1", true);
                results[i] = confirmed.ok() ? "ok" : confirmed.message();
            });
        for (std::thread &workstation : workstations)
            workstation.join();
        results.sort();
        QCOMPARE(results, QStringList({"ok", "该单的审核状态已被其它操作改变，请重新打开！"}));
        QCOMPARE(f.row(Dept, Target), QString("10 10 80 8"));
    }

    // 全部 is the operator's departments: none for an operator without any.
    void confirmationListScope_data() { concurrentConfirmations_data(); }
    void confirmationListScope()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        f.storeRetailTransfer();
        VERIFY_OK(f.post(true, true));
        QCOMPARE(f.listed(false), 1);
        f.set.loginEmployee("0001", "收银员", "1", {}, {}, "'0101'");
        QCOMPARE(f.listed(false), 1);
        f.set.loginEmployee("0001", "收银员");
        QCOMPARE(f.listed(false), 0);
    }

    void requiredHeaderOrder()
    {
        testing::AccountSet set(db::SQLite);
        db::Dataset header(&set.connection());
        QVERIFY(header.open("select * from DBD_ZB where 1=0"));
        QVERIFY(header.append());
        QStringList labels;
        for (const char *field : {"DRBMBM", "DRCKBM", "DCBMBM", "DCCKBM", "JBRBM", ""}) {
            labels << MissingHeaderField(TransferKind(), header);
            if (*field)
                header[field].setValue("X");
        }
        QCOMPARE(labels, QStringList({"调入部门", "调入仓库", "调出部门", "调出仓库", "经办人", ""}));
    }
};

QTEST_MAIN(TestTransfers)
#include "tst_transfers.moc"
