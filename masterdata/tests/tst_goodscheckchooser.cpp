/*
 * Tests two windows over goods and documents. CheckGoodsData builds a text report of orphaned
 * goods codes and duplicated barcodes, and TFormCheckError shows it with a progress bar.
 * TFormCX_CKDJ lists documents into a dataset owned by the caller, narrowed by period, department,
 * partner and approval, and hands back the number chosen. The fixtures are built so that each
 * excluded record fails for one known reason. ServerToday, CostHidden and the stored partner limit
 * are shared state, so they are set before a chooser is constructed.
 */
#include "core/Settings.h"
#include "masterdata/GoodsDataCheck.h"
#include "masterdata/forms/MasterDataModule.h"
#include "masterdata/ProductRules.h"
#include "masterdata/ReferenceDocRules.h"
#include "masterdata/forms/FormCX_CKDJ.h"
#include "masterdata/forms/FormCheckError.h"
#include "masterdata/tests/OrganisationFixture.h"
#include "masterdata/tests/WindowDriving.h"
#include "testing/Compare.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTimer>

namespace {

using windowtests::click;
using windowtests::showActive;

// Goods with the barcode 690 twice, 691 once, two empty and one null barcode; a table of lines
// with names (orphan X1 twice) and one without (Y1 twice, Y2); a dictionary row of a missing
// table and one of a name that is no identifier.
void fillGoodsData(testing::AccountSet &set)
{
    // The dictionary comes first, because the rows added further down extend it with the test's
    // own tables.
    organisationtests::storeDictionary(set);
    // B is inserted before A although the report lists A first, so the expected text also pins the
    // order by code. The first element alone spells out std::pair; the loop takes the element type
    // from it and the braced ones convert to it.
    for (const auto &[code, barcode] : {std::pair{"B", QVariant("690")}, {"A", QVariant("690")}, {"C", QVariant()},
                                        {"D", QVariant("")}, {"E", QVariant("")}, {"F", QVariant("691")}})
        set.insert("BM_SP", {{"BM", QString(code)}, {"MC", QString(QString("商品") + code)}, {"TM", barcode}});
    db::Connection &c = set.connection();
    // Line tables of the test's own: the chooser reads any table the dictionary copy names, with or without a name column.
    QVERIFY(c.exec("create table TST_NAMED (SPBM varchar(30), SPMC varchar(50))"));
    QVERIFY(c.exec("create table TST_PLAIN (SPBM varchar(30))"));
    // The two tables were created by plain SQL, so what the connection remembers of the schema is
    // dropped before they are used.
    c.invalidateSchema();
    // The increment comes before use, so the five rows get XH 901 to 905.
    int position = 900;
    for (const auto &[table, column] : {std::pair{"TST_NAMED", "SPBM"}, {"TST_NAMED", "SPMC"}, {"TST_PLAIN", "SPBM"},
                                        {"TST_MISSING", "SPBM"}, {"BM_SP;DROP", "SPBM"}})
        set.insert("GG_TB_MX", {{"TableName", table}, {"XH", ++position}, {"MC", column}, {"LX", "varchar"}, {"KD", 30}});
    // TST_NAMED alone gets a display name here; TST_PLAIN has none and is therefore reported under
    // its table name.
    set.insert("GG_TB_ZB", {{"TableName", "TST_NAMED"}, {"DisplayName", "有名明细"}, {"ID", "T1"}});
    // A is in BM_SP, as is F in the next loop, so both must be missing from the report. X1 and Y1
    // are stored twice and expected once.
    for (const auto &[code, name] : {std::pair{"X1", "甲"}, {"X1", "甲"}, {"A", "商品A"}})
        set.insert("TST_NAMED", {{"SPBM", code}, {"SPMC", name}});
    for (const char *code : {"Y1", "Y1", "Y2", "F"})
        set.insert("TST_PLAIN", {{"SPBM", code}});
}

// The comparison is exact, blanks included. A line holding a single space opens each section,
// orphan lines put one space between code and name, and duplicate lines put two between their
// parts. TST_MISSING and BM_SP;DROP leave no line at all, and neither does barcode 691, which
// occurs once.
const QStringList ExpectedReport = {
    " ", "=>在[有名明细]有，在[商品编码表]不存在的商品：", "商品编码：X1 商品名称：甲",
    " ", "=>在[TST_PLAIN]有，在[商品编码表]不存在的商品：", "商品编码：Y1", "商品编码：Y2",
    " ", "=>在[商品编码表]中[条码]重复的商品：", "商品编码：A  商品名称：商品A  商品条码：690",
    "商品编码：B  商品名称：商品B  商品条码：690"};

// Receipts of the period: R1 (0101, G1) and R2 (the section 010101, G2) approved today, R3 today
// but not approved, R4 of a department outside the operator's, R5 ten days back; a delivery of
// 0101; transfers sent by 0101 and by 02.
void fillDocuments(testing::AccountSet &set)
{
    organisationtests::fillOrganisation(set);
    // Fixing the server's date makes the chooser's starting period predictable: R1 to R4 fall on
    // 10 May 2024 and R5 on 30 April.
    ServerToday = QDate(2024, 5, 10);
    // The documents carry a time of 15:30, so a period ending today has to cover the whole day;
    // comparing with midnight would lose them.
    const QDateTime today(ServerToday, QTime(15, 30));
    for (const auto &[id, dept, partner, approved, at] :
         {std::tuple{"R1", "0101", "G1", "T", today}, {"R2", "010101", "G2", "T", today}, {"R3", "0101", "G1", "F", today},
          {"R4", "02", "G1", "T", today}, {"R5", "0101", "G1", "T", today.addDays(-10)}})
        set.insert("RKD_ZB", {{"ID", id}, {"BMBM", dept}, {"DWBM", partner}, {"SH", approved}, {"RQ", at}, {"ZJE", 100}});
    set.insert("XSD_ZB", {{"ID", "X1"}, {"BMBM", "0101"}, {"DWBM", "K1"}, {"SH", "T"}, {"RQ", today}, {"ZJE", 50}});
    set.insert("XSD_ZB", {{"ID", "X2"}, {"BMBM", "0101"}, {"DWBM", "K1"}, {"SH", "F"}, {"RQ", today}, {"ZJE", 60}});
    set.insert("DBD_ZB", {{"ID", "D1"}, {"DCBMBM", "0101"}, {"SH", "T"}, {"RQ", today}});
    set.insert("DBD_ZB", {{"ID", "D2"}, {"DCBMBM", "02"}, {"SH", "T"}, {"RQ", today}});
    // The last argument lists the operator's departments. 02 is not among them, which is what
    // keeps R4 and D2 out of the lists.
    set.loginEmployee("010101", "张三", {}, {}, {}, "'01','0101','010101'");
}

// A closed dataset gives an empty list, just like an open one without rows; tests that care about
// the difference check isActive() themselves. The order of the rows is kept, so comparisons cover
// sorting too.
QStringList listed(db::Dataset &header)
{
    QStringList ids;
    if (!header.isActive())
        return ids;
    for (int row = 0; row < header.recordCount(); ++row)
        ids << header.valueAt(row, header.fieldIndex("ID")).toString();
    return ids;
}

// The search starts on Return. The box is not emptied here, so a caller that searches twice clears
// it where the old text would get in the way.
void searchNumber(TFormCX_CKDJ &chooser, const QString &number)
{
    chooser.numberBox()->setFocus();
    QTest::keyClicks(chooser.numberBox(), number);
    QTest::keyClick(chooser.numberBox(), Qt::Key_Return);
}

} // namespace

class TestGoodsCheckChooser : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerMasterData(); }
    void cleanup() { CostHidden = false; }

    // Orphaned codes once per table (named where the table has SPMC), duplicated barcodes by
    // barcode without the empty and null ones; twice the same report, nothing written.
    void goodsCheck_data() { testing::addKindRows(); }
    void goodsCheck()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillGoodsData(set);
        // Three counts added into one number, taken before and after, show that the check neither
        // adds nor removes goods or lines.
        const QString rows = "select (select count(*) from BM_SP) + (select count(*) from TST_NAMED) + (select count(*) from TST_PLAIN)";
        const int before = set.scalar(rows).toInt();
        int lastDone = 0, total = 0;
        // Progress has to rise by exactly one per call, starting at 1, and end on the total; a
        // skipped or repeated step fails inside the callback.
        const Result<QStringList> report = CheckGoodsData(set.connection(), [&](int done, int of) {
            QCOMPARE(done, lastDone + 1);
            lastDone = done;
            total = of;
        });
        VERIFY_OK(report.outcome());
        QCOMPARE(report.value(), ExpectedReport);
        QCOMPARE(lastDone, total);
        QVERIFY(total >= 5);
        QCOMPARE(CheckGoodsData(set.connection()).value(), ExpectedReport);
        QCOMPARE(set.scalar(rows).toInt(), before);
        // Depth 0 means that the check has left no transaction open on the connection, which later
        // work on it would otherwise join.
        QCOMPARE(set.connection().transactionDepth(), 0);
    }

    // The window through its button and through the goods master's seam.
    void checkWindow_data() { testing::addKindRows(); }
    void checkWindow()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillGoodsData(set);
        {
            TFormCheckError window;
            showActive(window);
            click(window, "tbCheck");
            QCOMPARE(set.ui().lastText(), QString("检测完成！"));
            QCOMPARE(window.report()->toPlainText(), ExpectedReport.join('\n'));
            QCOMPARE(window.progress()->value(), window.progress()->maximum());
            click(window, "tbPrint");
        }
        // With the lines gone there are no orphans, and setting TM to the code makes the barcodes
        // differ, so the report must be empty, without any section heading.
        set.connection().exec("delete from TST_NAMED");
        set.connection().exec("delete from TST_PLAIN");
        set.connection().exec("update BM_SP set TM=BM");
        QString shown;
        // RunPicker does not return while its window is open. The zero timer is therefore queued
        // beforehand and fires in the window's event loop, where it runs the check, keeps the text
        // and closes the window with reject().
        QTimer::singleShot(0, [&shown] {
            auto *window = qobject_cast<TFormCheckError *>(QApplication::activeModalWidget());
            QVERIFY(window);
            window->check();
            shown = window->report()->toPlainText();
            window->reject();
        });
        RunPicker(GoodsDataCheck, NoQuery{}, nullptr);
        QCOMPARE(shown, QString());
        QCOMPARE(set.ui().lastText(), QString("检测完成！"));
    }

    // The list: approved documents of the period in the operator's departments under "%", a
    // store with its sections; the number search finds an unapproved one but keeps the scope;
    // no purchase totals without the cost right, sales totals still; transfers by the sending
    // department.
    void chooserLists_data() { testing::addKindRows(); }
    void chooserLists()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillDocuments(set);
        CostHidden = true;
        db::Dataset receipts(&set.connection());
        {
            // The braces give mode, dataset, title, document table, partner and department. In
            // mode 1 the number box is hidden; mode 0 offers it beside the list.
            TFormCX_CKDJ chooser(nullptr, {1, &receipts, "采购入库单", "RKD_ZB", {}, {}});
            showActive(chooser);
            QCOMPARE(chooser.windowTitle(), QString("参考单据 - 采购入库单"));
            QVERIFY(!chooser.numberBox()->isVisible());
            QCOMPARE(chooser.departmentBox()->currentData().toString(), QString("%"));
            QVERIFY(chooser.departmentBox()->findData("010101") < 0); // sections are left out
            // R3 is missing as unapproved, R4 for its department 02 and R5 because it lies ten
            // days before the period.
            QCOMPARE(listed(receipts), QStringList({"R1", "R2"}));
            QVERIFY(!chooser.grid()->isColumnVisible(chooser.grid()->columnOf("ZJE")));
            chooser.departmentBox()->setCurrentIndex(chooser.departmentBox()->findData("0101"));
            chooser.fromDate()->setDate(ServerToday.addDays(-10));
            click(chooser, "tbList");
            // 0101 brings in R2 of its section 010101, and the earlier start date brings in R5,
            // which comes first because it is the oldest.
            QCOMPARE(listed(receipts), QStringList({"R5", "R1", "R2"}));
            chooser.departmentBox()->setCurrentIndex(chooser.departmentBox()->findData("01"));
            click(chooser, "tbList");
            // Choosing 01 gives the same three rows, since 0101 and 010101 both lie below it.
            QCOMPARE(listed(receipts), QStringList({"R5", "R1", "R2"}));
            click(chooser, "tbExit");
        }
        // The dataset belongs to the caller but is closed again once the chooser was left without
        // a choice.
        QVERIFY(!receipts.isActive());
        {
            TFormCX_CKDJ chooser(nullptr, {0, &receipts, "采购入库单", "RKD_ZB", {}, "0101"});
            showActive(chooser);
            QVERIFY(!chooser.limitPartner()->isVisible());
            searchNumber(chooser, "R4");
            // R4 exists, but a search by number does not reach beyond the operator's departments.
            QCOMPARE(listed(receipts), QStringList());
            chooser.numberBox()->clear();
            searchNumber(chooser, "R3");
            QCOMPARE(listed(receipts), QStringList({"R3"}));
            // Ctrl+Return in the grid chooses the current row, and R3 may be chosen although it is
            // not approved.
            QTest::keyClick(chooser.grid(), Qt::Key_Return, Qt::ControlModifier);
            QCOMPARE(chooser.chosenDocId(), QString("R3"));
            QCOMPARE(chooser.result(), int(QDialog::Accepted));
        }
        db::Dataset deliveries(&set.connection());
        {
            // Stored before this chooser is built, because the captions checked below come from
            // the dictionary.
            organisationtests::storeDictionary(set);
            TFormCX_CKDJ chooser(nullptr, {0, &deliveries, "销售出库单", "XSD_ZB", {}, {}});
            showActive(chooser);
            QCOMPARE(listed(deliveries), QStringList({"X1"}));
            // CostHidden is still true here; ZJE disappears for purchase receipts and stays for
            // sales deliveries.
            QVERIFY(chooser.grid()->isColumnVisible(chooser.grid()->columnOf("ZJE")));
            // The dictionary's captions over the columns, the date as yyyy-mm-dd.
            grid::DataGrid *grid = chooser.grid();
            for (const auto &[field, caption] : {std::pair{"ID", "单号"}, {"RQ", "日期"}, {"DWMC", "客户名称"}})
                QCOMPARE(grid->columnTitle(grid->columnOf(field)), QString(caption));
            // The text is read through the grid's model, so this tests the displayed form: the
            // stored value has a time of 15:30 that must not appear.
            const QString date = grid->model()->index(0, grid->columnOf("RQ")).data().toString();
            QVERIFY2(QRegularExpression("^\\d{4}-\\d{2}-\\d{2}$").match(date).hasMatch(), qPrintable(date));
            // A picture is written when the environment variable names a folder, and for SQLite
            // alone, so the second kind does not overwrite it.
            if (const QString folder = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !folder.isEmpty() && kind == db::SQLite)
                QVERIFY(chooser.grab().save(folder + "/FormCX_CKDJ.png"));
        }
        db::Dataset transfers(&set.connection());
        {
            // This chooser is never shown, yet its list is filled, so loading happens on
            // construction. Transfers are judged by DCBMBM, which drops D2, sent by 02.
            TFormCX_CKDJ chooser(nullptr, {0, &transfers, "调拨单", "DBD_ZB", {}, {}});
            QCOMPARE(chooser.departmentLabel()->text(), QString("调出部门："));
            QCOMPARE(listed(transfers), QStringList({"D1"}));
        }
        db::Dataset unknown(&set.connection());
        {
            // A table that is no known document table is reported during construction, and the
            // dataset stays closed.
            TFormCX_CKDJ chooser(nullptr, {0, &unknown, "?", "BM_YG", {}, {}});
            QCOMPARE(set.ui().lastText(), QString("读取数据失败！原因：未知的单据表：BM_YG"));
            QVERIFY(!unknown.isActive());
        }
    }

    // LIMIT_WLDW starts the list on the caller's partner and is written back; mode 2 shows only
    // the number box and the list; an empty list chooses nothing; the registered chooser hands
    // the number back.
    void chooserPartnerAndModes_data() { testing::addKindRows(); }
    void chooserPartnerAndModes()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillDocuments(set);
        // The setting has to be stored before the chooser is built, since it decides whether the
        // box starts ticked.
        StoreLimitToPartner(true);
        db::Dataset receipts(&set.connection());
        {
            TFormCX_CKDJ chooser(nullptr, {0, &receipts, "采购入库单", "RKD_ZB", "G1", "0101"});
            showActive(chooser);
            QVERIFY(chooser.limitPartner()->isVisible() && chooser.limitPartner()->isChecked());
            QCOMPARE(listed(receipts), QStringList({"R1"}));
            chooser.limitPartner()->setChecked(false);
            click(chooser, "tbList");
            // Unticking has its effect with the next listing: R2 of partner G2 then joins R1.
            QCOMPARE(listed(receipts), QStringList({"R1", "R2"}));
            chooser.reject();
        }
        // The unticked state was stored even though the chooser was left through reject().
        QVERIFY(!LimitToPartnerSetting());
        db::Dataset deliveries(&set.connection());
        {
            TFormCX_CKDJ chooser(nullptr, {2, &deliveries, "销售出库单", "XSD_ZB", "K1", "0101"});
            showActive(chooser);
            QVERIFY(chooser.numberBox()->isVisible());
            QVERIFY(!chooser.button("tbList")->isVisible());
            QVERIFY(!chooser.limitPartner()->isVisible() && !chooser.hint()->isVisible());
            // X1 is K1's approved delivery and is listed from the start; X2 is not approved and
            // turns up when searched by number.
            QCOMPARE(listed(deliveries), QStringList({"X1"}));
            searchNumber(chooser, "X2");
            QCOMPARE(listed(deliveries), QStringList({"X2"}));
            searchNumber(chooser, "9");
            QCOMPARE(listed(deliveries), QStringList());
            chooser.choose();
            // With no row to take, choose() leaves the window open and the chosen number empty.
            QVERIFY(chooser.isVisible());
            QVERIFY(chooser.chosenDocId().isEmpty());
        }
        // Queued before ChooseReferenceDocument, which blocks until its window closes. last()
        // moves to R2, the second of R1 and R2. If choose() left the window open, reject() still
        // ends it, so a failure shows as a wrong result and not as a test that hangs.
        QTimer::singleShot(0, [] {
            auto *chooser = qobject_cast<TFormCX_CKDJ *>(QApplication::activeModalWidget());
            QVERIFY(chooser);
            chooser->grid()->dataset()->last();
            chooser->choose();
            if (chooser->isVisible())
                chooser->reject();
        });
        QCOMPARE(ChooseReferenceDocument({0, &receipts, "采购入库单", "RKD_ZB", {}, {}}), QString("R2"));
        // The number is returned by value, so it remains usable although the dataset is already
        // closed.
        QVERIFY(!receipts.isActive());
    }
};

QTEST_MAIN(TestGoodsCheckChooser)
#include "tst_goodscheckchooser.moc"
