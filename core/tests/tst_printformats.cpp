/*
 * Checks how print formats are found for documents and reports, against a registry held in the
 * tables GG_PZ and GG_BB. Fixture fills both tables and can log in an employee with given modes;
 * the lookup tests then compare the returned path, the preview flag and the contents of files
 * below AppDir. A lookup leaves FormDM->SQL_1 on the registry row it used, so rows and copies are
 * read from there right after the call. PrintFormatIni and the file tree are shared with the code
 * under test, which makes the order of writing files and calling the lookup part of each case.
 */
#include "core/DataModule.h"
#include "core/PrintFormats.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportTemplate.h"
#include "testing/AccountSet.h"

#include <QDir>
#include <QtTest>

namespace {

// The AddDate of the fixture's registry rows. The cache test sets file times 60 seconds before and
// 2 seconds after it to land on either side of the comparison.
const QDateTime Loaded(QDate(2024, 3, 1), QTime(9, 30, 0));

// Only the title differs between two results, so it identifies a template. The same bytes go into
// FileData and are later compared with the extracted file, which must match byte for byte.
QByteArray templateBytes(const QString &title)
{
    report::ReportTemplate t;
    t.title = title;
    return report::toJson(t);
}

// A failing QVERIFY returns from this helper only: the test is marked as failed, but the caller
// runs on.
void writeFile(const QString &path, const QByteArray &bytes, const QDateTime &modified = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Bytes still in the buffer would be written on close and move the modification time to the
    // present, undoing the time set below.
    file.flush();
    if (modified.isValid())
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// A file that cannot be opened reads as empty, so comparing with non-empty bytes also proves that
// the file exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The registry: the back-office and counter sales deliveries (one name, two attributes), a
// purchase receipt, an order kind without rows per page, and a report with an ".rmf" format.
struct Fixture {
    explicit Fixture(int kind = db::SQLite) : set(kind)
    {
        // Both tables are emptied first so that the codes and IDs inserted below cannot meet rows
        // already there.
        QVERIFY(set.connection().exec("delete from GG_PZ") && set.connection().exec("delete from GG_BB"));
        // The attribute ends up in the cache file's name, here 销售出库单打印格式－后台.frf, and so keeps
        // apart the two kinds that share a full name.
        addKind(1, "XSD", "销售出库单", "－后台", "xsd.frf", "T", templateBytes("后台"));
        addKind(2, "XSD_POS", "销售出库单", "－前台", "pos.qmx", "F", "[Public]\nXPPort=LPT1\n");
        addKind(3, "RKD", "采购入库单", "", "rkd.frf", "F", templateBytes("入库"));
        addKind(4, "XDD", "销售订货单", "", "xdd.frf", "F", {});
        set.insert("GG_BB", {{"ID", 1}, {"ShortName", "JS101"}, {"FullName", "收款明细表"}, {"FileName", "js.rmf"},
                             {"Preview", "T"}, {"AddDate", Loaded}, {"FileData", templateBytes("收款明细")}});
    }
    // Each document kind starts with 10 rows and 2 copies, so the operator's own 5 and 3 are
    // recognisable later.
    void addKind(int id, const QString &code, const QString &name, const QString &attribute, const QString &file,
                 const QString &preview, const QByteArray &data)
    {
        QVariantMap row = {{"ID", id},         {"ShortName", code}, {"FullName", name}, {"Attribute", attribute},
                           {"FileName", file}, {"Preview", preview}, {"AllRows", 10},   {"AllCopies", 2},
                           {"AddDate", Loaded}, {"IsPrint", "T"}};
        // A kind without data gets no FileData value at all, which is the case of a registry row
        // with nothing to extract.
        if (!data.isEmpty())
            row.insert("FileData", data);
        set.insert("GG_PZ", row);
    }
    // An employee whose document and report modes are given.
    void loginWithModes(const QString &documents, const QString &reports = "1")
    {
        // The employee row is deleted and inserted again with the wanted modes, so a test may call
        // this more than once without a duplicate 0101.
        set.loginEmployee("0101", "王五");
        QVERIFY(set.connection().exec("delete from BM_YG where BM='0101'"));
        set.insert("BM_YG", {{"BM", "0101"}, {"MC", "王五"}, {"PrintFormatDJ", documents}, {"PrintFormatBB", reports}});
    }
    // AppDir is joined without a separator and therefore has to end in a slash. Report formats
    // have a parallel tree under PrintFormatBB, which the report test spells out.
    QString cache(const QString &name) const { return AppDir + "PrintFormatDJ/全局打印格式/" + name; }
    QString custom(const QString &fullName, const QString &name) const
    {
        return AppDir + "PrintFormatDJ/自定义打印格式/" + fullName + "/" + name;
    }

    testing::AccountSet set;
};

} // namespace

class TestPrintFormats : public QObject {
    Q_OBJECT
private slots:
    void kinds()
    {
        // The extension is compared without regard to case, and a bare "frf" without a dot does
        // not count as one.
        QVERIFY(IsReportTemplate("a.frf") && IsReportTemplate("B.RMF") && IsReportTemplate("/x/y.Frf"));
        QVERIFY(!IsReportTemplate("a.qmx") && !IsReportTemplate("frf") && !IsReportTemplate(""));
        for (const char *kind : {"DHD", "RKD", "THD", "DBD", "XTD", "XTD_POS", "XSD", "XSD_POS"})
            QVERIFY(IsRowsPerPageKind(kind));
        // Unlike extensions, kind codes are case-sensitive: "xsd" is refused although "XSD" is
        // accepted.
        QVERIFY(!IsRowsPerPageKind("XDD") && !IsRowsPerPageKind("xsd"));
        QVERIFY(IsCopiesKind("XSD") && IsCopiesKind("XSD_POS") && !IsCopiesKind("RKD"));
    }

    void administratorGetsTheGlobalFormat_data() { testing::addKindRows(); }
    void administratorGetsTheGlobalFormat()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        // Mode 1 would send an ordinary employee to the custom folders; the global path expected
        // below shows that it does not bind 000.
        QVERIFY(f.set.connection().exec("insert into BM_YG (BM, MC, PrintFormatDJ) values ('000', '管理员', '1')"));
        // Starts opposite to the row's "T", so a true result must come from the registry. The next
        // lookup has to turn it back with "F".
        bool preview = false;
        const QString path = GetDocPrintFormat("XSD", preview);
        QCOMPARE(path, f.cache("销售出库单打印格式－后台.frf"));
        QVERIFY(preview);
        QCOMPARE(readFile(path), templateBytes("后台"));
        QCOMPARE(FormDM->SQL_1["AllRows"].asInteger(), 10); // SQL_1 stays on the row
        // The counter variant of the same name gets a file of its own, a receipt format.
        const QString counter = GetDocPrintFormat("XSD_POS", preview);
        QCOMPARE(counter, f.cache("销售出库单打印格式－前台.qmx"));
        QVERIFY(!preview);
        QVERIFY(!IsReportTemplate(counter));
        // Nothing to extract, no row: no format.
        QCOMPARE(GetDocPrintFormat("XDD", preview), QString());
        QCOMPARE(GetDocPrintFormat("NONE", preview), QString());
        // Nothing to extract but a shipped template of the kind: that template.
        writeFile(ShippedDocTemplate("XDD"), templateBytes("订货"));
        QCOMPARE(GetDocPrintFormat("XDD", preview), AppDir + "data/reports/XDD.frf");
        // NONE has a template but no registry row, and the row is required, so the result stays
        // empty.
        writeFile(ShippedDocTemplate("NONE"), templateBytes("无"));
        QCOMPARE(GetDocPrintFormat("NONE", preview), QString());
    }

    void cacheIsRenewedWhenTheRegistryIsNewer()
    {
        Fixture f;
        const QString path = f.cache("采购入库单打印格式.frf");
        // One minute older than AddDate, so the lookup must overwrite "old" with the registry's
        // bytes.
        writeFile(path, "old", Loaded.addSecs(-60));
        bool preview = true;
        QCOMPARE(GetDocPrintFormat("RKD", preview), path);
        QCOMPARE(readFile(path), templateBytes("入库"));
        QVERIFY(!preview);
        // A cached file not older than the registry stays as it is.
        writeFile(path, "kept", Loaded.addSecs(2));
        QCOMPARE(GetDocPrintFormat("RKD", preview), path);
        QCOMPARE(readFile(path), QByteArray("kept"));
    }

    void operatorsCustomFormat()
    {
        Fixture f;
        f.loginWithModes("1");
        // Without a choice of his own the registry's file name is looked up in his folders.
        bool preview = false;
        // The row does hold a format, but custom mode does not fall back to extracting it: without
        // a file in the operator's folders the path is empty.
        QCOMPARE(GetDocPrintFormat("RKD", preview), QString());
        writeFile(AppDir + "PrintFormatDJ/采购入库单/rkd.frf", "earlier place");
        QCOMPARE(GetDocPrintFormat("RKD", preview), AppDir + "PrintFormatDJ/采购入库单/rkd.frf");
        // With both files present the one under 自定义打印格式 wins, which is why the earlier place is
        // tested before this file is written.
        writeFile(f.custom("采购入库单", "rkd.frf"), "custom place");
        QCOMPARE(GetDocPrintFormat("RKD", preview), f.custom("采购入库单", "rkd.frf"));
        // His own choice, with a full path, and his rows and copies applied in memory only.
        const QString own = AppDir + "mine/我的入库单.rmf";
        writeFile(own, "own");
        // The settings section is the kind's code. The file lies outside both format folders, so
        // only its full path can lead to it.
        PrintFormatIni->writeString("RKD", "FileName", own);
        PrintFormatIni->writeBool("RKD", "Preview", true);
        PrintFormatIni->writeString("RKD", "AllRows", "5");
        PrintFormatIni->writeString("RKD", "AllCopies", "3");
        QCOMPARE(GetDocPrintFormat("RKD", preview), own);
        QVERIFY(preview);
        QCOMPARE(FormDM->SQL_1["AllRows"].asInteger(), 5);
        QCOMPARE(FormDM->SQL_1["AllCopies"].asInteger(), 3);
        // The table still says 10 while SQL_1 says 5: the override must not be posted to the
        // registry.
        QCOMPARE(f.set.scalar("select AllRows from GG_PZ where ShortName='RKD'").toInt(), 10);
        // A kind without rows per page never takes them from the settings file.
        writeFile(f.custom("销售订货单", "xdd.frf"), "order");
        PrintFormatIni->writeString("XDD", "AllRows", "5");
        QCOMPARE(GetDocPrintFormat("XDD", preview), f.custom("销售订货单", "xdd.frf"));
        QCOMPARE(FormDM->SQL_1["AllRows"].asInteger(), 10);
    }

    void modes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("global");
        QTest::newRow("global only") << "2" << true;
        // No custom file is written in this test, so custom mode ends in an empty path just like
        // the modes that give nothing.
        QTest::newRow("custom") << "1" << false;
        QTest::newRow("empty gives nothing") << "" << false;
        QTest::newRow("other gives nothing") << "3" << false;
    }
    void modes()
    {
        QFETCH(QString, mode);
        QFETCH(bool, global);
        Fixture f;
        f.loginWithModes(mode);
        bool preview = false;
        QCOMPARE(GetDocPrintFormat("XSD", preview), global ? f.cache("销售出库单打印格式－后台.frf") : QString());
    }

    void reportFormatKeepsItsExtension()
    {
        Fixture f;
        report::ReportEngine engine;
        bool preview = false;
        // The engine passed in is loaded with the format as well, so its title and file name are
        // checked beside the path.
        const QString path = GetReportPrintFormat("JS101", preview, &engine);
        QCOMPARE(path, AppDir + "PrintFormatBB/全局打印格式/收款明细表打印格式.rmf");
        QVERIFY(preview);
        QCOMPARE(engine.reportTemplate().title, QString("收款明细"));
        QCOMPARE(engine.fileName(), path);
        // An operator with custom report formats finds his file under the report folders.
        f.loginWithModes("2", "1");
        // Documents are on "2" and reports on "1", so finding this file shows that reports follow
        // their own mode.
        writeFile(AppDir + "PrintFormatBB/自定义打印格式/收款明细表/js.rmf", templateBytes("自定义"));
        QCOMPARE(GetReportPrintFormat("JS101", preview, &engine), AppDir + "PrintFormatBB/自定义打印格式/收款明细表/js.rmf");
        QCOMPARE(engine.reportTemplate().title, QString("自定义"));
        QCOMPARE(GetReportPrintFormat("NONE", preview, &engine), QString());
    }

    void fileDates()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.frf");
        QVERIFY(!FileDateTimeOf(path, 1).isValid());
        writeFile(path, "x", QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 700)));
        // 9.7 seconds come back as 8: the fraction is dropped and the odd second goes down to an
        // even one.
        QCOMPARE(FileDateTimeOf(path, 1), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 8)));
        // Selectors 0 and 2 are checked for validity only, since their values depend on when and
        // where the test runs.
        QVERIFY(FileDateTimeOf(path, 0).isValid());
        QVERIFY(FileDateTimeOf(path, 2).isValid());
    }

    void setupRefusesGlobalOnlyOperators()
    {
        Fixture f;
        f.loginWithModes("2");
        SetupPrintFormat("DJ", "XSD");
        QCOMPARE(f.set.ui().lastText(), QString("您在[基础资料->员工资料->单据打印格式]中设置的是使用[全局打印格式]。\r\r"
                                                "您无权进行[打印格式设置(即自定义格式)]操作！"));
        QCOMPARE(f.set.ui().shown().last().caption, QString("提示"));
        // Without this the second check could be satisfied by the message of the first.
        f.set.ui().clear();
        // Now only reports are tied to the global format, so the message has to name the report
        // setting.
        f.loginWithModes("1", "2");
        SetupPrintFormat("BB", "JS101");
        QVERIFY(f.set.ui().lastText().contains("业务报表打印格式"));
    }

    void designingAMissingFileSaysSo()
    {
        Fixture f;
        DesignPrintFormat(nullptr, PrintAreaOf("DJ"), "采购入库单", "none.frf");
        QCOMPARE(f.set.ui().lastText(), "采购入库单格式文件(" + f.custom("采购入库单", "none.frf") + ")不存在！");
        QString designed;
        // The hook captures a local by reference, so it must not outlive this test.
        ReceiptFormatDesigner = [&designed](QWidget *, const QString &path) { designed = path; };
        writeFile(f.custom("采购入库单", "r.qmx"), "[Public]");
        DesignPrintFormat(nullptr, PrintAreaOf("DJ"), "采购入库单", "r.qmx");
        // Reset before the comparison, because a failing QCOMPARE returns at once and would leave
        // the hook pointing at a dead local.
        ReceiptFormatDesigner = nullptr;
        QCOMPARE(designed, f.custom("采购入库单", "r.qmx"));
    }
};

QTEST_MAIN(TestPrintFormats)
#include "tst_printformats.moc"
