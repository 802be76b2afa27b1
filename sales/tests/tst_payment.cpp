// Rules of the split and the multi-tender payment without their windows: the change over cash
// lines, the voucher promotion, points to cash, the vouchers by number (both kinds) and the
// refusals of typed entries.
#include "sales/Payment.h"

#include "core/Settings.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QtTest>

namespace {

// A header and payment lines in memory, with the fields the rules read and write.
struct Tender {
    db::Dataset header, lines;
    // Fields must be declared before createDataset(), and records can be added only after it. The
    // header gets its single record with the amount due in YJS; the lines start empty.
    explicit Tender(double due)
    {
        for (const char *field : {"YJS", "SK", "ZL", "XJS", "EJS", "WJS"})
            header.addField(field, db::FieldType::Float, 0, 4);
        header.createDataset();
        header.append();
        header["YJS"].setValue(due);
        header.post();
        lines.addField("LX", db::FieldType::Integer);
        for (const char *field : {"SK", "ZL", "JSJE"})
            lines.addField(field, db::FieldType::Float, 0, 4);
        lines.createDataset();
    }
    // Enters just the kind and the amount tendered, as a cashier would. ZL and JSJE stay unset
    // until RecomputeTender fills them.
    void pay(int kind, double amount)
    {
        lines.append();
        lines["LX"].setValue(kind);
        lines["SK"].setValue(amount);
        lines.post();
    }
    // Moves the current line as a side effect, so a check of the current line has to come before
    // the first call. Record numbers start at 1.
    double at(int recNo, const char *field)
    {
        lines.setRecNo(recNo);
        return lines[field].asFloat();
    }
};

} // namespace

// Apart from the voucher lookup, these tests call the rules with plain values or in-memory
// datasets and need no database.
class TestPayment : public QObject {
    Q_OBJECT
private slots:
    // Change comes only from cash, off the last cash line first; SK - ZL = XJS on the header.
    void changeComesOffCash_data()
    {
        QTest::addColumn<double>("due");
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<QList<double>>("tendered");
        QTest::addColumn<QList<double>>("change");
        QTest::addColumn<double>("received");
        QTest::addColumn<double>("nonCash");
        // 100 tendered for 88.5 gives 11.5 back. The received amount is net of change, so it
        // equals the due.
        QTest::newRow("cash above due") << 88.5 << QList<int>{0} << QList<double>{100} << QList<double>{11.5} << 88.5 << 0.0;
        // 60 + 50 is 10 above the due of 100. The cash line gives the 10 back although the bank
        // line comes first, and the bank's 60 is counted as non-cash in full.
        QTest::newRow("bank and cash") << 100.0 << QList<int>{1, 0} << QList<double>{60, 50} << QList<double>{0, 10} << 100.0 << 60.0;
        // 35 tendered for 20 leaves 15 to return: the last cash line gives back all of its 5, then
        // the first one the remaining 10. The bank line between them is passed over.
        QTest::newRow("two cash lines") << 20.0 << QList<int>{0, 1, 0} << QList<double>{30, 0, 5} << QList<double>{10, 0, 5}
                                        << 20.0 << 0.0;
        // 10 + 20 falls short of 50, so there is no change, 30 is received and 20 stays open in
        // WJS.
        QTest::newRow("short: arrears") << 50.0 << QList<int>{0, 2} << QList<double>{10, 20} << QList<double>{0, 0} << 30.0 << 20.0;
        // 17 tendered for 10 is 7 too much, but change is limited to the 5 in cash. Received stays
        // at 12, above the due, so WJS becomes -2 and NonCashAboveDue must report it.
        QTest::newRow("non-cash above due") << 10.0 << QList<int>{0, 1} << QList<double>{5, 12} << QList<double>{5, 0} << 12.0
                                            << 12.0;
    }
    void changeComesOffCash()
    {
        QFETCH(double, due);
        QFETCH(QList<int>, kinds);
        QFETCH(QList<double>, tendered);
        QFETCH(QList<double>, change);
        QFETCH(double, received);
        QFETCH(double, nonCash);
        Tender tender(due);
        for (int i = 0; i < kinds.size(); ++i)
            tender.pay(kinds[i], tendered[i]);
        // Paying leaves the last line current. Going to the first one makes a recomputation that
        // fails to restore the position show up in the rows with several lines.
        tender.lines.setRecNo(1);
        const TenderTotals totals = RecomputeTender(tender.header, tender.lines);
        QCOMPARE(tender.lines.recNo(), 1); // the current line is kept
        double lineChange = 0;
        // The i-th entry of the row's lists belongs to record i + 1. The line changes are summed
        // here to be compared with the header's ZL.
        for (int i = 0; i < kinds.size(); ++i) {
            QCOMPARE(tender.at(i + 1, "ZL"), change[i]);
            QCOMPARE(tender.at(i + 1, "JSJE"), tendered[i] - change[i]);
            lineChange += change[i];
        }
        QCOMPARE(totals.received, received);
        QCOMPARE(totals.nonCash, nonCash);
        QCOMPARE(tender.header["ZL"].asFloat(), lineChange);
        QCOMPARE(tender.header["SK"].asFloat() - tender.header["ZL"].asFloat(), tender.header["XJS"].asFloat());
        QCOMPARE(tender.header["EJS"].asFloat(), received);
        // Not limited at zero: a non-cash payment above the due gives a negative open amount.
        QCOMPARE(tender.header["WJS"].asFloat(), due - received);
        QCOMPARE(NonCashAboveDue(totals, due), nonCash > due);
    }

    // Each full threshold in the base earns one deduction. The base is the total, less the
    // non-discount goods if they are excluded; voucherRule passes those as a fixed 50.
    void voucherRule_data()
    {
        QTest::addColumn<bool>("onlyMembers");
        QTest::addColumn<bool>("member");
        QTest::addColumn<bool>("excludeNoDiscount");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<double>("deduction");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("deductible");
        QTest::addColumn<bool>("byNumber");
        QTest::addColumn<QString>("hint");
        // 250 holds two full steps of 100, so 2 x 10 = 20 is deductible. The next step is at 300,
        // hence the hint to spend 50 more for 30.
        QTest::newRow("250: next step named") << false << false << false << 100.0 << 10.0 << 250.0 << 20.0 << true
                                              << " 消费已满250元，可抵扣代金券20元。若再消费50元，即可抵扣代金券30元。";
        // 99 doesn't fill one step: nothing is deductible, no number can be entered and no hint
        // appears.
        QTest::newRow("below threshold") << false << false << false << 100.0 << 10.0 << 99.0 << 0.0 << false << "";
        // An exact multiple counts as reached, 3 x 10 = 30, and the hint drops its second
        // sentence.
        QTest::newRow("300: one sentence") << false << false << false << 100.0 << 10.0 << 300.0 << 30.0 << true
                                           << " 消费已满300元，可抵扣代金券30元。";
        // 300 - 50 = 250, so both the result and the hint match the first row, and the hint names
        // the reduced base instead of the total.
        QTest::newRow("non-discount goods out") << false << false << true << 100.0 << 10.0 << 300.0 << 20.0 << true
                                                << " 消费已满250元，可抵扣代金券20元。若再消费50元，即可抵扣代金券30元。";
        // The total would earn 30, but a rule limited to members gives a non-member nothing, not
        // even a hint.
        QTest::newRow("members only, no member") << true << false << false << 100.0 << 10.0 << 300.0 << 0.0 << false << "";
        QTest::newRow("members only, member") << true << true << false << 100.0 << 10.0 << 300.0 << 30.0 << true
                                              << " 消费已满300元，可抵扣代金券30元。";
        // With no deduction per step there are no steps to count: once the threshold is reached
        // the whole 250 is deductible, and no next step is named.
        QTest::newRow("deduction 0: the whole base") << false << false << false << 100.0 << 0.0 << 250.0 << 250.0 << true
                                                     << " 消费已满250元，可抵扣代金券250元。";
    }
    void voucherRule()
    {
        QFETCH(bool, onlyMembers);
        QFETCH(bool, member);
        QFETCH(bool, excludeNoDiscount);
        QFETCH(double, threshold);
        QFETCH(double, deduction);
        QFETCH(double, total);
        QFETCH(double, deductible);
        QFETCH(bool, byNumber);
        QFETCH(QString, hint);
        VoucherRules rules;
        rules.on = true;
        rules.membersOnly = onlyMembers;
        rules.excludeNoDiscount = excludeNoDiscount;
        rules.threshold = threshold;
        rules.deduction = deduction;
        const VoucherAllowance allowance = ApplyVoucherRules(rules, total, 50, member);
        // Active tells that the promotion is switched on, not that anything is deductible: it
        // holds for the 99 row and the non-member row too.
        QVERIFY(allowance.active);
        QCOMPARE(allowance.deductible, deductible);
        QCOMPARE(allowance.byNumber, byNumber);
        QCOMPARE(allowance.hint, hint);
        // The same rules object is changed step by step from here, so the order of these checks
        // matters.
        rules.ignoreNumbers = true; // amounts without numbers: no voucher button
        QVERIFY(!ApplyVoucherRules(rules, total, 50, member).byNumber);
        rules.on = false;
        QVERIFY(!ApplyVoucherRules(rules, total, 50, member).active);
    }

    void pointsToCash_data()
    {
        QTest::addColumn<double>("due");
        QTest::addColumn<double>("points");
        QTest::addColumn<double>("amount");
        // At 100 points to 1, 520 points are worth 5.2. That is below the due of 20, so all of
        // them are used.
        QTest::newRow("all points, short of due") << 20.0 << 520.0 << 5.2;
        // 3.5 x 100 = 350 points cover the due, and the other 170 stay with the customer.
        QTest::newRow("due covered") << 3.5 << 350.0 << 3.5;
        // 0.015 corresponds to 1.5 points. The count is cut to 1 while the amount stays at the
        // due.
        QTest::newRow("whole points only") << 0.015 << 1.0 << 0.015;
    }
    void pointsToCash()
    {
        QFETCH(double, due);
        QFETCH(double, points);
        QFETCH(double, amount);
        // A balance of 520 points and a rate of 100 points per unit of money, the same for all
        // rows.
        const PointsTender tender = PointsToCash(520, 100, due);
        QCOMPARE(tender.points, points);
        QCOMPARE(tender.amount, amount);
    }

    // Deductible 20 and vouchers of 15: 15, then capped at 20, then refused.
    void vouchersCappedAtDeductible()
    {
        // The tender so far goes in and the extended one comes back, so each call is fed the
        // result of the one before; the first starts from an empty tender.
        Result<VoucherTender> first = AddVoucher({}, "0001", 15, 20);
        QVERIFY(first);
        QCOMPARE(first->numbers, QString("0001"));
        QCOMPARE(first->amount, 15.0);
        // 15 + 15 would be 30. A voucher that overshoots is still accepted and its number joined
        // with a comma, but the amount stops at 20.
        Result<VoucherTender> second = AddVoucher(first.value(), "0002", 15, 20);
        QVERIFY(second);
        QCOMPARE(second->numbers, QString("0001,0002"));
        QCOMPARE(second->amount, 20.0);
        // The tender already stands at the deductible 20, so a further voucher could add nothing
        // and is refused.
        const Result<VoucherTender> third = AddVoucher(second.value(), "0003", 15, 20);
        QCOMPARE(third.message(), QString("[代金券]用多了！"));
    }

    // A voucher is valid on both end days of its batch; the number is bound, so text that would
    // change the statement finds nothing.
    void voucherLookup_data()
    {
        // An empty refusal column means that the voucher is accepted. The first letter of a number
        // names its batch, which decides the valid days and the face value.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("onLine");
        QTest::addColumn<QString>("refusal");
        for (int kind : {db::SQLite, db::PostgreSQL}) {
            const QString k = kind == db::SQLite ? "sqlite " : "postgres ";
            QTest::newRow(qPrintable(k + "ends today")) << kind << "A001" << "" << "";
            QTest::newRow(qPrintable(k + "starts today")) << kind << "B001" << "" << "";
            QTest::newRow(qPrintable(k + "ended yesterday")) << kind << "C001" << "" << "代金券编号(C001)已过期！";
            QTest::newRow(qPrintable(k + "starts tomorrow")) << kind << "D001" << "" << "代金券编号(D001)尚未到使用期！";
            QTest::newRow(qPrintable(k + "used")) << kind << "A002" << "" << "代金券编号(A002)已使用！";
            // A001 is still free in the table; the refusal comes from the numbers already entered
            // on the line, which aren't stored yet.
            QTest::newRow(qPrintable(k + "twice on the line")) << kind << "A001" << "A003,A001" << "代金券编号(A001)已使用！";
            QTest::newRow(qPrintable(k + "unknown")) << kind << "Z9" << "" << "代金券编号(Z9)不存在！";
            QTest::newRow(qPrintable(k + "quote in the number")) << kind << "A001' or '1'='1" << ""
                                                                  << "代金券编号(A001' or '1'='1)不存在！";
        }
    }
    void voucherLookup()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, number);
        QFETCH(QString, onLine);
        QFETCH(QString, refusal);
        testing::AccountSet set(kind);
        // The day is handed to the lookup as an argument, so the batch limits below stay exact
        // whenever the test runs.
        const QDate today(2026, 6, 15);
        const auto batch = [&](const QString &ph, QDate from, QDate to, double face) {
            set.insert("DJQ_ZB", {{"PH", ph}, {"MC", QString("券" + ph)}, {"MZ", face}, {"QQ", from}, {"ZQ", to}});
        };
        // A ends and B starts on the day itself, while C and D miss it by one day on either side.
        // Together they pin both ends of the validity period.
        batch("A", today.addDays(-30), today, 15);
        batch("B", today, today.addDays(30), 20);
        batch("C", today.addDays(-30), today.addDays(-1), 15);
        batch("D", today.addDays(1), today.addDays(30), 15);
        // ZT 0 marks a free voucher. The batch key is taken from the first letter of the number,
        // so it must match one of the batches above.
        for (const QString hm : {"A001", "B001", "C001", "D001", "A003"})
            set.insert("DJQ_MX", {{"PH", hm.left(1)}, {"HM", hm}, {"ZT", "0"}});
        // The used voucher sits in batch A, which is still valid today, so its status alone causes
        // the refusal.
        set.insert("DJQ_MX", {{"PH", "A"}, {"HM", "A002"}, {"ZT", "1"}, {"ID", "S1"}});
        const Result<double> face = FreeVoucherValue(set.connection(), number, today, onLine);
        QCOMPARE(face.message(), refusal);
        // The value exists only on success. Batch B has a face value of 20, so returning another
        // batch's value would be noticed.
        if (refusal.isEmpty())
            QCOMPARE(face.value(), number.startsWith('B') ? 20.0 : 15.0);
    }

    // The rows share a due of 100 and a deductible of 20, set in typedEntries. Rows differ in the
    // place of sale, the promotion switches, the payment kind and the typed amount.
    void typedEntries_data()
    {
        QTest::addColumn<bool>("counter");
        QTest::addColumn<bool>("promotion");
        QTest::addColumn<bool>("ignoreNumbers");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("amountRefusal");
        QTest::addColumn<QString>("ticketRefusal");
        const QString aboveDue = "当前结算方式的[收款]不能大于[应收金额]！";
        const QString notTyped = "当前结算方式不能直接输入[收款]！";
        const QString voucherNumber = "不能在[票据号码]中直接填写代金券的号码！";
        // Cash may exceed the due because the surplus can be returned as change; the two bank rows
        // below show the limit for a kind that gives none.
        QTest::newRow("cash above due") << false << false << false << 0 << 150.0 << "" << "";
        QTest::newRow("bank above due") << false << false << false << 1 << 100.01 << aboveDue << "";
        QTest::newRow("bank up to due") << false << false << false << 1 << 100.0 << "" << "";
        // With vouchers entered by number the amount follows from the vouchers, so typing it is
        // refused, and so is writing a number into the ticket field.
        QTest::newRow("voucher by number") << true << true << false << 4 << 10.0 << notTyped << voucherNumber;
        // Without numbers the amount is typed, and the deductible of 20 is the limit: 25 is
        // refused, the 20 of the next row is just allowed.
        QTest::newRow("voucher amounts: above") << true << true << true << 4 << 25.0
                                                << "当前结算方式的[收款]不能大于可抵扣代金券金额(20)！" << "";
        QTest::newRow("voucher amounts: within") << true << true << true << 4 << 20.0 << "" << "";
        // With the promotion off the 25 passes although the rules still carry a deductible of 20.
        QTest::newRow("voucher, back office") << false << false << false << 4 << 25.0 << "" << "";
        // Kinds 5 and 6 can't be typed at the counter at all, even for 10 out of 100. Away from
        // it, as in the last row, they can.
        QTest::newRow("alipay at the counter") << true << false << false << 5 << 10.0 << notTyped << "";
        QTest::newRow("wechat at the counter") << true << false << false << 6 << 10.0 << notTyped << "";
        QTest::newRow("wechat, back office") << false << false << false << 6 << 10.0 << "" << "";
    }
    void typedEntries()
    {
        QFETCH(bool, counter);
        QFETCH(bool, promotion);
        QFETCH(bool, ignoreNumbers);
        QFETCH(int, kind);
        QFETCH(double, amount);
        QFETCH(QString, amountRefusal);
        QFETCH(QString, ticketRefusal);
        // Filled by position: due, counter, promotion, ignoreNumbers, deductible. Three
        // neighbouring bools would swap without a compiler error.
        const TenderRules rules{100, counter, promotion, ignoreNumbers, 20};
        QCOMPARE(TypedAmountRefusal(rules, kind, amount), amountRefusal);
        QCOMPARE(TypedTicketRefusal(rules, kind), ticketRefusal);
    }
};

// Supplies main() for this test program; the .moc file must follow the class because its Q_OBJECT
// is in a .cpp file.
QTEST_MAIN(TestPayment)
#include "tst_payment.moc"
