// The preparation sheet and the missed-goods list driven offscreen through their controls on both
// database kinds: scans into the barcode box, counts typed into the quantity box, a goods code
// typed into the grid, 保存, 查看漏盘商品 and 汇总, the device import, and the close question.
#include "inventory/forms/FormKC_LPMX.h"
#include "inventory/forms/FormKC_Pdzbb.h"
#include "masterdata/tests/WindowDriving.h"

#include "platform/files/Workbook.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// The shipped department 01 and its warehouse 010101; goods A and B in stock there, C not counted.
struct Fixture {
    explicit Fixture(int kind) : set(kind, testing::BaseData::Formal)
    {
        int n = 0;
        for (const char *code : {"A", "B", "C"}) {
            const QString goods = QLatin1String(code);
            set.insert("BM_SP", {{"BM", goods}, {"TM", QString("690" + goods)}, {"MC", QString("商品" + goods)}, {"JP", QString("SP" + goods)},
                                 {"LB", "01"}, {"QY_FLAG", "T"}});
            // Braced lists are evaluated from left to right, so KYSL gets the n just raised for
            // KCSL: A has 1, B 2 and C 3.
            set.insert("KC_KCDTB", {{"BMBM", "01"}, {"CKBM", "010101"}, {"SPBM", goods}, {"KCSL", ++n}, {"KYSL", n},
                                    {"KCJE", 0}, {"CBJJ", 0}, {"JCSL", 0}, {"JRSL", 0}, {"YDSL", 0}});
        }
        // A second barcode for A, beside the 690A of its goods row.
        set.insert("SP_YPDM", {{"SPTM", "EXTRA-A"}, {"SPBM", "A"}});
    }
    std::unique_ptr<TFormKC_Pdzbb> open()
    {
        // The window gets no parent, so the returned pointer is its sole owner.
        std::unique_ptr<TFormKC_Pdzbb> window(TFormKC_Pdzbb::CreateForWarehouse(nullptr, "一号仓", "010101", "总店", "01"));
        windowtests::showActive(*window);
        return window;
    }
    // Reads the saved sheet from the database, whereas shown() reads the window. Comparing the two
    // tells saved counts from unsaved ones.
    QStringList stored()
    {
        QStringList rows;
        (void)set.connection().forEachRow("select XH, SPBM, SPSL from PDD_FB where CKBM='010101' order by XH", {}, [&](const db::Row &row) {
            rows << QString("%1 %2 %3").arg(row.value(0).toInt()).arg(row.value(1).toString()).arg(row.value(2).toDouble());
        });
        return rows;
    }
    testing::AccountSet set;
};

// Return ends the barcode as a scanner would, and one scan counts one piece.
void scan(TFormKC_Pdzbb &window, const QString &barcode)
{
    window.Edit_Codebar->setFocus();
    QTest::keyClicks(window.Edit_Codebar, barcode);
    QTest::keyClick(window.Edit_Codebar, Qt::Key_Return);
}

// Types into the quantity box and leaves it with Tab, as a user does.
void typeQuantity(TFormKC_Pdzbb &window, const QString &text)
{
    window.Edit_SL->setFocus();
    // Lets whatever the focus change queued run before the text is selected, so that the typed
    // number replaces the old one.
    QApplication::processEvents();
    window.Edit_SL->selectAll();
    QTest::keyClicks(window.Edit_SL, text);
    QTest::keyClick(window.Edit_SL, Qt::Key_Tab);
    QApplication::processEvents();
}

// Walks the sheet by record number, starting at 1, and so leaves the last row current. Callers
// that read a field or type a quantity afterwards work on that row. A null count shows as "-".
QStringList shown(db::Dataset &sheet)
{
    QStringList rows;
    for (int row = 1; row <= sheet.recordCount(); ++row) {
        sheet.setRecNo(row);
        rows << sheet["SPBM"].asString() + " " + (sheet["SPSL"].isNull() ? QString("-") : QString::number(sheet["SPSL"].asFloat()));
    }
    return rows;
}

} // namespace

// The windows come from their own factory and not by class name, so no module is registered here.
class TestFormKC_Pdzbb : public QObject {
    Q_OBJECT
private slots:
    void countAndList_data()
    {
        QTest::addColumn<int>("kind");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)})
            QTest::newRow(kind == db::SQLite ? "sqlite" : "postgresql") << kind;
    }
    void countAndList()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        std::unique_ptr<TFormKC_Pdzbb> window = f.open();
        QCOMPARE(window->windowTitle(), QString("登记盘点准备表  [ 部门：总店 ] [ 仓库：一号仓 ]"));
        f.set.ui().clear();
        windowtests::click(*window, "tbHotKey");
        QCOMPARE(f.set.ui().texts(), QStringList{"F1-输入焦点定位[商品编码] F2-输入焦点定位[商品条码] F3-选择商品 F4-搜索商品"});
        QTest::keyClick(window->DBGridEh1, Qt::Key_F2);
        QVERIFY(window->Edit_Codebar->hasFocus());
        for (int i = 0; i < 3; ++i)
            scan(*window, "690A");
        QCOMPARE(shown(window->SQL_ZB), QStringList{"A 3"});
        // The other barcode leads to the same goods, so it raises A's row to 4 and adds no second
        // one.
        scan(*window, "EXTRA-A");
        QCOMPARE(shown(window->SQL_ZB), QStringList{"A 4"});
        QVERIFY(window->Edit_Codebar->text().isEmpty());
        QVERIFY(window->Edit_Codebar->hasFocus());

        scan(*window, "690B");
        QCOMPARE(window->Edit_SL->text(), QString("1"));
        // A typed quantity replaces the count of 1, while the scan after it adds to the 12 and
        // makes 13.
        typeQuantity(*window, "12");
        QCOMPARE(shown(window->SQL_ZB), (QStringList{"A 4", "B 12"}));
        // The focus returns to the barcode box with a delay, so the check waits for it.
        QTRY_VERIFY(window->Edit_Codebar->hasFocus());
        scan(*window, "690B");
        QCOMPARE(shown(window->SQL_ZB), (QStringList{"A 4", "B 13"}));

        f.set.ui().clear();
        typeQuantity(*window, "1234567890123");
        QCOMPARE(f.set.ui().texts(), QStringList{"对于[数量]的值[1234567890123],其整数部分超出允许范围！"});
        // The refused number leaves 1 in the box and B's 13 untouched, and the focus comes back
        // here for another try.
        QCOMPARE(window->Edit_SL->text(), QString("1"));
        QTRY_VERIFY(window->Edit_SL->hasFocus());
        QCOMPARE(shown(window->SQL_ZB), (QStringList{"A 4", "B 13"}));

        f.set.ui().clear();
        windowtests::click(*window, "tbSave");
        QCOMPARE(f.set.ui().texts(), QStringList{"保存成功！"});
        QCOMPARE(f.stored(), (QStringList{"1 A 4", "2 B 13"}));

        // The missed goods: empty until 汇总, then C.
        QStringList listed;
        // Queued before the click because the list is modal: the click does not return until the
        // list closes, so this runs inside the list's own event loop.
        QTimer::singleShot(0, [&] {
            auto *list = qobject_cast<TFormKC_LPMX *>(QApplication::activeModalWidget());
            QVERIFY(list);
            // -1 stands for a query not opened yet, to tell it apart from one that ran and found
            // nothing.
            listed << QString::number(list->SQL_LPMX.isActive() ? list->SQL_LPMX.recordCount() : -1);
            list->tbHZ->click();
            listed << QString::number(list->SQL_LPMX.recordCount());
            (void)testing::SaveScreenshot(*list, "FormKC_LPMX");
            // Closes the list, without which the click below would never return.
            list->reject();
        });
        window->BitBtn3->click();
        QCOMPARE(listed, (QStringList{"-1", "1"}));
        windowtests::showActive(*window);

        // A goods code typed into a new row's cell: the goods without a count.
        windowtests::click(*window, "navInsert");
        // SPC is C's JP initials; they match one goods, so the row takes C without a choice.
        windowtests::typeIntoCell(window->DBGridEh1, "SPBM", "SPC");
        QCOMPARE(shown(window->SQL_ZB), (QStringList{"A 4", "B 13", "C -"}));
        // Reads the row shown() stopped on, which is C; its XH continues after 1 and 2.
        QCOMPARE(window->SQL_ZB["XH"].asInteger(), 3);
        windowtests::click(*window, "tbSave");
        // The count the window shows as "-" reads back from the table as 0.
        QCOMPARE(f.stored(), (QStringList{"1 A 4", "2 B 13", "3 C 0"}));
        (void)testing::SaveScreenshot(*window, "FormKC_Pdzbb");

        // The answer is set before the click, since the question is asked while the click is still
        // running.
        f.set.ui().answer(ui::Answer::Yes);
        window->BitBtn1->click();
        QVERIFY(window->SQL_ZB.isEmpty());
        f.set.ui().clear();
        window->tbExit->click(); // the question's default No keeps the window
        QCOMPARE(f.set.ui().texts(), QStringList{"数据还没有保存，您确信要退出吗？"});
        QVERIFY(window->isVisible());
        f.set.ui().answer(ui::Answer::Yes);
        window->tbExit->click();
        QVERIFY(!window->isVisible());
        // Emptying the sheet and leaving without a save touched the window alone; the stored rows
        // are the ones saved earlier.
        QCOMPARE(f.stored(), (QStringList{"1 A 4", "2 B 13", "3 C 0"}));
    }

    void deviceImportInWindow()
    {
        Fixture f(db::SQLite);
        QTemporaryDir dir;
        files::RecordSet device;
        device.fields = {{"条码"}, {"数量"}};
        // An empty or zero quantity counts as one piece and rows of the same goods add up: A is 1
        // + 5 = 6 and B is 1.
        device.rows = {{"690A", {}}, {"690A", 5.0}, {"690B", 0.0}};
        VERIFY_OK(files::writeWorkbookFile(dir.filePath("pd.xlsx"), device, "Sheet1"));
        std::unique_ptr<TFormKC_Pdzbb> window = f.open();
        scan(*window, "690C");
        windowtests::click(*window, "tbSave");
        f.set.ui().file(dir.filePath("pd.xlsx"));
        window->BitBtn2->click();
        // The import replaces what the window held: the C scanned before it is gone.
        QCOMPARE(shown(window->SQL_ZB), (QStringList{"A 6", "B 1"}));
        QCOMPARE(f.stored(), QStringList{"1 C 1"}); // the import changes the window only
        f.set.ui().answer(ui::Answer::Yes);
        window->tbExit->click();
        window = f.open();
        // A window opened afresh loads the stored sheet, so C returns and the discarded import
        // does not.
        QCOMPARE(shown(window->SQL_ZB), QStringList{"C 1"});
    }
};

QTEST_MAIN(TestFormKC_Pdzbb)
#include "tst_formkc_pdzbb.moc"
