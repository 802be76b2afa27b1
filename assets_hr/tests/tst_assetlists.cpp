/*
 * Checks the asset register list and the list of asset changes at two levels. The query functions
 * OpenAssetList and OpenChangeList run against SQLite and PostgreSQL, while the two windows are
 * driven through their buttons on SQLite. Both levels share the two assets from addAssets, chosen
 * so that a filter tells them apart by state, category, use state, date or voucher number. The
 * codes that come back are read with listed and compared in order.
 */
#include "assets_hr/AssetLists.h"
#include "assets_hr/forms/AssetsHrModule.h"
#include "assets_hr/forms/FormFA_Change.h"
#include "assets_hr/forms/FormFA_Changes.h"
#include "assets_hr/forms/FormFA_List.h"
#include "core/DataModule.h"
#include "core/WindowRegistry.h"
#include "masterdata/tests/WindowDriving.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

using testing::BaseData;
using windowtests::click;
using windowtests::showActive;

// A1 in the register, A2 retired; A1's entry booked, A2's entry not.
void addAssets(testing::AccountSet &set)
{
    set.insert("FA_Info", {{"Code", "A1"}, {"Name", "收银机"}, {"InState", "在册"}, {"TypeCode", "01"}, {"UseState", "使用中"}});
    set.insert("FA_Info", {{"Code", "A2"}, {"Name", "货车"}, {"InState", "退役"}, {"TypeCode", "02"}, {"UseState", "未使用"}});
    set.insert("FA_Change", {{"FaCode", "A1"}, {"ChangeDate", QDate(2026, 3, 1)}, {"ChangeType", "增加:购入"},
                             {"TypeCode", "01"}, {"VoucherNumber", "2603010004"}});
    // This change has no VoucherNumber, which is what makes it unbooked.
    set.insert("FA_Change", {{"FaCode", "A2"}, {"ChangeDate", QDate(2026, 3, 31)}, {"ChangeType", "增加:自建"}, {"TypeCode", "02"}});
}

// Walks the dataset's own cursor from the first row, so the codes come in dataset order and a
// filter set on the rows shows in the result. The cursor has moved afterwards.
QStringList listed(db::Dataset &rows, const QString &field)
{
    QStringList codes;
    for (bool more = rows.first(); more && !rows.eof(); more = rows.next())
        codes << rows.field(field).asString();
    return codes;
}

} // namespace

class TestAssetLists : public QObject {
    Q_OBJECT

private slots:
    // Runs before the tests, so the menu openers and window classes that menuItems looks up are
    // registered by then.
    void initTestCase() { RegisterAssetsHr(); }

    void menuItems()
    {
        for (const char *item : {"FA_List", "FA_Changes"}) {
            const MenuOpener *opener = FindMenuOpener(QLatin1String(item));
            // The opener is tested first, so a missing one fails with the item's name instead of
            // being dereferenced.
            QVERIFY2(opener && ChildWindowRegistered(opener->windowClass), item);
        }
    }

    void registerList_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("useState");
        QTest::addColumn<bool>("inRegister");
        QTest::addColumn<bool>("retired");
        QTest::addColumn<QStringList>("codes");
        for (const auto &[kind, name] : {std::pair{int(db::SQLite), "sqlite"}, {int(db::PostgreSQL), "postgresql"}}) {
            // Streams the kind as the first value; the row lines then supply the other five in the
            // order of the addColumn calls.
            const auto row = [&](const char *what) -> QTestData & { return QTest::newRow(qPrintable(QString(name) + ": " + what)) << kind; };
            row("both ticked") << "%" << "全部" << true << true << QStringList{"A1", "A2"};
            // With neither box ticked the state does not restrict the list, so the result equals
            // that of both ticked.
            row("neither ticked") << "%" << "全部" << false << false << QStringList{"A1", "A2"};
            row("in the register") << "%" << "全部" << true << false << QStringList{"A1"};
            row("retired") << "%" << "全部" << false << true << QStringList{"A2"};
            row("a category") << "02" << "全部" << false << false << QStringList{"A2"};
            row("a use state") << "%" << "使用中" << false << false << QStringList{"A1"};
        }
    }
    void registerList()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, category);
        QFETCH(QString, useState);
        QFETCH(bool, inRegister);
        QFETCH(bool, retired);
        QFETCH(QStringList, codes);
        testing::AccountSet set(kind, BaseData::Formal);
        addAssets(set);
        db::Dataset rows(&set.connection());
        QVERIFY(OpenAssetList(rows, {category, useState, AllItems, inRegister, retired}));
        QCOMPARE(listed(rows, "Code"), codes);
    }

    void changeList_data() { testing::addKindRows(); }
    void changeList()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        addAssets(set);
        db::Dataset rows(&set.connection());
        // The range begins on the date of A1's change and ends on that of A2's.
        QVERIFY(OpenChangeList(rows, {QDate(2026, 3, 1), QDate(2026, 3, 31), AnyCategory, false}));
        QCOMPARE(listed(rows, "FaCode"), QStringList({"A1", "A2"})); // both ends of the range count
        // The last value, true, keeps unbooked changes: A1 drops out because it has a voucher
        // number.
        QVERIFY(OpenChangeList(rows, {QDate(2026, 3, 1), QDate(2026, 3, 31), AnyCategory, true}));
        QCOMPARE(listed(rows, "FaCode"), QStringList({"A2"}));
        // One day less at both ends excludes both changes.
        QVERIFY(OpenChangeList(rows, {QDate(2026, 3, 2), QDate(2026, 3, 30), AnyCategory, false}));
        QVERIFY(rows.isEmpty());
    }

    // Before 汇总 export does nothing; 修改 on an empty list opens the card without a code; the
    // filter narrows the rows listed.
    void registerWindow()
    {
        testing::AccountSet set(db::SQLite, BaseData::Formal);
        TFormFA_List window;
        showActive(window);
        click(window, "tbExport");
        QVERIFY(set.ui().texts().isEmpty());
        QString openedWith = "not opened";
        // Queued before the click because the card is modal and click does not return until it
        // closes; the timer fires in the card's event loop. If another window or none is active,
        // openedWith keeps its starting text and the comparison below fails.
        QTimer::singleShot(0, &window, [&] {
            auto *card = qobject_cast<TFormFA_Change *>(QApplication::activeModalWidget());
            if (!card)
                return;
            openedWith = card->findChild<QLineEdit *>("Edit_Code")->text();
            card->reject();
        });
        click(window, "tbEdit");
        QCOMPARE(openedWith, QString());

        // Inserted after the empty-list checks; the click on tbSum then loads the rows.
        addAssets(set);
        click(window, "tbSum");
        QCOMPARE(window.rows().recordCount(), 2);
        // Matches the name 货车 of A2 and nothing in A1.
        window.findChild<QLineEdit *>("Edit_Filter")->setText("货");
        QCOMPARE(listed(window.rows(), "Code"), QStringList({"A2"}));
    }

    void changesWindow()
    {
        testing::AccountSet set(db::SQLite, BaseData::Formal);
        addAssets(set);
        TFormFA_Changes window;
        showActive(window);
        QCOMPARE(window.findChild<QDateEdit *>("de_From")->date(), QDate(ServerToday.year(), 1, 1));
        // Fixed dates around March 2026 keep the result independent of the year in which the test
        // runs.
        window.findChild<QDateEdit *>("de_From")->setDate(QDate(2026, 1, 1));
        window.findChild<QDateEdit *>("de_To")->setDate(QDate(2026, 12, 31));
        window.findChild<QCheckBox *>("cbUnbooked")->setChecked(true);
        click(window, "tbSum");
        QCOMPARE(listed(window.rows(), "FaCode"), QStringList({"A2"}));
    }
};

QTEST_MAIN(TestAssetLists)
#include "tst_assetlists.moc"
