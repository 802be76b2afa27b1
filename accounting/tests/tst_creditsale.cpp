// A credit sale typed through the delivery window, approved, then vouchered: what the customer owes
// follows the lines (and the amount promotion) into the receivable and the voucher, on both kinds.
#include "accounting/VoucherRun.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "sales/forms/SalesModule.h"
#include "sales/forms/FormXS_XSD.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// On a formal set, an ordinary customer of department D1, whose one warehouse holds two goods of 20.00 and 35.50,
// both in the amount plan 11 when the test has one (5 off from 50).
void prepare(testing::AccountSet &set, bool promotion)
{
    // These settings are globals outside the account set, so they are assigned on each run rather
    // than left at whatever an earlier test row set.
    AllowNegativeStock = false;
    WarnBelowCost = false;
    PriceDecimals = 2;
    set.insert("BM_BM", {{"BM", "D1"}, {"MC", "一部"}, {"CC", 0}, {"QY_FLAG", "T"}});
    set.insert("BM_CK", {{"BM", "C1"}, {"MC", "一库"}, {"BMBM", "D1"}, {"QY_FLAG", "T"}});
    // The customer starts with all four balances at zero, so the YINSYE read after approval is
    // what this one sale added.
    set.insert("BM_WLDW", {{"BM", "K1"}, {"MC", "甲客户"}, {"DWLX", 4}, {"LLBM", "D1"}, {"QY_FLAG", "T"}, {"YINSYE", 0},
                           {"YUSYE", 0}, {"YINFYE", 0}, {"YUFYE", 0}});
    // The validity runs from 2000 to the end of 2099 so that the plan applies on the day the test
    // happens to run.
    if (promotion)
        set.insert("BM_ZPCX", {{"BM", "11"}, {"MC", "满50减5"}, {"LX", "1"}, {"JE1", 50}, {"ZS1", 5}, {"QY_FLAG", "T"},
                               {"QSSJ", QDateTime(QDate(2000, 1, 1), QTime())}, {"JZSJ", QDateTime(QDate(2099, 12, 31), QTime())}});
    // One of each makes 20.00 + 35.50 = 55.50. Neither price reaches 50 by itself, so the 5 comes
    // off on the strength of the total. Without a promotion ZPCX is stored as null.
    for (auto [code, price] : {std::pair{"T1", 20.0}, std::pair{"T2", 35.5}}) {
        set.insert("BM_SP", {{"BM", code}, {"TM", code}, {"MC", code}, {"LSJ", price}, {"RT", 0}, {"QY_FLAG", "T"},
                             {"DZ_FLAG", "T"}, {"JF_FLAG", "F"}, {"ZP_FLAG", "F"}, {"ZPCX", promotion ? QVariant("11") : QVariant()}});
        set.insert("KC_KCDTB", {{"BMBM", "D1"}, {"CKBM", "C1"}, {"CKMC", "一库"}, {"SPBM", code}, {"KCSL", 10}, {"KYSL", 10},
                                {"KCJE", 100}, {"CBJJ", 10}});
    }
    // The test types goods and no customer, so it is this default that makes K1 the debtor whose
    // balance is checked.
    DefaultSettlement = "01";
    DefaultCustomer = "K1";
}

// Goes through key events and a final Return, so the window reacts as it would to a person typing
// the code.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

class TestCreditSale : public QObject {
    Q_OBJECT
private slots:
    // Has to run before the rows, which ask for the window by its class name.
    void initTestCase() { RegisterSales(); }

    void typedSaleOwesItsAmountDue_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("promotion");
        QTest::addColumn<double>("due");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            QTest::newRow(qPrintable(prefix + "no promotion")) << kind << false << 55.5;
            QTest::newRow(qPrintable(prefix + "amount promotion")) << kind << true << 50.5;
        }
    }
    void typedSaleOwesItsAmountDue()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, promotion);
        QFETCH(double, due);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set, promotion);
        // closer is declared after set and so destroyed before it: the window is gone before the
        // account set it works on.
        QPointer<TFormXS_XSD> window = qobject_cast<TFormXS_XSD *>(ShowChildWindow("TFormXS_XSD"));
        QVERIFY(window);
        const std::unique_ptr<TFormXS_XSD> closer(window.data());
        window->show();
        window->tbADD->click();
        // Kept here because the stored delivery and its voucher are looked up by this number
        // later.
        const QString id = window->Edit_ID->text();
        typeInto(window->Edit_Codebar, "T1");
        typeInto(window->Edit_Codebar, "T2");
        QCOMPARE(window->DBEdit_ZHJ->text(), QString("55.50"));
        // The goods total reads 55.50 in both rows; the promotion shows in the amount due alone,
        // 55.50 - 5 = 50.50.
        QCOMPARE(window->DBEdit_YJS->text(), QString::number(due, 'f', 2));

        window->btOK->click();
        QCOMPARE(set.ui().lastText(), QString("审核通过成功！"));
        const db::Params number{{"id", id}};
        QCOMPARE(set.scalar("select YJS from XSD_ZB where ID=:id", number).toDouble(), due);
        QCOMPARE(set.scalar("select WJS from XSD_ZB where ID=:id", number).toDouble(), due);
        QCOMPARE(set.scalar("select YINSYE from BM_WLDW where BM='K1'").toDouble(), due);

        // Runs after the approval, on the same connection. A successful outcome is not enough:
        // nothing may be refused and exactly one voucher must be counted, so a run that passed
        // over the delivery fails too.
        VoucherRun run(set.connection(), ServerToday, LookUpVoucherAccountCodes());
        const KindRunResult result = run.runKind({"XSD", "销售出库单", true});
        QVERIFY2(result.outcome, qPrintable(result.outcome.message()));
        QCOMPARE(result.refused, QStringList());
        QCOMPARE(result.vouchered, 1);
        // Z.DJID holds the delivery's number, not the voucher's. The prefix match also takes in
        // codes that extend 1122, and the sum allows for several such lines.
        QCOMPARE(set.scalar("select sum(M.JFJE) from JZPZ_MX M, JZPZ_ZB Z where M.ID=Z.ID and Z.DJID=:id and M.KMBM like '1122%'",
                            number)
                     .toDouble(),
                 due);
    }
};

QTEST_MAIN(TestCreditSale)
#include "tst_creditsale.moc"
