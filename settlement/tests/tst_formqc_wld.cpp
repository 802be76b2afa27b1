// The opening partner balances window driven offscreen through its controls on both database
// kinds: the number list, the line entry by code and picker, the saving checks, the duplicate
// refusal and the approval and its reversal as the partner sees them.
#include "settlement/forms/FormQC_WLD.h"

#include "core/Numbering.h"
#include "core/Pickers.h"
#include "core/WindowRegistry.h"
#include "masterdata/tests/WindowDriving.h"
#include "platform/grid/DataGrid.h"
#include "settlement/OpeningBalances.h"
#include "settlement/forms/DocumentNumberList.h"
#include "settlement/forms/SettlementModule.h"
#include "testing/AccountSet.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

const QDate Today(2026, 1, 1);
const QStringList MemberColumns{"YINSYE", "YUSYE", "WLYE", "CARD_CZ", "CARD_XF", "CARD_YE", "LJJF", "DXJF", "SYJF", "LJXF"};

// A supplier G1, a customer K1 and a member M1 (handler E1 of 01 as their liaison), every
// balance at 0.
void fillMasterData(testing::AccountSet &set)
{
    set.insert("BM_YG", {{"BM", "E1"}, {"MC", "李四"}, {"BMBM", "01"}, {"QY_FLAG", "T"}});
    for (auto [code, name, initials, type] : {std::tuple{"G1", "甲供应商", "JGYS", 1}, std::tuple{"K1", "乙客户", "YKH", 2},
                                              std::tuple{"M1", "张三", "ZS", 3}}) {
        QVariantMap partner{{"BM", code}, {"MC", name}, {"JP", initials}, {"DWLX", type}, {"QY_FLAG", "T"}, {"LLR", "E1"}};
        for (const QString &column : MemberColumns)
            partner.insert(column, 0);
        set.insert("BM_WLDW", partner);
    }
    ServerToday = Today;
}

// A stored, unapproved opening document with one line of the member.
void storedDocument(testing::AccountSet &set, const QString &id, const QDate &date)
{
    set.insert("QCWLD_ZB", {{"ID", id}, {"RQ", date.startOfDay()}, {"SH", "F"}, {"ZDR", CurrentOperatorName}});
    set.insert("QCWLD_MX", {{"ID", id}, {"XH", 1}, {"DJLX", TypedOpeningLine}, {"DJID", id}, {"DWBM", "M1"}, {"DWMC", "张三"},
                            {"KXLX", "累计消费"}, {"YJS", 0}, {"EJS", 0}, {"WJS", 120}, {"BMBM", "01"}, {"JBRMC", "李四"}});
}

// The button of the current line's cell, clicked as the operator does.
void clickCellButton(grid::DataGrid *grid, const QString &field)
{
    const QRect cell = grid->visualRect(windowtests::cell(grid, field));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 8, cell.center().y()));
}

struct Window {
    explicit Window(int kind, const std::function<void(testing::AccountSet &)> &stored = {}) : set(kind, testing::BaseData::Formal)
    {
        fillMasterData(set);
        if (stored)
            stored(set);
        window = std::make_unique<TFormQC_WLD>();
        windowtests::showActive(*window);
    }
    testing::AccountSet set;
    std::unique_ptr<TFormQC_WLD> window;

    db::Dataset &lines() { return window->document.lines; }
    void type(const QString &field, const QString &text) { windowtests::typeIntoCell(window->DBGridEh1, field, text); }
    // A new document through 新增, its one line given the partner, department, handler and amounts.
    void newDocument()
    {
        window->tbADD->click();
        QVERIFY(window->document.isNew());
    }
    void typeLine(const QString &partner, const QString &kind, const QString &due, const QString &settled)
    {
        type("DWBM", partner);
        if (!kind.isEmpty())
            type("KXLX", kind);
        type("BMBM", "01");
        type("JBRMC", "E1");
        type("YJS", due);
        type("EJS", settled);
    }
    QStringList saysOn(QAbstractButton *button)
    {
        set.ui().clear();
        button->click();
        return set.ui().texts();
    }
    double partner(const QString &code, const QString &column)
    {
        return set.scalar("select " + column + " from BM_WLDW where BM=:BM", {{"BM", code}}).toDouble();
    }
};

} // namespace

class TestFormQC_WLD : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterSettlement(); }

    // The menu item opens the window; the document opener has no kind for it.
    void registration()
    {
        const MenuOpener *opener = FindMenuOpener("ZT_WLYE");
        QVERIFY(opener);
        QCOMPARE(opener->windowClass, QString("TFormQC_WLD"));
        QVERIFY(!FindDocumentOpener("QCWLD_ZB"));
    }

    // Every number by date and number, the latest loaded at once; none: the window stays empty.
    void opensOnTheLatest_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("documents");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + ": documents")) << kind << true;
            QTest::newRow(qPrintable(name + ": none")) << kind << false;
        });
    }
    void opensOnTheLatest()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, documents);
        Window shown(kind, [&](testing::AccountSet &set) {
            if (!documents)
                return;
            storedDocument(set, "Q3", Today.addDays(1));
            storedDocument(set, "Q1", Today.addDays(4));
            storedDocument(set, "Q2", Today.addDays(4));
        });
        TFormQC_WLD &window = *shown.window;
        QCOMPARE(window.ComboBox1->count(), documents ? 3 : 0);
        if (!documents) {
            QVERIFY(!window.document.isOpen());
            return;
        }
        QCOMPARE(window.ComboBox1->itemText(0), QString("Q3"));
        QCOMPARE(window.ComboBox1->currentText(), QString("Q2"));
        QCOMPARE(window.document.storedId(), QString("Q2"));
        QCOMPARE(window.DateTimePicker_RQ->date(), Today.addDays(4));
        QCOMPARE(shown.lines().recordCount(), 1);
        QCOMPARE(window.DBGridEh1->footerText(window.DBGridEh1->columnOf("WJS")), QString("120.00"));
        QCOMPARE(window.DBGridEh1->footerText(window.DBGridEh1->columnOf("DWBM")), QString("合 计"));

        window.ComboBox1->setFocus();
        window.ComboBox1->setCurrentIndex(0); // chosen in the list: loaded at once
        Q_EMIT window.ComboBox1->activated(0);
        QCOMPARE(window.document.storedId(), QString("Q3"));
        QCOMPARE(window.DateTimePicker_RQ->date(), Today.addDays(1));

        shown.set.ui().answer(ui::Answer::Yes);
        QCOMPARE(shown.saysOn(window.tbDelete), QStringList({"您确信要删除该单吗?", "删除成功！"}));
        QCOMPARE(window.ComboBox1->count(), 2); // a deleted number leaves the list
        QCOMPARE(window.ComboBox1->findText("Q3"), -1);
        QCOMPARE(window.ComboBox1->currentText(), QString());
    }

    // A typed partner (code or pinyin) takes its kind by its type and its liaison as handler; a
    // receivable or payable is due on the business date, other kinds have no due date.
    void partnerOfALine_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosenKind"); // then chosen in the kind column; empty: none
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("lineKind");
        QTest::addColumn<QString>("handler");
        QTest::addColumn<bool>("due");
        testing::forEachKind([](int kind, const QString &db) {
            QTest::newRow(qPrintable(db + ": supplier")) << kind << "G1" << "" << "甲供应商" << "应付账款" << "李四" << true;
            QTest::newRow(qPrintable(db + ": customer by pinyin")) << kind << "YKH" << "" << "乙客户" << "应收账款" << "李四" << true;
            QTest::newRow(qPrintable(db + ": advance received")) << kind << "K1" << "预收账款" << "乙客户" << "预收账款" << "李四" << false;
            QTest::newRow(qPrintable(db + ": member card")) << kind << "M1" << "会员充值" << "张三" << "会员充值" << "李四" << false;
            QTest::newRow(qPrintable(db + ": back to payable")) << kind << "M1" << "应付账款" << "张三" << "应付账款" << "李四" << true;
        });
    }
    void partnerOfALine()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, typed);
        QFETCH(QString, chosenKind);
        QFETCH(QString, name);
        QFETCH(QString, lineKind);
        QFETCH(QString, handler);
        QFETCH(bool, due);
        Window shown(kind);
        shown.newDocument();
        shown.type("DWBM", typed);
        if (!chosenKind.isEmpty())
            shown.type("KXLX", chosenKind);
        db::Dataset &lines = shown.lines();
        QCOMPARE(lines["DWMC"].asString(), name);
        QCOMPARE(lines["KXLX"].asString(), lineKind);
        QCOMPARE(lines["JBRMC"].asString(), handler);
        QCOMPARE(lines["JSQZ"].isNull(), !due);
        if (due)
            QCOMPARE(lines["JSQZ"].asDate(), Today);
        QVERIFY(shown.set.ui().texts().isEmpty());
    }

    // An unknown partner empties the line's partner and handler; the picker's code fills it, a code
    // not found changes nothing.
    void partnerNotFoundAndPicked_data() { testing::addKindRows(); }
    void partnerNotFoundAndPicked()
    {
        KV_FETCH_KIND(kind);
        Window shown(kind);
        shown.newDocument();
        db::Dataset &lines = shown.lines();
        shown.type("DWBM", "G1");
        shown.type("DWBM", "nobody");
        QCOMPARE(shown.set.ui().texts(), QStringList{"无符合条件的往来单位！"});
        QCOMPARE(lines["DWBM"].asString(), QString());
        QCOMPARE(lines["JBRMC"].asString(), QString());
        QCOMPARE(lines["KXLX"].asString(), QString("应收账款"));

        QString preselection, picked = "G1";
        RegisterPicker(PartnerPicker, [&](QWidget *, const PartnerQuery &query) {
            preselection = query.preselection;
            return std::optional<CodeChoice>(CodeChoice{picked, {}});
        });
        QTest::keyClick(shown.window->DBGridEh1, Qt::Key_F5); // hot key 401
        QCOMPARE(preselection, QString("GHS"));
        QCOMPARE(lines["DWMC"].asString(), QString("甲供应商"));
        QCOMPARE(lines["KXLX"].asString(), QString("应付账款"));
        picked = "gone";
        clickCellButton(shown.window->DBGridEh1, "DWBM");
        RegisterPickerFunction(PartnerPicker.name, {});
        QCOMPARE(lines["DWMC"].asString(), QString("甲供应商"));
    }

    // New, typed, saved twice, approved and reversed through the buttons: a member's card line and
    // a customer's receivable as the partners see them, every column back after the reversal.
    void lifeOfADocument_data() { testing::addKindRows(); }
    void lifeOfADocument()
    {
        KV_FETCH_KIND(kind);
        Window shown(kind);
        TFormQC_WLD &window = *shown.window;
        shown.newDocument();
        const QString id = window.document.storedId();
        db::Dataset &lines = shown.lines();
        QCOMPARE(lines.recordCount(), 1); // one empty line, the cursor in its partner column
        QCOMPARE(window.DBGridEh1->currentIndex().column(), window.DBGridEh1->columnOf("DWBM"));
        QCOMPARE(lines["DJLX"].asString(), QString("期初往来余额单"));
        QCOMPARE(lines["DJID"].asString(), id);
        QCOMPARE(lines["DJRQ"].asDate(), Today);

        shown.typeLine("M1", "会员充值", "500", "200");
        QCOMPARE(lines["WJS"].asFloat(), 300.0);
        window.navInsert->click();
        QCOMPARE(lines["XH"].asInteger(), 2);
        shown.typeLine("K1", "", "1000", "0");
        QCOMPARE(window.DBGridEh1->footerText(window.DBGridEh1->columnOf("WJS")), QString("1300.00"));
        window.navInsert->click();
        shown.type("DWBM", "G1");
        QTest::keyClick(window.DBGridEh1, Qt::Key_Delete, Qt::ControlModifier); // hot key 801
        QCOMPARE(lines.recordCount(), 2);

        QCOMPARE(shown.saysOn(window.tbSave), QStringList{"保存成功！"});
        QCOMPARE(shown.saysOn(window.tbSave), QStringList{"保存成功！"});
        QCOMPARE(shown.set.scalar("select count(*) from QCWLD_ZB").toInt(), 1);
        QCOMPARE(shown.set.scalar("select ZY from QCWLD_ZB where ID=:ID", {{"ID", id}}).toString(), QString("期初往来余额[张三]"));
        QCOMPARE(window.ComboBox1->count(), 1);
        QCOMPARE(window.ComboBox1->itemText(0), id);
        QCOMPARE(id, DocNumberPrefix() + "0001");
        QCOMPARE(NextDocNumber("QCWLD"), DocNumberPrefix() + "0002"); // recorded once for the series

        QVERIFY(testing::SaveScreenshot(window, "FormQC_WLD"));
        QCOMPARE(shown.saysOn(window.btOK), QStringList{"审核通过成功！"});
        const QMap<QString, double> approved{{"CARD_CZ", 500}, {"CARD_XF", 200}, {"CARD_YE", 300}, {"YUSYE", 300}, {"WLYE", -300}};
        for (const QString &column : MemberColumns)
            QCOMPARE(shown.partner("M1", column), approved.value(column));
        QCOMPARE(shown.partner("K1", "YINSYE"), 1000.0);
        QCOMPARE(shown.partner("K1", "WLYE"), 1000.0);
        QVERIFY(!window.navInsert->isEnabled() && !window.navDelete->isEnabled());
        QTest::keyClick(window.DBGridEh1, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(lines.recordCount(), 2);

        QCOMPARE(shown.saysOn(window.btNotOK), QStringList{"取消审核成功！"});
        for (const QString &column : MemberColumns) {
            QCOMPARE(shown.partner("M1", column), 0.0);
            QCOMPARE(shown.partner("K1", column), 0.0);
        }
    }

    // Approved meanwhile by another workstation: the approval fails with nothing moved, and the
    // window stays usable (the header has no partner to read again).
    void approvedElsewhere_data() { testing::addKindRows(); }
    void approvedElsewhere()
    {
        KV_FETCH_KIND(kind);
        Window shown(kind);
        TFormQC_WLD &window = *shown.window;
        shown.newDocument();
        shown.typeLine("K1", "", "1000", "0");
        QCOMPARE(shown.saysOn(window.tbSave), QStringList{"保存成功！"});
        QVERIFY(shown.set.connection().exec("update QCWLD_ZB set SH='T'"));
        QCOMPARE(shown.saysOn(window.btOK), QStringList{"审核通过失败！原因：该单已审核通过！"});
        QCOMPARE(shown.partner("K1", "YINSYE"), 0.0);
        QVERIFY(window.btOK->isEnabled());
        QCOMPARE(shown.lines().recordCount(), 1);
    }

    // The saving checks at the line where they stop; a handler needs the line's department first.
    void savingChecks_data() { testing::addKindRows(); }
    void savingChecks()
    {
        KV_FETCH_KIND(kind);
        Window shown(kind);
        TFormQC_WLD &window = *shown.window;
        shown.newDocument();
        QCOMPARE(shown.saysOn(window.tbSave), QStringList{"还没有填写往来余额明细呢！"});
        window.navInsert->click();
        shown.type("DWBM", "K1");
        shown.set.ui().clear();
        shown.type("JBRMC", "E1");
        QCOMPARE(shown.set.ui().texts(), QStringList{"请先填写[部门]！"});
        QCOMPARE(shown.lines()["JBRMC"].asString(), QString("李四")); // the partner's liaison stays
        window.navInsert->click();
        shown.type("DWBM", "G1");
        shown.type("BMBM", "01");
        QCOMPARE(shown.lines()["BMMC"].asString(), QString("总店"));
        window.navFirst->click();
        QCOMPARE(shown.saysOn(window.tbSave), QStringList{"当前行的[部门]还没有填写呢！"});
        QCOMPARE(shown.lines().recNo(), 1); // the empty line went, the walk stopped at K1's
        QCOMPARE(shown.lines()["DWBM"].asString(), QString("K1"));
        QCOMPARE(shown.set.scalar("select count(*) from QCWLD_ZB").toInt(), 0);
    }

    // Two typed lines of one partner and kind refuse the approval, naming their count twice.
    void duplicateLines_data() { testing::addKindRows(); }
    void duplicateLines()
    {
        KV_FETCH_KIND(kind);
        Window shown(kind);
        TFormQC_WLD &window = *shown.window;
        shown.newDocument();
        shown.typeLine("M1", "应收账款", "100", "0");
        window.navInsert->click();
        shown.typeLine("M1", "应收账款", "50", "0");
        QCOMPARE(shown.saysOn(window.btOK),
                 QStringList{"[张三]的[应收账款]在本单中有[2]条记录!\r\r为了方便会计核算，请将它们分开，用[2]个[期初往来余额单]分别填写。"});
        QCOMPARE(shown.set.scalar("select SH from QCWLD_ZB").toString(), QString("F"));
        QCOMPARE(shown.partner("M1", "YINSYE"), 0.0);
    }
};

QTEST_MAIN(TestFormQC_WLD)
#include "tst_formqc_wld.moc"
