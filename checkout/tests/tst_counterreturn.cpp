// The counter return's save: the counter's header check on the return's term, the back-office
// return's save behind it, and the number series followed only with 自动新增单号; its approval
// steps: the refund split, the zero-refund question, the member card check and the posting.
#include "checkout/CounterReturn.h"

#include "core/DocumentDialogs.h"
#include "core/Numbering.h"
#include "core/Pickers.h"
#include "core/Settings.h"
#include "members/MemberCards.h"
#include "sales/ReturnPosting.h"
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
    // 审核通过 for the customer given; the split dialog stands in as the cashier's "method:amount,..."
    // ("cancel" cancels it).
    ReturnStage approve(const QString &customerCode, const QString &split)
    {
        header.edit();
        header["DWBM"].setValue(customerCode);
        header.post();
        if (!OpenCustomerRow(customer, customerCode))
            qFatal("the customer could not be read");
        input.member = customer["DWLX"].asInteger() == 3;
        RegisterPicker(SettlementSplitDialog, [&](QWidget *, const SettlementSplitQuery &query) -> std::optional<Confirmed> {
            if (split == "cancel")
                return std::nullopt;
            while (!query.settlement->isEmpty()) { // the cashier's split replaces what was saved
                query.settlement->last();
                query.settlement->remove();
            }
            double total = 0;
            for (const QString &part : split.split(',', Qt::SkipEmptyParts)) {
                const QString method = part.section(':', 0, 0);
                query.settlement->append();
                (*query.settlement)["ID"].setValue(header["ID"].asString());
                (*query.settlement)["XH"].setValue(query.settlement->recordCount());
                (*query.settlement)["BM"].setValue(method);
                (*query.settlement)["LX"].setValue(method == "05" ? 2 : 0);
                (*query.settlement)["JSJE"].setValue(part.section(':', 1).toDouble());
                query.settlement->post();
                total += part.section(':', 1).toDouble();
            }
            header.edit();
            header["XJS"].setValue(total);
            header["EJS"].setValue(total);
            header["WJS"].setValue(header["YJS"].asFloat() - total);
            header.post();
            return Confirmed{};
        });
        db::Dataset methods(header.connection());
        const ReturnApproval approval =
            ApproveCounterReturn(nullptr, {header, lines, settlement, customer, &ReturnTables}, input, methods, true);
        RegisterPicker(SettlementSplitDialog, {});
        if (approval.refusal)
            qWarning("refused: %s", qPrintable(approval.refusal->message));
        return approval.stage;
    }
};

// A member M1 (purchases 100, 20 points, 40 on the card of 100 loaded), an ordinary customer K1
// and a stock row of G1 in 02 already below zero available, which a counter return still fills.
void addMember(testing::AccountSet &set)
{
    for (const char *code : {"K1", "M1"})
        set.insert("BM_WLDW", {{"BM", code}, {"MC", QString::fromLatin1(code) == "M1" ? "会员甲" : "甲客户"},
                               {"DWLX", QString::fromLatin1(code) == "M1" ? 3 : 4}, {"QY_FLAG", "T"}, {"YINFYE", 0},
                               {"LJXF", 100}, {"LJJF", 20}, {"SYJF", 20}, {"CARD_CZ", 100}, {"CARD_XF", 60}, {"CARD_YE", 40},
                               {"YUSYE", 40}});
    set.insert("KC_KCDTB", {{"BMBM", "02"}, {"CKBM", "0201"}, {"CKMC", "仓库"}, {"SPBM", "G1"}, {"KCSL", 0}, {"KYSL", -3}, {"KCJE", 0}});
}

double customerFigure(testing::AccountSet &set, const QString &code, const char *column)
{
    return set.scalar(QString("select %1 from BM_WLDW where BM=:bm").arg(column), {{"bm", code}}).toDouble();
}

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

    // The approval's steps: a refund all in cash leaves nothing payable; none at all is asked
    // about (No: saved, unapproved; Yes: all of it payable); a part to the card goes back onto it;
    // a cancelled split removes the lines and stores nothing. The goods come back even into a row
    // below zero available.
    void approvalSteps_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("split");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("stage");
        QTest::addColumn<double>("payable");
        QTest::addColumn<double>("card");
        testing::forEachKind([](int kind, const QString &name) {
            const int no = int(ui::Answer::No), yes = int(ui::Answer::Yes);
            QTest::newRow(qPrintable(name + ": all cash")) << kind << "01:10" << no << int(ReturnStage::Posted) << 0.0 << 40.0;
            QTest::newRow(qPrintable(name + ": nothing now, No")) << kind << "" << no << int(ReturnStage::Saved) << 0.0 << 40.0;
            QTest::newRow(qPrintable(name + ": nothing now, Yes")) << kind << "" << yes << int(ReturnStage::Posted) << 10.0 << 40.0;
            QTest::newRow(qPrintable(name + ": part to the card")) << kind << "01:1,05:6" << no << int(ReturnStage::Posted) << 3.0 << 46.0;
            QTest::newRow(qPrintable(name + ": split cancelled")) << kind << "cancel" << no << int(ReturnStage::Unchanged) << 0.0 << 40.0;
        });
    }
    void approvalSteps()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, split);
        QFETCH(int, answer);
        QFETCH(int, stage);
        QFETCH(double, payable);
        QFETCH(double, card);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        addMember(set);
        CounterReturn r(set.connection(), "R1");
        if (split.isEmpty())
            set.ui().answer(ui::Answer(answer));
        QCOMPARE(int(r.approve("M1", split)), stage);
        QCOMPARE(set.ui().texts().contains("您确信[本次现付]为零吗？"), split.isEmpty());
        QCOMPARE(set.scalar("select count(*) from XTD_ZB").toInt(), stage == int(ReturnStage::Unchanged) ? 0 : 1);
        QCOMPARE(set.scalar("select SH from XTD_ZB").toString(), QString(stage == int(ReturnStage::Posted) ? "T" : stage ? "F" : ""));
        QCOMPARE(customerFigure(set, "M1", "YINFYE"), payable);
        QCOMPARE(customerFigure(set, "M1", "CARD_YE"), card);
        QCOMPARE(customerFigure(set, "M1", "YUSYE"), card);
        const bool posted = stage == int(ReturnStage::Posted);
        QCOMPARE(customerFigure(set, "M1", "LJXF"), posted ? 90.0 : 100.0);
        QCOMPARE(set.scalar("select KYSL from KC_KCDTB where SPBM='G1'").toDouble(), posted ? -2.0 : -3.0);
        if (posted)
            QCOMPARE(set.ui().lastText(), QString("审核成功！"));
        if (split == "cancel")
            QCOMPARE(r.settlement.recordCount(), 0);
    }

    // The member card check before the posting: an expired, a stopped card and a wrong password
    // stop it, a cancelled password silently; each leaves the return saved and unapproved, and
    // pressing again posts it once. A valid card posts; a cash return of an ordinary customer with
    // no card read asks nothing.
    void cardCheck_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<int>("validDays"); // YXQZ from the server's today
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("typed"); // the password typed when asked; "cancel" cancels the question
        QTest::addColumn<QString>("message");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + ": expired")) << kind << "M1" << -1 << "在用" << "" << "该会员卡号已过期！\r\r有效期至：";
            QTest::newRow(qPrintable(name + ": valid today")) << kind << "M1" << 0 << "在用" << "123" << "审核成功！";
            QTest::newRow(qPrintable(name + ": stopped")) << kind << "M1" << 5 << "停用" << "" << "该会员卡号已停用！";
            QTest::newRow(qPrintable(name + ": wrong password")) << kind << "M1" << 5 << "在用" << "999" << "密码错!";
            QTest::newRow(qPrintable(name + ": password cancelled")) << kind << "M1" << 5 << "在用" << "cancel" << "";
            QTest::newRow(qPrintable(name + ": cash, no card read")) << kind << "K1" << -1 << "在用" << "" << "审核成功！";
        });
    }
    void cardCheck()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, customer);
        QFETCH(int, validDays);
        QFETCH(QString, state);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        addMember(set);
        QVERIFY(ServerDate().isValid());
        const QDate validTo = ServerToday.addDays(validDays);
        set.insert("HY_CARD", {{"CARD", "C1"}, {"KHBM", customer}, {"YXQZ", validTo}, {"STATE", state},
                               {"MM", ProtectCardPassword("123")}});
        CounterReturn r(set.connection(), "R1");
        if (customer == "M1")
            r.input.enteredCard = "C1";
        if (!typed.isEmpty())
            set.ui().input(typed == "cancel" ? std::nullopt : std::optional<QString>(typed));
        const ReturnStage stage = r.approve(customer, customer == "M1" ? "05:10" : "01:10");
        const QString expected = message.startsWith("该会员卡号已过期") ? message + validTo.toString("yyyy-MM-dd") : message;
        const bool posted = message == "审核成功！";
        QString lastMessage;
        for (const ui::ShownBox &box : set.ui().shown())
            if (box.kind == "message")
                lastMessage = box.text;
        QCOMPARE(lastMessage, expected);
        QCOMPARE(int(stage), int(posted ? ReturnStage::Posted : ReturnStage::Saved));
        QCOMPARE(set.scalar("select SH from XTD_ZB").toString(), QString(posted ? "T" : "F"));
        QCOMPARE(customerFigure(set, "M1", "CARD_YE"), posted && customer == "M1" ? 50.0 : 40.0);
        const auto asked = std::count_if(set.ui().shown().begin(), set.ui().shown().end(),
                                         [](const ui::ShownBox &box) { return box.kind == "input"; });
        QCOMPARE(int(asked), typed.isEmpty() ? 0 : 1); // only a usable card with a password asks
        if (typed != "cancel")
            return;
        // Approved again from the start, the saved return posts once.
        set.ui().input(QString("123"));
        QCOMPARE(int(r.approve(customer, "05:10")), int(ReturnStage::Posted));
        QCOMPARE(customerFigure(set, "M1", "CARD_YE"), 50.0);
        QCOMPARE(set.scalar("select count(*) from XTD_JS").toInt(), 1);
    }

    // Another counter approves the return while the cashier looks at the zero-refund question:
    // this posting fails with the state's message, the return stays saved, and every effect is
    // there once.
    void approvedElsewhereMeanwhile_data() { testing::addKindRows(); }
    void approvedElsewhereMeanwhile()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        addMember(set);
        CounterReturn r(set.connection(), "R1");
        std::unique_ptr<db::Connection> other = set.database().connect();
        QString otherResult = "not run";
        set.ui().whileShown([&](const ui::ShownBox &box) {
            if (box.text != "您确信[本次现付]为零吗？")
                return;
            db::Dataset header(other.get()), lines(other.get()), settlement(other.get()), customer(other.get());
            if (!OpenDeliveryDatasets("R1", header, lines, settlement, ReturnTables) || !OpenCustomerRow(customer, "K1"))
                return;
            otherResult = RunReturnPosting(*other, {header, lines, settlement, customer, &ReturnTables}, "02", {true, false}).message();
        });
        set.ui().answer(ui::Answer::Yes);
        QCOMPARE(int(r.approve("K1", "")), int(ReturnStage::Saved));
        QCOMPARE(otherResult, QString());
        QCOMPARE(set.ui().lastText(), QString("审核失败！原因：该单的审核状态已被其它操作改变，请重新打开！"));
        QCOMPARE(set.scalar("select SH from XTD_ZB").toString(), QString("T"));
        QCOMPARE(customerFigure(set, "K1", "YINFYE"), 10.0);
        QCOMPARE(set.scalar("select KYSL from KC_KCDTB where SPBM='G1'").toDouble(), -2.0);
    }
};

QTEST_MAIN(TestCounterReturn)
#include "tst_counterreturn.moc"
