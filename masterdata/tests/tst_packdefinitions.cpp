/*
 * Checks the definitions that split a pack into parts or assemble it from them: how missing cost
 * shares are filled, which incomplete row stops the check and what the assembly dialog stores. The
 * first two tests call OpenDefinitionRows and then CheckDefinitionRows on SQLite, without a
 * window, and look at the message as well as at the rows, because the check also writes to them
 * and moves the current row. The last one works the dialog on both databases.
 */
#include "core/DataModule.h"
#include "masterdata/forms/MasterDataModule.h"
#include "masterdata/PackDefinitionRules.h"
#include "masterdata/forms/FormSPDefinition.h"
#include "masterdata/tests/PickerFixture.h"
#include "masterdata/tests/WindowDriving.h"
#include "testing/Compare.h"

#include <QLineEdit>

namespace {

using windowtests::click;
using windowtests::showActive;
using windowtests::typeIntoCell;

// The SQL texts in assemblyDialog repeat this code literally, so both have to change together.
const QString Pack = QStringLiteral("01010001");

// The pack's split rows with the given shares (-1: empty), parts 01010002 ...
void insertParts(testing::AccountSet &set, const QList<double> &shares)
{
    // Numbering starts at 2 because 0001 is the pack itself: i = 0 gives 0101 followed by 0002.
    for (int i = 0; i < shares.size(); ++i) {
        QVariantMap row{{"SPBM", Pack}, {"SPLIT_SPBM", QString("0101%1").arg(i + 2, 4, 10, QChar('0'))}, {"SPLIT_NUM", 2}};
        // For -1 the column is left out of the insert, so the row is stored without a given share
        // instead of with a 0.
        if (shares[i] >= 0)
            row.insert("CBBL", shares[i]);
        set.insert("SP_SPLIT", row);
    }
}

// Returns the shares in row order, which matters because the last row is the one that takes the
// rest.
QList<double> sharesOf(db::Dataset &rows)
{
    QList<double> shares;
    for (int row = 0; row < rows.recordCount(); ++row)
        shares << rows.numberAt(row, rows.fieldIndex("CBBL"));
    return shares;
}

} // namespace

class TestPackDefinitions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerMasterData(); }

    // Empty or 0 shares are filled with the rounded average, the last row with the rest; the total
    // is compared in hundredths, so 14.29 × 6 + 14.26 passes and 50 + 60 is refused.
    void shares_data()
    {
        QTest::addColumn<QList<double>>("given");
        QTest::addColumn<QList<double>>("filled");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("three empty") << QList<double>{-1, -1, -1} << QList<double>{33.33, 33.33, 33.34} << QString();
        // 100 / 7 rounds to 14.29; six of them make 85.74, which leaves 14.26 for the last row.
        QTest::newRow("seven empty") << QList<double>{-1, -1, -1, -1, -1, -1, -1}
                                     << QList<double>{14.29, 14.29, 14.29, 14.29, 14.29, 14.29, 14.26} << QString();
        // The empty row is the last one, so it gets the rest, 100 - 70 = 30, and not the average
        // of 50.
        QTest::newRow("70 and empty") << QList<double>{70, -1} << QList<double>{70, 30} << QString();
        // The average is taken over both rows, 100 / 2 = 50, not from the 40 still free. The last
        // row already has a share and is not adjusted, so the total is 110 and is refused, while
        // the filled 50 stays in the row.
        QTest::newRow("empty and 60") << QList<double>{-1, 60} << QList<double>{50, 60}
                                      << QStringLiteral("[分摊成本比例]的合计不等于100！");
        QTest::newRow("100 and empty") << QList<double>{100, -1} << QList<double>{100, 0} << QString();
    }
    void shares()
    {
        QFETCH(QList<double>, given);
        QFETCH(QList<double>, filled);
        QFETCH(QString, refusal);
        testing::AccountSet set(db::SQLite);
        pickertests::fillMasterData(set);
        insertParts(set, given);
        db::Dataset rows(&set.connection());
        QVERIFY(OpenDefinitionRows(rows, SplitDefinition, Pack));
        // One call both fills and judges, so the shares are compared after it, for refused
        // definitions too.
        const Outcome checked = CheckDefinitionRows(rows, SplitDefinition, Pack);
        QCOMPARE(checked.message(), refusal);
        QCOMPARE(sharesOf(rows), filled);
    }

    // A row without code or quantity stops the check on that row; the code is named first.
    void rowChecks_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("qty");
        QTest::addColumn<QString>("message");
        QTest::newRow("no quantity") << "01010003" << 0.0 << QStringLiteral("当前行的[数量]还没有填写呢！");
        QTest::newRow("no code") << "" << 1.0 << QStringLiteral("当前行的[商品编码]还没有填写呢！");
        QTest::newRow("neither") << "" << 0.0 << QStringLiteral("当前行的[商品编码]还没有填写呢！");
    }
    void rowChecks()
    {
        QFETCH(QString, code);
        QFETCH(double, qty);
        QFETCH(QString, message);
        testing::AccountSet set(db::SQLite);
        pickertests::fillMasterData(set);
        db::Dataset rows(&set.connection());
        QVERIFY(OpenDefinitionRows(rows, AssemblyDefinition, Pack));
        // The row under test stands between two complete ones, so stopping on row 2 cannot be
        // confused with stopping on the first or the last.
        for (const auto &[part, number] : {std::pair{QStringLiteral("01010002"), 1.0}, {code, qty}, {QStringLiteral("01010004"), 1.0}}) {
            QVERIFY(rows.append());
            rows.field("ASS_SPBM").setValue(part);
            rows.field("ASS_NUM").setValue(number);
            QVERIFY(rows.post());
        }
        // Appending left the dataset on the third row. Starting from the first makes sure that the
        // position 2 checked below was set by the check.
        rows.first();
        QCOMPARE(CheckDefinitionRows(rows, AssemblyDefinition, Pack).message(), message);
        QCOMPARE(rows.recNo(), 2);
    }

    // The assembly dialog on both kinds: a typed code fills the row, the fee and the rows are saved
    // in one transaction, and they come back when the dialog opens again.
    void assemblyDialog_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("sqlite") << int(db::SQLite);
        QTest::newRow("postgresql") << int(db::PostgreSQL);
    }
    void assemblyDialog()
    {
        QFETCH(int, kind);
        testing::AccountSet set(kind);
        pickertests::fillMasterData(set);
        {
            TFormSPAssemble dialog(nullptr, Pack);
            showActive(dialog);
            QCOMPARE(dialog.windowTitle(), QStringLiteral("商品组装定义 － 品名：可乐1 单位：瓶"));
            QVERIFY(dialog.rows().append());
            // KL3 is not the item's code: the dialog must find 可乐3 by it, put 01010003 into the
            // row, as the stored value shows later, and propose a quantity of 1.
            typeIntoCell(dialog.grid(), "ASS_SPBM", "KL3");
            QCOMPARE(dialog.rows().field("SPMC").asString(), QStringLiteral("可乐3"));
            QCOMPARE(dialog.rows().field("ASS_NUM").asFloat(), 1.0);
            dialog.feeEdit()->setText("2.5");
            click(dialog, "tbSave");
            QCOMPARE(set.ui().lastText(), QStringLiteral("保存成功！"));
            dialog.reject();
        }
        // The fee is kept with the pack's own record in BM_SP, the parts in SP_ASS, so one save
        // has to reach two tables.
        QCOMPARE(set.scalar("select FY from BM_SP where BM='01010001'").toDouble(), 2.5);
        QCOMPARE(set.scalar("select ASS_SPBM from SP_ASS where SPBM='01010001'").toString(), QStringLiteral("01010003"));
        // The first dialog is gone by now, so these values can come from nowhere but the database.
        // This one is never shown: building it must be enough to load the rows and the fee.
        TFormSPAssemble again(nullptr, Pack);
        QCOMPARE(again.rows().recordCount(), 1);
        QCOMPARE(again.feeEdit()->text().toDouble(), 2.5);
    }
};

QTEST_MAIN(TestPackDefinitions)
#include "tst_packdefinitions.moc"
