/*
 * Runs LoadSettings on small account sets and compares the globals it fills with the ini file, the
 * option row in GG_XTBL and the smaller tables they come from. Globals outlive a test, so init
 * presets them with sentinel values; one that is still there afterwards shows a setting
 * LoadSettings kept or did not reach. Tests that depend on the database run once on SQLite and
 * once on PostgreSQL, chosen by the data column "kind". A warning that a setting could not be read
 * or stored fails the test unless the test has announced it before calling LoadSettings.
 */
#include "core/Settings.h"
#include "testing/AccountSet.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

const QRegularExpression SettingFailure(QStringLiteral("^设置未能"));

void insertOptions(testing::AccountSet &set, const QVariantMap &values = {})
{
    // A complete, ordinary row: the version is the program's own and the advertising line is
    // filled, so neither the version stop nor the default advertising text comes into play unless
    // a test asks for it.
    QVariantMap row{{"DWMC", "测试商贸有限公司"}, {"SoftVersion", ProgramVersion}, {"DEFAULT_GHS", "G001"},
                    {"DEFAULT_KH", "K001"}, {"Adv_Word", "欢迎光临"}};
    // Inserting a map overwrites keys that are already there, so a test passes only the columns it
    // cares about. {"SoftVersion", "V99"}, for instance, replaces ProgramVersion.
    row.insert(values);
    set.insert("GG_XTBL", row);
}

// Values LoadSettings must leave alone when it does not get to them.
void presetSentinels()
{
    // The values are chosen to differ from what a full load gives: 1999 is no year used in the
    // rows, 7 is no configured number of decimals, and CostHidden becomes false for the
    // administrator.
    ApplicationTag = 0;
    CompanyName = DefaultSupplier = DefaultCustomer = QStringLiteral("旧值");
    AccountSetEnabled = true;
    AccountYear = 1999;
    AttributeCaptions = {QStringLiteral("旧1"), QStringLiteral("旧2"), QStringLiteral("旧3"), QStringLiteral("旧4")};
    PointsDecimals = 7;
    CostHidden = true;
}

// Rows "<kind>: <name>" for every kind, the kind in the column "kind".
template <typename AddRest>
void forEachKind(const char *name, AddRest addRest)
{
    // The kind is streamed first and addRest adds the others, so "kind" must be the first column a
    // data function declares. A case "JF 2.5" becomes the rows "sqlite: JF 2.5" and "postgresql:
    // JF 2.5".
    for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
        auto &row = QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(kind == db::SQLite ? "sqlite" : "postgresql", name)))
                    << kind;
        addRest(row);
    }
}

QVariant globalValue(const QString &name)
{
    // The entries are functions so that a global is read when asked for, after LoadSettings has
    // run, and not when the table is built. PageSize5 is read from index 4 because the array
    // counts from zero.
    const QHash<QString, std::function<QVariant()>> globals{
        {"YuanPerPoint", [] { return QVariant(YuanPerPoint); }},
        {"StoreDiscountRate", [] { return QVariant(StoreDiscountRate); }},
        {"PurchasePriceRule", [] { return QVariant(PurchasePriceRule); }},
        {"SalePriceRule", [] { return QVariant(SalePriceRule); }},
        {"AllowNegativeStock", [] { return QVariant(AllowNegativeStock); }},
        {"DefaultTaxRate", [] { return QVariant(DefaultTaxRate); }},
        {"PageSize5", [] { return QVariant(PageSizes[4]); }},
        {"CostItemPrefix", [] { return QVariant(CostItemPrefix); }},
    };
    // An unknown name yields an empty std::function, and calling that throws, so a new global in
    // the optionRules rows needs an entry here as well.
    return globals.value(name)();
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // QtTest drops this setting at the end of each test function, so it has to be made again
        // every time.
        QTest::failOnWarning(SettingFailure);
        presetSentinels();
    }

    void iniKeysWithDefaultsAndFixUps()
    {
        testing::AccountSet set(db::SQLite);
        insertOptions(set);
        IniFile &ini = *DefaultIni;
        // This value stands for having no customer display and must come out as an empty model
        // name.
        ini.writeString("Public", "GXType", "无顾显");
        // An empty left separator falls back to "[", while the right one is kept as written. Each
        // side is corrected on its own.
        ini.writeString("Public", "SeparatorL", "");
        ini.writeString("Public", "SeparatorR", "》");
        ini.writeString("Public", "JD", "1");
        ini.writeString("Public", "FS", "1");
        ini.writeString("Public", "Allow_Beep", "1");
        ini.writeString("SMS", "msgCz", "1");
        ini.writeString("SMS", "msgRemark", "谢谢惠顾");
        LoadSettings();
        QCOMPARE(DisplayModel, QString());
        QCOMPARE(SeparatorLeft, QStringLiteral("["));
        QCOMPARE(SeparatorRight, QStringLiteral("》"));
        QCOMPARE(SalesAmountDecimals, 1);
        QCOMPARE(PictureStorage, 1);
        QVERIFY(AllowBeep);
        // From here on, keys that were not written show their built-in defaults next to those that
        // were: no baud rate is set, so 9600 applies, and only msgCz was switched on, so the
        // notice for sales stays off.
        QCOMPARE(DrawerBaud, QStringLiteral("9600"));
        QCOMPARE(MoneySign, QStringLiteral("￥"));
        QVERIFY(WxNotifyOnRecharge);
        QVERIFY(!WxNotifyOnSale);
        QCOMPARE(WxTemplateHeader, QStringLiteral("您在本店消费情况如下："));
        QCOMPARE(WxTemplateRemark, QStringLiteral("谢谢惠顾"));
    }

    void malformedIniNumberKeepsDefaultAndIsLogged()
    {
        testing::AccountSet set(db::SQLite);
        insertOptions(set);
        // 5 is a number but not one accepted for JD. LoadSettings logs the key and uses 2; since
        // the test before this one leaves 1 in the global, the 2 cannot be a leftover from it.
        DefaultIni->writeString("Public", "JD", "5");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("设置未能读取.*Public/JD"));
        LoadSettings();
        QCOMPARE(SalesAmountDecimals, 2);
    }

    void dataVersion_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("stops");
        // The versions lie on both sides of the program's own: data from a newer program stops the
        // login, data from an older one does not. If ProgramVersion ever reaches Ver18.0401, these
        // rows have to move with it.
        const std::pair<const char *, bool> cases[] = {
            {"Ver18.0312", false}, {"Ver17.0901", false}, {"Ver18.0401", true}, {"Ver19.0601", true}, {"V99", false}};
        for (const auto &[version, stops] : cases)
            forEachKind(version, [&](QTestData &row) { row << QString::fromLatin1(version) << stops; });
    }
    void dataVersion()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, version);
        QFETCH(bool, stops);
        testing::AccountSet set(kind);
        insertOptions(set, {{"SoftVersion", version}});
        const QString marker = set.appDir() + "updater-ran";
        QFile updater(set.appDir() + "Morvane");
        QVERIFY(updater.open(QIODevice::WriteOnly));
        // A small script takes the updater's place and leaves a marker file as proof that it was
        // started. It must be closed and executable before LoadSettings runs, as Linux will not
        // execute a file that is still open for writing.
        updater.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
        updater.close();
        updater.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        LoadSettings();
        QCOMPARE(ApplicationTag, stops ? 1 : 0);
        QCOMPARE(CompanyName, QStringLiteral("测试商贸有限公司")); // read before the version check
        // The supplier is read after the version check. For Ver19.0601 it keeps its sentinel,
        // while for Ver17.0901 it becomes G001 from the option row.
        QCOMPARE(DefaultSupplier, stops ? QStringLiteral("旧值") : QStringLiteral("G001"));
        QCOMPARE(CostHidden, stops); // not computed after the stop
        if (stops) {
            QCOMPARE(set.ui().shown().size(), 1);
            QCOMPARE(set.ui().lastText(), QStringLiteral("当前软件版本过低！\n为了保证数据的一致性，请您升级到最新版本。"));
            QCOMPARE(set.ui().shown().first().caption, QStringLiteral("升级提示"));
            // The updater runs as a process of its own, so its marker may appear only after
            // LoadSettings has returned. QTRY_VERIFY keeps looking for a while before it fails.
            QTRY_VERIFY(QFile::exists(marker));
        } else {
            QVERIFY(set.ui().shown().isEmpty());
            QVERIFY(!QFile::exists(marker));
        }
        // A version already in the table stays as it is, also when it is older than the program.
        // Only an empty one gets filled in.
        QCOMPARE(set.scalar("select SoftVersion from GG_XTBL").toString(), version);
    }

    void emptyVersionGetsTheProgramsOwn_data() { testing::addKindRows(); }
    void emptyVersionGetsTheProgramsOwn()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        // An invalid QVariant stores null, the state of an account set that has no version yet.
        insertOptions(set, {{"SoftVersion", QVariant()}});
        LoadSettings();
        QCOMPARE(set.scalar("select SoftVersion from GG_XTBL").toString(), ProgramVersion);
        QCOMPARE(ApplicationTag, 0);
        LoadSettings(); // the stamp lets the next login in
        QCOMPARE(ApplicationTag, 0);
        QCOMPARE(DefaultSupplier, QStringLiteral("G001"));
    }

    void optionRules_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QString>("global");
        QTest::addColumn<QVariant>("expected");
        // Each case names one global and the value it must get. YuanPerPoint falls back to 1 when
        // JF is 0 or null. The discount rate counts only when QCDZ_QY is T and the rate is not 0:
        // T with 90 gives 90, while F with 90 and T with 0 both give 100, the full price.
        const struct {
            const char *name;
            QVariantMap values;
            const char *global;
            QVariant expected;
        } cases[] = {
            {"JF 0 earns a point per yuan", {{"JF", 0}}, "YuanPerPoint", 1.0},
            {"JF empty", {{"JF", QVariant()}}, "YuanPerPoint", 1.0},
            {"JF 2.5", {{"JF", 2.5}}, "YuanPerPoint", 2.5},
            {"discount on, rate 0", {{"QCDZ_QY", "T"}, {"QCDZ_BL", 0}}, "StoreDiscountRate", 100.0},
            {"discount off, rate 90", {{"QCDZ_QY", "F"}, {"QCDZ_BL", 90}}, "StoreDiscountRate", 100.0},
            {"discount on, rate 90", {{"QCDZ_QY", "T"}, {"QCDZ_BL", 90}}, "StoreDiscountRate", 90.0},
            {"JJ_GZFS empty", {{"JJ_GZFS", ""}}, "PurchasePriceRule", "DJ"},
            {"SJ_GZFS YJ_HS", {{"SJ_GZFS", "YJ_HS"}}, "SalePriceRule", "YJ_HS"},
            {"ALLOW_FKC T", {{"ALLOW_FKC", "T"}}, "AllowNegativeStock", true},
            {"ALLOW_FKC F", {{"ALLOW_FKC", "F"}}, "AllowNegativeStock", false},
            {"RT 17", {{"RT", 17}}, "DefaultTaxRate", 17.0},
            {"PageSize5", {{"PageSize5", 30}}, "PageSize5", 30},
            {"CostFlag", {{"CostFlag", "99"}}, "CostItemPrefix", "99"},
        };
        for (const auto &c : cases)
            forEachKind(c.name, [&](QTestData &row) { row << c.values << QString::fromLatin1(c.global) << c.expected; });
    }
    void optionRules()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QVariantMap, values);
        QFETCH(QString, global);
        QFETCH(QVariant, expected);
        testing::AccountSet set(kind);
        insertOptions(set, values);
        LoadSettings();
        QCOMPARE(globalValue(global), expected);
    }

    void defaultCustomer_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("operatorCode");
        QTest::addColumn<QString>("expected");
        // An empty operator code means that nobody else is logged in, so the administrator the
        // account set starts with remains.
        forEachKind("administrator", [](QTestData &row) { row << QString() << "K001"; });
        forEachKind("own default customer", [](QTestData &row) { row << "0101" << "K777"; });
        forEachKind("no own default customer", [](QTestData &row) { row << "0102" << "K001"; });
    }
    void defaultCustomer()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, operatorCode);
        QFETCH(QString, expected);
        testing::AccountSet set(kind);
        insertOptions(set);
        set.insert("BM_YG", {{"BM", "0101"}, {"MC", "张三"}, {"MRKH", "K777"}});
        set.insert("BM_YG", {{"BM", "0102"}, {"MC", "李四"}, {"MRKH", ""}});
        // The login has to come before LoadSettings, which looks up the operator's own MRKH. 0101
        // has K777 there and gets it, while 0102 has an empty one and falls back to K001 from the
        // option row.
        if (!operatorCode.isEmpty())
            set.loginEmployee(operatorCode, "职员", {}, {}, {}, {}, "'SEE_CB'");
        LoadSettings();
        QCOMPARE(DefaultCustomer, expected);
    }

    void decimalsCaptionsAndCostRight_data() { testing::addKindRows(); }
    void decimalsCaptionsAndCostRight()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        insertOptions(set);
        // Each row sets the decimals for the field codes listed in FW, where every code has a
        // comma on both sides. The quantities take 3 from this row and the prices take 4 from the
        // next.
        set.insert("GG_TB_XS", {{"XH", 1}, {"XM", "数量"}, {"XSW", 3}, {"FW", ",SL,SS,"}});
        set.insert("GG_TB_XS", {{"XH", 2}, {"XM", "单价"}, {"XSW", 4}, {"FW", ",JJ,DJ,"}});
        set.insert("GG_SX", {{"ID", 1}, {"SX01", "颜色"}, {"SX02", "尺码"}, {"SX03", ""}, {"SX04", "产地"}});
        set.loginEmployee("0101", "张三"); // without SEE_CB
        LoadSettings();
        QCOMPARE(QtyDecimals, 3);
        QCOMPARE(PriceDecimals, 4);
        // A missing row means 0 decimals and replaces the sentinel 7, unlike a missing option row,
        // which leaves the 7 in place.
        QCOMPARE(PointsDecimals, 0); // no row names BCJF
        QCOMPARE(AttributeCaptions[0], QStringLiteral("颜色"));
        // SX03 is empty and that is taken over as it is, so the sentinel caption does not survive.
        // The array counts from zero, which puts SX01 at index 0 and SX04 at index 3.
        QCOMPARE(AttributeCaptions[2], QString());
        QCOMPARE(AttributeCaptions[3], QStringLiteral("产地"));
        QVERIFY(CostHidden);
        // The right to see costs is worked out anew on each load, so a change of operator takes
        // effect only after LoadSettings has run again.
        set.loginAdmin();
        LoadSettings();
        QVERIFY(!CostHidden);
    }

    void advertisingLineGetsItsDefaults_data() { testing::addKindRows(); }
    void advertisingLineGetsItsDefaults()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        // An empty line makes LoadSettings write text, font name, size and colour back to the
        // table, so the check reads the columns and not the globals.
        insertOptions(set, {{"Adv_Word", ""}});
        LoadSettings();
        QCOMPARE(set.scalar("select Adv_Word from GG_XTBL").toString(), QStringLiteral("质量第一.信誉至上.用心服务.顾客满意!"));
        QCOMPARE(set.scalar("select Adv_FontName from GG_XTBL").toString(), QStringLiteral("华文新魏"));
        QCOMPARE(set.scalar("select Adv_FontSize from GG_XTBL").toInt(), 18);
        QCOMPARE(set.scalar("select Adv_FontColor from GG_XTBL").toString(), QStringLiteral("clGreen"));
        // Once the line has a text of its own, the next load must not put the default back.
        QVERIFY(set.connection().exec("update GG_XTBL set Adv_Word='本周特价'"));
        LoadSettings();
        QCOMPARE(set.scalar("select Adv_Word from GG_XTBL").toString(), QStringLiteral("本周特价"));
    }

    void emptyOptionRowKeepsEverything_data() { testing::addKindRows(); }
    void emptyOptionRowKeepsEverything()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        // The table exists but holds no row, because insertOptions was not called. The warning is
        // announced here, otherwise the rule set in init would fail the test.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("设置未能读取.*GG_XTBL"));
        LoadSettings();
        QCOMPARE(DefaultSupplier, QStringLiteral("旧值"));
        // 7 and not 0 shows that loading ended before the decimals, and CostHidden still being
        // true shows the same for the cost right. ApplicationTag stays 0, so this is not treated
        // as a version stop.
        QCOMPARE(PointsDecimals, 7);
        QVERIFY(CostHidden);
        QCOMPARE(ApplicationTag, 0);
    }

    void unreadableSettingsKeepTheirValuesAndAreLogged_data() { testing::addKindRows(); }
    void unreadableSettingsKeepTheirValuesAndAreLogged()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        // QYBJ is F, so a successful read would switch AccountSetEnabled off. The row has to go in
        // before the column is dropped, since the insert names it.
        insertOptions(set, {{"QYBJ", "F"}, {"QYND", 2024}});
        QVERIFY(set.connection().exec("alter table GG_XTBL drop column QYBJ"));
        if (set.connection().tableExists("GG_SX"))
            QVERIFY(set.connection().exec("drop table GG_SX"));
        // The column and the table were removed by plain SQL, so what the connection remembers of
        // the schema is discarded before LoadSettings looks things up.
        set.connection().invalidateSchema();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("设置未能读取.*GG_XTBL\\.QYBJ.*没有这一列"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("设置未能读取.*GG_SX"));
        LoadSettings();
        // One unreadable column costs only its own setting: true is the sentinel, while the year
        // from the same row changes from 1999 to 2024.
        QVERIFY(AccountSetEnabled);                  // kept
        QCOMPARE(AccountYear, 2024);                 // the rest of the row is still read
        QCOMPARE(AttributeCaptions[0], QStringLiteral("旧1"));
        QCOMPARE(DefaultSupplier, QStringLiteral("G001"));
        // The administrator sees the failures in the operation log.
        QCOMPARE(set.scalar("select count(*) from GG_LOG where CONTENT like :t", {{"t", "设置未能读取%"}}).toInt(), 2);
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
