#include "core/Pickers.h"
#include "masterdata/forms/MasterDataModule.h"
#include "masterdata/forms/FormMatchList.h"
#include "masterdata/forms/FormSearchSP.h"
#include "masterdata/tests/PickerFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

void fillGoods(testing::AccountSet &set)
{
    pickertests::fillMasterData(set);
    set.insert("BM_SP", {{"BM", "A001"}, {"TM", "6901234567892"}, {"MC", "可口可乐"}, {"JP", "KKKL"}, {"LB", "02"}, {"QY_FLAG", "T"}});
    set.insert("BM_SP", {{"BM", "A002"}, {"MC", "可口可乐零度"}, {"JP", "KKKLLD"}, {"LB", "02"}, {"QY_FLAG", "T"}});
}

// A document's lines: the goods codes in order, each with a counted quantity.
void openLines(db::Dataset &lines, const QStringList &codes)
{
    lines.addField("SPBM", db::FieldType::String, 30);
    lines.addField("SPSL", db::FieldType::Float);
    lines.createDataset();
    for (const QString &code : codes) {
        lines.append();
        lines.field("SPBM").setValue(code);
        lines.field("SPSL").setValue(0);
        lines.post();
    }
    lines.first();
}

void type(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->selectAll(); // typing replaces the text
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return); // Enter leaves the box
}

} // namespace

class TestProductSearch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerMasterData(); }

    // What a typed text finds: a barcode its goods item, initials of several goods the match list,
    // an unknown text the message and an empty box.
    void typedText_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            QTest::newRow(qPrintable(k + "barcode")) << kind << "6901234567892" << "A001" << "";
            QTest::newRow(qPrintable(k + "initials of two")) << kind << "KKKL" << "A002" << "";
            QTest::newRow(qPrintable(k + "unknown")) << kind << "ZZZ" << "" << "无符合条件的商品！";
        }
    }
    void typedText()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, typed);
        QFETCH(QString, code);
        QFETCH(QString, message);
        testing::AccountSet set(kind);
        fillGoods(set);
        db::Dataset lines;
        openLines(lines, {"A001"});
        TFormSearchSP search(nullptr, 0, lines);
        search.show();
        QVERIFY(QTest::qWaitForWindowActive(&search));
        bool listShown = false;
        if (typed == "KKKL")
            pickertests::onModal([&listShown](QDialog *dialog) {
                auto *list = qobject_cast<TFormMatchList *>(dialog);
                QVERIFY(list);
                listShown = true;
                QTest::keyClick(list->grid(), Qt::Key_Down);
                QTest::keyClick(list->grid(), Qt::Key_Return);
            });
        type(search.codeBox(), typed);
        QCOMPARE(listShown, typed == "KKKL");
        QCOMPARE(search.codeBox()->text(), code);
        QCOMPARE(set.ui().lastText(), message);
        QCOMPARE(search.nameLabel()->text().isEmpty(), code.isEmpty());
    }

    // Two lines of the item: the first search stops on the first, the next on the second, the third
    // asks to start over (Yes: the first again). A code only differing in case or trailing blanks
    // is no match.
    void searchingTheLines_data() { testing::addKindRows(); }
    void searchingTheLines()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillGoods(set);
        db::Dataset lines;
        openLines(lines, {"01010001", "A001", "01010002", "A001"});
        TFormSearchSP search(nullptr, 0, lines);
        search.show();
        QVERIFY(QTest::qWaitForWindowActive(&search));
        QTest::mouseClick(search.searchButton(), Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("请先选择商品！"));
        type(search.codeBox(), "A001");
        QCOMPARE(search.searchButton()->text(), QString("从开始处搜索[&S]"));
        QTest::mouseClick(search.searchButton(), Qt::LeftButton);
        QCOMPARE(lines.recNo(), 2);
        QCOMPARE(search.searchButton()->text(), QString("搜索下一处[&N]"));
        QTest::mouseClick(search.searchButton(), Qt::LeftButton);
        QCOMPARE(lines.recNo(), 4);
        set.ui().answer(ui::Answer::Yes);
        QTest::mouseClick(search.searchButton(), Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("已到结尾，没有搜索到该商品。是否从开始处搜索？"));
        QCOMPARE(lines.recNo(), 2);

        db::Dataset near;
        openLines(near, {"a001", "A001 "});
        TFormSearchSP other(nullptr, 0, near);
        other.show();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        type(other.codeBox(), "A001");
        QTest::mouseClick(other.searchButton(), Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("没有搜索到该商品！"));
        QCOMPARE(other.codeBox()->text(), QString());
        QCOMPARE(near.recNo(), 1);
    }

    // Stocktaking: a typed code finds its line at once and the count goes into that line's SPSL;
    // an item without a line leaves the count box unbound, so typing there changes nothing.
    void stocktakingCounts_data() { testing::addKindRows(); }
    void stocktakingCounts()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillGoods(set);
        db::Dataset lines;
        openLines(lines, {"01010001", "A001"});
        pickertests::onModal([](QDialog *dialog) {
            auto *search = qobject_cast<TFormSearchSP *>(dialog);
            QVERIFY(search && search->countBox());
            type(search->codeBox(), "6901234567892");
            QVERIFY(search->countBoxBound());
            type(search->countBox(), "12");
            type(search->codeBox(), "01010002");
            QCOMPARE(search->countBoxBound(), false);
            QTest::keyClick(search, Qt::Key_F2);
            QTest::keyClicks(search->countBox(), "5");
            QTest::keyClick(search->countBox(), Qt::Key_Tab);
            search->reject();
        });
        ShowProductSearch(lines, 1);
        QCOMPARE(set.ui().lastText(), QString("没有搜索到该商品！"));
        QCOMPARE(lines.recNo(), 2);
        QCOMPARE(lines.valueAt(1, 1).toDouble(), 12.0);
        QCOMPARE(lines.valueAt(0, 1).toDouble(), 0.0);
    }
};

QTEST_MAIN(TestProductSearch)
#include "tst_productsearch.moc"
