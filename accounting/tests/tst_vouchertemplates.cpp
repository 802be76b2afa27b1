// The voucher templates' rules on a formal account set of both kinds: the next code over saved and
// unsaved rows, the save that takes a deleted template's lines with it in one transaction (and
// keeps everything on a failure), and the copy of a template into a voucher.
#include "accounting/VoucherEntry.h"
#include "accounting/VoucherTemplates.h"
#include "core/DataModule.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QTest>

namespace {

// Template 01 房租 with two lines, 02 工资 with one.
void storeTemplates(testing::AccountSet &set)
{
    set.insert("BM_PZMB", {{"BM", "01"}, {"MC", "房租"}, {"ZY", "付房租"}, {"QY_FLAG", "T"}});
    set.insert("BM_PZMB", {{"BM", "02"}, {"MC", "工资"}, {"ZY", "发工资"}, {"QY_FLAG", "T"}});
    set.insert("JZPZ_MB", {{"BM", "01"}, {"XH", 1}, {"KM1BM", "6602"}, {"KMBM", "6602"}, {"KMQC", "管理费用"}, {"JFJE", 100}});
    set.insert("JZPZ_MB", {{"BM", "01"}, {"XH", 2}, {"KM1BM", "1002"}, {"KMBM", "1002"}, {"KMQC", "银行存款"}, {"DFJE", 60}});
    set.insert("JZPZ_MB", {{"BM", "02"}, {"XH", 1}, {"KM1BM", "2211"}, {"KMBM", "2211"}, {"KMQC", "应付职工薪酬"}, {"JFJE", 5}});
}

int count(testing::AccountSet &set, const QString &sql)
{
    return set.scalar(sql).toInt();
}

} // namespace

class TestVoucherTemplates : public QObject {
    Q_OBJECT
private slots:
    // A new code follows the saved codes and the ones added in the window since.
    void nextCode_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<int>("added");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first") << false << 0 << "01";
        QTest::newRow("after the saved") << true << 0 << "03";
        QTest::newRow("after one added") << true << 1 << "04";
        QTest::newRow("after two added") << true << 2 << "05";
    }
    void nextCode()
    {
        QFETCH(bool, stored);
        QFETCH(int, added);
        QFETCH(QString, expected);
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        if (stored)
            storeTemplates(set);
        db::Dataset templates(&set.connection());
        VERIFY_OK(OpenTemplates(templates));
        for (int i = 0; i < added; ++i) {
            const QString code = NextTemplateCode(templates);
            templates.append();
            templates["BM"].setValue(code);
            templates.post();
        }
        QCOMPARE(NextTemplateCode(templates), expected);
    }

    // Deleting a template takes its lines at the save; a save that fails (a code stored twice)
    // leaves both tables and the window's edits as they were.
    void save_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("fails");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            QTest::newRow(qPrintable(k + "saved")) << kind << false;
            QTest::newRow(qPrintable(k + "refused")) << kind << true;
        }
    }
    void save()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, fails);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        storeTemplates(set);
        db::Dataset templates(&set.connection()), lines(&set.connection());
        VERIFY_OK(OpenTemplates(templates));
        templates.first();
        QVERIFY(templates.remove()); // 01
        VERIFY_OK(OpenTemplateLines(lines, "02"));
        lines.edit();
        lines["JFJE"].setValue(7);
        lines.post();
        if (fails) {
            templates.append();
            templates["BM"].setValue("02");
            templates.post();
        }
        NumberTemplateLines(lines, "02");
        const Outcome saved = SaveTemplates(set.connection(), templates, lines);
        QCOMPARE(saved.ok(), !fails);
        QCOMPARE(count(set, "select count(*) from BM_PZMB where BM='01'"), fails ? 1 : 0);
        QCOMPARE(count(set, "select count(*) from JZPZ_MB where BM='01'"), fails ? 2 : 0);
        QCOMPARE(count(set, "select JFJE from JZPZ_MB where BM='02'"), fails ? 5 : 7);
        QCOMPARE(templates.hasUnsavedChanges() || lines.hasUnsavedChanges(), fails);
    }

    // Applying replaces every line of the voucher by the template's, each with its summary.
    void apply()
    {
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        storeTemplates(set);
        db::Dataset header(&set.connection()), lines(&set.connection()), templateLines(&set.connection());
        VERIFY_OK(OpenVoucher(header, lines, "V1"));
        for (int i = 0; i < 3; ++i) {
            lines.append();
            lines["ZY"].setValue("旧行");
            lines["KMBM"].setValue("1001");
            lines["JFJE"].setValue(1);
            lines.post();
        }
        VERIFY_OK(OpenTemplateLines(templateLines, "01"));
        ApplyTemplate(lines, templateLines, "付房租");
        QCOMPARE(lines.recordCount(), 2);
        QCOMPARE(lines.recNo(), 1);
        QStringList shown;
        for (bool more = lines.first(); more; more = lines.next())
            shown << lines["ZY"].asString() + " " + lines["KMBM"].asString() + " " + lines["KMQC"].asString();
        QCOMPARE(shown, (QStringList{"付房租 6602 管理费用", "付房租 1002 银行存款"}));
        const VoucherTotals totals = SumVoucherLines(lines);
        COMPARE_EXACT(totals.debit, 100);
        COMPARE_EXACT(totals.credit, 60);
    }
};

QTEST_GUILESS_MAIN(TestVoucherTemplates)
#include "tst_vouchertemplates.moc"
