// The template window and the template tree of the voucher entry window driven offscreen on a
// formal account set: templates added, coded, saved and deleted; a template applied to a voucher.
#include "accounting/forms/FormZW_Jzpz.h"
#include "accounting/forms/FormZW_JzpzMB.h"
#include "masterdata/tests/WindowDriving.h"

#include "accounting/forms/AccountingModule.h"
#include "core/WindowRegistry.h"
#include "platform/grid/DataGrid.h"
#include "testing/AccountSet.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Codes 01 to 03 are taken, so new templates start at 04. The three cover the cases of the tree:
// 01 has lines, 02 is enabled but has none, and 03 is disabled and must not be listed.
struct Fixture {
    explicit Fixture(int kind = db::SQLite) : set(kind, testing::BaseData::Formal)
    {
        set.insert("BM_PZMB", {{"BM", "01"}, {"MC", "房租"}, {"ZY", "付房租"}, {"QY_FLAG", "T"}});
        set.insert("BM_PZMB", {{"BM", "02"}, {"MC", "空模板"}, {"ZY", "无行"}, {"QY_FLAG", "T"}});
        set.insert("BM_PZMB", {{"BM", "03"}, {"MC", "停用"}, {"ZY", "停用"}, {"QY_FLAG", "F"}});
        // The lines have no summary of their own, and 100 debit stands against 60 credit, so a
        // voucher made from them cannot be saved until 40 more is credited.
        set.insert("JZPZ_MB", {{"BM", "01"}, {"XH", 1}, {"KM1BM", "6602"}, {"KMBM", "6602"}, {"KMQC", "管理费用"}, {"JFJE", 100}});
        set.insert("JZPZ_MB", {{"BM", "01"}, {"XH", 2}, {"KM1BM", "1002"}, {"KMBM", "1002"}, {"KMQC", "银行存款"}, {"DFJE", 60}});
    }
    int count(const QString &sql) { return set.scalar(sql).toInt(); }
    testing::AccountSet set;
};

// Searches all levels for the exact caption. Null means the tree has no such node, which is how
// the disabled template is checked.
QTreeWidgetItem *node(QTreeWidget *tree, const QString &caption)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void clickNode(QTreeWidget *tree, const QString &caption)
{
    QTreeWidgetItem *item = node(tree, caption);
    QVERIFY2(item, qPrintable(caption));
    // The rectangle is in the viewport's coordinates, so the click goes to the viewport and not to
    // the tree. The node has to be visible, because a hidden one has an empty rectangle.
    const QRect rect = tree->visualItemRect(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace

class TestFormZW_JzpzMB : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterAccounting(); }

    // Two templates added before one save get the next two codes and are both stored; a typed
    // code that exists is refused and the old one stays.
    void addAndSave()
    {
        Fixture f;
        TFormZW_JzpzMB window(nullptr);
        windowtests::showActive(window);
        windowtests::click(window, "tbADD");
        windowtests::typeIntoCell(window.DBGridEh1, "MC", "水电");
        windowtests::click(window, "tbADD");
        windowtests::typeIntoCell(window.DBGridEh1, "MC", "电话");
        // The highest stored code is 03. The first new template took 04 while still unsaved, so
        // the numbering has to count unsaved rows to arrive at 05 here.
        QCOMPARE(window.SQL_ZB["BM"].asString(), QString("05"));
        f.set.ui().clear();
        windowtests::typeIntoCell(window.DBGridEh1, "BM", "01");
        QCOMPARE(f.set.ui().texts(), QStringList{"该编码已存在!"});
        // The refused entry is rolled back to the code the row had, so the save below still stores
        // it as 05.
        QCOMPARE(window.SQL_ZB["BM"].asString(), QString("05"));
        f.set.ui().clear();
        windowtests::click(window, "tbSave");
        QCOMPARE(f.set.ui().texts(), QStringList{"保存成功！"});
        QCOMPARE(f.set.scalar("select MC from BM_PZMB where BM='04'").toString(), QString("水电"));
        QCOMPARE(f.set.scalar("select MC from BM_PZMB where BM='05'").toString(), QString("电话"));
    }

    // A template deleted and the window closed without saving keeps its lines; saved, both go.
    void deleteTemplate_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::newRow("closed unsaved") << false;
        QTest::newRow("saved") << true;
    }
    void deleteTemplate()
    {
        QFETCH(bool, saved);
        Fixture f;
        {
            // The inner scope destroys the window before the rows are counted, so the counts show
            // what was really written.
            TFormZW_JzpzMB window(nullptr);
            windowtests::showActive(window);
            QCOMPARE(window.SQL_MX.recordCount(), 2); // 房租's lines
            // Answers the question about the deletion; without a save, that deletion stays inside
            // the window.
            f.set.ui().answer(ui::Answer::Yes);
            windowtests::click(window, "tbDelete");
            if (saved)
                windowtests::click(window, "tbSave");
            f.set.ui().answer(ui::Answer::Yes); // leave without saving
            window.close();
        }
        // Template and lines go together: 1 template with 2 lines if closed unsaved, 0 and 0 if
        // saved. A mixed result would mean lines without their template or the reverse.
        QCOMPARE(f.count("select count(*) from BM_PZMB where BM='01'"), saved ? 0 : 1);
        QCOMPARE(f.count("select count(*) from JZPZ_MB where BM='01'"), saved ? 0 : 2);
    }

    // The tree lists the enabled templates; applying one replaces the voucher's lines, whose totals
    // then refuse the save until balanced; a template without lines asks nothing.
    void applyFromTree()
    {
        Fixture f;
        std::unique_ptr<TFormZW_Jzpz> window(qobject_cast<TFormZW_Jzpz *>(ShowChildWindow("TFormZW_Jzpz")));
        QVERIFY(window);
        windowtests::showActive(*window);
        QVERIFY(node(window->tv_MB, "房租") && node(window->tv_MB, "空模板") && !node(window->tv_MB, "停用"));
        windowtests::click(*window, "tbADD");
        // The + is pressed after the first and second line but not the third, which gives three
        // lines with no empty one at the end.
        for (int i = 0; i < 3; ++i) {
            windowtests::typeIntoCell(window->DBGridEh1, "ZY", "旧行");
            if (i < 2)
                for (QToolButton *button : window->findChildren<QToolButton *>())
                    if (button->text() == "+")
                        button->click();
        }
        QCOMPARE(window->SQL_MX.recordCount(), 3);
        f.set.ui().clear();
        clickNode(window->tv_MB, "空模板");
        // With no lines to bring in, the template raises no question and the voucher keeps its
        // three lines.
        QVERIFY(f.set.ui().texts().isEmpty());
        QCOMPARE(window->SQL_MX.recordCount(), 3);

        f.set.ui().answer(ui::Answer::Yes);
        clickNode(window->tv_MB, "房租");
        QCOMPARE(f.set.ui().texts(), QStringList{"您确信要使用[房租]模板吗?"});
        // The template's two lines replace the three typed ones; added to them they would make
        // five.
        QCOMPARE(window->SQL_MX.recordCount(), 2);
        // The summary comes from the template's header, as its lines store none.
        QCOMPARE(window->SQL_MX["ZY"].asString(), QString("付房租"));
        QCOMPARE(window->DBGridEh1->footerText(window->DBGridEh1->columnOf("JFJE")).trimmed(), QString("100.00"));
        f.set.ui().clear();
        windowtests::click(*window, "tbSave");
        QCOMPARE(f.set.ui().texts(), QStringList{"借方和贷方金额合计不相等！"});
        // Appends 100 - 60 = 40 as a credit line without an account, so one is typed into that
        // line before the save.
        window->btBalance->click();
        windowtests::typeIntoCell(window->DBGridEh1, "KMBM", "1001");
        f.set.ui().clear();
        windowtests::click(*window, "tbSave");
        QCOMPARE(f.set.ui().texts(), QStringList{"保存成功！"});
        if (!testing::ScreenshotFolder().isEmpty())
            QVERIFY(testing::SaveScreenshot(*window, "FormZW_Jzpz_templates"));
    }
};

QTEST_MAIN(TestFormZW_JzpzMB)
#include "tst_formzw_jzpzmb.moc"
