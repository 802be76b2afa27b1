/*
 * Drives the exchange window with simulated clicks and keys on a SQLite account set and checks
 * what the operator sees, what the set's dictionary stores and what the exported file holds.
 * CurrentAccountSetType decides which two of the four pages appear, 0 for a head office and 1 for
 * a store, so a test sets it before it makes the window. Ticks in the table list live in GG_TB_ZB,
 * while the other choices are kept apart from the window and read back by the next one. Messages
 * and file choices go through set.ui(), which records the texts and supplies prepared answers.
 */
#include "accountsets/ExchangeFiles.h"
#include "accountsets/TableTransfer.h"
#include "accountsets/forms/FormZT_JK.h"
#include "core/DataModule.h"
#include "platform/grid/DataGrid.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/Screenshots.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

QList<int> visiblePages(const TFormZT_JK &window)
{
    // Hidden tabs still count, so the page numbers 0 to 3 stay the same for either set type.
    QList<int> pages;
    for (int page = 0; page < window.PageControl1->count(); ++page)
        if (window.PageControl1->isTabVisible(page))
            pages << page;
    return pages;
}

// Clicks the tick cell of the listed table.
bool clickTick(TFormZT_JK &window, const QString &table)
{
    if (!window.SQL_TB.locate("TableName", {table}))
        return false;
    // locate moves the list to the record, and recNo counts from 1 while the rows of the model
    // count from 0.
    const int row = window.SQL_TB.recNo() - 1;
    // The tick is in column 2. visualRect gives viewport coordinates, which is why the click goes
    // to the viewport and not to the grid.
    const QPoint cell = window.DBGridEh1->visualRect(window.DBGridEh1->model()->index(row, 2)).center();
    QTest::mouseClick(window.DBGridEh1->viewport(), Qt::LeftButton, {}, cell);
    return true;
}

// Clicks a check box on its box, as the operator does.
void clickBox(QCheckBox *box)
{
    // The point lies near the left edge, on the box itself. The middle of a wide check box can
    // fall beside its text, where a click does nothing.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

QString tickOf(testing::AccountSet &set, const QString &table)
{
    // An empty IsExecute comes back as an empty string, which differs from the stored "F".
    return set.scalar("select IsExecute from GG_TB_ZB where TableName=:t", {{"t", table}}).toString();
}

} // namespace

class TestFormZT_JK : public QObject {
    Q_OBJECT

private slots:
    void pagesOfTheSetType_data()
    {
        // A stored page that belongs to the other set type falls back to the first page of the
        // current type: a store with 0 stored opens page 2, a head office with 3 stored opens page
        // 0. A stored page of the own type is kept.
        QTest::addColumn<int>("setType");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("title");
        QTest::newRow("store set, head-office page stored") << 1 << 0 << 2 << "<<1.门店导出业务数据>>功能相关表：";
        QTest::newRow("store set, its second page") << 1 << 3 << 3 << "<<2.门店接收总店基础数据>>功能相关表：";
        QTest::newRow("head office, store page stored") << 0 << 3 << 0 << "<<1.总店接收门店业务数据>>功能相关表：";
        QTest::newRow("head office, its second page") << 0 << 1 << 1 << "<<2.总店导出基础数据>>功能相关表：";
    }
    void pagesOfTheSetType()
    {
        QFETCH(int, setType);
        QFETCH(int, stored);
        QFETCH(int, shown);
        QFETCH(QString, title);
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        CurrentAccountSetType = setType;
        // Both the set type and the stored page must be in place before the window is made, as it
        // picks its page from them.
        DefaultIni->writeInteger("JK", "ActivePageIndex", stored);
        TFormZT_JK window;
        window.show();
        QCOMPARE(window.PageControl1->currentIndex(), shown);
        QCOMPARE(visiblePages(window), setType == 0 ? QList<int>({0, 1}) : QList<int>({2, 3}));
        QCOMPARE(window.Panel_Tables->title(), title);
        // Pages 0 and 2 deal with documents, pages 1 and 3 with base data, and the list holds one
        // group without the other.
        const bool documents = shown == 0 || shown == 2;
        QVERIFY(window.SQL_TB.locate("TableName", {documents ? "XSD_ZB" : "BM_SP"}));
        QVERIFY(!window.SQL_TB.locate("TableName", {documents ? "BM_SP" : "XSD_ZB"}));
        CurrentAccountSetType = 0;
    }

    // Showing a page stores "F" for an empty tick and the bill name as the description; the
    // ticks and the window's choices outlive the window.
    void listAndChoicesAreKept()
    {
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        CurrentAccountSetType = 1;
        // An empty tick and an outdated description are the two values that showing the page has
        // to put right.
        QVERIFY(set.connection().exec("update GG_TB_ZB set IsExecute=null, DisplayName='旧说明' where TableName='XSD_ZB'"));
        {
            TFormZT_JK window;
            window.show();
            QCOMPARE(tickOf(set, "XSD_ZB"), QString("F"));
            QCOMPARE(set.scalar("select DisplayName from GG_TB_ZB where TableName='XSD_ZB'").toString(), QString("销售出库单"));
            QVERIFY(clickTick(window, "XSD_ZB"));
            QVERIFY(clickTick(window, "CZD_ZB")); // moving on stores the first row's tick
            window.Edit_File3->setText("/srv/exchange/a.db");
            window.CheckBox_wldw_export->setChecked(false);
            window.PageControl1->setCurrentIndex(TFormZT_JK::BaseReceive);
            // The inner block ends right after this key, so the first window is gone before the
            // stored values are read and the second window is made.
            QTest::keyClick(&window, Qt::Key_Escape);
        }
        QCOMPARE(tickOf(set, "XSD_ZB"), QString("T"));
        QCOMPARE(tickOf(set, "CZD_ZB"), QString("T"));
        // This window is never shown, so the choices checked below are already loaded by its
        // constructor.
        TFormZT_JK again;
        QCOMPARE(again.PageControl1->currentIndex(), int(TFormZT_JK::BaseReceive));
        QCOMPARE(again.Edit_File3->text(), QString("/srv/exchange/a.db"));
        QVERIFY(!again.CheckBox_wldw_export->isChecked());
        // This box and Edit_File4 were not touched in the first window, so they hold their
        // defaults.
        QVERIFY(again.CheckBox_tjd_import->isChecked());
        QCOMPARE(again.Edit_File4->text(), DefaultBaseDataFile());
        CurrentAccountSetType = 0;
    }

    void laterOperationsSayNotProvided_data()
    {
        QTest::addColumn<int>("setType");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("button");
        // The row name is the caption of the button, the last column its member name. Each page
        // number must be one that the set type shows.
        QTest::newRow("接收[&R]") << 0 << 0 << "BitBtn11";
        QTest::newRow("自动上传[&A]") << 1 << 2 << "BitBtn32";
        QTest::newRow("接收[&I]") << 1 << 3 << "BitBtn41";
        QTest::newRow("自动下载[&A]") << 1 << 3 << "BitBtn42";
    }
    void laterOperationsSayNotProvided()
    {
        QFETCH(int, setType);
        QFETCH(int, page);
        QFETCH(QString, button);
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        CurrentAccountSetType = setType;
        TFormZT_JK window;
        window.show();
        window.PageControl1->setCurrentIndex(page);
        // BitBtn42 is the fallback for any name not listed, so a further button needs a branch of
        // its own here.
        QPushButton *pressed = button == "BitBtn11" ? window.BitBtn11 : button == "BitBtn32" ? window.BitBtn32
                             : button == "BitBtn41" ? window.BitBtn41 : window.BitBtn42;
        QTest::mouseClick(pressed, Qt::LeftButton);
        // The whole list of texts is compared, so a second message would fail the test too.
        QCOMPARE(set.ui().texts(), QStringList{"该功能尚未提供。"});
        CurrentAccountSetType = 0;
    }

    // The head office exports its goods through the page's controls, and the file holds them.
    void headOfficeExportsBaseData()
    {
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        CurrentAccountSetType = 0;
        for (const auto &[bm, mc] : {std::pair{"001", "矿泉水"}, std::pair{"002", "面包"}, std::pair{"003", "牛奶"}})
            set.insert("BM_SP", {{"BM", bm}, {"MC", mc}});
        // One table is ticked beforehand so that clearing all ticks has something to clear.
        QVERIFY(set.connection().exec("update GG_TB_ZB set IsExecute='T' where TableName='BM_SPLB'"));
        TFormZT_JK window;
        window.show();
        window.PageControl1->setCurrentIndex(TFormZT_JK::BaseExport);
        QCOMPARE(window.Panel_Tables->title(), QString("<<2.总店导出基础数据>>功能相关表："));
        QVERIFY(window.CheckBox1->isChecked());
        clickBox(window.CheckBox1); // clears every tick
        // The count is read from the set, so the click must have stored the cleared ticks without
        // the window being closed.
        QCOMPARE(set.scalar("select count(*) from GG_TB_ZB where IsExecute='T'").toInt(), 0);
        QVERIFY(clickTick(window, "BM_SP"));
        // The click takes the tick off, and the file checked below therefore has no TJD_ZB.
        clickBox(window.CheckBox_tjd_export);
        const QString path = DefaultTransferFolder() + "/总店.db";
        // The answer for the file dialog must be ready before the click on Image2 that asks for
        // it.
        set.ui().file(path);
        QTest::mouseClick(window.Image2, Qt::LeftButton);
        QCOMPARE(window.Edit_File2->text(), path);
        QTest::mouseClick(window.BitBtn21, Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("导出成功！"));
        // The memo entries are joined by line breaks, and the empty entry that closes the section
        // gives the break at the end.
        QCOMPARE(window.Memo2->toPlainText(), QString("商品资料: 3 条\n"));
        QVERIFY(!window.CheckBox1->isChecked());
        QVERIFY(testing::SaveScreenshot(window, "FormZT_JK"));

        db::Connection file;
        VERIFY_OK(OpenExchangeFile(file, path));
        // The inner select sorts by BM before the names are joined, which fixes their order as
        // 001, 002, 003.
        QCOMPARE(file.scalar("select group_concat(MC, ',') from (select MC from BM_SP order by BM)").toString(), QString("矿泉水,面包,牛奶"));
        QVERIFY(!file.tableExists("TJD_ZB"));

        // A file box emptied keeps the memo of the last export: the check comes first.
        window.Edit_File2->clear();
        QTest::mouseClick(window.BitBtn21, Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("[导出数据文件]还没有填写！"));
        QCOMPARE(window.Memo2->toPlainText(), QString("商品资料: 3 条\n"));
    }

    // A store's export through its page: the memo is emptied before the checks.
    void storeExportsBusinessData()
    {
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        CurrentAccountSetType = 1;
        // The sale is dated today because the test leaves the window's own date range as it opens.
        set.insert("XSD_ZB", {{"ID", "X1"}, {"RQ", QDateTime(ServerToday, QTime(9, 0))}, {"SH", "T"}});
        set.insert("XSD_MX", {{"ID", "X1"}, {"XH", 1}, {"SPBM", "001"}});
        TFormZT_JK window;
        window.show();
        // The proposed file name depends on the operator's department.
        QCOMPARE(window.Edit_File3->text(), DefaultBusinessDataFile(CurrentOperatorDept));
        // As on the head office's page, this clears the ticks, so the sale table ticked next is
        // the only one exported.
        clickBox(window.CheckBox1);
        QVERIFY(clickTick(window, "XSD_ZB"));
        QTest::mouseClick(window.BitBtn31, Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("导出成功！"));
        QCOMPARE(window.Memo3->toPlainText(), QString("销售出库单: 1 条\n"));
        window.Edit_File3->setText("/no/such/folder/b.db");
        QTest::mouseClick(window.BitBtn31, Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("导出数据文件位置[/no/such/folder]不存在。请重新设置！"));
        // Unlike the base data page, which keeps its last memo when the path is refused, this page
        // is left with an empty one.
        QVERIFY(window.Memo3->toPlainText().isEmpty());
        CurrentAccountSetType = 0;
    }
};

// Widgets need a QApplication, which this macro creates when the widgets module is in use.
QTEST_MAIN(TestFormZT_JK)
#include "tst_formzt_jk.moc"
