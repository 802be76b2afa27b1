// The sales delivery window's 保存, 审核通过, 取消审核 and 删除 driven offscreen through its buttons
// on both kinds, with another workstation approving the same document meanwhile.
#include "sales/forms/FormXS_XSD.h"

#include "DeliveryWindow.h"

#include "core/Settings.h"
#include "core/StockPosting.h"
#include "core/WindowRegistry.h"
#include "sales/DeliveryPosting.h"
#include "sales/forms/SalesModule.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// On a formal set, a member paying 10 of 40 from stored value (the shipped method 05); 4 x G1 out of a stock of 10.
void prepare(testing::AccountSet &set)
{
    // These are globals outside the account set, so each test sets them again through prepare.
    // ServerToday is the same day as the document's RQ.
    AllowNegativeStock = false;
    WarnBelowCost = false;
    PriceDecimals = 2;
    ServerToday = QDate(2026, 12, 20);
    set.insert("BM_BM", {{"BM", "D1"}, {"MC", "一部"}, {"CC", 0}, {"QY_FLAG", "T"}});
    // The balances are chosen so each later change is easy to tell apart: YINSYE 100 rises by the
    // unpaid 30 to 130, and CARD_YE 30 falls by the 10 paid to 20.
    set.insert("BM_WLDW", {{"BM", "M1"}, {"MC", "会员甲"}, {"DWLX", 3}, {"QY_FLAG", "T"}, {"YINSYE", 100}, {"YUSYE", 30},
                           {"YINFYE", 0}, {"YUFYE", 0}, {"CARD_CZ", 30}, {"CARD_XF", 0}, {"CARD_YE", 30}, {"LJJF", 0}, {"SYJF", 0}});
    // KCJE 55 is 10 x CBJJ 5.5, which also gives the line's XSCB below: 4 x 5.5 = 22.
    set.insert("KC_KCDTB", {{"BMBM", "D1"}, {"CKBM", "C1"}, {"CKMC", "一库"}, {"SPBM", "G1"}, {"KCSL", 10}, {"KYSL", 10},
                            {"KCJE", 55}, {"CBJJ", 5.5}});
    // The amounts must agree with the lines below: 4 x 10 = 40, less the 10 on the XSD_JS line,
    // leaves WJS 30. CZJE is left out on purpose of the insert, so a 10 found there later was
    // written by the save.
    set.insert("XSD_ZB", {{"ID", "S1"}, {"RQ", QDate(2026, 12, 20)}, {"DWBM", "M1"}, {"DWMC", "会员甲"}, {"BMBM", "D1"},
                          {"BMMC", "一部"}, {"JBRBM", "E1"}, {"JBRMC", "小王"}, {"JSFSBM", "01"}, {"JSFSMC", "现金"},
                          {"ZDR", "管理员"}, {"SH", "F"}, {"ZHJ", 40}, {"YJS", 40}, {"XJS", 10}, {"EJS", 10}, {"WJS", 30}});
    set.insert("XSD_MX", {{"ID", "S1"}, {"XH", 1}, {"SPBM", "G1"}, {"SPMC", "商品一"}, {"SL", 4}, {"DJ", 10}, {"JE", 40},
                          {"XSCB", 22}, {"CKBM", "C1"}, {"CKMC", "一库"}, {"ZP", "F"}});
    set.insert("XSD_JS", {{"ID", "S1"}, {"XH", 1}, {"BM", "05"}, {"MC", "储值卡"}, {"LX", 2}, {"JSJE", 10}, {"SK", 10}});
    DefaultSettlement = "01";
}

// Amounts and counts both come back as double because QCOMPARE needs the same type on both sides,
// hence the 0.0 beside count(*).
double stored(testing::AccountSet &set, const QString &sql)
{
    return set.scalar(sql).toDouble();
}

} // namespace

// Each data row builds its own AccountSet, so stock and balances start afresh for each database
// kind.
class TestFormXS_XSDPosting : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterSales(); }
    // The tests put lambdas into this global that capture their locals by reference. Qt Test runs
    // cleanup after every row, so no later row can call one whose locals are gone.
    void cleanup() { DeliveryCardCheck = MemberCardCheck; }

    // Approve (the card checked once), refuse deleting it, reverse, delete: each through its button.
    void approveReverseDelete_data() { testing::addKindRows(); }
    void approveReverseDelete()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        int cardChecks = 0;
        // Replaces the card check without any password prompt. A member other than M1 fails it, so
        // approval succeeds only if the window passes the document's own customer.
        DeliveryCardCheck = [&](db::Connection &, const QString &, const QString &member, const CardPasswordPrompt &) {
            ++cardChecks;
            return member == "M1" ? Outcome() : Outcome::failure("no card");
        };
        QPointer<TFormXS_XSD> window = OpenDeliveryOn("S1");
        QVERIFY(window && window->headerOpen());
        // Declared after set, so the window is destroyed first, while the account set it works on
        // still exists.
        const std::unique_ptr<TFormXS_XSD> closer(window.data());

        window->tbSave->click();
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(stored(set, "select CZJE from XSD_ZB where ID='S1'"), 10.0);

        // click() does nothing on a disabled button, and the save's message would then still be
        // the last text.
        QVERIFY(window->btOK->isEnabled());
        window->btOK->click();
        QCOMPARE(set.ui().lastText(), QString("审核通过成功！"));
        // Counted from before the save, so this also shows that saving did not check the card.
        QCOMPARE(cardChecks, 1);
        QVERIFY(window->approved() && window->btNotOK->isEnabled() && !window->btOK->isEnabled());
        QCOMPARE(window->DBEdit_SHR->text(), QString("管理员"));
        QCOMPARE(stored(set, "select KCSL from KC_KCDTB where SPBM='G1'"), 6.0);
        QCOMPARE(stored(set, "select YINSYE from BM_WLDW where BM='M1'"), 130.0);
        QCOMPARE(stored(set, "select CARD_YE from BM_WLDW where BM='M1'"), 20.0);
        QCOMPARE(window->Edit_YINSYE->text(), QString("130.00"));

        window->tbDelete->click();
        QCOMPARE(set.ui().lastText(), QString("该单已审核通过，不能删除！"));

        window->btNotOK->click();
        QCOMPARE(set.ui().lastText(), QString("取消审核成功！"));
        QVERIFY(!window->approved() && window->btOK->isEnabled());
        // The reversal gives back exactly what approval took: 6 + 4 = 10 in stock and 20 + 10 = 30
        // on the card.
        QCOMPARE(stored(set, "select KCSL from KC_KCDTB where SPBM='G1'"), 10.0);
        QCOMPARE(stored(set, "select CARD_YE from BM_WLDW where BM='M1'"), 30.0);

        // The answer has to be waiting before the click, which does not return until the question
        // is dealt with.
        set.ui().answer(ui::Answer::Yes);
        window->tbDelete->click();
        QCOMPARE(set.ui().lastText(), QString("删除成功！"));
        QVERIFY(window->Edit_ID->text().isEmpty() && !window->headerOpen());
        QCOMPARE(stored(set, "select count(*) from XSD_MX"), 0.0);
        QCOMPARE(stored(set, "select count(*) from XSD_JS"), 0.0);
    }

    // Another workstation approves while this one checks the card: "审核通过失败！" with the reason,
    // everything moved once, and the window shows the stored, approved state.
    void anotherWorkstationApprovedMeanwhile_data() { testing::addKindRows(); }
    void anotherWorkstationApprovedMeanwhile()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        // A second connection to the same database plays the other workstation.
        db::Connection other;
        QVERIFY(other.open(set.database().params()));
        // Runs inside the window's own approval, after the click and before its posting. Success
        // lets the window go on and meet the changed document; if the rival posting fails, its
        // error reaches the message box and the text checks below fail.
        DeliveryCardCheck = [&](db::Connection &, const QString &, const QString &, const CardPasswordPrompt &) {
            db::Dataset header(&other), lines(&other), settlement(&other), customer(&other);
            if (!OpenDeliveryDatasets("S1", header, lines, settlement) || !OpenCustomerRow(customer, "M1"))
                return Outcome::failure(other.lastError());
            DeliveryInput input;
            input.stockDept = "D1";
            const bool posted = RunPosting([&] { return PostDelivery(other, {header, lines, settlement, customer}, input, {}, {}); },
                                           {}, other);
            return posted ? Outcome() : Outcome::failure(other.lastError());
        };
        QPointer<TFormXS_XSD> window = OpenDeliveryOn("S1");
        QVERIFY(window && window->headerOpen());
        const std::unique_ptr<TFormXS_XSD> closer(window.data());
        window->btOK->click();
        const ui::ShownBox box = set.ui().shown().last();
        QVERIFY2(box.text.startsWith("审核通过失败！"), qPrintable(box.text));
        QVERIFY2(box.text.contains("该单的审核状态已被其它操作改变，请重新打开！"), qPrintable(box.text));
        QVERIFY(window->approved() && window->btNotOK->isEnabled());
        // Posting twice would leave 2 in stock and YINSYE at 160.
        QCOMPARE(stored(set, "select KCSL from KC_KCDTB where SPBM='G1'"), 6.0);
        QCOMPARE(stored(set, "select YINSYE from BM_WLDW where BM='M1'"), 130.0);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included here.
QTEST_MAIN(TestFormXS_XSDPosting)
#include "tst_formxs_xsd_posting.moc"
