// The opening account balances window driven offscreen through its controls on both database
// kinds: the chart's lines of a new document, amounts typed into the grid and rolled up, the tree,
// the trial balance, the take-over of an approved opening partner document, the line delete and
// the approval with its question when the books do not balance.
#include "settlement/forms/FormQC_KMD.h"

#include "core/WindowRegistry.h"
#include "masterdata/tests/WindowDriving.h"
#include "platform/grid/DataGrid.h"
#include "settlement/forms/DocumentNumberList.h"
#include "settlement/forms/SettlementModule.h"
#include "testing/AccountSet.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

const QString Input = "2221,222101,22210101"; // 进项税额, level 3, debit

struct Window {
    explicit Window(int kind) : set(kind, testing::BaseData::Formal)
    {
        // An approved opening partner document: 张三's advance and member card.
        set.insert("QCWLD_ZB", {{"ID", "W1"}, {"SH", "T"}});
        set.insert("QCWLD_MX", {{"ID", "W1"}, {"XH", 1}, {"DWBM", "C01"}, {"DWMC", "张三"}, {"KXLX", "预收账款"}, {"WJS", 300}});
        set.insert("QCWLD_MX", {{"ID", "W1"}, {"XH", 2}, {"DWBM", "C01"}, {"DWMC", "张三"}, {"KXLX", "会员充值"}, {"WJS", 200}});
        window = std::make_unique<TFormQC_KMD>();
        window->resize(1200, 640);
        windowtests::showActive(*window);
    }
    testing::AccountSet set;
    std::unique_ptr<TFormQC_KMD> window;

    db::Dataset &lines() { return window->document.lines; }
    // The line of the account chosen in the tree, as the operator finds it.
    void choose(const QString &path)
    {
        window->tv_km->setCurrentItem(window->tv_km->topLevelItem(0)); // the root moves nothing
        windowtests::chooseNode(window->tv_km, path);
        QCOMPARE(lines()["KMID"].asString(), path);
    }
    void type(const QString &field, const QString &text) { windowtests::typeIntoCell(window->DBGridEh1, field, text); }
    QString shown(const QString &path, const QString &field)
    {
        db::Dataset &rows = lines();
        for (int row = 0; row < rows.recordCount(); ++row)
            if (rows.valueAt(row, rows.fieldIndex("KMID")).toString() == path) {
                const QVariant value = rows.valueAt(row, rows.fieldIndex(field));
                return value.isNull() ? QString() : QString::number(value.toDouble(), 'f', 2);
            }
        return "missing";
    }
    QStringList saysOn(QAbstractButton *button)
    {
        set.ui().clear();
        button->click();
        return set.ui().texts();
    }
};

} // namespace

class TestFormQC_KMD : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterSettlement(); }

    void registration()
    {
        const MenuOpener *opener = FindMenuOpener("ZT_KMYE");
        QVERIFY(opener);
        QCOMPARE(opener->windowClass, QString("TFormQC_KMD"));
        QVERIFY(!FindDocumentOpener("QCKMD_ZB"));
    }

    void lifeOfADocument_data()
    {
        QTest::addColumn<int>("kind");
        testing::forEachKind([](int kind, const QString &name) { QTest::newRow(qPrintable(name)) << kind; });
    }
    void lifeOfADocument()
    {
        KV_FETCH_KIND(kind);
        Window shown(kind);
        TFormQC_KMD &window = *shown.window;
        QVERIFY(!window.document.isOpen()); // no document stored yet
        QCOMPARE(window.tv_km->topLevelItem(0)->text(0), QString("会计科目快速定位"));
        QCOMPARE(window.tv_km->topLevelItem(0)->child(4)->text(0), QString("5.损益类"));

        window.tbADD->click();
        QVERIFY(window.document.isNew());
        QCOMPARE(shown.lines().recordCount(), shown.set.scalar("select count(*) from BM_KM where QY_FLAG='T'").toInt());
        QCOMPARE(shown.lines().recNo(), 1);

        // Typed on a level-3 account: its balance and every parent up to the class.
        shown.choose(Input);
        shown.type("NC_JF", "100");
        QCOMPARE(shown.shown(Input, "YE_JF"), QString("100.00"));
        for (const char *parent : {"2221,222101", "2221", "2"}) {
            QCOMPARE(shown.shown(parent, "NC_JF"), QString("100.00"));
            QCOMPARE(shown.shown(parent, "YE_JF"), QString("100.00"));
        }
        QCOMPARE(shown.lines()["KMID"].asString(), Input); // the grid back on the typed line

        // A parent account refuses typing; the field keeps its value.
        shown.choose("2221,222101");
        shown.set.ui().clear();
        shown.type("NC_JF", "5");
        QCOMPARE(shown.set.ui().texts(), QStringList{"非末级科目，不能直接填写数字！"});
        QCOMPARE(shown.shown("2221,222101", "NC_JF"), QString("100.00"));

        // The take-over button follows the line's account.
        shown.choose("1001");
        QVERIFY(window.btGetData->isHidden());
        shown.choose("2203");
        QVERIFY(!window.btGetData->isHidden());
        QCOMPARE(window.btGetData->text(), QString("从[期初往来余额单]中提取期初[预收账款]"));
        window.btGetData->click();
        QCOMPARE(shown.shown("2203,2203C01", "NC_DF"), QString("500.00"));
        QCOMPARE(shown.shown("2203,2203C01", "YE_DF"), QString("500.00"));
        QCOMPARE(shown.shown("2203", "NC_DF"), QString("500.00"));
        QCOMPARE(shown.shown("2", "NC_DF"), QString("500.00"));
        QCOMPARE(shown.shown("2", "YE_DF"), QString("400.00"));
        QCOMPARE(shown.lines()["KMID"].asString(), QString("2203"));

        // 试算平衡: assets 0, liabilities 400, equity 0.
        QCOMPARE(shown.saysOn(window.ButtonTest), QStringList{"期初会计科目余额不平,请认真核对！"});
        QCOMPARE(window.Edit_FZHJ->text(), QString("400.00"));
        QCOMPARE(window.Edit_CE->text(), QString("-400.00"));
        if (kind == db::SQLite)
            (void)testing::SaveScreenshot(window, "FormQC_KMD");

        // The detail line deleted: its account and class lose its amount first.
        shown.choose("2203");
        window.navNext->click();
        QCOMPARE(shown.lines()["KMID"].asString(), QString("2203,2203C01"));
        window.navDelete->click();
        QCOMPARE(shown.shown("2203,2203C01", "NC_DF"), QString("missing"));
        QCOMPARE(shown.shown("2203", "NC_DF"), QString());
        QCOMPARE(shown.shown("2", "YE_DF"), QString());
        QCOMPARE(shown.shown("2", "YE_JF"), QString("100.00"));

        // A line the document lacks comes back from the chart when its account is chosen in the tree.
        shown.choose("1002");
        window.navDelete->click();
        QCOMPARE(shown.shown("1002", "NC_JF"), QString("missing"));
        shown.choose("1002");
        QCOMPARE(shown.lines()["KMMC"].asString(), QString("    银行存款"));
        QCOMPARE(shown.lines()["FL"].asString(), QString("1"));

        // 100 of assets against 100 of loans: 试算平衡 says they balance.
        shown.choose(Input);
        shown.type("NC_JF", "");
        QCOMPARE(shown.shown("2", "YE_JF"), QString());
        shown.choose("2001");
        shown.type("NC_DF", "100");
        shown.choose("1001");
        shown.type("NC_JF", "100");
        QCOMPARE(shown.saysOn(window.ButtonTest), QStringList{"恭喜您，期初会计科目余额平衡！"});
        QCOMPARE(window.Edit_ZCHJ->text(), QString("100.00"));

        // Unbalanced again: the question, No leaves it unapproved, Yes approves.
        shown.type("NC_JF", "99.98");
        shown.set.ui().answer(ui::Answer::No);
        QCOMPARE(shown.saysOn(window.btOK), QStringList{"期初余额不平,您确信要审核通过吗?"});
        QVERIFY(!window.document.isApproved());
        shown.set.ui().answer(ui::Answer::Yes);
        QCOMPARE(shown.saysOn(window.btOK), QStringList({"期初余额不平,您确信要审核通过吗?", "审核通过成功！"}));
        const QString id = window.document.storedId();
        QCOMPARE(shown.set.scalar("select SH from QCKMD_ZB where ID=:ID", {{"ID", id}}).toString(), QString("T"));
        QCOMPARE(shown.set.scalar("select ZY from QCKMD_ZB where ID=:ID", {{"ID", id}}).toString(), QString("期初会计科目余额"));
        QCOMPARE(shown.set.scalar("select NC_JF from QCKMD_MX where ID=:ID and KMID='1'", {{"ID", id}}).toDouble(), 99.98);
        QCOMPARE(window.ComboBox1->findText(id), 0);
        QCOMPARE(shown.saysOn(window.btNotOK).last(), QString("取消审核成功！"));
        QCOMPARE(shown.set.scalar("select SH from QCKMD_ZB where ID=:ID", {{"ID", id}}).toString(), QString("F"));
    }

    // Approval asks for the right before anything is saved; another workstation's approval of
    // the same document makes this one fail.
    void approvalRefused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("withRight");
        QTest::addColumn<QString>("message");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + ": no right")) << kind << false << "审核权";
            QTest::newRow(qPrintable(name + ": approved elsewhere")) << kind << true << "该单已审核通过！";
        });
    }
    void approvalRefused()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, withRight);
        QFETCH(QString, message);
        Window shown(kind);
        TFormQC_KMD &window = *shown.window;
        shown.set.loginEmployee("E9", "王五", "09", {}, withRight ? "'QCKMD1','QCKMD2','QCKMD6'" : "'QCKMD1','QCKMD2'");
        window.tbADD->click();
        shown.choose("1001");
        shown.type("NC_JF", "10");
        shown.choose("2001");
        shown.type("NC_DF", "10");
        if (withRight) {
            window.tbSave->click();
            shown.set.connection().exec("update QCKMD_ZB set SH='T'");
        }
        const QStringList said = shown.saysOn(window.btOK);
        QCOMPARE(said.size(), 1); // balanced: no question
        QVERIFY2(said.first().contains(message), qPrintable(said.first()));
        QVERIFY(!window.document.isApproved());
        QCOMPARE(shown.set.scalar("select count(*) from QCKMD_MX").toInt(), withRight ? shown.lines().recordCount() : 0);
    }
};

QTEST_MAIN(TestFormQC_KMD)
#include "tst_formqc_kmd.moc"
