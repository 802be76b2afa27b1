// The voucher query window driven offscreen through its conditions and buttons on a formal account
// set of both kinds: which vouchers a search lists, for whom, and the printing from the current row.
#include "accounting/forms/FormZW_JzpzQuery.h"
#include "masterdata/tests/WindowDriving.h"

#include "accounting/forms/AccountingModule.h"
#include "core/PrintFormats.h"
#include "platform/grid/DataGrid.h"
#include "core/WindowRegistry.h"
#include "platform/report/ReportOutput.h"
#include "testing/AccountSet.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QComboBox>
#include <QDateEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

namespace {

// Vouchers of March 2024 (and one of April): number, day, word, approved, whether the operator made it.
struct Stored {
    const char *id;
    // Carries a time of day as well, because a search up to a given day must include what was
    // stored later on that day.
    QDateTime date;
    const char *word;
    const char *approved;
    // True stores the current operator as the maker, false another name; the searches limited to
    // own vouchers depend on it.
    bool own;
};

// By date the vouchers run V1, V2, V4, V6, V3 and then V5 in April. That differs from the order of
// their numbers, so the expected lists also check the sorting.
struct Fixture {
    explicit Fixture(int kind) : set(kind, testing::BaseData::Formal)
    {
        const Stored vouchers[] = {
            {"V1", QDateTime(QDate(2024, 3, 1), QTime()), "记帐", "F", true},
            {"V2", QDateTime(QDate(2024, 3, 10), QTime()), "收", "T", true},
            {"V3", QDateTime(QDate(2024, 3, 31), QTime(15, 30)), "付", "F", true}, // on the last day, with a time
            {"V4", QDateTime(QDate(2024, 3, 15), QTime()), "收", "F", false},
            {"V5", QDateTime(QDate(2024, 4, 1), QTime()), "记帐", "F", true},
            {"V6", QDateTime(QDate(2024, 3, 20), QTime()), "收", "T", true},
        };
        for (const Stored &v : vouchers) {
            set.insert("JZPZ_ZB", {{"ID", v.id}, {"RQ", v.date}, {"PZZ", v.word}, {"FJS", 1}, {"DJLX", "SG"}, {"SH", v.approved},
                                   {"ZDR", v.own ? CurrentOperatorName : QStringLiteral("李四")}});
            set.insert("JZPZ_MX", {{"ID", v.id}, {"XH", 1}, {"ZY", "摘要"}, {"KMBM", "1001"}, {"KMQC", "库存现金"}, {"JFJE", 10}, {"DFJE", 0}});
        }
        QDir().mkpath(AppDir + "data/reports");
        if (!QFile::exists(ShippedDocTemplate("JZPZ")))
            (void)QFile::copy(qEnvironmentVariable("KV_DATA_DIR") + "/reports/JZPZ.frf", ShippedDocTemplate("JZPZ"));
        // A preview would open instead of sending the page to the output that printing() counts.
        QVERIFY(set.connection().exec("update GG_PZ set Preview='F' where ShortName='JZPZ'")); // printed, not previewed
    }
    // Sets the range to the whole of March but does not search; the caller may change conditions
    // first and then clicks tbHZ.
    std::unique_ptr<TFormZW_JzpzQuery> open()
    {
        std::unique_ptr<TFormZW_JzpzQuery> window(new TFormZW_JzpzQuery(nullptr));
        windowtests::showActive(*window);
        window->DateTimePicker1->setDate(QDate(2024, 3, 1));
        window->DateTimePicker2->setDate(QDate(2024, 3, 31));
        return window;
    }
    testing::AccountSet set;
};

// Collects the numbers in list order. A query that was not opened, as after a refused search,
// counts as an empty list. The walk leaves the current row at the end, so a test that needs a
// certain row must set it afterwards.
QStringList listed(TFormZW_JzpzQuery &window)
{
    QStringList ids;
    if (!window.SQL_JZPZ_ZB.isActive())
        return ids;
    for (bool more = window.SQL_JZPZ_ZB.first(); more; more = window.SQL_JZPZ_ZB.next())
        ids << window.SQL_JZPZ_ZB["ID"].asString();
    return ids;
}

} // namespace

class TestFormZW_JzpzQuery : public QObject {
    Q_OBJECT
private slots:
    void search_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("word");
        // Index into RadioState: 1 lists approved vouchers and 2 unapproved ones.
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("otherRights");
        QTest::addColumn<QString>("docRights");
        QTest::addColumn<QStringList>("expected");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            // V2 and V6 are approved and V5 lies in April. V3 stays in although it was stored at
            // 15:30 on the range's last day, and comes last by date.
            QTest::newRow(qPrintable(k + "unapproved, every word")) << kind << "" << 2 << "admin" << "" << QStringList{"V1", "V4", "V3"};
            QTest::newRow(qPrintable(k + "approved 收")) << kind << "收" << 1 << "admin" << "" << QStringList{"V2", "V6"};
            // V5 has the same word but is dated 1 April, one day past the range.
            QTest::newRow(qPrintable(k + "记帐 as typed")) << kind << "记帐" << 0 << "admin" << "" << QStringList{"V1"};
            // V4 is the one unapproved 收 voucher in March and has another maker, so nothing is
            // left without the right to see all; the next row grants that right and gets V4.
            QTest::newRow(qPrintable(k + "own vouchers only")) << kind << "收" << 2 << "" << "'JZPZ1'" << QStringList{};
            QTest::newRow(qPrintable(k + "every maker")) << kind << "收" << 2 << "'SEE_ALL_DJ'" << "'JZPZ1'" << QStringList{"V4"};
            QTest::newRow(qPrintable(k + "no see right")) << kind << "" << 0 << "'SEE_ALL_DJ'" << "'JZPZ5'" << QStringList{};
        }
    }
    void search()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, word);
        QFETCH(int, state);
        QFETCH(QString, otherRights);
        QFETCH(QString, docRights);
        QFETCH(QStringList, expected);
        Fixture f(kind);
        // "admin" is a marker of this table, not a right: it keeps the login the account set
        // starts with. Other rows log in after the vouchers were written, so the stored makers
        // keep the name that was current before.
        if (otherRights != "admin")
            f.set.loginEmployee("0001", "张三", {}, {}, docRights, {}, otherRights);
        std::unique_ptr<TFormZW_JzpzQuery> window(f.open());
        window->ComboBox_PZZ->lineEdit()->setText(word);
        window->RadioState[state]->setChecked(true);
        f.set.ui().clear();
        windowtests::click(*window, "tbHZ");
        // A refused search must leave the list empty too, so the same comparison serves all rows.
        QCOMPARE(listed(*window), expected);
        if (docRights == "'JZPZ5'")
            QCOMPARE(f.set.ui().texts().size(), 1); // the refused right told
    }

    // A double click opens the source document of a machine voucher, nothing for a manual one; the
    // number's button opens the voucher itself.
    void opening_data()
    {
        QTest::addColumn<QString>("kindName");
        QTest::addColumn<QString>("source");
        // Table and number as the handlers below note them, or empty when nothing may open.
        QTest::addColumn<QString>("opened");
        QTest::newRow("sales delivery") << "销售出库单" << "X1" << "XSD_ZB X1";
        QTest::newRow("transfer") << "调拨单" << "D1" << "DBD_ZB D1";
        QTest::newRow("manual") << "" << "" << "";
    }
    void opening()
    {
        QFETCH(QString, kindName);
        QFETCH(QString, source);
        QFETCH(QString, opened);
        Fixture f(db::SQLite);
        // Only the source's name and number change while DJLX stays "SG", so the document to open
        // has to be found from these two fields.
        QVERIFY(f.set.connection().exec("update JZPZ_ZB set DJMC=:n, DJID=:d where ID='V2'", {{"n", kindName}, {"d", source}}));
        QStringList calls;
        // Recording functions take the place of the document windows. They hold calls by
        // reference, which is why they are replaced with empty ones before the test ends.
        for (const QString table : {"XSD_ZB", "DBD_ZB", "JZPZ_ZB"})
            RegisterDocumentKind(table, [&calls, table](const QString &number) { calls << table + " " + number; });
        std::unique_ptr<TFormZW_JzpzQuery> window(f.open());
        windowtests::click(*window, "tbHZ");
        QVERIFY(window->SQL_JZPZ_ZB.setRecNo(2));
        grid::DataGrid *grid = window->DBGridEh1;
        // Record numbers count from 1 and model rows from 0, so record 2 and row 1 are both V2,
        // second by date. The cell clicked is the voucher word, not the number with its button.
        const QRect cell = grid->visualRect(grid->model()->index(1, grid->columnOf("PZZ")));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center()); // a person's double click
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(calls, opened.isEmpty() ? QStringList() : QStringList{opened});
        calls.clear();
        // Sends the grid's signal directly, as pressing the button in the number's cell would. It
        // opens the voucher V2 itself, whatever its source.
        emit grid->cellButtonClicked(grid->columnOf("ID"));
        QCOMPARE(calls, QStringList{"JZPZ_ZB V2"});
        for (const QString table : {"XSD_ZB", "DBD_ZB", "JZPZ_ZB"})
            RegisterDocumentKind(table, {});
    }

    // Printing walks down from the current row, asking before every voucher but the first; No
    // stops and steps back one row; "打印完成！" only after more than one.
    void printing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("startRow");
        QTest::addColumn<QList<int>>("answers"); // 1 yes, 0 no
        QTest::addColumn<int>("prints");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("endRow");
        const QString ask = "继续打印下一张凭证吗?";
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            // Prints V2, asks, prints V4, asks, prints V6: three prints, two questions and the
            // closing message, ending on row 4.
            QTest::newRow(qPrintable(k + "from row 2 of 4")) << kind << 2 << QList<int>{1, 1} << 3 << QStringList{ask, ask, "打印完成！"} << 4;
            // With no row below there is nothing to ask, and a single print brings no closing
            // message.
            QTest::newRow(qPrintable(k + "the last row")) << kind << 4 << QList<int>{} << 1 << QStringList{} << 4;
            // Prints V1, is told Yes, prints V2 and moves to row 3 before asking again. The No
            // steps back to row 2, the last voucher printed, and no closing message follows.
            QTest::newRow(qPrintable(k + "No stops")) << kind << 1 << QList<int>{1, 0} << 2 << QStringList{ask, ask} << 2;
        }
    }
    void printing()
    {
        KV_FETCH_KIND(kind);
        QFETCH(int, startRow);
        QFETCH(QList<int>, answers);
        QFETCH(int, prints);
        QFETCH(QStringList, shown);
        QFETCH(int, endRow);
        Fixture f(kind);
        std::unique_ptr<TFormZW_JzpzQuery> window(f.open());
        window->DateTimePicker2->setDate(QDate(2024, 3, 30)); // every voucher of March but V3
        windowtests::click(*window, "tbHZ");
        QCOMPARE(listed(*window), (QStringList{"V1", "V2", "V4", "V6"}));
        // Needed after listed(), which has moved the current row to the end.
        QVERIFY(window->SQL_JZPZ_ZB.setRecNo(startRow));
        // Queued in advance, in the order of the questions, because the whole printing run takes
        // place inside the click below.
        for (int answer : answers)
            f.set.ui().answer(answer ? ui::Answer::Yes : ui::Answer::No);
        // Has to exist before the click, and collects one record per printed voucher in place of a
        // printer.
        report::ScriptedOutput output;
        f.set.ui().clear();
        window->tbPrint->click();
        QCOMPARE(int(output.records().size()), prints);
        QCOMPARE(f.set.ui().texts(), shown);
        QCOMPARE(window->SQL_JZPZ_ZB.recNo(), endRow);
        // The row that starts at 2 is used for one kind, so the picture is saved just once.
        if (!testing::ScreenshotFolder().isEmpty() && kind == db::SQLite && startRow == 2)
            QVERIFY(testing::SaveScreenshot(*window, "FormZW_JzpzQuery"));
    }
};

QTEST_MAIN(TestFormZW_JzpzQuery)
#include "tst_formzw_jzpzquery.moc"
