// The sales delivery's commands around its lines, driven offscreen through the window's buttons
// and menu on both kinds: print (and the count it leaves), export, the settlement history and
// voucher of an approved delivery, the import through the import dialog, the copy from a sales
// order, the pack split, the replenishment request and the consumption history; the other
// neighbouring windows are stand-ins that record what they were asked.
#include "sales/forms/FormXS_XSD.h"

#include "DeliveryPrintFormat.h"
#include "DeliveryWindow.h"

#include "core/DocumentDialogs.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "masterdata/ReferenceDocRules.h"
#include "masterdata/tests/PickerFixture.h"
#include "members/MemberWindows.h"
#include "platform/files/Workbook.h"
#include "platform/grid/DataGrid.h"
#include "platform/report/ReportOutput.h"
#include "sales/SaleDialogs.h"
#include "sales/forms/SalesModule.h"
#include "testing/AccountSet.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QAction>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// On a formal set: department D1 with warehouse C1, customer K1, goods G1 and A1 (stock 10 at
// 5.5 each) and the pack P1 that splits into A1; delivery S1 of K1 in D1 with one line of P1, S2 without a customer;
// order O1 of K1 in D1 for 10 G1 with 4 still open.
void prepare(testing::AccountSet &set)
{
    // These globals steer the stock check, the warning about cost, rounding and the default
    // payment, so they are fixed for each test and do not depend on what ran before.
    AllowNegativeStock = false;
    WarnBelowCost = false;
    PriceDecimals = 2;
    DefaultSettlement = "01";
    set.insert("BM_BM", {{"BM", "D1"}, {"MC", "一部"}, {"CC", 0}, {"QY_FLAG", "T"}});
    set.insert("BM_CK", {{"BM", "C1"}, {"MC", "一库"}, {"BMBM", "D1"}, {"QY_FLAG", "T"}});
    set.insert("BM_WLDW", {{"BM", "K1"}, {"MC", "甲客户"}, {"DWLX", 4}, {"QY_FLAG", "T"}, {"YINSYE", 0}, {"YUSYE", 0}, {"YINFYE", 0}});
    // The prices differ on purpose of the checks: 100 for the pack P1, 9.5 for its part A1 and 10
    // for G1. Barcodes are the code with TM in front, as used in the import sheet. The purchase
    // price JJ is 6 throughout, apart from the stock cost of 5.5 below.
    for (const auto &[code, price] : {std::pair{"G1", 10.0}, std::pair{"P1", 100.0}, std::pair{"A1", 9.5}})
        set.insert("BM_SP", {{"BM", code}, {"TM", QString("TM%1").arg(code)}, {"MC", QString("商品%1").arg(code)}, {"JP", code}, {"LB", "01"},
                             {"JLDW", "个"}, {"MJSL", 1}, {"RT", 0}, {"JJ", 6}, {"LSJ", price}, {"QY_FLAG", "T"}, {"DZ_FLAG", "T"},
                             {"JF_FLAG", "T"}, {"ZP_FLAG", "F"}, {"KB_FLAG", "F"}});
    // P1 gets no stock row, so its cost can only come from its JJ of 6.
    for (const char *goods : {"G1", "A1"})
        set.insert("KC_KCDTB", {{"BMBM", "D1"}, {"CKBM", "C1"}, {"CKMC", "一库"}, {"SPBM", goods}, {"KCSL", 10}, {"KYSL", 10}, {"CBJJ", 5.5}});
    // S2 has an empty customer code, which makes the window refuse to save it and refuse the
    // commands that need a customer.
    for (const auto &[id, customer] : {std::pair{"S1", "K1"}, std::pair{"S2", ""}})
        set.insert("XSD_ZB", {{"ID", id}, {"RQ", QDate(2026, 12, 20)}, {"DWBM", customer}, {"DWMC", customer}, {"BMBM", "D1"},
                              {"BMMC", "一部"}, {"JBRBM", "E1"}, {"JBRMC", "小王"}, {"JSFSBM", "01"}, {"JSFSMC", "现金"},
                              {"ZDR", "管理员"}, {"SH", "F"}, {"ZHJ", 100}, {"YJS", 100}, {"WJS", 100}, {"CS", 0}});
    set.insert("XSD_MX", {{"ID", "S1"}, {"XH", 1}, {"SPBM", "P1"}, {"SPMC", "商品P1"}, {"SL", 1}, {"DJ", 100}, {"JE", 100},
                          {"HJ", 100}, {"CKBM", "C1"}, {"CKMC", "一库"}, {"ZP", "F"}});
    // The order was made for 10 pieces and 4 are still open in WFSL. Its price of 9 differs from
    // the 10 in the goods table, so a copied line shows which of the two was used.
    set.insert("XDD_ZB", {{"ID", "O1"}, {"RQ", QDate(2026, 12, 1)}, {"BMBM", "D1"}, {"DWBM", "K1"}, {"SH", "T"}});
    set.insert("XDD_MX", {{"ID", "O1"}, {"XH", 1}, {"SPBM", "G1"}, {"SPMC", "商品G1"}, {"SL", 10}, {"WFSL", 4}, {"DJ", 9},
                          {"DJ_HS", 9}, {"ZK", 100}, {"RT", 0}, {"JE", 90}, {"HJ", 90}});
}

// Reads the database and not the window's datasets, so a test can tell what was saved from what is
// only on screen. A null value comes back as an empty string.
QString stored(testing::AccountSet &set, const QString &sql)
{
    return set.scalar(sql).toString();
}

} // namespace

class TestFormXS_XSDCommands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterSales(); }

    // 打印 saves silently first; a print counts and says so, a preview counts nothing; without the
    // Print right, or when the save is refused, nothing is saved or printed.
    void print_data()
    {
        // The outcome column serves two purposes: "print" and "preview" name the expected output,
        // any other text is a piece of the refusal message. The count is the value of CS
        // afterwards, starting from 0.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<QString>("outcome"); // the output kind, or what the refusal says
        QTest::addColumn<QString>("count");
        const QString all = "'XSD1','XSD2','XSD5'";
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "pg: ";
            QTest::newRow(qPrintable(prefix + "printed")) << kind << "S1" << "F" << all << "print" << "1";
            QTest::newRow(qPrintable(prefix + "previewed")) << kind << "S1" << "T" << all << "preview" << "0";
            QTest::newRow(qPrintable(prefix + "no Print right")) << kind << "S1" << "F" << "'XSD1','XSD2'" << "打印" << "0";
            QTest::newRow(qPrintable(prefix + "save refused")) << kind << "S2" << "F" << all << "客户" << "0";
        }
    }
    void print()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, id);
        QFETCH(QString, preview);
        QFETCH(QString, rights);
        QFETCH(QString, outcome);
        QFETCH(QString, count);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        // The preview flag belongs to the print format, so the same button prints or previews
        // depending on what is stored here.
        AddDeliveryFormat(set, "xsd.frf", PageSubtotalTemplate(), 0, preview);
        set.insert("BM_YG", {{"BM", "E9"}, {"MC", "管理员"}, {"PrintFormatDJ", "2"}}); // the global formats
        set.loginEmployee("E9", "管理员", "0009", {}, rights, {}, "'SEE_ALL_DJ'");
        QPointer<TFormXS_XSD> window = OpenDeliveryOn(id);
        QVERIFY(window && window->headerOpen());
        // Owns the window from here on and deletes it before the account set goes, also after a
        // failed check. A test using it must not close the window, which would delete itself and
        // then be deleted a second time.
        const std::unique_ptr<TFormXS_XSD> closer(window.data());
        // An unsaved remark typed before the command. Finding it in the database afterwards proves
        // that the silent save took place, and finding nothing there proves that it did not.
        QTest::keyClicks(window->DBMemo_BZ, "door 3");
        set.ui().clear();
        // Has to exist before the click, since it catches the output and records whether it was a
        // print or a preview.
        report::ScriptedOutput printer;
        window->tbPrint->click();
        const db::Params key{{"id", id}};
        // The count is checked in the table and in the open header, because a header left at the
        // old value would disagree with the stored one.
        QCOMPARE(set.scalar("select CS from XSD_ZB where ID=:id", key).toString(), count);
        QCOMPARE(window->SQL_ZB["CS"].asString(), count);
        if (outcome != "print" && outcome != "preview") { // the refusal's message, nothing stored
            QVERIFY(printer.records().isEmpty());
            QCOMPARE(set.scalar("select BZ from XSD_ZB where ID=:id", key).toString(), QString());
            QVERIFY2(set.ui().lastText().contains(outcome), qPrintable(set.ui().lastText()));
            return;
        }
        QCOMPARE(stored(set, "select BZ from XSD_ZB where ID='S1'"), QString("door 3"));
        QCOMPARE(printer.records().size(), 1);
        QCOMPARE(printer.records().first().kind, outcome);
        // A print reports that it is done; a preview ends without a message.
        QCOMPARE(set.ui().texts(), outcome == "print" ? QStringList{"打印完成！"} : QStringList());
    }

    // 导出 needs the Export right and the silent save before the workbook is written.
    void exportLines_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<bool>("exported");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "pg: ";
            QTest::newRow(qPrintable(prefix + "exported")) << kind << "'XSD1','XSD2','XSD4'" << true;
            QTest::newRow(qPrintable(prefix + "no Export right")) << kind << "'XSD1','XSD2'" << false;
        }
    }
    void exportLines()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, rights);
        QFETCH(bool, exported);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        set.loginEmployee("E9", "管理员", "0009", {}, rights, {}, "'SEE_ALL_DJ'");
        QPointer<TFormXS_XSD> window = OpenDeliveryOn("S1");
        QVERIFY(window && window->headerOpen());
        const std::unique_ptr<TFormXS_XSD> closer(window.data());
        QTest::keyClicks(window->DBMemo_BZ, "door 3");
        QTemporaryDir dir;
        const QString path = dir.filePath("S1.xlsx");
        // The path answers the export's file question and is queued before the click. Without the
        // right the question is not reached and the path stays unused.
        set.ui().file(path);
        window->tbDC->click();
        // QFileInfo gives size 0 for a file that does not exist, so one comparison covers both
        // rows.
        QCOMPARE(QFileInfo(path).size() > 0, exported);
        QCOMPARE(stored(set, "select BZ from XSD_ZB where ID='S1'"), exported ? QString("door 3") : QString());
    }

    // 结算历程 and 调阅凭证 act on an approved delivery only, on its header and its voucher.
    void historyAndVoucherOfAnApprovedDelivery()
    {
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        prepare(set);
        // Approves S2 directly in the table and gives it a voucher number, before the window
        // opens. S1 stays unapproved for comparison.
        QVERIFY(set.connection().exec("update XSD_ZB set SH='T',SHR='管理员',PZH='记-7' where ID='S2'"));
        QStringList shown;
        // Notes the document kind and the number from the header it is handed, so the check below
        // sees which document the window passed on.
        RegisterPicker(SettlementHistoryDialog, [&](QWidget *, const DocumentHeaderQuery &query) -> std::optional<Confirmed> {
            shown << query.docKind + ":" + (*query.header)["ID"].asString();
            return Confirmed{};
        });
        RegisterPicker(VoucherViewer, [&](QWidget *, const VoucherQuery &query) -> std::optional<Confirmed> {
            shown << query.voucher;
            return Confirmed{};
        });
        QPointer<TFormXS_XSD> window = OpenDeliveryOn("S1");
        QVERIFY(window && window->headerOpen());
        const std::unique_ptr<TFormXS_XSD> closer(window.data());
        // S1 is not approved, so both buttons are off; loading S2 into the same window must turn
        // them on.
        QVERIFY(!window->btSettlementHistory->isEnabled() && !window->btDYPZ->isEnabled());
        window->Edit_ID->setText("S2");
        QTest::keyClick(window->Edit_ID, Qt::Key_Return);
        QVERIFY(window->approved());
        QVERIFY(window->btSettlementHistory->isEnabled() && window->btDYPZ->isEnabled());
        window->btSettlementHistory->click();
        window->btDYPZ->click();
        QCOMPARE(shown, (QStringList{"XSD:S2", "记-7"}));
        RegisterPicker(SettlementHistoryDialog, {});
        RegisterPicker(VoucherViewer, {});
    }

    // 导入 through the import dialog: lines by barcode completed from goods and stock, a line
    // without an amount priced, the totals following; nothing stored before the save.
    void importFromWorkbook_data() { testing::addKindRows(); }
    void importFromWorkbook()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        QTemporaryDir dir;
        files::RecordSet sheet;
        sheet.fields = {{"条码"}, {"数量", files::FieldKind::Float}, {"单价", files::FieldKind::Float}, {"金额", files::FieldKind::Float}};
        // The first row has a price and no amount, so 3 × 8 = 24 must be worked out. The second
        // has an amount of 20 and no price, and that amount must be kept.
        sheet.rows = {{"TMG1", 3.0, 8.0, 0.0}, {"TMA1", 2.0, 0.0, 20.0}};
        const QString path = dir.filePath("lines.xlsx");
        VERIFY_OK(files::writeWorkbookFile(path, sheet, "Sheet1"));
        QPointer<TFormXS_XSD> window = OpenDeliveryOn("S1");
        QVERIFY(window && window->headerOpen());
        const std::unique_ptr<TFormXS_XSD> closer(window.data());
        // Pairs the delivery's fields with the sheet's headings and prepares the dialog's answers,
        // so it has to come before the click that opens the dialog.
        pickertests::importThroughDialog(set, path, {{"SPTM", "条码"}, {"SL", "数量"}, {"DJ", "单价"}, {"JE", "金额"}});
        window->tbImport->click();
        QCOMPARE(window->SQL_MX.recordCount(), 3);
        QStringList lines;
        // first() and next() return false when there is no further line, so an empty set would
        // skip the loop.
        for (bool more = window->SQL_MX.first(); more; more = window->SQL_MX.next())
            lines << QStringList{window->SQL_MX["SPBM"].asString(), window->SQL_MX["SPMC"].asString(), window->SQL_MX["CKBM"].asString(),
                                 window->SQL_MX["CBJJ"].asString(), window->SQL_MX["JE"].asString(), window->SQL_MX["HJ"].asString()}
                         .join('/');
        // The imported lines follow the existing one. Names and warehouse are filled in although
        // the sheet holds neither, and the cost is 5.5 from stock, or 6 for P1, which has no stock
        // row.
        QCOMPARE(lines, (QStringList{"P1/商品P1/C1/6/100/100", "G1/商品G1/C1/5.5/24/24", "A1/商品A1/C1/5.5/20/20"}));
        // The old line's 100 plus 24 and 20 from the sheet.
        QCOMPARE(window->SQL_ZB["ZHJ"].asFloat(), 144.0);
        QCOMPARE(stored(set, "select count(*) from XSD_MX where ID='S1'"), QString("1"));
    }

    // 参考 → 销售订货单: the order's open quantity on the line and the order noted; nothing is
    // chosen without a customer.
    void copyFromOrder_data() { testing::addKindRows(); }
    void copyFromOrder()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        QStringList asked;
        // Records the order table, the customer and the department it was asked for, then chooses
        // O1 without showing a window.
        RegisterPicker(ReferenceDocChooser, [&](QWidget *, const ReferenceDocQuery &query) -> std::optional<ReferenceDocChoice> {
            asked << query.headerTable + "/" + query.partner + "/" + query.department;
            return ReferenceDocChoice{"O1"};
        });
        QPointer<TFormXS_XSD> window = OpenDeliveryOn("S2");
        QVERIFY(window && window->headerOpen());
        const std::unique_ptr<TFormXS_XSD> closer(window.data());
        window->N_XDD->trigger();
        QCOMPARE(set.ui().lastText(), QString("请先填写[客户]！"));
        // The missing customer is noticed before the chooser is called, so nothing has been
        // recorded yet.
        QVERIFY(asked.isEmpty());

        window->Edit_ID->setText("S1");
        QTest::keyClick(window->Edit_ID, Qt::Key_Return);
        QVERIFY(window->headerOpen());
        window->N_XDD->trigger();
        QCOMPARE(asked, QStringList{"XDD_ZB/K1/D1"});
        QCOMPARE(window->SQL_MX.recordCount(), 2);
        // The copied line is appended after the pack's line, so it is the last one.
        window->SQL_MX.last();
        QCOMPARE(window->SQL_MX["SPBM"].asString(), QString("G1"));
        // The open 4 pieces are taken, not the 10 ordered.
        QCOMPARE(window->SQL_MX["SL"].asFloat(), 4.0);
        QCOMPARE(window->SQL_ZB["ID_DHD"].asString(), QString("O1"));
        // The existing 100 plus 4 pieces at the order's price of 9 gives 136; the goods table's
        // price of 10 would have given 140.
        QCOMPARE(window->SQL_ZB["ZHJ"].asFloat(), 136.0); // the totals follow
        if (kind == db::SQLite)
            QVERIFY(testing::SaveScreenshot(*window, "FormXS_XSD-copied-order")); // for the record
        QCOMPARE(stored(set, "select count(*) from XSD_MX where ID='S1'"), QString("1"));
        RegisterPicker(ReferenceDocChooser, {});
    }

    // 拆零 on the pack's line: the line becomes the part at the sale's price, the cursor on 数量.
    void packSplit_data() { testing::addKindRows(); }
    void packSplit()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        // Confirms the split only if the sale lines it receives stand on P1. Otherwise it returns
        // nothing, as a cancelled window does, and the checks on the line fail.
        RegisterPicker(CounterPackSplitWindow, [](QWidget *, const PackSplitQuery &query) -> std::optional<PackSplitDone> {
            if ((*query.saleLines)["SPBM"].asString() != "P1")
                return std::nullopt;
            return PackSplitDone{"P1", "A1"};
        });
        QPointer<TFormXS_XSD> window = OpenDeliveryOn("S1");
        QVERIFY(window && window->headerOpen());
        const std::unique_ptr<TFormXS_XSD> closer(window.data());
        // The grid can take the keyboard focus only in an active window, so the test waits for
        // that before it sets the focus.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        window->DBGridEh1->setFocus();
        window->tbSplit->click();
        QCOMPARE(window->SQL_MX.recordCount(), 1);
        QCOMPARE(window->SQL_MX["SPBM"].asString(), QString("A1"));
        // The part comes in at its own retail price of 9.5, not at a share of the pack's 100.
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), 9.5);
        QCOMPARE(window->DBGridEh1->currentIndex().column(), window->DBGridEh1->columnOf("SL"));
        if (kind == db::SQLite)
            QVERIFY(testing::SaveScreenshot(*window, "FormXS_XSD-pack-split"));
        RegisterPicker(CounterPackSplitWindow, {});
    }

    // 补货 opens the request shown last and keeps the one the window held; 消费 needs a customer.
    void replenishmentAndHistory()
    {
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        prepare(set);
        // The request number the window last held is kept in the settings, so it is stored before
        // the window opens.
        DefaultIni->writeString("XSD", "ID_BHD", "B5");
        QStringList requests, histories;
        // The function below refers to this variable, so changing it changes what the next call
        // reports as shown.
        QString shown = "B6";
        RegisterPicker(ReplenishmentRequestWindow, [&](QWidget *, const ReplenishmentQuery &query) -> std::optional<ReplenishmentShown> {
            requests << query.requestId;
            return ReplenishmentShown{shown};
        });
        RegisterPicker(ConsumptionHistoryWindow, [&](QWidget *, const MemberWindowQuery &query) -> std::optional<Confirmed> {
            histories << query.memberCode;
            return Confirmed{};
        });
        QPointer<TFormXS_XSD> window = OpenDeliveryOn("S2");
        QVERIFY(window && window->headerOpen());
        const std::unique_ptr<TFormXS_XSD> closer(window.data());
        window->tbReplenish->click();
        // An empty answer means that no request was shown. The first click asked with B5 and got
        // B6, the second asks with B6 and gets nothing, so B6 must stay in the settings.
        shown.clear();
        window->tbReplenish->click();
        QCOMPARE(requests, (QStringList{"B5", "B6"}));
        QCOMPARE(DefaultIni->readString("XSD", "ID_BHD"), QString("B6"));

        window->tbConsume->click();
        QCOMPARE(set.ui().lastText(), QString("请先填写[客户]！"));
        window->Edit_ID->setText("S1");
        QTest::keyClick(window->Edit_ID, Qt::Key_Return);
        window->tbConsume->click();
        // One entry shows that the click on S2, which has no customer, did not open the history.
        QCOMPARE(histories, QStringList{"K1"});
        RegisterPicker(ReplenishmentRequestWindow, {});
        RegisterPicker(ConsumptionHistoryWindow, {});
    }
};

QTEST_MAIN(TestFormXS_XSDCommands)
#include "tst_formxs_xsd_commands.moc"
