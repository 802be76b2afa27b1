/*
 * Checks how the two vouchers of a payroll month are made and deleted: the accrual, kept in the JT
 * columns of GZ_ZB, and after it the payment, kept in the ZF columns. The tests that need a
 * database build their own account set, insert month headers, call the voucher functions and read
 * back JZPZ_ZB, JZPZ_MX and the month's flags. Refusals are compared by their exact message, so a
 * reworded text fails here too. Tests that fetch a kind run on the database named by their data
 * row.
 */
#include "assets_hr/PayrollVouchers.h"
#include "core/DataModule.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QSqlQuery>
#include <QTest>

// Test data columns are held in QVariant, so the struct must be a declared metatype before
// accrualLines can use it as a column type.
Q_DECLARE_METATYPE(PayrollTotals)

namespace {

using testing::BaseData;

// PayrollTotals holds scaled integers while the GZ_ZB header holds plain yuan: multiply by this
// for the struct, divide by it for the header.
constexpr qint64 Yuan = AmountScale;

// An audited month of 2024 with its header amounts (no lines: the vouchers read the header).
void addAuditedMonth(testing::AccountSet &set, int month, double net, double management, double sales, double tax,
                     const QString &audited = "T")
{
    // JT and ZF start as "F" and no voucher number is set, so the month has neither voucher yet.
    // The callers pass figures that add up, such as 4470 + 3000 = 7470.
    set.insert("GZ_ZB", {{"ND", "2024"}, {"YF", QString::number(month)}, {"SH", audited}, {"JT", "F"}, {"ZF", "F"},
                         {"ZJE", net}, {"GLFY", management}, {"YYFY", sales}, {"SDS", tax}});
}

// The voucher's lines as "XH side amount KM1BM/KM2BM/KM3BM KMBM KMQC ZY" texts.
QStringList storedLines(testing::AccountSet &set, const QString &id)
{
    QStringList lines;
    set.connection().forEachRow("select XH,JFJE,DFJE,KM1BM,KM2BM,KM3BM,KMBM,KMQC,ZY from JZPZ_MX where ID=:id order by XH",
                                {{"id", id}}, [&](const db::Row &row) {
                                    // A credit line is recognised by its null JFJE; a zero stored
                                    // there would read as a debit of 0.
                                    const bool debit = !row.value(1).isNull();
                                    // Absent account levels leave their slashes, so the one-level
                                    // account 2211 reads "2211//". QString::number keeps six
                                    // significant digits, so test amounts must stay short: 1234567
                                    // would read as 1.23457e+06.
                                    lines << QStringList{row.value(0).toString(), debit ? "Dr" : "Cr",
                                                         QString::number(row.value(debit ? 1 : 2).toDouble()),
                                                         row.value(3).toString() + '/' + row.value(4).toString() + '/'
                                                             + row.value(5).toString(),
                                                         row.value(6).toString(), row.value(7).toString(), row.value(8).toString()}
                                                 .join(' ');
                                });
    return lines;
}

// A null column comes back as an empty string, which is how deletion() sees a cleared number. The
// column name is pasted into the SQL, so pass only literals.
QString monthColumn(testing::AccountSet &set, int month, const QString &column)
{
    return set.scalar("select " + column + " from GZ_ZB where ND='2024' and YF=:yf", {{"yf", QString::number(month)}})
        .toString();
}

} // namespace

// Qt Test runs each private slot as a test and calls it once per row of the slot with the same
// name plus _data. The class has no fields, so it carries nothing from one slot to the next.
class TestPayrollVouchers : public QObject {
    Q_OBJECT

private slots:
    void accrualDate_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("date");
        // The expected date is the earlier of the month's last day and today: 31 March lies before
        // 10 May and is taken, while 31 May is still ahead and gives way to 10 May.
        QTest::newRow("a past month: its last day") << 3 << QDate(2024, 5, 10) << QDate(2024, 3, 31);
        QTest::newRow("the current month: today") << 5 << QDate(2024, 5, 10) << QDate(2024, 5, 10);
        // The voucher year is 2024 but today is in 2025, so comparing month numbers alone, 12
        // against 1, would wrongly treat December as still to come.
        QTest::newRow("December from January") << 12 << QDate(2025, 1, 5) << QDate(2024, 12, 31);
        QTest::newRow("February of a leap year") << 2 << QDate(2024, 5, 10) << QDate(2024, 2, 29);
    }
    void accrualDate()
    {
        QFETCH(int, month);
        QFETCH(QDate, today);
        QFETCH(QDate, date);
        QCOMPARE(AccrualVoucherDate(2024, month, today), date);
        QCOMPARE(PayrollVoucherSummary("计提", 2024, 3), QString("计提2024年3月工资"));
    }

    // The lines present and their numbers follow the amounts; the shipped chart names every account.
    void accrualLines_data()
    {
        QTest::addColumn<PayrollTotals>("totals");
        QTest::addColumn<QStringList>("lines");
        // The leading blank stands for the separator that storedLines puts before ZY.
        const QString zy = " 计提2024年3月工资";
        // Pay is debited in two parts and credited as one net amount, and tax adds a pair of its
        // own: debits 4470 + 3000 + 30 equal credits 7470 + 30.
        QTest::newRow("all five") << PayrollTotals{7470 * Yuan, 4470 * Yuan, 3000 * Yuan, 30 * Yuan}
                                  << QStringList{"1 Dr 4470 5602/560201/ 560201 管理费用 - 管理人员工资" + zy,
                                                 "2 Dr 3000 5601/560101/ 560101 营业费用 - 销售人员工资" + zy,
                                                 "3 Cr 7470 2211// 2211 应付工资" + zy,
                                                 "4 Dr 30 5403// 5403 主营业务税金及附加" + zy,
                                                 "5 Cr 30 2221/222106/ 222106 应交税金 - 个人所得税" + zy};
        QTest::newRow("no management pay") << PayrollTotals{3000 * Yuan, 0, 3000 * Yuan, 0}
                                           << QStringList{"1 Dr 3000 5601/560101/ 560101 营业费用 - 销售人员工资" + zy,
                                                          "2 Cr 3000 2211// 2211 应付工资" + zy};
    }
    void accrualLines()
    {
        QFETCH(PayrollTotals, totals);
        QFETCH(QStringList, lines);
        testing::AccountSet set(db::SQLite, BaseData::Formal);
        addAuditedMonth(set, 3, totals.net / double(Yuan), totals.management / double(Yuan), totals.sales / double(Yuan),
                        totals.tax / double(Yuan));
        VERIFY_OK(MakeAccrualVoucher(set.connection(), 2024, 3, QDate(2024, 5, 10), LookUpPayrollAccountCodes()));
        // The number kept on the month is also the ID in JZPZ_ZB and JZPZ_MX, so it is the key for
        // the checks below.
        const QString id = monthColumn(set, 3, "PZH_JT");
        // The prefix is built from the voucher's date, 31 March, and not from today, 10 May.
        QVERIFY(id.startsWith(VoucherNumberPrefix(QDate(2024, 3, 31), CurrentOperatorCode, VoucherSource::Payroll)));
        QCOMPARE(monthColumn(set, 3, "JT"), QString("T"));
        QCOMPARE(storedLines(set, id), lines);
        QCOMPARE(set.scalar("select RQ from JZPZ_ZB where ID=:id", {{"id", id}}).toString().left(10), QString("2024-03-31"));
        // Joining the columns checks five values at once; a null in one of them makes the whole
        // text null and fails the comparison.
        QCOMPARE(set.scalar("select DJLX||DJMC||SH||PZZ||FJS from JZPZ_ZB where ID=:id", {{"id", id}}).toString(),
                 QString("JTGZ计提工资T记帐1"));
    }

    // A name the chart does not know refuses the voucher and writes nothing.
    void unmappedAccountRefuses_data() { testing::addKindRows(); }
    void unmappedAccountRefuses()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        QVERIFY(set.connection().exec("delete from GG_KM where KMMC='销售人员工资'"));
        addAuditedMonth(set, 3, 7470, 4470, 3000, 0);
        const Outcome made = MakeAccrualVoucher(set.connection(), 2024, 3, QDate(2024, 5, 10), LookUpPayrollAccountCodes());
        QCOMPARE(made.message(), QString("凭证第2行[营业费用 - 销售人员工资]没有对应的科目编码！"));
        QCOMPARE(set.scalar("select count(*) from JZPZ_ZB").toInt(), 0);
        QCOMPARE(monthColumn(set, 3, "JT"), QString("F"));
    }

    // The payment credits the chosen account along its path; the box's list holds cash, then bank.
    void payment_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("line2");
        // Two kinds times two account depths give four rows. The kind is cast to int because
        // QFETCH needs the exact type the column was declared with.
        for (const auto &[kind, prefix] : {std::pair{int(db::SQLite), "SQLite: "}, {int(db::PostgreSQL), "PostgreSQL: "}}) {
            QTest::newRow(qPrintable(prefix + QString("three levels")))
                << kind << "10020101" << "2 Cr 7470 1002/100201/10020101 10020101 银行存款-工行-基本户 支付2024年3月工资";
            QTest::newRow(qPrintable(prefix + QString("one level")))
                << kind << "1001" << "2 Cr 7470 1001// 1001 库存现金 支付2024年3月工资";
        }
    }
    void payment()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, account);
        QFETCH(QString, line2);
        testing::AccountSet set(kind, BaseData::Formal);
        // ID is the path of codes from the top, FL is the parent's path, and CC is 1 for the
        // second level and 2 for the third.
        set.insert("BM_KM", {{"ID", "1002,100201"}, {"BM", "100201"}, {"MC", "工行"}, {"QC", "银行存款-工行"}, {"FL", "1002"},
                             {"CC", 1}, {"QY_FLAG", "T"}});
        // QC has a blank at each end while the expected line has none, so this row also covers
        // trimming of the name.
        set.insert("BM_KM", {{"ID", "1002,100201,10020101"}, {"BM", "10020101"}, {"MC", "基本户"},
                             {"QC", " 银行存款-工行-基本户 "}, {"FL", "1002,100201"}, {"CC", 2}, {"QY_FLAG", "T"}});
        // QY_FLAG "F" must keep this account out of the list, although its parent is shown.
        set.insert("BM_KM", {{"ID", "1002,100202"}, {"BM", "100202"}, {"MC", "停用"}, {"QC", "银行存款-停用"}, {"FL", "1002"},
                             {"CC", 1}, {"QY_FLAG", "F"}});
        addAuditedMonth(set, 3, 7470, 4470, 3000, 0);
        const PayrollAccountCodes codes = LookUpPayrollAccountCodes();
        const Result<QList<PaymentAccount>> accounts = LoadPaymentAccounts(set.connection());
        VERIFY_OK(accounts);
        QStringList listed;
        for (const PaymentAccount &a : accounts.value())
            listed << a.name + '|' + a.code;
        // Names are indented by two blanks per level below the top, and children directly follow
        // their parent.
        QCOMPARE(listed, (QStringList{"库存现金|1001", "银行存款|1002", "  工行|100201", "    基本户|10020101"}));

        const QDate today(2024, 5, 10);
        // At this point both the account and the accrual are missing, and the account is reported
        // first. The next call supplies it and so reaches the accrual check.
        QCOMPARE(MakePaymentVoucher(set.connection(), 2024, 3, today, codes, std::nullopt).message(),
                 QString("还没有选择[支付帐户]呢！"));
        QCOMPARE(MakePaymentVoucher(set.connection(), 2024, 3, today, codes, FindPaymentAccount(accounts.value(), account))
                     .message(),
                 QString("本月工资还没有生成计提工资凭证！"));
        QCOMPARE(set.scalar("select count(*) from JZPZ_ZB").toInt(), 0);

        VERIFY_OK(MakeAccrualVoucher(set.connection(), 2024, 3, today, codes));
        VERIFY_OK(MakePaymentVoucher(set.connection(), 2024, 3, today, codes, FindPaymentAccount(accounts.value(), account)));
        const QString id = monthColumn(set, 3, "PZH_ZF");
        // The payment debits the same 2211 that the accrual credited, by the same 7470, so the two
        // vouchers together clear the wages owed.
        QCOMPARE(storedLines(set, id), (QStringList{"1 Dr 7470 2211// 2211 应付工资 支付2024年3月工资", line2}));
        // Unlike the accrual, which is dated at the end of its month, the payment carries today's
        // date.
        QCOMPARE(set.scalar("select RQ from JZPZ_ZB where ID=:id", {{"id", id}}).toString().left(10), today.toString(Qt::ISODate));
        QVERIFY(id != monthColumn(set, 3, "PZH_JT"));
        QCOMPARE(PaidFromAccount(set.connection(), 2024, 3), account);
        QCOMPARE(MakePaymentVoucher(set.connection(), 2024, 3, today, codes, FindPaymentAccount(accounts.value(), account))
                     .message(),
                 QString("本月工资已生成支付工资凭证！"));
    }

    // Deletion in reverse order; a kept number whose voucher is gone cannot be deleted.
    void deletion_data() { testing::addKindRows(); }
    void deletion()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        addAuditedMonth(set, 3, 7470, 4470, 3000, 30);
        const PayrollAccountCodes codes = LookUpPayrollAccountCodes();
        const QDate today(2024, 5, 10);
        VERIFY_OK(MakeAccrualVoucher(set.connection(), 2024, 3, today, codes));
        VERIFY_OK(MakePaymentVoucher(set.connection(), 2024, 3, today, codes,
                                     PaymentAccount{"1001", "1001", "库存现金", "库存现金"}));
        const QString paidFirst = "本月工资数据已生成支付工资凭证，删除前，请先删除支付工资凭证！";
        // The check and the deletion give the same refusal, so a caller that skips the check still
        // cannot remove an accrual that has been paid.
        QCOMPARE(PayrollVoucherDeletable(set.connection(), 2024, 3, PayrollVoucherKind::Accrual).message(), paidFirst);
        QCOMPARE(DeletePayrollVoucher(set.connection(), 2024, 3, PayrollVoucherKind::Accrual).message(), paidFirst);
        VERIFY_OK(DeletePayrollVoucher(set.connection(), 2024, 3, PayrollVoucherKind::Payment));
        QCOMPARE(monthColumn(set, 3, "ZF"), QString("F"));
        QCOMPARE(monthColumn(set, 3, "PZH_ZF"), QString());
        const QString accrual = monthColumn(set, 3, "PZH_JT");
        // Five lines are the whole accrual, including the tax pair; the two lines of the payment
        // must be gone.
        QCOMPARE(set.scalar("select count(*) from JZPZ_MX").toInt(), 5);

        // Deleting the rows directly leaves PZH_JT on the month pointing to a voucher that no
        // longer exists.
        QVERIFY(set.connection().exec("delete from JZPZ_MX"));
        QVERIFY(set.connection().exec("delete from JZPZ_ZB"));
        QCOMPARE(DeletePayrollVoucher(set.connection(), 2024, 3, PayrollVoucherKind::Accrual).message(),
                 QString("该凭证不存在，删除失败！"));
        QCOMPARE(monthColumn(set, 3, "PZH_JT"), accrual);
    }

    // The month is re-read under a lock: a second workstation, or a month not audited, is refused.
    void madeElsewhere_data() { testing::addKindRows(); }
    void madeElsewhere()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        addAuditedMonth(set, 3, 7470, 4470, 3000, 0);
        addAuditedMonth(set, 4, 7470, 4470, 3000, 0, "F");
        const PayrollAccountCodes codes = LookUpPayrollAccountCodes();
        db::Connection other;
        QVERIFY(other.open(set.database().params()));
        // The second connection plays the other workstation. Its accrual must be visible to the
        // set's own connection, which then refuses to make another.
        VERIFY_OK(MakeAccrualVoucher(other, 2024, 3, QDate(2024, 5, 10), codes));
        QCOMPARE(MakeAccrualVoucher(set.connection(), 2024, 3, QDate(2024, 5, 10), codes).message(),
                 QString("本月工资已生成计提工资凭证！"));
        QCOMPARE(set.scalar("select count(*) from JZPZ_ZB").toInt(), 1);
        // April has a header with SH "F" and month 7 has no header at all; both get the same
        // message.
        QCOMPARE(MakeAccrualVoucher(set.connection(), 2024, 4, QDate(2024, 5, 10), codes).message(),
                 QString("本月工资数据还没有审核！"));
        QCOMPARE(MakeAccrualVoucher(set.connection(), 2024, 7, QDate(2024, 5, 10), codes).message(),
                 QString("本月工资数据还没有审核！"));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included here.
QTEST_MAIN(TestPayrollVouchers)
#include "tst_payrollvouchers.moc"
