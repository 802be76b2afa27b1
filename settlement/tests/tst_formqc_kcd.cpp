// The opening stock window driven offscreen through its controls on both database kinds: goods
// typed into the grid and scanned, the add-up switch, the line's warehouse, the barcode box's
// quantity and price entries, save, approval and its reversal as the stock rows show them.
#include "settlement/forms/FormQC_KCD.h"

#include "core/DocumentOpener.h"
#include "core/Pickers.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "masterdata/tests/WindowDriving.h"
#include "platform/files/Workbook.h"
#include "platform/settings/IniFile.h"
#include "platform/grid/DataGrid.h"
#include "settlement/forms/SettlementModule.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// The clear comes first because keyClicks would otherwise add to text still in the box, and the
// final Return is what hands the entry to the window.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// The shipped store 0101 has two warehouses: 010101 and the cold store 010102 (冷藏). G1 has no
// storage condition, so its line takes the last warehouse chosen; G2 (12 a pack) is kept cold.
struct Window {
    // The settings and both goods are in place before the window is built. The three settings are
    // globals, so they are set again for every Window rather than taken over from an earlier test.
    explicit Window(int kind) : set(kind, testing::BaseData::Formal)
    {
        PriceDecimals = 2;
        AllowNegativeStock = false;
        CurrentOperatorDept = "0101";
        // MJSL 0 means G1 has no pack size, while G2 below has 12; the pack and loose figures in
        // the tests follow from these two values.
        set.insert("BM_SP", {{"BM", "G1"}, {"TM", "690001"}, {"MC", "可乐"}, {"JP", "KL"}, {"QY_FLAG", "T"}, {"JJ", 2.5}, {"MJSL", 0}});
        set.insert("BM_SP", {{"BM", "G2"}, {"TM", "690002"}, {"MC", "冰淇淋"}, {"JP", "BQL"}, {"QY_FLAG", "T"}, {"JJ", 4},
                             {"MJSL", 12}, {"CCTJ", "冷藏"}});
        window = std::make_unique<TFormQC_KCD>();
        windowtests::showActive(*window);
    }
    // A failing QVERIFY returns from this helper only, so the calling test still runs its next
    // statement.
    void newDocument()
    {
        window->tbADD->click();
        QVERIFY(window->SQL_ZB.isActive() && !window->SQL_ZB.isEmpty());
    }
    void type(const QString &field, const QString &text) { windowtests::typeIntoCell(window->DBGridEh1, field, text); }
    void scan(const QString &text) { typeInto(window->Edit_Codebar, text); }
    // Earlier messages are cleared before the click, so the list holds just what this one button
    // caused and can be compared whole.
    QStringList saysOn(QAbstractButton *button)
    {
        set.ui().clear();
        button->click();
        return set.ui().texts();
    }
    // The column name is joined into the statement because a column cannot be a bound parameter;
    // warehouse and goods are bound. A null result converts to 0.
    double stock(const QString &warehouse, const QString &goods, const QString &field)
    {
        return set.scalar("select " + field + " from KC_KCDTB where BMBM='0101' and CKBM=:CK and SPBM=:SP",
                          {{"CK", warehouse}, {"SP", goods}})
            .toDouble();
    }
    // Record numbers start at 1. The call also moves the window's current line and leaves it
    // there, so a following read of SQL_MX, a scanned quantity or a hot key works on that line.
    QString line(int number, const QString &field)
    {
        window->SQL_MX.setRecNo(number);
        return window->SQL_MX[field].asString();
    }
    // Members are destroyed in reverse order, so the window goes while its account set still
    // exists. Keep set declared before window.
    testing::AccountSet set;
    std::unique_ptr<TFormQC_KCD> window;
};

} // namespace

// Qt Test calls a slot ending in _data first and then runs the test of the same name once per row.
// Tests that build a Window do so anew for each row, so documents do not carry over; global
// settings and DefaultIni do.
class TestFormQC_KCD : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots. The lookups by menu code, document table and window class
    // further down depend on this registration.
    void initTestCase() { RegisterSettlement(); }

    void registration()
    {
        const MenuOpener *opener = FindMenuOpener("ZT_SPKC");
        QVERIFY(opener);
        QCOMPARE(opener->windowClass, QString("TFormQC_KCD"));
        QVERIFY(FindDocumentOpener("QCKCD_ZB"));
    }

    void lifeOfADocument_data() { testing::addKindRows(); }
    void lifeOfADocument()
    {
        KV_FETCH_KIND(kind);
        Window w(kind);
        TFormQC_KCD &window = *w.window;
        QCOMPARE(window.ComboBox1->count(), 0); // opens empty
        QVERIFY(!window.btOK->isEnabled());
        w.newDocument();
        const QString id = window.Edit_ID->text();
        QCOMPARE(window.SQL_MX.recordCount(), 1);
        QCOMPARE(window.DBGridEh1->currentIndex().column(), window.DBGridEh1->columnOf("SPBM"));
        QCOMPARE(window.DBLookupComboboxEh_BM->currentData().toString(), QString("0101"));
        QVERIFY(!window.DBGridEh1->isColumnHidden(window.DBGridEh1->columnOf("CKBM"))); // two warehouses: chosen per line

        w.type("SPBM", "KL"); // by initials
        QCOMPARE(w.line(1, "SPMC"), QString("可乐"));
        QCOMPARE(window.SQL_MX["DJ"].asFloat(), 2.5);
        QCOMPARE(w.line(1, "CKBM"), QString()); // nothing chosen yet
        w.type("CKBM", "010101");
        QCOMPARE(w.line(1, "CKMC"), QString("一号门店仓库"));
        // 10 at the price of 2.5 taken from the goods gives the amount 25.
        w.type("SL", "10");
        QCOMPARE(window.SQL_MX["JE"].asFloat(), 25.0);

        // With the switch on, the second scan of G2 raises its line to 2 instead of adding a third
        // line.
        window.CheckBox_AddUp->setChecked(true);
        w.scan("690002");
        w.scan("690002");
        QCOMPARE(window.SQL_MX.recordCount(), 2);
        QCOMPARE(w.line(2, "SL").toDouble(), 2.0);
        QCOMPARE(w.line(2, "CKBM"), QString("010102")); // the only cold store
        w.scan("+30");
        QCOMPARE(window.SQL_MX["JS"].asFloat(), 2.0);
        QCOMPARE(window.SQL_MX["SS"].asFloat(), 6.0);
        // Without the plus sign this entry becomes the price, and the amount follows: 30 x 3.8 =
        // 114.
        w.scan("3.80");
        QCOMPARE(window.SQL_MX["DJ"].asFloat(), 3.8);
        QCOMPARE(window.SQL_MX["JE"].asFloat(), 114.0);
        window.CheckBox_AddUp->setChecked(false);
        w.scan("690001"); // a new line, in the warehouse a line received last
        QCOMPARE(window.SQL_MX.recordCount(), 3);
        QCOMPARE(w.line(3, "CKBM"), QString("010102"));
        window.SQL_MX.setRecNo(3);
        window.RunHotKey(801);
        QCOMPARE(window.SQL_MX.recordCount(), 2);
        // 25 for G1 and 114 for G2 remain once the third line is deleted.
        QCOMPARE(window.DBGridEh1->footerText(window.DBGridEh1->columnOf("JE")).trimmed(), QString("139.00"));

        QCOMPARE(w.saysOn(window.tbSave), QStringList{"保存成功！"});
        QCOMPARE(w.set.scalar("select ZJE from QCKCD_ZB where ID=:ID", {{"ID", id}}).toDouble(), 139.0);
        QCOMPARE(w.set.scalar("select ZY from QCKCD_ZB where ID=:ID", {{"ID", id}}).toString(), QString("期初库存[可乐]"));
        // A second save of the same document must not put its number into the list again, hence
        // the count of 1 below.
        QCOMPARE(w.saysOn(window.tbSave), QStringList{"保存成功！"});
        QCOMPARE(window.ComboBox1->count(), 1);

        // Approval moves the lines into stock: on-hand KCSL and KYSL both take the quantity, KCJE
        // the amount, and CBJJ comes out at 25 / 10 = 2.5.
        QCOMPARE(w.saysOn(window.btOK), QStringList{"审核通过成功！"});
        QCOMPARE(w.stock("010101", "G1", "KCSL"), 10.0);
        QCOMPARE(w.stock("010101", "G1", "KYSL"), 10.0);
        QCOMPARE(w.stock("010101", "G1", "KCJE"), 25.0);
        QCOMPARE(w.stock("010101", "G1", "CBJJ"), 2.5);
        QCOMPARE(w.stock("010102", "G2", "KCSL"), 30.0);
        QCOMPARE(w.stock("010102", "G2", "KCJE"), 114.0);
        QVERIFY(!window.btOK->isEnabled() && window.btNotOK->isEnabled());
        window.RunHotKey(801); // no line change while approved
        QCOMPARE(window.SQL_MX.recordCount(), 2);
        QVERIFY(testing::SaveScreenshot(window, "FormQC_KCD"));

        // The reversal takes quantity and amount back to 0 and makes approval available again.
        QCOMPARE(w.saysOn(window.btNotOK), QStringList{"取消审核成功！"});
        QCOMPARE(w.stock("010101", "G1", "KCSL"), 0.0);
        QCOMPARE(w.stock("010101", "G1", "KCJE"), 0.0);
        QCOMPARE(w.stock("010102", "G2", "KYSL"), 0.0);
        QVERIFY(window.btOK->isEnabled());
    }

    // The same barcode twice: one line of 2 with the switch on, two lines of 1 with it off.
    void scannedTwice_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("addUp");
        QTest::addColumn<int>("lines");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + ": adding up")) << kind << true << 1;
            QTest::newRow(qPrintable(name + ": not adding up")) << kind << false << 2;
        });
    }
    void scannedTwice()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, addUp);
        QFETCH(int, lines);
        Window w(kind);
        w.newDocument();
        w.window->CheckBox_AddUp->setChecked(addUp);
        w.scan("690001");
        w.scan("690001");
        QCOMPARE(w.window->SQL_MX.recordCount(), lines);
        // The header total does not depend on the switch: one line of 2 and two lines of 1 both
        // give 2.
        QCOMPARE(w.window->SQL_ZB["ZSL"].asFloat(), 2.0);
    }

    // What the operator types into a line's cells, in order, and what the line then holds.
    void typedLine_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("goods");
        QTest::addColumn<QStringList>("typed"); // field=text, in order
        QTest::addColumn<QString>("line");     // SL JS SS DJ JE
        testing::forEachKind([](int kind, const QString &name) {
            // 30 splits into 2 packs of 12 and 6 loose, and 30 x 4 = 120.
            QTest::newRow(qPrintable(name + ": quantity in packs")) << kind << "G2" << QStringList{"SL=30"} << "30 2 6 4 120";
            // The entries build on each other: 3 packs make 36, then 1 loose makes 37, and 37 x 4
            // = 148.
            QTest::newRow(qPrintable(name + ": packs and loose")) << kind << "G2" << QStringList{"JS=3", "SS=1"} << "37 3 1 4 148";
            // G1 has no pack size to multiply by, so the 3 is not kept and the line stays at the
            // quantity of 1 it began with.
            QTest::newRow(qPrintable(name + ": packs without a pack size")) << kind << "G1" << QStringList{"JS=3"} << "1 0 1 2.5 2.5";
            // 3 x 3.335 = 10.005 is rounded to 10.01, while the price keeps its third decimal
            // although PriceDecimals is 2.
            QTest::newRow(qPrintable(name + ": money rounding")) << kind << "G1" << QStringList{"SL=3", "DJ=3.335"} << "3 0 3 3.335 10.01";
        });
    }
    void typedLine()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, goods);
        QFETCH(QStringList, typed);
        QFETCH(QString, line);
        Window w(kind);
        w.newDocument();
        w.type("SPBM", goods);
        for (const QString &entry : typed)
            w.type(entry.section('=', 0, 0), entry.section('=', 1));
        QStringList values;
        for (const char *field : {"SL", "JS", "SS", "DJ", "JE"})
            values << QString::number(w.window->SQL_MX[field].asFloat());
        QCOMPARE(values.join(' '), line);
    }

    // The goods picker (hot key 402) fills the current line and one more per further goods; goods
    // not found, when the operator wants them added, come from the picker's add-new mode.
    void pickers_data() { testing::addKindRows(); }
    void pickers()
    {
        KV_FETCH_KIND(kind);
        Window w(kind);
        QStringList asked;
        RegisterPicker(ProductPicker, [&](QWidget *, const ProductQuery &query) {
            asked << query.supplierFilter;
            return std::optional<ProductChoice>(ProductChoice{query.supplierFilter.isEmpty() ? QStringList{"G1", "G2"} : QStringList{"G2"}});
        });
        w.newDocument();
        w.window->RunHotKey(402);
        QCOMPARE(w.window->SQL_MX.recordCount(), 2);
        QCOMPARE(w.line(1, "SPBM") + w.line(2, "SPBM"), QString("G1G2"));
        w.window->RunHotKey(801);
        w.set.ui().clear();
        w.set.ui().answer(ui::Answer::Yes);
        w.type("SPBM", "NOSUCH");
        RegisterPickerFunction(ProductPicker.name, {});
        QCOMPARE(w.set.ui().texts(), QStringList{"无符合条件的商品,您打算现在添加吗?"});
        // The picker was called twice: by the hot key without a filter, then after the Yes with
        // the add-new marker. The goods it returned went into the line being typed, so the count
        // stays at 1.
        QCOMPARE(asked, (QStringList{QString(), AddNewProductsMarker}));
        QCOMPARE(w.window->SQL_MX.recordCount(), 1);
        QCOMPARE(w.line(1, "SPBM"), QString("G2"));
    }

    // A line of quantity 0 without warehouse names the quantity; goods unknown to the list ask
    // whether to add them.
    void refusals_data() { testing::addKindRows(); }
    void refusals()
    {
        KV_FETCH_KIND(kind);
        Window w(kind);
        w.newDocument();
        w.type("SPBM", "G1");
        // The warehouse is empty as well, so the message shows that the quantity is checked first;
        // the refused save leaves no header behind.
        w.type("SL", "0");
        QCOMPARE(w.saysOn(w.window->tbSave), QStringList{"当前行的[数量]还没有填写呢！"});
        QVERIFY(w.set.scalar("select count(*) from QCKCD_ZB").toInt() == 0);
        w.set.ui().clear();
        w.scan("NOSUCH");
        QCOMPARE(w.set.ui().texts(), QStringList{"无符合条件的商品,您打算现在添加吗?"});
        QCOMPARE(w.window->SQL_MX.recordCount(), 1);
    }

    // Sheet rows by code, by barcode and in packs only: the goods fields filled, the warehouse as
    // a typed line would get it, SL from the packs, the sheet's JE kept.
    void import_data() { testing::addKindRows(); }
    void import()
    {
        KV_FETCH_KIND(kind);
        Window w(kind);
        int number = 0;
        // These rows tie each field to a column title; the titles must match those of the sheet
        // written below.
        for (auto [field, column] : {std::pair{"SPBM", "编码"}, std::pair{"SPTM", "条码"}, std::pair{"SL", "数量"}, std::pair{"JS", "件数"},
                                     std::pair{"JE", "金额"}})
            w.set.insert("GG_IMPORT", {{"BBName", "QCKCD"}, {"XH", ++number}, {"ZD", field}, {"BL", column}, {"XZ", "T"}});
        files::RecordSet sheet;
        sheet.fields = {{"编码"}, {"条码"}, {"数量", files::FieldKind::Float}, {"件数", files::FieldKind::Float}, {"金额", files::FieldKind::Float}};
        sheet.rows = {{"G1", QVariant(), 10.0, QVariant(), 30.0}, {QVariant(), "690002", 24.0, QVariant(), 100.0},
                      {"G2", QVariant(), QVariant(), 3.0, 50.0}};
        QTemporaryDir dir;
        const QString path = dir.filePath("stock.xlsx");
        VERIFY_OK(files::writeWorkbookFile(path, sheet, "Sheet1"));

        w.newDocument();
        // This line gives the import a last chosen warehouse, which the G1 row of the sheet then
        // takes. It also counts in the total with 1 x 2.5.
        w.type("SPBM", "G1");
        w.type("CKBM", "010101");
        // The import button opens a modal dialog and returns only when that closes, so the steps
        // are queued beforehand and run inside the dialog's event loop. The file and the Yes are
        // each set before the click that asks for them, and accept lets the outer click return.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            w.set.ui().file(path);
            dialog->findChild<QPushButton *>("btnBrowse")->click();
            w.set.ui().answer(ui::Answer::Yes);
            dialog->findChild<QPushButton *>("btnImport")->click();
            dialog->accept();
        });
        w.window->tbImport->click();
        QVERIFY2(w.set.ui().texts().contains("导入成功！"), qPrintable(w.set.ui().texts().join('|')));
        QCOMPARE(w.window->SQL_MX.recordCount(), 4);
        const auto row = [&](int line) {
            return QStringList{w.line(line, "SPBM"), w.line(line, "SPMC"), w.line(line, "CKBM"), QString::number(w.line(line, "SL").toDouble()),
                               QString::number(w.line(line, "JS").toDouble()), QString::number(w.line(line, "SS").toDouble()),
                               QString::number(w.line(line, "JE").toDouble())}
                .join(' ');
        };
        // The sheet's 30 stays, although 10 x 2.5 would be 25. Likewise G2 keeps 100 and 50, and
        // its 3 packs become 36.
        QCOMPARE(row(2), QString("G1 可乐 010101 10 0 10 30"));
        QCOMPARE(row(3), QString("G2 冰淇淋 010102 24 2 0 100"));
        QCOMPARE(row(4), QString("G2 冰淇淋 010102 36 3 0 50"));
        // 2.5 from the typed line plus 30, 100 and 50 from the sheet.
        QCOMPARE(w.window->SQL_ZB["ZJE"].asFloat(), 182.5);
    }

    // Closing with unsaved lines asks first; the switch is kept for the next window.
    void closing_data() { testing::addKindRows(); }
    void closing()
    {
        KV_FETCH_KIND(kind);
        Window w(kind);
        w.newDocument();
        w.scan("690001");
        w.window->CheckBox_AddUp->setChecked(true);
        w.set.ui().clear();
        w.set.ui().answer(ui::Answer::No);
        // No must keep the window open, so close() reports false; the Yes afterwards lets the same
        // window close.
        QVERIFY(!w.window->close());
        QCOMPARE(w.set.ui().texts(), QStringList{"数据还没有保存，您确信要退出吗？"});
        w.set.ui().answer(ui::Answer::Yes);
        QVERIFY(w.window->close());
        QVERIFY(DefaultIni->readBool("QCKCD", "AddUp", false));
        QVERIFY(TFormQC_KCD().CheckBox_AddUp->isChecked());
        // The setting outlives this test's windows, so it is put back to off for those opened
        // later.
        DefaultIni->writeBool("QCKCD", "AddUp", false);
    }

    // The document opener puts the number into the list and loads it.
    void openedByNumber_data() { testing::addKindRows(); }
    // No Window helper here: the opener has to bring up the window itself, and ShowChildWindow is
    // expected to return that same one with Q1 loaded.
    void openedByNumber()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        set.insert("QCKCD_ZB", {{"ID", "Q1"}, {"RQ", QDate(2026, 1, 1).startOfDay()}, {"BMBM", "0101"}, {"SH", "F"}, {"ZDR", CurrentOperatorName}});
        set.insert("QCKCD_MX", {{"ID", "Q1"}, {"XH", 1}, {"SPBM", "G9"}, {"SPMC", "茶"}, {"SL", 4}, {"DJ", 1}, {"JE", 4}, {"CKBM", "010101"}});
        OpenDocument("QCKCD_ZB", "Q1");
        auto *window = qobject_cast<TFormQC_KCD *>(ShowChildWindow("TFormQC_KCD"));
        QVERIFY(window);
        QCOMPARE(window->ComboBox1->currentText(), QString("Q1"));
        QCOMPARE(window->SQL_MX.recordCount(), 1);
        // The header was stored without ZSL, so the 4 comes from the line.
        QCOMPARE(window->SQL_ZB["ZSL"].asFloat(), 4.0);
        // No smart pointer owns this window, so it is deleted by hand while the account set still
        // exists.
        delete window;
    }
};

// Supplies main with a QApplication and runs the slots. The moc include after it is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestFormQC_KCD)
#include "tst_formqc_kcd.moc"
