/*
 * Drives the label, tag and price windows the way an operator would, by typing into cells,
 * clicking buttons and pressing keys, then compares the window's dataset with what the database
 * holds. Helpers at the top stock a small shop, install a shipped report template and read printed
 * barcodes back from an image. Questions to the operator are answered in advance through set.ui(),
 * and print jobs are caught by a ScriptedOutput. The operator, department and cost right are
 * globals, so a test that depends on them sets them before it creates its window.
 */
#include "core/DataModule.h"
#include "core/PrintVariables.h"
#include "core/Settings.h"
#include "masterdata/PrintListRules.h"
#include "masterdata/forms/FormPriceManager.h"
#include "masterdata/forms/FormPrintList.h"
#include "masterdata/tests/OrganisationFixture.h"
#include "masterdata/ProductRules.h"
#include "masterdata/tests/WindowDriving.h"
#include "core/Pickers.h"
#include "core/PrintFormats.h"
#include "core/WindowRegistry.h"
#include "platform/report/ReportOutput.h"
#include "testing/Compare.h"
#include "testing/ShippedRows.h"
#include "testing/Screenshots.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QLabel>
#include <QTest>

namespace {

using windowtests::click;
using windowtests::showActive;
using windowtests::typeIntoCell;

// Three goods of category 01 in the stock of department 0101: 507 (3 pieces available), 80 with an
// extra barcode, and 90 never stocked.
void fillGoods(testing::AccountSet &set)
{
    organisationtests::insertDepartments(set);
    set.insert("BM_SPLB", {{"BM", "01"}, {"MC", "饮料"}, {"FL", "*"}, {"CC", 1}, {"QY_FLAG", "T"}});
    // PFJ takes the same value as JJ, and TM is left out, so the goods start with no barcode of
    // their own. 90 gets no stock row below, which makes it the case for goods the department
    // never held.
    for (const auto &[bm, mc, jj, lsj] : {std::tuple{"507", "矿泉水", 8.0, 10.0}, {"80", "可乐", 2.0, 3.0}, {"90", "果汁", 4.0, 5.0}})
        set.insert("BM_SP", {{"BM", bm}, {"MC", QString::fromUtf8(mc)}, {"LB", "01"}, {"JJ", jj}, {"PFJ", jj},
                             {"LSJ", lsj}, {"HYJ", lsj}, {"JLDW", "瓶"}, {"QY_FLAG", "T"}});
    set.insert("KC_KCDTB", {{"BMBM", "0101"}, {"CKBM", "01"}, {"SPBM", "507"}, {"KCSL", 3}, {"KYSL", 3}});
    set.insert("KC_KCDTB", {{"BMBM", "0101"}, {"CKBM", "01"}, {"SPBM", "80"}, {"KCSL", 24}, {"KYSL", 24}});
    // A second barcode for 80, kept in SP_YPDM and not in BM_SP. It lets the tests check that
    // lookups and duplicate checks consider extra barcodes as well.
    set.insert("SP_YPDM", {{"SPTM", "6900000000011"}, {"SPBM", "80"}, {"MAIN", "F"}});
}

// Needs the zbarimg program on the path. It prints one line per symbol found, such as
// "EAN-13:2050700000006". If it cannot start or takes over 30 seconds, the returned text makes the
// caller's comparison fail with a readable reason.
QStringList decoded(const QString &png)
{
    QProcess zbar;
    zbar.start("zbarimg", {"-q", png});
    if (!zbar.waitForFinished(30000))
        return {"zbarimg did not run"};
    return QString::fromUtf8(zbar.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// KV_DATA_DIR must point to the data directory that holds the shipped reports; without it the path
// starts at /reports and the templates are not found.
QString shippedTemplate(const QString &file)
{
    return qEnvironmentVariable("KV_DATA_DIR") + "/reports/" + file;
}

// The shipped template of the kind ("SPTM", "SPJQ") as the set's print format.
void installPrintFormat(testing::AccountSet &set, const QString &key, bool preview)
{
    // The Preview switch decides where a print job goes, which printThroughFormat relies on.
    set.insert("GG_PZ", {{"ID", 50}, {"ShortName", key}, {"FullName", key}, {"FileName", QString(key + ".frf")},
                         {"Preview", preview ? "T" : "F"}});
    QDir().mkpath(AppDir + "data/reports");
    // QFile::copy does not overwrite, so the target must not exist yet. A failing QVERIFY in a
    // helper records the failure but returns from the helper alone; the calling test carries on.
    QVERIFY(QFile::copy(shippedTemplate(key + ".frf"), ShippedDocTemplate(key)));
}

// The operator's stored label list, "number:code" in line order.
QStringList storedLabels(testing::AccountSet &set)
{
    QStringList rows;
    db::Dataset list(&set.connection());
    if (list.open("select XH,SPBM from SP_TMDY where ID='001' order by XH"))
        for (bool more = list.first(); more; more = list.next())
            rows << list.field("XH").asString() + ':' + list.field("SPBM").asString();
    return rows;
}

} // namespace

class TestPrintListWindows : public QObject {
    Q_OBJECT
private slots:
    // A typed code fills the row with the department's stock as count; generation gives it the
    // in-store code; the label printed from the list reads back as that barcode.
    void labelWindow()
    {
        testing::AccountSet set(db::SQLite);
        fillGoods(set);
        // Set before the window is created, because the window starts with this operator's list
        // and with this department selected.
        CurrentOperatorCode = "001";
        CurrentOperatorDept = "0101";
        TFormPrintTM window;
        showActive(window);
        QCOMPARE(window.DBLookupComboboxEh_BM->currentData().toString(), QString("0101"));
        click(window, "navInsert");
        typeIntoCell(window.grid(), "SPBM", "507");
        QCOMPARE(window.list().field("SPMC").asString(), QString("矿泉水"));
        // The count comes from the 3 pieces available in department 0101, not from a fixed
        // default.
        QCOMPARE(window.list().field("SL").asInteger(), 3);
        typeIntoCell(window.grid(), "SPTM", "6900000000011"); // 80's extra barcode: refused outright
        QCOMPARE(set.ui().lastText(), QString("该条码已被[可乐(80)]使用，不能重复使用！"));
        // The refusal has to leave both places untouched: no barcode on the goods and none in the
        // list row.
        QVERIFY(set.scalar("select TM from BM_SP where BM='507'").isNull());
        QCOMPARE(window.list().field("SPTM").asString(), QString());
        typeIntoCell(window.grid(), "SPTM", "2012345000001");
        // An accepted barcode goes to the goods at once, without a click on save.
        QCOMPARE(set.scalar("select TM from BM_SP where BM='507'").toString(), QString("2012345000001"));
        set.ui().answer(ui::Answer::Yes); // the generation rules
        click(window, "tbGenerate");
        // The barcode typed before begins with 20, so generation treats it as an in-store code and
        // replaces it with the one derived from 507.
        QCOMPARE(set.scalar("select TM from BM_SP where BM='507'").toString(), QString("2050700000006"));
        // Generation has stored the list as well; nothing has clicked save up to this point.
        QCOMPARE(set.scalar("select SL from SP_TMDY where ID='001'").toInt(), 3);

        QVERIFY2(window.report().loadFromFile(shippedTemplate("SPTM.frf")), "SPTM.frf");
        db::Dataset copies;
        // The report prints one label per dataset row, so the single list row with SL 3 is first
        // expanded into three rows. The dataset and the value callback must be in place before
        // prepare(), which builds the pages from them.
        FillPrintCopies(window.list(), copies);
        window.report().setDataset("SQL_MX", &copies);
        window.report().setValueCallback(PrintVariableCallback(nullptr, &copies, 0, {}));
        QVERIFY(window.report().prepare());
        QTemporaryDir dir;
        const QString png = dir.filePath("labels.png");
        QVERIFY(window.report().pageImage(0, 300).save(png));
        // The three copies are counted through the page text. The image check that follows asks a
        // different question: whether the drawn bars can be read.
        QCOMPARE(window.report().prepared().pageTexts(0).count("2050700000006"), 3);
        const QStringList read = decoded(png);
        // At least one symbol must be found and every symbol found must be this EAN-13. An
        // unreadable page and a wrong barcode both fail.
        QVERIFY2(!read.isEmpty() && read.count("EAN-13:2050700000006") == read.size(), qPrintable(read.join(',')));
        QVERIFY(testing::SaveScreenshot(window, "FormPrintTM"));

        set.ui().answer(ui::Answer::No); // unsaved edits are not dropped without consent
        // Generation left the list saved, so this edit is what makes the window ask. With "no" it
        // stays open; with "yes" it closes and the edit is dropped.
        window.list().edit();
        window.list().field("SL").setValue(5);
        window.list().post();
        QVERIFY(!window.close());
        QVERIFY(set.ui().lastText().contains("数据还没有保存"));
        set.ui().answer(ui::Answer::Yes);
        QVERIFY(window.close());
    }

    // The barcode box finds an extra barcode; the code column does not. Extraction counts 1 a row.
    void tagWindow()
    {
        testing::AccountSet set(db::SQLite);
        fillGoods(set);
        CurrentOperatorCode = "001";
        CurrentOperatorDept = "0101";
        TFormPrintJQ window;
        showActive(window);
        window.Edit_TM->setText("6900000000011");
        // Return in the barcode box appends the goods straight away, with no insert first. The
        // count is 1 although 24 pieces are in stock, because a tag is needed once per item.
        QTest::keyClick(window.Edit_TM, Qt::Key_Return);
        QCOMPARE(window.list().recordCount(), 1);
        QCOMPARE(window.list().field("SPBM").asString(), QString("80"));
        QCOMPARE(window.list().field("SL").asInteger(), 1);
        QCOMPARE(window.Edit_MC->text(), QString("可乐"));
        click(window, "navInsert");
        typeIntoCell(window.grid(), "SPBM", "6900000000011");
        QVERIFY(set.ui().lastText().contains("无符合条件的商品！"));
        // A code that is not found leaves the new row without goods, so the test deletes that row
        // before it goes on.
        QCOMPARE(window.list().field("SPBM").asString(), QString());
        click(window, "navDelete");
        QCOMPARE(window.list().recordCount(), 1);
        QTest::mouseClick(window.btGenerate, Qt::LeftButton); // in stock above 0: 507 and 80
        // The extraction adds 507 and 80 to the row already there. 80 is now listed twice: goods
        // already in the list are neither skipped nor merged. 90 has no stock and stays out.
        QCOMPARE(window.list().recordCount(), 3);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(window.list().valueAt(row, window.list().fieldIndex("SL")).toInt(), 1);
        click(window, "tbSave");
        QCOMPARE(set.scalar("select count(*) from SP_JQDY where ID='001'").toInt(), 3);
        QVERIFY(window.close());
    }

    // The shipped hot keys of the label range (F6 the goods picker) and the window's commands: the
    // picture of the current row's goods, deleting the row.
    void hotKeys()
    {
        testing::AccountSet set(db::SQLite);
        fillGoods(set);
        // The key assignments come from the GG_KEY_HOT rows, so they are loaded before the window
        // is opened.
        testing::LoadShippedRows(set, "GG_KEY_HOT");
        CurrentOperatorCode = "001";
        CurrentOperatorDept = "0101";
        // Stands in for the goods picker and returns two codes at once. They are deliberately not
        // in code order, so the check on row 0 shows that the list follows the order of the
        // choice.
        RegisterPicker(ProductPicker, PickerKey<ProductChoice, ProductQuery>::Function(
                                          [](QWidget *, const ProductQuery &) { return ProductChoice{{"80", "507"}}; }));
        QStringList pictured;
        // Records the code the window asks a picture for, in place of opening a picture window.
        RegisterPicker(GoodsPictureWindow, PickerKey<Confirmed, GoodsWindowQuery>::Function(
                                               [&pictured](QWidget *, const GoodsWindowQuery &query) {
                                                   pictured << query.code;
                                                   return Confirmed{};
                                               }));
        TFormPrintTM window;
        showActive(window);
        window.grid()->setFocus();
        // The key is sent to whichever widget holds the focus, since a grid may pass its focus on
        // to an inner widget.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QCOMPARE(window.list().recordCount(), 2);
        QCOMPARE(window.list().valueAt(0, window.list().fieldIndex("SPBM")).toString(), QString("80"));
        QCOMPARE(window.list().valueAt(0, window.list().fieldIndex("SL")).toInt(), 24);
        window.list().setRecNo(1);
        // runHotKey returns whether the window handled the command. 403 shows the picture for the
        // current row, so the record is set to the first row, 80, beforehand.
        QVERIFY(window.runHotKey(403));
        QCOMPARE(pictured, QStringList{"80"});
        // Deletes the current row, still 80, which leaves 507 as the remaining one.
        QVERIFY(window.runHotKey(801));
        QCOMPARE(window.list().recordCount(), 1);
        QCOMPARE(window.list().field("SPBM").asString(), QString("507"));
        QVERIFY(!window.runHotKey(301)); // the tag window's barcode box only
        set.ui().answer(ui::Answer::Yes);
        QVERIFY(window.close());
    }

    // 打印 saves the list and sends SL copies of each row through the kind's format: to the
    // preview or the printer as the format's preview switch says.
    void printThroughFormat_data()
    {
        QTest::addColumn<bool>("tags");
        QTest::addColumn<bool>("preview");
        QTest::newRow("labels, printer") << false << false;
        QTest::newRow("labels, preview") << false << true;
        QTest::newRow("tags, printer") << true << false;
    }
    void printThroughFormat()
    {
        QFETCH(bool, tags);
        QFETCH(bool, preview);
        testing::AccountSet set(db::SQLite);
        fillGoods(set);
        installPrintFormat(set, tags ? "SPJQ" : "SPTM", preview);
        CurrentOperatorCode = "001";
        CurrentOperatorDept = "0101";
        // Receives the print job for the checks below, so neither a printer nor a preview window
        // is needed.
        report::ScriptedOutput output;
        // Both windows are driven through their common base class, so one test body covers labels
        // and tags.
        std::unique_ptr<PrintListWindow> window(tags ? static_cast<PrintListWindow *>(new TFormPrintJQ)
                                                     : static_cast<PrintListWindow *>(new TFormPrintTM));
        showActive(*window);
        click(*window, "navInsert");
        typeIntoCell(window->grid(), "SPBM", "507");
        // Replaces the count filled in from the code, so the two copies expected below can come
        // from this entry alone.
        typeIntoCell(window->grid(), "SL", "2");
        click(*window, "tbPrint");
        // Save was never clicked, so finding the typed count in the table shows that printing
        // stores the list first.
        QCOMPARE(set.scalar("select SL from " + QString(tags ? "SP_JQDY" : "SP_TMDY") + " where ID='001'").toInt(), 2);
        QCOMPARE(output.records().size(), 1);
        QCOMPARE(output.records()[0].kind, QString(preview ? "preview" : "print"));
        QCOMPARE(output.records()[0].pageTexts.value(0).join('|').count("矿泉水"), 2);
        // The message that printing is complete belongs to a real print; a preview must not show
        // it.
        QCOMPARE(set.ui().texts().contains("打印完成！"), !preview);
        QVERIFY(window->close());
    }

    // The label list a page at a time: page 1 of the extraction shows before its total; leaving a
    // page with unsaved edits asks; a save numbers the whole stored list 1..n; generation and
    // printing take every stored row, not the page shown.
    void labelListPages_data() { testing::addKindRows(); }
    void labelListPages()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillGoods(set);
        // Five more goods with one piece each. Together with 507 and 80 the extraction finds 7
        // rows, which at 2 a page makes 4 pages; 90 has no stock and is not among them.
        for (const QString code : {"501", "502", "503", "504", "505"}) {
            set.insert("BM_SP", {{"BM", code}, {"MC", QString("商品" + code)}, {"LB", "01"}, {"LSJ", 1.0}, {"QY_FLAG", "T"}});
            set.insert("KC_KCDTB", {{"BMBM", "0101"}, {"CKBM", "01"}, {"SPBM", code}, {"KCSL", 1}, {"KYSL", 1}});
        }
        installPrintFormat(set, "SPTM", false);
        CurrentOperatorCode = "001";
        CurrentOperatorDept = "0101";
        report::ScriptedOutput output;
        TFormPrintTM window;
        showActive(window);
        // The old page size is selected so that the typed 2 replaces it. Typing alone does not
        // finish the edit, so editingFinished is emitted by hand.
        window.Edit_PageSize->selectAll();
        QTest::keyClicks(window.Edit_PageSize, "2");
        emit window.Edit_PageSize->editingFinished();
        QTest::mouseClick(window.btGenerate, Qt::LeftButton);
        QCOMPARE(window.list().recordCount(), 2);
        // The rows are shown before the total is known. Until the count arrives the label has
        // question marks and the last-page button is disabled; QTRY_VERIFY keeps the event loop
        // running until it does.
        QCOMPARE(window.Panel_Page->label()->text(), QString("第1页 共?页 记录总数：?"));
        QVERIFY(!window.Panel_Page->lastButton()->isEnabled());
        QTRY_VERIFY(window.Panel_Page->lastButton()->isEnabled());
        QCOMPARE(window.Panel_Page->label()->text(), QString("第1页 共4页 记录总数：7"));
        // All seven rows are already in the table although the window shows two and nothing was
        // saved by hand. Codes sort as text, so 80 comes after 507.
        QCOMPARE(storedLabels(set), (QStringList{"1:501", "2:502", "3:503", "4:504", "5:505", "6:507", "7:80"}));

        typeIntoCell(window.grid(), "SL", "9");
        set.ui().answer(ui::Answer::No);
        QTest::mouseClick(window.Panel_Page->nextButton(), Qt::LeftButton);
        QVERIFY(set.ui().texts().contains("数据还没有保存，您确信要退出吗？"));
        QCOMPARE(window.list().field("SL").asInteger(), 9);
        click(window, "tbSave");
        QCOMPARE(set.scalar("select SL from SP_TMDY where ID='001' and SPBM='501'").toInt(), 9);
        // Removes 501, the current row of page 1. The six rows left make three pages, and the last
        // one begins with 507.
        click(window, "navDelete");
        click(window, "tbSave");
        QTRY_VERIFY(window.Panel_Page->lastButton()->isEnabled());
        QTest::mouseClick(window.Panel_Page->lastButton(), Qt::LeftButton);
        QCOMPARE(window.list().field("SPBM").asString(), QString("507"));
        click(window, "navInsert");
        typeIntoCell(window.grid(), "SPBM", "90");
        click(window, "tbSave");
        // The deletion was made on page 1 and the insertion on the last page, yet the stored
        // numbers run from 1 to 7 without a gap or a repeat. A save that numbered just the visible
        // rows would clash with the other pages.
        QCOMPARE(storedLabels(set), (QStringList{"1:502", "2:503", "3:504", "4:505", "5:507", "6:80", "7:90"}));

        set.ui().answer(ui::Answer::Yes); // the generation rules
        click(window, "tbGenerate");
        // These codes lie on different pages, so the check would fail if generation covered the
        // visible rows alone. The barcode must reach both the goods and the stored list.
        for (const QString code : {"502", "505", "507", "80", "90"}) {
            QCOMPARE(set.scalar("select TM from BM_SP where BM=:bm", {{"bm", code}}).toString(), InStoreBarcode(code));
            QCOMPARE(set.scalar("select SPTM from SP_TMDY where SPBM=:bm", {{"bm", code}}).toString(), InStoreBarcode(code));
        }
        click(window, "tbPrint");
        QCOMPARE(output.records().size(), 1);
        QStringList printed;
        // With 30 labels or more the job may run over several pages, so the texts of all pages are
        // joined before counting.
        for (const QStringList &page : output.records()[0].pageTexts)
            printed += page;
        const QString texts = printed.join('|');
        // The copies follow the stored counts: 3 for 507, 24 for 80 and 1 for the others. 90 was
        // added by hand without any stock and still prints once.
        for (const auto &[name, copies] : {std::pair{"商品502", 1}, {"商品505", 1}, {"矿泉水", 3}, {"可乐", 24}, {"果汁", 1}})
            QCOMPARE(texts.count(QString::fromUtf8(name)), copies);
        QVERIFY(window.close());
    }

    // Listing a category, +50% retail on the purchase price, saved for a department.
    void priceManager()
    {
        testing::AccountSet set(db::SQLite);
        fillGoods(set);
        // Set explicitly because the purchase price can be chosen as a base only while it is not
        // hidden.
        CostHidden = false;
        TFormPriceManager window;
        showActive(window);
        window.DBLookupComboboxEh_BM->setCurrentIndex(window.DBLookupComboboxEh_BM->findData("0101"));
        windowtests::chooseNode(window.tv_lb, "01");
        QCOMPARE(window.rows().recordCount(), 3);
        window.ComboBox_JZJ->setCurrentText("进价");
        // Clears every percentage, since any value left in a box would change its price as well.
        // Box 1 is the retail price, matching the PFJ, LSJ order that AdjustPrices takes.
        for (QLineEdit *edit : window.percentEdits)
            edit->clear();
        window.percentEdits[1]->setText("50");
        // Narrows the list to 507, the goods whose name contains the text. The adjustment and the
        // save then apply to that row alone: 8 plus 50% gives 12.
        window.filterText->setText("矿泉");
        window.filterField->setCurrentIndex(1);
        click(window, "btAdjust");
        QCOMPARE(window.rows().recordCount(), 1);
        QCOMPARE(window.rows().field("LSJ").asFloat(), 12.0);
        click(window, "btSave");
        QVERIFY2(set.ui().lastText().contains("保存成功！"), qPrintable(set.ui().lastText()));
        QCOMPARE(set.scalar("select LSJ from SP_PRICE where BMBM='0101' and SPBM='507'").toDouble(), 12.0);
        // Goods hidden by the filter get no department price, and the price in BM_SP stays at 10
        // because a department was selected.
        QCOMPARE(set.scalar("select count(*) from SP_PRICE where BMBM='0101'").toInt(), 1);
        QCOMPARE(set.scalar("select LSJ from BM_SP where BM='507'").toDouble(), 10.0);
        window.percentEdits[1]->setText("x");
        click(window, "btAdjust");
        QVERIFY(set.ui().lastText().contains("[调价幅度]在转换成数值时出错。"));
        QVERIFY(window.close());
    }

    // A page at a time: page 1 before its total, 尾页 once counted; another page with edits not
    // saved asks first, and a "no" keeps the page and its edits.
    void priceManagerPages_data() { testing::addKindRows(); }
    void priceManagerPages()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillGoods(set);
        TFormPriceManager window;
        showActive(window);
        window.Edit_PageSize->selectAll();
        QTest::keyClicks(window.Edit_PageSize, "2");
        emit window.Edit_PageSize->editingFinished();
        windowtests::chooseNode(window.tv_lb, "01");
        // Three goods at 2 a page: 507 and 80 on the first page, 90 on the second.
        QCOMPARE(window.rows().recordCount(), 2);
        QTRY_VERIFY(window.Panel_Page->lastButton()->isEnabled());
        QCOMPARE(window.Panel_Page->label()->text(), QString("第1页 共2页 记录总数：3"));
        typeIntoCell(window.grid(), "LSJ", "11");
        set.ui().answer(ui::Answer::No);
        QTest::mouseClick(window.Panel_Page->nextButton(), Qt::LeftButton);
        QVERIFY(set.ui().texts().contains("数据还没有保存，您确信要退出吗？"));
        QCOMPARE(window.rows().recordCount(), 2);
        COMPARE_EXACT(window.rows().field("LSJ").asFloat(), 11.0);
        // The same click with "yes" moves on and gives up the edit, so BM_SP still has 10 for 507
        // and not the typed 11.
        set.ui().answer(ui::Answer::Yes);
        QTest::mouseClick(window.Panel_Page->nextButton(), Qt::LeftButton);
        QCOMPARE(window.rows().recordCount(), 1);
        QCOMPARE(window.rows().field("BM").asString(), QString("90"));
        QCOMPARE(set.scalar("select LSJ from BM_SP where BM='507'").toDouble(), 10.0);
        QVERIFY(window.close());
    }

    // Without the cost right the purchase price is neither shown nor offered; without SPTZ nothing is saved.
    void priceManagerRights()
    {
        testing::AccountSet set(db::SQLite);
        fillGoods(set);
        // Switches to an employee without the right to adjust prices, so the save further down has
        // to be refused.
        set.loginEmployee("002", "李四");
        CostHidden = true;
        TFormPriceManager window;
        showActive(window);
        windowtests::chooseNode(window.tv_lb, "01");
        // Put back before the first check, because a failing check leaves the test at once and
        // would keep the cost hidden for later tests. The open window has already taken the
        // setting into account.
        CostHidden = false;
        QCOMPARE(window.ComboBox_JZJ->findText("进价"), -1);
        QCOMPARE(window.conditionFields[0]->findText("进价"), -1);
        QVERIFY(!window.grid()->isColumnVisible(window.grid()->columnOf("JJ")));
        window.ComboBox_JZJ->setCurrentText("批发价");
        for (QLineEdit *edit : window.percentEdits)
            edit->clear();
        window.percentEdits[1]->setText("100");
        // The adjustment itself is allowed and changes the rows on screen. The right is enforced
        // at saving, so neither SP_PRICE nor BM_SP may change.
        click(window, "btAdjust");
        click(window, "btSave");
        QCOMPARE(set.scalar("select count(*) from SP_PRICE").toInt(), 0);
        QCOMPARE(set.scalar("select LSJ from BM_SP where BM='507'").toDouble(), 10.0);
        // The adjusted prices were never stored, so a "yes" is ready for the question about
        // unsaved data when the window closes.
        set.ui().answer(ui::Answer::Yes);
        QVERIFY(window.close());
    }
};

QTEST_MAIN(TestPrintListWindows)
#include "tst_printlistwindows.moc"
