/*
 * Qt data-driven tests for what the product, partner and picker code decides around an edit: page
 * size, defaults of a new row, checks before a save, and operator rights. Each test builds its own
 * testing::AccountSet, and the list tests load a page from it into a db::Dataset, append or edit
 * rows there and then save. Results are read at three places: the last text shown by set.ui(), the
 * table itself through set.scalar(), and the state left in the dataset. Rights come from
 * set.loginEmployee(), so a login has to precede the call whose permission is tested.
 */
#include "masterdata/MasterSave.h"
#include "masterdata/PartnerRules.h"
#include "masterdata/PickerRules.h"
#include "masterdata/ProductRules.h"
#include "masterdata/tests/PickerFixture.h"

class TestMasterDataRules : public QObject {
    Q_OBJECT
private slots:
    // The rows pair a stored size with the caller's option. With paging forced, the option is an
    // upper bound and also replaces 0: 0 and 500 both give 100, while 50 stays 50. Without it the
    // stored size wins unchanged, even 0. The option counts again when nothing is stored, and
    // DefaultPageSize applies when the option is 0 too.
    void pickerPageSize_data()
    {
        QTest::addColumn<int>("stored"); // -1: nothing stored
        QTest::addColumn<int>("option");
        QTest::addColumn<bool>("forcePaging");
        QTest::addColumn<int>("result");
        QTest::newRow("0 forced") << 0 << 100 << true << 100;
        QTest::newRow("50 under 100") << 50 << 100 << true << 50;
        QTest::newRow("500 above 100") << 500 << 100 << true << 100;
        QTest::newRow("500 not forced") << 500 << 100 << false << 500;
        QTest::newRow("0 not forced") << 0 << 100 << false << 0;
        QTest::newRow("unset: the option") << -1 << 30 << false << 30;
        QTest::newRow("unset, no option: pages") << -1 << 0 << false << DefaultPageSize;
    }
    void pickerPageSize()
    {
        QFETCH(int, stored);
        QFETCH(int, option);
        QFETCH(bool, forcePaging);
        QFETCH(int, result);
        testing::AccountSet set(db::SQLite);
        // A stored 0 is a real setting, distinct from no setting, so the sentinel is negative and
        // the test is >= 0.
        if (stored >= 0)
            StorePickerPageSize("FormChoiceSP", stored);
        // PickerPageSize reads this variable instead of taking an argument. It outlives the row,
        // so it is set before the call and returned to false afterwards.
        ForcePaging = forcePaging;
        QCOMPARE(PickerPageSize("FormChoiceSP", option), result);
        ForcePaging = false;
    }

    // The first failing row stops the save with its message and becomes current; nothing is
    // written and the rows stay pending. A text wider than its column is refused on both kinds.
    void saveStopsAtTheFirstFailingRow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("secondCode");
        QTest::addColumn<QString>("secondCategory");
        QTest::addColumn<QString>("secondName");
        QTest::addColumn<QString>("message");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            // Both fields are empty here, which fixes the order of the checks: the code is
            // examined before the category.
            QTest::newRow(qPrintable(k + "code and category missing: the code wins"))
                << kind << "" << "" << "x" << "当前行的[商品编码]还没有填呢！";
            QTest::newRow(qPrintable(k + "category missing")) << kind << "01019998" << "" << "x" << "当前行的[类别]还没有填呢！";
            // 51 and 50 characters lie on either side of the limit. Each 字 takes three bytes in
            // UTF-8, so the accepted 50 also shows that the width counts characters, not bytes.
            QTest::newRow(qPrintable(k + "name wider than its column"))
                << kind << "01019998" << "0101" << QString(51, QChar(u'字')) << "当前行的[商品名称]超过了50个字符，请改短！";
            QTest::newRow(qPrintable(k + "saved")) << kind << "01019998" << "0101" << QString(50, QChar(u'字')) << "保存成功！";
        }
    }
    void saveStopsAtTheFirstFailingRow()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, secondCode);
        QFETCH(QString, secondCategory);
        QFETCH(QString, secondName);
        QFETCH(QString, message);
        testing::AccountSet set(kind);
        pickertests::fillMasterData(set);
        db::Dataset list(&set.connection());
        PageState paging;
        QVERIFY(LoadProductPage(list, paging, ProductListCondition("0102", {}, {}, {}), false));
        LabelProductFields(list);
        QVERIFY(list.append());
        // This first new row is complete, so a refusal can come only from the second one, whose
        // fields are set by hand from the test data.
        SetNewProductDefaults(list, {}, "0102", "个");
        list.field("MC").setValue("新薯片");
        QVERIFY(list.append());
        list.field("BM").setValue(secondCode);
        list.field("LB").setValue(secondCategory);
        list.field("MC").setValue(secondName);
        // The current row is moved away from the failing one, so that finding it current after the
        // save proves that SaveProducts went there.
        list.first();
        const bool saved = message == "保存成功！";
        QCOMPARE(SaveProducts(nullptr, list, false), saved);
        QCOMPARE(set.ui().lastText(), message);
        // Eight products exist beforehand. A save adds both new rows (10); a refusal leaves 8, so
        // the valid first row is not written alone.
        QCOMPARE(set.scalar("select count(*) from BM_SP").toInt(), saved ? 10 : 8);
        QCOMPARE(list.hasUnsavedChanges(), !saved);
        // Category 0102 holds one product, which makes the two new rows numbers 2 and 3. A refused
        // save stops on 3, a successful one ends on 1.
        QCOMPARE(list.recNo(), saved ? 1 : 3);
    }

    // A code another workstation saved meanwhile: the batch writes nothing and keeps the rows.
    void refusedWriteKeepsTheRows_data() { testing::addKindRows(); }
    void refusedWriteKeepsTheRows()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        pickertests::fillMasterData(set);
        db::Dataset list(&set.connection());
        PageState paging;
        QVERIFY(LoadProductPage(list, paging, ProductListCondition("0101", {}, {}, {}), false));
        for (int i = 0; i < 2; ++i) {
            QString proposal;
            // The code has to be read before append() makes the empty new row current. In the
            // second round the last row is the unsaved one from the first round, so the proposals
            // run on to 01010008 and then 01010009.
            if (list.last())
                proposal = list.field("BM").asString();
            QVERIFY(list.append());
            SetNewProductDefaults(list, proposal, "0101", "瓶");
        }
        list.post();
        // Category 0101 has seven stored products; mid(7) skips them and leaves the two new codes.
        QCOMPARE(pickertests::shownCodes(list).mid(7), QStringList({"01010008", "01010009"}));
        // The insert goes straight to the table, past the loaded dataset, so the list still
        // believes 01010009 is free.
        set.insert("BM_SP", {{"BM", "01010009"}, {"LB", "0101"}}); // the other workstation
        QVERIFY(!SaveProducts(nullptr, list, false));
        QCOMPARE(set.ui().lastText(), QString("编码[01010009]已存在！"));
        // 01010008 had no conflict of its own. Its absence shows that the two rows are written
        // together or not at all.
        QCOMPARE(set.scalar("select count(*) from BM_SP where BM='01010008'").toInt(), 0);
        QVERIFY(list.hasUnsavedChanges());
    }

    void goodsSaveNeedsItsRight_data() { testing::addKindRows(); }
    // The operator logs in without any rights. The true passed to SaveProducts brings in the check
    // for SPTZ; the tests above pass false and save without a login.
    void goodsSaveNeedsItsRight()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        pickertests::fillMasterData(set);
        // The GG_QX row supplies the readable name of the right, which the refusal is expected to
        // quote.
        set.insert("GG_QX", {{"BM", "01"}, {"ZJF", "SPTZ"}, {"MC", "商品资料修改"}});
        set.loginEmployee("0001", "张三");
        db::Dataset list(&set.connection());
        PageState paging;
        QVERIFY(LoadProductPage(list, paging, ProductListCondition("0101", {}, {}, {}), false));
        list.field("MC").setValue("改名");
        QWidget window;
        QVERIFY(!SaveProducts(&window, list, true));
        QVERIFY2(set.ui().lastText().contains("商品资料修改"), qPrintable(set.ui().lastText()));
        QCOMPARE(set.scalar("select MC from BM_SP where BM='01010001'").toString(), QString("可乐1"));
    }

    // Members take their level, discount and SB_FLAG from the member levels; without levels the
    // discount falls back to 100 and the flag stays empty. The customer and supplier rows do have
    // levels in the table, which shows that these are ignored for other types. A supplier gets
    // neither price nor discount.
    void newPartnerDefaults_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("levels");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QVariant>("discount");
        QTest::addColumn<QString>("doublePoints");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            QTest::newRow(qPrintable(k + "member: largest discount rate, lowest code"))
                << kind << 3 << true << "02" << "零售价" << QVariant(98.0) << "T";
            QTest::newRow(qPrintable(k + "member without levels")) << kind << 3 << false << "" << "零售价" << QVariant(100.0) << "";
            QTest::newRow(qPrintable(k + "ordinary customer")) << kind << 4 << true << "" << "零售价" << QVariant(100.0) << "F";
            QTest::newRow(qPrintable(k + "supplier")) << kind << 1 << true << "" << "" << QVariant() << "F";
        }
    }
    void newPartnerDefaults()
    {
        KV_FETCH_KIND(kind);
        QFETCH(int, type);
        QFETCH(bool, levels);
        QFETCH(QString, level);
        QFETCH(QString, price);
        QFETCH(QVariant, discount);
        QFETCH(QString, doublePoints);
        testing::AccountSet set(kind);
        pickertests::fillMasterData(set);
        if (levels)
            pickertests::insertMemberLevels(set);
        db::Dataset list(&set.connection());
        PageState paging;
        QVERIFY(LoadPartnerPage(list, paging, PartnerListCondition(type, "%", {}, {})));
        // As with products, the highest code is read before the append, since the new code
        // continues from it.
        list.last();
        const QString proposal = list.field("BM").asString();
        QVERIFY(list.append());
        SetNewPartnerDefaults(list, proposal, QString::number(type) + "01", type, ReadMemberLevelDefaults());
        // For type 3 the category is 301 and two members exist, so the next code is 3010003.
        // Suppliers have one row, hence 1010002.
        QCOMPARE(list.field("BM").asString(), QString::number(type) + (type == 1 ? "010002" : "010003"));
        QCOMPARE(list.field("HYJB").asString(), level);
        QCOMPARE(list.field("SYJG").asString(), price);
        // Null and zero must be told apart: an empty QVariant converts to 0.0, so the number is
        // compared only when one is expected.
        QCOMPARE(list.field("SYZK").isNull(), discount.isNull());
        if (!discount.isNull())
            QCOMPARE(list.field("SYZK").asFloat(), discount.toDouble());
        QCOMPARE(list.field("SB_FLAG").asString(), doublePoints);
        QCOMPARE(list.field("XYTS").asInteger(), 360);
        QVERIFY(SavePartners(nullptr, list, type, true));
        // Six partners exist before the save; the seventh is the new row, so its defaults alone
        // are enough to pass the checks.
        QCOMPARE(set.scalar("select count(*) from BM_WLDW").toInt(), 7);
    }

    // A typed code the table has is refused; the initials follow the name within JP's width
    // (BM_WLDW keeps fifty, the units ten), so a long name cannot make the row unsavable.
    void codeAndInitialsRules_data() { testing::addKindRows(); }
    void codeAndInitialsRules()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        pickertests::fillMasterData(set);
        QWidget window;
        db::Dataset list(&set.connection());
        PageState paging;
        QVERIFY(LoadPartnerPage(list, paging, PartnerListCondition(CustomerType, "%", {}, {})));
        HookCodeAndInitialsRules(list, "BM_WLDW", &window);
        // 1010001 belongs to a supplier while the list holds customers, so the lookup covers the
        // whole table and not just the loaded rows. The refused text leaves the old code in the
        // field, and so does an empty one.
        list.field("BM").setText("1010001");
        QCOMPARE(set.ui().lastText(), QString("该编码已存在!"));
        QCOMPARE(list.field("BM").asString(), QString("4010001"));
        list.field("BM").setText("");
        QCOMPARE(list.field("BM").asString(), QString("4010001"));
        // The name has 17 characters and gives 17 initials, which fit into fifty. The same name in
        // the units list below is cut after ten.
        list.field("MC").setText("杭州市西湖区文三路电子市场有限公司");
        QCOMPARE(list.field("JP").asString(), QString("HZSXHQWSLDZSCYXGS"));
        QVERIFY(SavePartners(&window, list, CustomerType, true));
        db::Dataset units(&set.connection());
        // The condition 1=0 yields the columns without any rows, which is enough for appending.
        QVERIFY(units.open("select BM,MC,JP from BM_JLDW where 1=0"));
        HookCodeAndInitialsRules(units, "BM_JLDW", &window);
        QVERIFY(units.append());
        units.field("MC").setText("杭州市西湖区文三路电子市场有限公司");
        QCOMPARE(units.field("JP").asString(), QString("HZSXHQWSLD"));
    }

    // Rights are a comma-separated list of quoted names. GHS gives suppliers (1) only with
    // SEE_GHS; otherwise it falls back as KH does, to members (3) with HY_SEE and to customers (4)
    // without.
    void partnerTypeByRights_data()
    {
        QTest::addColumn<QString>("rights");
        QTest::addColumn<QString>("preselection");
        QTest::addColumn<int>("type");
        QTest::newRow("no HY_SEE, KH") << "'SEE_GHS'" << "KH" << 4;
        QTest::newRow("HY_SEE, KH") << "'HY_SEE'" << "KH" << 3;
        QTest::newRow("suppliers, GHS") << "'SEE_GHS'" << "GHS" << 1;
        QTest::newRow("no suppliers, GHS") << "'HY_SEE'" << "GHS" << 3;
        QTest::newRow("nothing, GHS") << "" << "GHS" << 4;
    }
    void partnerTypeByRights()
    {
        QFETCH(QString, rights);
        QFETCH(QString, preselection);
        QFETCH(int, type);
        testing::AccountSet set(db::SQLite);
        set.loginEmployee("0001", "张三", {}, {}, {}, {}, rights);
        QCOMPARE(PreselectedPartnerType(preselection), type);
    }

    // Dealers and members are edited only with HY_BJ; HY_Delete does not pass a code in use.
    void partnerEditAndDeleteRights_data() { testing::addKindRows(); }
    void partnerEditAndDeleteRights()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        pickertests::fillMasterData(set);
        set.insert("GG_QX", {{"BM", "02"}, {"ZJF", "HY_Delete"}, {"MC", "删除会员"}});
        set.loginEmployee("0001", "张三", {}, {}, {}, {}, "'HY_SEE','HY_Delete'");
        QVERIFY(!PartnerTypeEditable(MemberType));
        QVERIFY(PartnerTypeEditable(CustomerType));
        // One opening balance line refers to 3010001, which makes that member used while 3010002
        // stays unused.
        set.insert("QCWLD_MX", {{"ID", "QC1"}, {"XH", 1}, {"DWBM", "3010001"}});
        QWidget window;
        QVERIFY(PartnerDeleteRefused(&window, MemberType, "3010001"));
        QCOMPARE(set.ui().lastText(), QString("该[往来单位]在[期初往来余额明细]中已使用，不能删除！"));
        QVERIFY(!PartnerDeleteRefused(&window, MemberType, "3010002"));
        set.loginEmployee("0001", "张三", {}, {}, {}, {}, "'HY_SEE'");
        // The same unused code passed a moment ago, so the refusal now comes from the missing
        // HY_Delete alone.
        QVERIFY(PartnerDeleteRefused(&window, MemberType, "3010002"));
        QVERIFY(set.ui().lastText().contains("HY_Delete") || set.ui().lastText().contains("删除会员"));
    }
};

QTEST_MAIN(TestMasterDataRules)
#include "tst_masterdatarules.moc"
