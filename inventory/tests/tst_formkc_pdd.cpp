// The count sheet window driven offscreen through its controls on both database kinds: counted on
// the preparation sheet and generated from it, then generated from the book stock with a count typed
// into the grid; saved, printed, approved and reversed.
#include "inventory/forms/FormKC_PDD.h"
#include "inventory/forms/FormKC_Pdzbb.h"
#include "masterdata/tests/WindowDriving.h"

#include "core/DocumentOpener.h"
#include "core/Pickers.h"
#include "core/PrintFormats.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "inventory/forms/InventoryModule.h"
#include "platform/grid/DataGrid.h"
#include "testing/AccountSet.h"
#include "testing/PrintedPage.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// The shipped department 0101 and its warehouses 010101 and 010102; in 010101 goods A (book 10 at
// cost 5), B (book 4 at 2) and C (book 3 at 1).
struct Fixture {
    explicit Fixture(int kind) : set(kind, testing::BaseData::Formal)
    {
        CurrentOperatorDept = "0101";
        AllowNegativeStock = false;
        const struct {
            const char *code;
            double book, cost;
        } goods[] = {{"A", 10, 5}, {"B", 4, 2}, {"C", 3, 1}};
        for (const auto &[code, book, cost] : goods) {
            const QString name = QLatin1String(code);
            set.insert("BM_SP", {{"BM", name}, {"TM", QString("690" + name)}, {"MC", QString("商品" + name)}, {"JP", QString("SP" + name)},
                                 {"LB", "01"}, {"QY_FLAG", "T"}});
            set.insert("KC_KCDTB", {{"BMBM", "0101"}, {"CKBM", "010101"}, {"SPBM", name}, {"KCSL", book}, {"KYSL", book},
                                    {"KCJE", book * cost}, {"CBJJ", cost}, {"JCSL", 0}, {"JRSL", 0}, {"YDSL", 0}});
        }
        QDir().mkpath(AppDir + "data/reports");
        if (!QFile::exists(ShippedDocTemplate("PDD")))
            (void)QFile::copy(qEnvironmentVariable("KV_DATA_DIR") + "/reports/PDD.frf", ShippedDocTemplate("PDD"));
    }
    std::unique_ptr<TFormKC_PDD> open()
    {
        std::unique_ptr<TFormKC_PDD> window(qobject_cast<TFormKC_PDD *>(ShowChildWindow("TFormKC_PDD")));
        if (window) {
            windowtests::showActive(*window);
            window->tbADD->click();
        }
        return window;
    }
    double stock(const QString &goods, const QString &field)
    {
        return set.scalar("select " + field + " from KC_KCDTB where CKBM='010101' and SPBM=:g", {{"g", goods}}).toDouble();
    }
    testing::AccountSet set;
};

// Picks the warehouse in its box as a user does.
void chooseWarehouse(TFormKC_PDD &window, const QString &code)
{
    QComboBox *box = window.DBLookupComboboxEh_CK;
    box->setCurrentIndex(box->findData(code));
    emit box->activated(box->currentIndex());
}

// The lines as "goods book counted gain amount selected".
QStringList shown(db::Dataset &lines)
{
    QStringList rows;
    for (int row = 1; row <= lines.recordCount(); ++row) {
        lines.setRecNo(row);
        rows << QString("%1 %2 %3 %4 %5 %6")
                    .arg(lines["SPBM"].asString(), lines["ZMSL"].isNull() ? QString("-") : QString::number(lines["ZMSL"].asFloat()))
                    .arg(lines["SPSL"].asFloat())
                    .arg(lines["SL"].asFloat())
                    .arg(lines["JE"].asFloat(), 0, 'f', 2)
                    .arg(lines["FLAG"].asString());
    }
    return rows;
}

// Counts on the preparation sheet the dialog btPdzbb opens, each goods scanned as often as counted,
// then saved and closed.
void countOnPreparationSheet(const QList<std::pair<QString, int>> &counts)
{
    QTimer::singleShot(0, [counts] {
        auto *sheet = qobject_cast<TFormKC_Pdzbb *>(QApplication::activeModalWidget());
        QVERIFY(sheet);
        for (const auto &[barcode, count] : counts) {
            for (int i = 0; i < count; ++i) {
                sheet->Edit_Codebar->setFocus();
                QTest::keyClicks(sheet->Edit_Codebar, barcode);
                QTest::keyClick(sheet->Edit_Codebar, Qt::Key_Return);
            }
        }
        sheet->tbSave->click();
        sheet->tbExit->click();
    });
}

} // namespace

class TestFormKC_PDD : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterInventory(); }

    void bothWaysOfCounting_data()
    {
        QTest::addColumn<int>("kind");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)})
            QTest::newRow(kind == db::SQLite ? "sqlite" : "postgresql") << kind;
    }
    void bothWaysOfCounting()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        testing::AccountSet &set = f.set;
        std::unique_ptr<TFormKC_PDD> window = f.open();
        QVERIFY(window);
        QVERIFY(window->SQL_MX.isEmpty()); // a new sheet starts without lines
        QVERIFY(window->CheckBox_Veryfy->isChecked());
        QCOMPARE(window->DBLookupComboboxEh_LB->currentData().toString(), QString("%"));
        QVERIFY(!window->Edit_Codebar);

        set.ui().clear();
        window->sbLPSP->click();
        QCOMPARE(set.ui().texts(), QStringList{"该先保存盘点单！"});
        set.ui().clear();
        window->btGenerate1->click(); // no warehouse yet
        QCOMPARE(set.ui().texts(), QStringList{"请先填写[仓库]！"});
        chooseWarehouse(*window, "010101");

        // Way one: A counted 8, B as booked; only A differs.
        countOnPreparationSheet({{"690A", 8}, {"690B", 4}});
        window->btPdzbb->click();
        window->btGenerate1->click();
        QCOMPARE(shown(window->SQL_MX), QStringList{"A 10 8 -2 -10.00 T"});
        QCOMPARE(window->DBGridEh1->footerText(window->DBGridEh1->columnOf("JE")).trimmed(), QString("-10.00"));
        set.ui().answer(ui::Answer::No);
        window->btGenerate1->click(); // asked again, No keeps the lines
        QCOMPARE(set.ui().lastText(), QString("您确信要重新生成该盘点单明细吗?"));
        QCOMPARE(window->SQL_MX.recordCount(), 1);
        set.ui().clear();
        window->btOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"审核通过成功！"});
        QCOMPARE(f.stock("A", "KCSL"), 8.0);
        QCOMPARE(f.stock("A", "KYSL"), 8.0);
        QCOMPARE(f.stock("A", "KCJE"), 40.0);
        const QString first = window->Edit_ID->text();
        QCOMPARE(set.scalar("select ZJE from PDD_ZB where ID=:ID", {{"ID", first}}).toDouble(), -10.0);

        // Way two: every stocked goods unselected at its book quantity; B counted 6.
        window->tbADD->click();
        chooseWarehouse(*window, "010101");
        window->btGenerate2->click();
        QCOMPARE(shown(window->SQL_MX), (QStringList{"A 8 8 0 0.00 F", "B 4 4 0 0.00 F", "C 3 3 0 0.00 F"}));
        windowtests::showActive(*window); // back from the preparation sheet
        window->SQL_MX.setRecNo(2);
        windowtests::typeIntoCell(window->DBGridEh1, "SPSL", "6");
        QCOMPARE(shown(window->SQL_MX).at(1), QString("B 4 6 2 4.00 T"));
        QCOMPARE(window->DBGridEh1->footerText(window->DBGridEh1->columnOf("SL")).trimmed(), QString("2"));
        set.ui().clear();
        window->tbSave->click();
        QCOMPARE(set.ui().texts(), QStringList{"保存成功！"});
        const QString second = window->Edit_ID->text();
        QCOMPARE(set.scalar("select count(*) from PDD_MX where ID=:ID", {{"ID", second}}).toInt(), 3); // the explicit save keeps all

        const testing::PrintedPage page = testing::PrintFirstPage(window->tbPrint, set.ui());
        QVERIFY2(page.printed, qPrintable(page.text));
        QVERIFY2(page.text.contains("盘点单") && page.text.contains("商品B") && !page.text.contains("商品C"), qPrintable(page.text));
        QCOMPARE(set.scalar("select count(*) from PDD_MX where ID=:ID", {{"ID", second}}).toInt(), 1); // the silent save pruned
        if (kind == db::SQLite)
            (void)testing::SaveScreenshot(*window, "FormKC_PDD");

        set.ui().clear();
        QTest::keyClick(window->DBGridEh1, Qt::Key_F11); // the frame's hot key for 审核通过
        QCOMPARE(set.ui().texts(), QStringList{"审核通过成功！"});
        QCOMPARE(f.stock("B", "KCSL"), 6.0);
        QCOMPARE(f.stock("B", "KCJE"), 12.0);
        set.ui().clear();
        window->btNotOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"取消审核成功！"});
        QCOMPARE(f.stock("B", "KCSL"), 4.0);

        // Another warehouse empties the sheet: it covers one warehouse.
        chooseWarehouse(*window, "010102");
        QVERIFY(window->SQL_MX.isEmpty());
    }

    // The footers sum only the selected lines: 全撤 unselects every line, 全选 selects them again.
    void selectAll()
    {
        Fixture f(db::SQLite);
        std::unique_ptr<TFormKC_PDD> window = f.open();
        chooseWarehouse(*window, "010101");
        window->btGenerate2->click();
        for (int row : {1, 3}) {
            window->SQL_MX.setRecNo(row);
            windowtests::typeIntoCell(window->DBGridEh1, "SPSL", "1");
        }
        const int amount = window->DBGridEh1->columnOf("JE");
        QCOMPARE(window->DBGridEh1->footerText(amount).trimmed(), QString("-47.00")); // A −9 × 5, C −2 × 1
        window->BitBtn2->click();
        QVERIFY(window->DBGridEh1->footerText(amount).trimmed().isEmpty());
        window->BitBtn1->click();
        QCOMPARE(window->DBGridEh1->footerText(amount).trimmed(), QString("-47.00")); // B selected, its gain still none
        QCOMPARE(window->SQL_MX["FLAG"].asString(), QString("T"));
    }
    // Typed text finding several goods opens the match list with the count price field as its price
    // column; the goods search (Ctrl+F) runs in stocktaking mode while the sheet is unapproved and
    // then stands on the count column, in plain mode once approved.
    void goodsSearchAndMatchList_data()
    {
        QTest::addColumn<QString>("priceType");
        QTest::addColumn<QString>("priceField");
        QTest::newRow("default cost") << "" << "CBJJ";
        QTest::newRow("retail") << "零售价" << "LSJ";
    }
    void goodsSearchAndMatchList()
    {
        QFETCH(QString, priceType);
        QFETCH(QString, priceField);
        Fixture f(db::SQLite);
        QVERIFY(f.set.connection().exec("update GG_XTBL set DJ_PDD=:type", {{"type", priceType}}));
        QStringList listed;
        QList<int> searchModes;
        RegisterPicker(ProductMatchList, [&](QWidget *, const DatasetQuery &query) -> std::optional<Confirmed> {
            listed << query.priceFields;
            return std::nullopt;
        });
        RegisterPicker(ProductSearch, [&](QWidget *, const DatasetQuery &query) -> std::optional<Confirmed> {
            searchModes << query.mode;
            return std::nullopt;
        });
        std::unique_ptr<TFormKC_PDD> window = f.open();
        chooseWarehouse(*window, "010101");
        window->btGenerate2->click();
        window->SQL_MX.setRecNo(1);
        windowtests::typeIntoCell(window->DBGridEh1, "SPBM", "SP"); // the initials of A, B and C
        QCOMPARE(listed, QStringList{priceField});

        windowtests::typeIntoCell(window->DBGridEh1, "SPSL", "9");
        QTest::keyClick(window->DBGridEh1, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(searchModes, QList<int>{1});
        QCOMPARE(window->DBGridEh1->currentIndex().column(), window->DBGridEh1->columnOf("SPSL"));
        f.set.ui().clear();
        window->btOK->click();
        QCOMPARE(f.set.ui().texts(), QStringList{"审核通过成功！"});
        QTest::keyClick(window->DBGridEh1, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(searchModes, (QList<int>{1, 0}));
        RegisterPicker(ProductMatchList, {});
        RegisterPicker(ProductSearch, {});
    }
};

QTEST_MAIN(TestFormKC_PDD)
#include "tst_formkc_pdd.moc"
