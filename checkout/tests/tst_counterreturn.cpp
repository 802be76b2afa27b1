// The counter return's save: the counter's header check on the return's term, the back-office
// return's save behind it, and the number series followed only with 自动新增单号.
#include "checkout/CounterReturn.h"

#include "core/Numbering.h"
#include "core/Settings.h"
#include "sales/SalesReturn.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QtTest>

namespace {

// A new counter return of one G1 at 10 for K1 in department 02, salesperson E1.
struct CounterReturn {
    db::Dataset header, lines, settlement, customer;
    DeliveryInput input;
    CounterReturn(db::Connection &connection, const QString &id)
        : header(&connection), lines(&connection), settlement(&connection), customer(&connection)
    {
        if (!OpenDeliveryDatasets(id, header, lines, settlement, ReturnTables))
            qFatal("the return could not be opened");
        StartDeliveryHeader(header, id, RetailSale);
        header.edit();
        for (const auto &[field, value] : std::initializer_list<std::pair<const char *, QVariant>>{
                 {"DWBM", "K1"}, {"DWMC", "甲客户"}, {"BMBM", "02"}, {"JBRBM", "E1"}, {"JBRMC", "小王"}, {"FKQX", 1}, {"ZHJ", 10},
                 {"YJS", 10}, {"XJS", 0}, {"EJS", 0}, {"WJS", 10}})
            header[field].setValue(value);
        header.post();
        AppendDeliveryLine(lines, id);
        lines.edit();
        for (const auto &[field, value] : std::initializer_list<std::pair<const char *, QVariant>>{
                 {"SPBM", "G1"}, {"SPMC", "商品G1"}, {"SL", 1}, {"DJ", 10}, {"JE", 10}, {"HJ", 10}, {"CKBM", "0201"}, {"ZP", "F"}})
            lines[field].setValue(value);
        lines.post();
        input.isNew = true;
        input.stockDept = "02";
    }
    DeliverySaved save(bool numberSeries)
    {
        return SaveCounterReturn(*header.connection(), {header, lines, settlement, customer, &ReturnTables}, input, numberSeries);
    }
};

} // namespace

class TestCounterReturn : public QObject {
    Q_OBJECT
private slots:
    // With DH the proposed number is claimed and the series moves on; without it the cashier's
    // number is stored as typed and the series stays. Either way the term runs a day from the
    // server's today, which the save reads.
    void numbers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("numberSeries");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + ": series")) << kind << true;
            QTest::newRow(qPrintable(name + ": typed")) << kind << false;
        });
    }
    void numbers()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, numberSeries);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        const QString proposed = ProposeDocNumber(set.connection(), "XTD");
        const QString id = numberSeries ? proposed : QString("N1");
        CounterReturn r(set.connection(), id);
        const DeliverySaved saved = r.save(numberSeries);
        QVERIFY2(saved.ok(), qPrintable(saved.failure + (saved.refusal ? saved.refusal->message : QString())));
        QCOMPARE(set.scalar("select count(*) from XTD_ZB where ID=:id", {{"id", id}}).toInt(), 1);
        QCOMPARE(set.scalar("select count(*) from XTD_MX where ID=:id", {{"id", id}}).toInt(), 1);
        QCOMPARE(set.scalar("select FKQZ from XTD_ZB where ID=:id", {{"id", id}}).toDate(), ServerToday.addDays(1)); // the server's today
        QCOMPARE(ProposeDocNumber(set.connection(), "XTD") != proposed, numberSeries);
    }

    // The counter's header check: 客户, 部门 and 营业员 in that order, nothing stored.
    void headerRefusals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("emptied");
        QTest::addColumn<QString>("message");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + ": customer")) << kind << "DWBM" << "请先填写[客户]！";
            QTest::newRow(qPrintable(name + ": department")) << kind << "BMBM" << "请先填写[部门]！";
            QTest::newRow(qPrintable(name + ": salesperson")) << kind << "JBRBM" << "请先填写[营业员]！";
        });
    }
    void headerRefusals()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, emptied);
        QFETCH(QString, message);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        CounterReturn r(set.connection(), "R1");
        r.header.edit();
        r.header[emptied].clear();
        r.header.post();
        const DeliverySaved saved = r.save(true);
        QVERIFY(saved.refusal);
        QCOMPARE(saved.refusal->message, message);
        QCOMPARE(saved.refusal->focusField, emptied);
        QCOMPARE(set.scalar("select count(*) from XTD_ZB").toInt(), 0);
    }
};

QTEST_MAIN(TestCounterReturn)
#include "tst_counterreturn.moc"
