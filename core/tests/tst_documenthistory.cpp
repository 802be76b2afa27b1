/*
 * Tests two dialogs that look back from a document: the settlements made against it and the
 * accounting vouchers filed under its number. Each case writes rows into an account set, opens the
 * dialog through its factory function and reads the grid's model as joined text. The settlement
 * cases also need a header row, because the amount paid at once comes from the document itself and
 * not from a settling table. One case calls the loading function directly to see what remains
 * after a failed read.
 */
#include "core/DocumentHistory.h"
#include "core/forms/FormDocumentHistory.h"
#include "platform/grid/DataGrid.h"
#include "testing/AccountSet.h"

#include <QComboBox>
#include <QtTest>

namespace {

// All settling dates are offsets from this day, so the expected texts follow from it: addDays(2)
// gives 2026-03-12.
const QDate Day(2026, 3, 10);

// A header row of the settled document as a document window holds it.
struct Header {
    Header(const QString &id, double settledAtOnce)
    {
        row.addField("ID", db::FieldType::String, 30);
        row.addField("RQ", db::FieldType::DateTime);
        row.addField("XJS", db::FieldType::Float, 0, 4);
        row.createDataset();
        row.append();
        row["ID"].setValue(id);
        row["RQ"].setValue(QDateTime(Day, QTime(9, 0)));
        row["XJS"].setValue(settledAtOnce);
        row.post();
    }
    db::Dataset row;
};

// Stores a settling document with a single line: the header goes to the kind's _ZB table and the
// line to its _MX table, joined by ID. The line's DJLX and DJID name the document being settled,
// while approval and date stand in the header.
void addSettling(testing::AccountSet &set, const QString &kind, const QString &id, const QDate &date, bool approved,
                 const QString &settledKind, const QString &settledId, double amount)
{
    set.insert(QString(kind + "_ZB"), {{"ID", id}, {"RQ", QDateTime(date, QTime(10, 0))}, {"JBRMC", "王五"}, {"BZ", QString(id + "备注")},
                              {"SH", approved ? "T" : "F"}});
    QVariantMap line{{"ID", id}, {"XH", 1}, {"DJLX", settledKind}, {"DJID", settledId}, {"XJS", amount}};
    if (kind == "HXD")
        line.insert("POS", 2); // a write-off line stands in one of its two lists
    set.insert(QString(kind + "_MX"), line);
}

// Reads the display text of every model column, including those the grid hides, and joins the
// cells with a slash. Callers that want only the visible part must cut the row themselves, and a
// slash inside a value would shift the sections.
QStringList rowsOf(QAbstractItemModel *model)
{
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(r, c).data().toString();
        rows << cells.join('/');
    }
    return rows;
}

} // namespace

class TestDocumentHistory : public QObject {
    Q_OBJECT
private slots:
    // A delivery paid 100 at once, then settled by a receipt line and a write-off line; an
    // unapproved receipt and a line settling another document stay out.
    void settlementHistoryOfADocument_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("documentKind");
        QTest::addColumn<QStringList>("expected");
        for (const int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const char *name = kind == db::SQLite ? "SQLite" : "PostgreSQL";
            // The total includes the amount paid at once: 100 + 200 + 50 = 350.
            QTest::addRow("%s delivery", name) << kind << "XSD"
                                               << QStringList{"2026-03-10/现结算//100.00/", "2026-03-12/收款单/SK-2/200.00/王五",
                                                              "2026-03-15/核销单/HX-1/50.00/王五", "/合  计//350.00/"};
            // The header row holds 100 here as well, but a sales order gets no row for it, so the
            // total is 200 + 50 = 250.
            QTest::addRow("%s sales order", name) << kind << "XDD"
                                                  << QStringList{"2026-03-12/收款单/SK-2/200.00/王五", "2026-03-15/核销单/HX-1/50.00/王五",
                                                                 "/合  计//250.00/"};
        }
    }
    void settlementHistoryOfADocument()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, documentKind);
        QFETCH(QStringList, expected);
        testing::AccountSet set(kind);
        // The later write-off is stored before the earlier receipt, so the expected order can't
        // come from the order of insertion.
        addSettling(set, "HXD", "HX-1", Day.addDays(5), true, documentKind, "D-1", 50);
        addSettling(set, "SKD", "SK-2", Day.addDays(2), true, documentKind, "D-1", 200);
        addSettling(set, "SKD", "SK-3", Day.addDays(1), false, documentKind, "D-1", 70);  // not approved
        // These two differ from the wanted document in one value each, the number or the kind, so
        // a match on only one of the two would let a line in and change the total.
        addSettling(set, "FKD", "FK-1", Day.addDays(1), true, documentKind, "D-2", 30);   // another document
        addSettling(set, "FKD", "FK-2", Day.addDays(1), true, "RKD", "D-1", 40);          // another kind

        Header header("D-1", 100);
        std::unique_ptr<TFormCX_JSLC> dialog(TFormCX_JSLC::CreateForDoc(nullptr, header.row, documentKind));
        dialog->show();
        // The dialog loads without reporting a read error.
        QVERIFY(set.ui().shown().isEmpty());
        QCOMPARE(dialog->windowTitle(), QString("结算历程"));
        auto *grid = dialog->findChild<grid::DataGrid *>("DBGridEh1");
        QStringList titles;
        for (int c = 0; c < grid->gridColumnCount(); ++c)
            if (grid->isColumnVisible(c))
                titles << grid->columnTitle(c);
        QCOMPARE(titles, QStringList({"单据日期", "单据类型", "单据编号", "金额", "经办人", "备注"}));
        // Hidden SORT and the remark left out of the comparison.
        QStringList shown;
        // Section 0 is SORT and section 6 the remark; sections 1 to 5 are date, kind, number,
        // amount and person.
        for (const QString &row : rowsOf(grid->model()))
            shown << row.section('/', 1, 5);
        QCOMPARE(shown, expected);
    }

    void settlementReadFailureIsReported()
    {
        testing::AccountSet set(db::SQLite);
        QVERIFY(set.connection().exec("drop table HXD_MX")); // a settling table missing
        set.connection().invalidateSchema();
        Header header("D-1", 100);
        db::Dataset history;
        const Outcome loaded = LoadSettlementHistory(history, set.connection(), {"XSD", "D-1", Day, 100});
        QVERIFY(!loaded);
        QVERIFY(!loaded.message().isEmpty());
        // The row for the 100 paid at once is there before the settling tables are read, so a
        // failure leaves it in the dataset. A caller must go by the outcome, not by whether rows
        // exist.
        QCOMPARE(history.recordCount(), 1); // the amount settled at once, no total
    }

    // Two vouchers under one number both listed, the first one's lines shown first; an empty
    // number lists none, not the manual vouchers without a number.
    void voucherViewer_data() { testing::addKindRows(); }
    void voucherViewer()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        // Stored in reverse, so that the list below shows the vouchers sorted by ID: XSD-1-1 comes
        // first although it is inserted second.
        set.insert("JZPZ_ZB", {{"ID", "XSD-1-2"}, {"PZH", "XSD-1"}});
        set.insert("JZPZ_ZB", {{"ID", "XSD-1-1"}, {"PZH", "XSD-1"}});
        // A voucher whose number is empty would match a plain search for the empty number, which
        // the last part of this test rules out.
        set.insert("JZPZ_ZB", {{"ID", "JZPZ-9"}, {"PZH", ""}});
        set.insert("JZPZ_MX", {{"ID", "XSD-1-1"}, {"XH", 2}, {"ZY", "销售收入"}, {"KMBM", "5101"}, {"KMQC", "主营业务收入"},
                               {"JFJE", 0}, {"DFJE", 100}});
        set.insert("JZPZ_MX", {{"ID", "XSD-1-1"}, {"XH", 1}, {"ZY", "销售收入"}, {"KMBM", "1001"}, {"KMQC", "现金"},
                               {"JFJE", 100}, {"DFJE", 0}});
        const QString longName = "应交税费－应交增值税－销项税额（一般计税方法）";
        set.insert("JZPZ_MX", {{"ID", "XSD-1-1"}, {"XH", 3}, {"ZY", "销项税"}, {"KMBM", "22210102"}, {"KMQC", longName},
                               {"JFJE", 0}, {"DFJE", 0}});
        set.insert("JZPZ_MX", {{"ID", "XSD-1-2"}, {"XH", 1}, {"ZY", "销售成本"}, {"KMBM", "5401"}, {"KMQC", "主营业务成本"},
                               {"JFJE", 60.5}, {"DFJE", 0}});
        set.insert("JZPZ_MX", {{"ID", "JZPZ-9"}, {"XH", 1}, {"ZY", "手工"}, {"KMBM", "1002"}, {"KMQC", "银行存款"},
                               {"JFJE", 1}, {"DFJE", 0}});

        std::unique_ptr<TFormCX_JZPZ> viewer(TFormCX_JZPZ::CreateForVoucher(nullptr, "XSD-1"));
        viewer->show();
        QCOMPARE(viewer->windowTitle(), QString("调阅记帐凭证"));
        auto *ids = viewer->findChild<QComboBox *>("ComboBox_ID");
        QCOMPARE(ids->count(), 2);
        QCOMPARE(ids->itemText(0), QString("XSD-1-1"));
        QCOMPARE(ids->itemText(1), QString("XSD-1-2"));
        // The model is fetched once and read again after the voucher changes, so the viewer has to
        // refill this model and not put another in its place.
        auto *model = viewer->findChild<grid::DataGrid *>("DBGridEh1")->model();
        QCOMPARE(rowsOf(model), QStringList({"销售收入/1001/现金/100.00/0.00", "销售收入/5101/主营业务收入/0.00/100.00",
                                             "销项税/22210102/" + longName + "/0.00/0.00"}));
        auto *grid = viewer->findChild<grid::DataGrid *>("DBGridEh1");
        // The column has to be wider than the longest account name as drawn in the grid's own
        // font.
        QVERIFY(grid->columnWidth(grid->columnOf("KMQC")) > grid->fontMetrics().horizontalAdvance(longName)); // not cut
        // Choosing another number in the box is enough to replace the lines; no further call is
        // made.
        ids->setCurrentIndex(1);
        QCOMPARE(rowsOf(model), QStringList({"销售成本/5401/主营业务成本/60.50/0.00"}));

        std::unique_ptr<TFormCX_JZPZ> none(TFormCX_JZPZ::CreateForVoucher(nullptr, ""));
        // With an empty number the viewer still opens, but with an empty box and an empty grid,
        // and without a message.
        QCOMPARE(none->findChild<QComboBox *>("ComboBox_ID")->count(), 0);
        QCOMPARE(none->findChild<grid::DataGrid *>("DBGridEh1")->model()->rowCount(), 0);
        QVERIFY(set.ui().shown().isEmpty());
    }
};

QTEST_MAIN(TestDocumentHistory)
#include "tst_documenthistory.moc"
