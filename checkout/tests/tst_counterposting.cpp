// Finishing a counter sale without its screen, on both kinds: the paid and unpaid sale, the
// cancelled payment, the card check, typed numbers, the negative-stock refusal that leaves the
// sale held, the drawer, receipt, print count and display after a post, the reprint right, and a
// held sale finished at two counters.
#include "CounterFixture.h"

#include "checkout/CustomerDisplay.h"
#include "checkout/HeldSales.h"
#include "checkout/VoicePrompts.h"
#include "core/CashDrawer.h"
#include "core/Receipts.h"
#include "core/StockPosting.h"
#include "platform/devices/RawPort.h"
#include "testing/PseudoTerminal.h"
#include "testing/TestDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace counter;

namespace {

QString saleNumber()
{
    return NextDocNumber(DeliveryKind, {DeliveryHeaderTable});
}

int storedSales(testing::AccountSet &set)
{
    return set.scalar("select count(*) from XSD_ZB").toInt();
}

// Reads the row in the database, not the sale's own dataset, so it shows what was really stored.
// The column name is put into the text because a name cannot be bound; the number is bound.
QString stored(testing::AccountSet &set, const QString &id, const char *field)
{
    return set.scalar(QString("select %1 from XSD_ZB where ID=:id").arg(field), {{"id", id}}).toString();
}


} // namespace

// Each test builds its own account set, and prepare() also resets the globals of the fixture: the
// settings, NextPayment and PaymentsShown. Whatever a test sets in them must therefore come after
// prepare(); a payment set earlier would be dropped and the dialog would count as cancelled.
class TestCounterPosting : public QObject {
    Q_OBJECT
private slots:
    // Runs before each data row, so a setting one test has switched, such as WarnBelowCost, does
    // not reach the next.
    void init() { useSettings(); }

    // Paid in full: no question, posted once with the counter's stamps. An unpaid rest is refused
    // without POS_AllowArrears and asked about with it; the rest goes to the receivable.
    void payment_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("paid");
        QTest::addColumn<bool>("arrearsRight");
        QTest::addColumn<int>("answer"); // to the arrears question; -1 none asked
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("box");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "pg: ";
            // The fixture's sale is 10 of G1 at 8.85, so 88.50 is due: 100 gives 11.50 change,
            // while 50 leaves 38.50 unpaid and brings up the arrears handling.
            QTest::newRow(qPrintable(prefix + "paid with change")) << kind << 100.0 << false << -1 << int(SaleStage::Posted) << "";
            QTest::newRow(qPrintable(prefix + "arrears refused")) << kind << 50.0 << false << -1 << int(SaleStage::Saved)
                                                                  << "有欠款，不能销售！！";
            QTest::newRow(qPrintable(prefix + "arrears declined")) << kind << 50.0 << true << int(ui::Answer::No)
                                                                   << int(SaleStage::Saved) << "有欠款，您确信要落单吗？";
            QTest::newRow(qPrintable(prefix + "arrears accepted")) << kind << 50.0 << true << int(ui::Answer::Yes)
                                                                   << int(SaleStage::Posted) << "有欠款，您确信要落单吗？";
        }
    }
    void payment()
    {
        KV_FETCH_KIND(kind);
        QFETCH(double, paid);
        QFETCH(bool, arrearsRight);
        QFETCH(int, answer);
        QFETCH(int, stage);
        QFETCH(QString, box);
        testing::AccountSet set(kind);
        prepare(set);
        set.loginEmployee("E9", "收银员", "0009", {}, "'XSD6','XSD5'", {}, arrearsRight ? "'POS_AllowArrears'" : "");
        // The answer has to be queued before FinishSale, which asks while it runs. With -1 nothing
        // is queued, as no question is expected.
        if (answer >= 0)
            set.ui().answer(ui::Answer(answer));
        Sale sale(set.connection(), saleNumber());
        NextPayment = QList<Tender>{{"01", paid}};
        const SaleFinished finished = FinishSale(nullptr, sale.sale);
        QCOMPARE(int(finished.stage), stage);
        // The whole list of texts is compared, so an additional message or question fails the test
        // as well as a missing one.
        QCOMPARE(set.ui().texts(), box.isEmpty() ? QStringList() : QStringList{box});
        const QString id = sale.header["ID"].asString();
        const bool posted = stage == int(SaleStage::Posted);
        // A sale that stops at Saved is still in XSD_ZB, unposted. Posting takes all 10 pieces,
        // leaving a stock of 0; otherwise the 10 stay.
        QCOMPARE(stored(set, id, "SH"), QString(posted ? "T" : "F"));
        QCOMPARE(stock(set), posted ? 0.0 : 10.0);
        // Only the unpaid rest becomes a receivable: 88.5 - 50 = 38.5 for the accepted arrears.
        // For 100 paid, min caps the payment at 88.5 and the receivable is 0, since the change is
        // no credit to the customer.
        COMPARE_EXACT(set.scalar("select YINSYE from BM_WLDW where BM='K1'").toDouble(), posted ? 88.5 - std::min(paid, 88.5) : 0.0);
        QCOMPARE(stored(set, id, "PJLX"), QString("0"));
        QCOMPARE(stored(set, id, "ZDR"), QString("收银员"));
        // The date carries the time of day; a bare date would read back as midnight.
        QVERIFY(set.scalar("select RQ from XSD_ZB where ID=:id", {{"id", id}}).toDateTime().time() != QTime(0, 0));
        if (posted) {
            QCOMPARE(stored(set, id, "SHR"), QString("收银员"));
            // 100 - 88.5 = 11.5; with 50 paid the difference is negative and max makes it 0.
            COMPARE_EXACT(finished.change, std::max(paid - 88.5, 0.0));
        }
    }

    // A price below the moving average: asked before the transaction with the counter's words
    // when the operator may sell below cost and the options ask; refused without the right.
    void belowCost_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<int>("answer"); // -1 none asked
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("box");
        const QString question = "当前行商品的售价低于成本均价，您确信要落单吗？";
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "pg: ";
            QTest::newRow(qPrintable(prefix + "accepted")) << kind << "'CanLowPrice'" << int(ui::Answer::Yes)
                                                          << int(SaleStage::Posted) << question;
            QTest::newRow(qPrintable(prefix + "declined")) << kind << "'CanLowPrice'" << int(ui::Answer::No)
                                                          << int(SaleStage::Saved) << question;
            // Without the right no question comes up, only the refusal, and the sale ends at the
            // same stage as a declined one: saved but not posted.
            QTest::newRow(qPrintable(prefix + "no right")) << kind << "" << -1 << int(SaleStage::Saved)
                                                          << "落单失败！原因：当前行商品的售价低于成本均价！";
        }
    }
    void belowCost()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, rights);
        QFETCH(int, answer);
        QFETCH(int, stage);
        QFETCH(QString, box);
        testing::AccountSet set(kind);
        prepare(set);
        // Set after prepare(), whose useSettings() switches the warning off.
        WarnBelowCost = true;
        // The fixture's cost of 5.50 lies below the price of 8.85 and would raise no question. At
        // 9 the price is below cost; the stock value follows with 10 * 9 = 90.
        QVERIFY(set.connection().exec("update KC_KCDTB set CBJJ=9,KCJE=90"));
        set.loginEmployee("E9", "收银员", "0009", {}, "'XSD6'", {}, rights);
        if (answer >= 0)
            set.ui().answer(ui::Answer(answer));
        Sale sale(set.connection(), saleNumber());
        // Paid to the cent, so no arrears message can mix with the below-cost text, which must be
        // the only one.
        NextPayment = QList<Tender>{{"01", 88.5}};
        QCOMPARE(int(FinishSale(nullptr, sale.sale).stage), stage);
        QCOMPARE(set.ui().texts(), QStringList{box});
        QCOMPARE(stock(set), stage == int(SaleStage::Posted) ? 0.0 : 10.0);
    }

    // With 语音报价: the total before the payment, then what was received and the change; a sale
    // paid exactly has no change to speak.
    void spokenAmounts_data()
    {
        QTest::addColumn<double>("paid");
        QTest::addColumn<QStringList>("spoken");
        QTest::newRow("with change") << 100.0 << QStringList{"总计", "收款", "找零"};
        QTest::newRow("paid exactly") << 88.5 << QStringList{"总计", "收款"};
    }
    void spokenAmounts()
    {
        QFETCH(double, paid);
        QFETCH(QStringList, spoken);
        testing::AccountSet set(db::SQLite);
        prepare(set);
        // The recordings are empty files named after the words. Their content does not matter,
        // because the player set below only notes the name it is given.
        QDir().mkpath(set.appDir() + "Sound");
        for (const QString &word : {VoiceTotal, VoiceReceived, VoiceChange})
            QVERIFY(QFile(set.appDir() + "Sound/" + word + ".wav").open(QIODevice::WriteOnly));
        QStringList played;
        SetVoicePlayer([&](const QString &file) { played << QFileInfo(file).completeBaseName(); });
        Sale sale(set.connection(), saleNumber());
        sale.sale.voicePrompts = true;
        NextPayment = QList<Tender>{{"01", paid}};
        QCOMPARE(int(FinishSale(nullptr, sale.sale).stage), int(SaleStage::Posted));
        // The list is compared only after the prompts have finished, as it may be incomplete
        // before. The player is taken out next because its lambda holds a reference to the local
        // list.
        WaitForVoicePrompts();
        SetVoicePlayer({});
        QCOMPARE(played, spoken);
    }

    // A cancelled payment stores nothing; the screen keeps its edit buffers.
    void cancelledPayment_data() { testing::addKindRows(); }
    void cancelledPayment()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        Sale sale(set.connection(), saleNumber());
        QCOMPARE(int(FinishSale(nullptr, sale.sale).stage), int(SaleStage::Unchanged));
        // One dialog shown proves that the sale got as far as the payment and was cancelled there,
        // not stopped by an earlier check.
        QCOMPARE(PaymentsShown, 1);
        QCOMPARE(storedSales(set), 0);
        QCOMPARE(stock(set), 10.0);
        // The line exists only in the sale's dataset now, as nothing was stored, so the operator
        // can go on with the same sale.
        QCOMPARE(sale.lines.recordCount(), 1);
    }

    // Stored value runs the card check even without a card read, with the card read when there is one.
    void storedValueCardCheck_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("card");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)})
            for (const char *card : {"", "C0001"})
                QTest::newRow(qPrintable(QString(kind == db::SQLite ? "sqlite: " : "pg: ") + (*card ? "card read" : "no card")))
                    << kind << QString(card);
    }
    void storedValueCardCheck()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, card);
        testing::AccountSet set(kind);
        prepare(set);
        QStringList checked;
        // DeliveryCardCheck is a global hook, so the real one is kept to be put back.
        const ApprovalCardCheck original = DeliveryCardCheck;
        // Notes the card and the member it is called with, then refuses, which lets the test see
        // both the arguments and where the sale stops.
        DeliveryCardCheck = [&](db::Connection &, const QString &entered, const QString &member, const CardPasswordPrompt &) {
            checked << entered + "|" + member;
            return Outcome::failure("该会员卡已挂失！");
        };
        // M1 has customer type 3, so the fixture marks the input as a member's. Its stored value
        // of 100 covers the 88.50, which leaves the card check as the reason for the refusal.
        Sale sale(set.connection(), saleNumber(), "M1");
        sale.input.enteredCard = card;
        NextPayment = QList<Tender>{{"02", 88.5}};
        const SaleFinished finished = FinishSale(nullptr, sale.sale);
        // Put back before the comparisons: a failing QCOMPARE returns from the function at once
        // and would leave the hook with a reference to a dead list.
        DeliveryCardCheck = original;
        // A single entry, so the check ran once. Without a card it reads "|M1": the member is
        // passed on even when the entered card is empty.
        QCOMPARE(checked, QStringList{card + "|M1"});
        QCOMPARE(int(finished.stage), int(SaleStage::Saved));
        QCOMPARE(set.ui().lastText(), QString("该会员卡已挂失！"));
        // The stored-value part of the payment is already on the saved header, while the balance
        // below is still the full 100: saving records the amount and only posting would take it
        // from the card.
        COMPARE_EXACT(set.scalar("select CZJE from XSD_ZB").toDouble(), 88.5);
        QCOMPARE(set.scalar("select CARD_YE from BM_WLDW where BM='M1'").toDouble(), 100.0);
    }

    // A number of the operator's series: recorded with DH, never without it.
    void typedNumber_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("newNumber");
        QTest::addColumn<QString>("next");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "pg: ";
            // With the switch on, the series goes on from the typed 0005 to 0006. With it off, the
            // series still offers 0001 although a sale numbered 0005 is stored.
            QTest::newRow(qPrintable(prefix + "DH on")) << kind << true << "0006";
            QTest::newRow(qPrintable(prefix + "DH off")) << kind << false << "0001";
        }
    }
    void typedNumber()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, newNumber);
        QFETCH(QString, next);
        testing::AccountSet set(kind);
        prepare(set);
        // Uses the current prefix of the series and skips 0001 to 0004, so a recorded number can
        // be told from normal counting.
        const QString typed = DocNumberPrefix() + "0005";
        Sale sale(set.connection(), typed);
        sale.sale.switches.newNumber = newNumber;
        NextPayment = QList<Tender>{{"01", 88.5}};
        QCOMPARE(int(FinishSale(nullptr, sale.sale).stage), int(SaleStage::Posted));
        QCOMPARE(stored(set, typed, "SH"), QString("T"));
        // The finishing clears the flag in the input the sale was built on, so a further save of
        // this sale does not treat it as new.
        QVERIFY(!sale.input.isNew);
        QCOMPARE(saleNumber(), DocNumberPrefix() + next);
    }

    // Available 2, sale 3: refused with the counter's words; the sale stays held with its payment
    // and posts once the stock is there.
    void negativeStock_data() { testing::addKindRows(); }
    void negativeStock()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set, 2);
        const QString id = saleNumber();
        {
            // The block ends the first sale's datasets before the recall, so the second part works
            // only from what the database holds. The amount is 3 * 8.85 = 26.55, which the 30 in
            // cash covers.
            Sale sale(set.connection(), id, "K1", 3);
            NextPayment = QList<Tender>{{"01", 30}};
            QCOMPARE(int(FinishSale(nullptr, sale.sale).stage), int(SaleStage::Saved));
            // The number in brackets is the quantity available before the sale, 2, not the -1 that
            // would result.
            QCOMPARE(set.ui().lastText(), QString("落单失败！原因：落单后，当前行商品的可用库存数量(2)将为负数！"));
        }
        db::Dataset held(&set.connection());
        VERIFY_OK(OpenHeldSales(held, ServerToday, ServerToday, {false, false}));
        QCOMPARE(held.recordCount(), 1);
        // The refused post did not take the payment with it: its settlement line is stored with
        // the held sale.
        QCOMPARE(set.scalar("select count(*) from XSD_JS where ID=:id", {{"id", id}}).toInt(), 1);
        // Stock, available quantity and value are raised together, 5 * 5.5 = 27.5, so the average
        // cost of 5.50 still fits.
        QVERIFY(set.connection().exec("update KC_KCDTB set KCSL=5,KYSL=5,KCJE=27.5"));
        // With the last argument true the sale is loaded by its number and the quantity of 0 is
        // not used.
        Sale recalled(set.connection(), id, "K1", 0, true);
        NextPayment = QList<Tender>{{"01", 30}};
        // Drops the refusal of the first attempt, so that the empty list expected below speaks for
        // the second attempt alone.
        set.ui().clear();
        RemoveAllLines(recalled.settlement); // the dialog pays afresh
        QCOMPARE(int(FinishSale(nullptr, recalled.sale).stage), int(SaleStage::Posted));
        QCOMPARE(set.ui().texts(), QStringList());
        QCOMPARE(stock(set), 2.0);
        QCOMPARE(stock(set, "KYSL"), 2.0);
        // Still one line: the new payment replaced the stored one instead of being added to it.
        QCOMPARE(set.scalar("select count(*) from XSD_JS where ID=:id", {{"id", id}}).toInt(), 1);
    }

    // QX, DY and DH: the drawer's pulse, one receipt per copy, CS 1, the display cleared; a reprint
    // needs POS_RepeatPrint and then counts 2.
    void afterThePost_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("copies");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)})
            for (int copies : {1, 2})
                QTest::newRow(qPrintable(QString(kind == db::SQLite ? "sqlite: " : "pg: ") + QString::number(copies) + " copies"))
                    << kind << copies;
    }
    void afterThePost()
    {
        KV_FETCH_KIND(kind);
        QFETCH(int, copies);
        testing::AccountSet set(kind);
        prepare(set);
        // The format has to be stored before LoadPrintFormat below reads it.
        addPrintFormat(set, copies);
        testing::PseudoTerminal terminal;
        QVERIFY(terminal.opened());
        // Maps COM7 to the pseudo terminal, so the bytes sent to the customer display can be read
        // back. The drawer gets LPT2 and the receipt format names LPT1, which keeps the three
        // devices apart.
        DefaultIni->writeString("Ports", "COM7", "serial:" + terminal.path());
        DrawerPort = "LPT2";
        // With no command of its own the drawer is expected to get the default pulse, compared
        // below with DrawerPulseBytes({}).
        DrawerCommand.clear();
        CustomerDisplay display;
        VERIFY_OK(display.open("VT-LED8CV", "COM7"));
        CounterReceipt receipt;
        receipt.LoadPrintFormat();
        QCOMPARE(receipt.copies(), copies);
        set.loginEmployee("E9", "收银员", "0009", {}, "'XSD6','XSD5'");

        // Collects what goes to the drawer and the printer from here on, so it must exist before
        // the sale is finished.
        devices::ScriptedPorts ports;
        Sale sale(set.connection(), saleNumber());
        sale.sale.switches = {true, true, true, false, false};
        sale.sale.display = &display;
        sale.sale.receipt = &receipt;
        NextPayment = QList<Tender>{{"01", 100}};
        const SaleFinished finished = FinishSale(nullptr, sale.sale);
        QCOMPARE(int(finished.stage), int(SaleStage::Posted));
        QCOMPARE(set.ui().texts(), QStringList());
        // One send for the drawer and one for each copy. The drawer comes first, which is why the
        // copies are looked up from index 1.
        QCOMPARE(ports.sent().size(), 1 + copies);
        QCOMPARE(ports.sent().first().target, DevicePortTarget("LPT2"));
        QCOMPARE(ports.sent().first().bytes, DrawerPulseBytes({}));
        for (int copy = 1; copy <= copies; ++copy)
            QVERIFY(ports.sent().at(copy).bytes.contains(sale.header["ID"].asString().toLatin1()));
        // Two copies still count as 1: CS counts the printing, not the sheets.
        QCOMPARE(stored(set, sale.header["ID"].asString(), "CS"), QString("1"));
        // received (3), change (4), clear (5): the clear comes last
        const QByteArray shown = terminal.read(64);
        QVERIFY2(shown.endsWith("\x0c"), shown.toHex(' ').constData());
        // The change of 100 - 88.50 must have been shown before the display was cleared.
        QVERIFY(shown.contains(QByteArray("\x1bQA11.50\r\x1bs4")));

        PrintCounterSale(nullptr, sale.sale);
        QCOMPARE(set.ui().lastText(), QString("该销售单已经打印过,您无权重复打印！"));
        // The refused reprint sent nothing; the number of sends is the same as after the post.
        QCOMPARE(ports.sent().size(), 1 + copies);
        // The same operator logs in again, now with the reprint right, so the right is the only
        // difference between the two attempts.
        set.loginEmployee("E9", "收银员", "0009", {}, "'XSD6','XSD5'", {}, "'POS_RepeatPrint'");
        PrintCounterSale(nullptr, sale.sale);
        QCOMPARE(set.ui().lastText(), QString("打印完成！"));
        QCOMPARE(stored(set, sale.header["ID"].asString(), "CS"), QString("2"));
    }

    // An unposted sale prints only with POS_PrePrint, after a save with its checks.
    void printUnposted_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("right");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)})
            for (bool right : {false, true})
                QTest::newRow(qPrintable(QString(kind == db::SQLite ? "sqlite: " : "pg: ") + (right ? "with" : "without")))
                    << kind << right;
    }
    void printUnposted()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, right);
        testing::AccountSet set(kind);
        prepare(set);
        addPrintFormat(set, 1);
        CounterReceipt receipt;
        receipt.LoadPrintFormat();
        set.loginEmployee("E9", "收银员", "0009", {}, "'XSD5'", {}, right ? "'POS_PrePrint'" : "");
        devices::ScriptedPorts ports;
        QWidget screen;
        Sale sale(set.connection(), saleNumber());
        sale.sale.receipt = &receipt;
        PrintCounterSale(&screen, sale.sale);
        QCOMPARE(ports.sent().size(), right ? 1 : 0);
        // With the right, printing stores the sale first and leaves it unposted. Without it the
        // refusal comes before the save, so no row exists.
        QCOMPARE(set.scalar("select count(*) from XSD_ZB where SH='F'").toInt(), right ? 1 : 0);
        if (right) {
            QCOMPARE(set.ui().texts(), QStringList{"打印完成！"});
            QCOMPARE(stored(set, sale.header["ID"].asString(), "CS"), QString("1"));
        } else {
            // Only the name of the missing right is looked for, not the full wording of the
            // message.
            QVERIFY2(set.ui().lastText().contains("POS_PrePrint"), qPrintable(set.ui().lastText()));
        }
    }

    // The print count grows only when a copy reached the printer.
    void failedPrintNotCounted_data() { testing::addKindRows(); }
    void failedPrintNotCounted()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        addPrintFormat(set, 1);
        CounterReceipt receipt;
        receipt.LoadPrintFormat();
        Sale sale(set.connection(), saleNumber());
        sale.sale.receipt = &receipt;
        NextPayment = QList<Tender>{{"01", 88.5}};
        QCOMPARE(int(FinishSale(nullptr, sale.sale).stage), int(SaleStage::Posted));
        devices::ScriptedPorts ports;
        // The scripted failure is used up by the next send, so the second PrintSale below goes
        // through without another answer.
        ports.answer({devices::SendResult::Outcome::NotOpened, "缺纸"});
        // Called on the receipt itself rather than through PrintCounterSale, so its return value
        // shows directly whether the print succeeded.
        QVERIFY(!receipt.PrintSale(nullptr, {sale.header, sale.lines, sale.settlement, {}}));
        QVERIFY(set.ui().lastText().startsWith("打印失败！"));
        // Still 0, so neither the post nor the failed attempt was counted.
        QCOMPARE(stored(set, sale.header["ID"].asString(), "CS"), QString("0"));
        QVERIFY(receipt.PrintSale(nullptr, {sale.header, sale.lines, sale.settlement, {}}));
        QCOMPARE(stored(set, sale.header["ID"].asString(), "CS"), QString("1"));
    }

    // One held sale recalled at two counters: it posts once; the other counter is told why, at
    // its save or, had it saved in between, at its post.
    void heldSaleAtTwoCounters_data() { testing::addKindRows(); }
    void heldSaleAtTwoCounters()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        const QString id = saleNumber();
        {
            Sale held(set.connection(), id);
            QVERIFY(HoldSale(nullptr, held.sale));
        }
        // Both counters must load the sale before the first one finishes it. The second then still
        // holds the unposted state, which is the conflict under test.
        Sale first(set.connection(), id, "K1", 0, true), second(set.connection(), id, "K1", 0, true);
        NextPayment = QList<Tender>{{"01", 88.5}};
        QCOMPARE(int(FinishSale(nullptr, first.sale).stage), int(SaleStage::Posted));
        // Posts the second sale directly, without the save that FinishSale does first. This is the
        // counter that had already saved, so the post itself has to notice the changed state.
        QVERIFY(!RunPosting([&] { return PostCounterSale(set.connection(), second.sale, {}, false); }, {}));
        QCOMPARE(set.connection().lastError(), QString("该单的审核状态已被其它操作改变，请重新打开！"));
        // Now the full route: the save already refuses the posted sale, so the stage is Unchanged
        // and not Saved.
        QCOMPARE(int(FinishSale(nullptr, second.sale).stage), int(SaleStage::Unchanged));
        QCOMPARE(set.ui().lastText(), QString("落单失败！原因：该单已审核通过，不能修改！"));
        // The 10 pieces left the stock once; a second post would have made it -10. The receivable
        // is 0 because the first counter was paid in full.
        QCOMPARE(stock(set), 0.0);
        COMPARE_EXACT(set.scalar("select YINSYE from BM_WLDW where BM='K1'").toDouble(), 0.0);
        QCOMPARE(set.scalar("select count(*) from XSD_JS where ID=:id", {{"id", id}}).toInt(), 1);
    }
};

QTEST_MAIN(TestCounterPosting)
#include "tst_counterposting.moc"
