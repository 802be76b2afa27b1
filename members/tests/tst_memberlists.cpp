#include "core/Codes.h"
#include "core/DataModule.h"
#include "core/Lunar.h"
#include "members/MemberRows.h"
#include "members/MemberTerms.h"
#include "members/tests/MemberFixture.h"
#include "testing/Compare.h"

#include <QTest>

using namespace membertests;

class TestMemberLists : public QObject {
    Q_OBJECT

    static void addKinds()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("sqlite") << int(db::SQLite);
        QTest::newRow("pg") << int(db::PostgreSQL);
    }

    static bool openMembers(db::Dataset &members, const MemberListQuery &query = {})
    {
        PageState paging;
        if (!LoadMemberPage(members, paging, query))
            return false;
        HookMemberRules(members, nullptr, false);
        return true;
    }

private slots:
    void newTermRows_data() { addKinds(); }
    void newTermRows()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        db::Dataset levels(&set.connection());
        QVERIFY(OpenMemberTerms(levels, MemberLevelTable, nullptr));
        QVERIFY(levels.append());
        SetNewTermDefaults(levels, MemberLevelTable, {});
        QCOMPARE(levels.field("BM").asString(), QStringLiteral("1"));
        QCOMPARE(levels.field("ZK").value().toDouble(), 100.0);
        QCOMPARE(levels.field("JG").asString(), QStringLiteral("零售价"));
        QCOMPARE(levels.field("SB_FLAG").asString(), QStringLiteral("F"));
        QCOMPARE(levels.field("SJ_FLAG").asString(), QStringLiteral("T"));

        db::Dataset types(&set.connection());
        QVERIFY(OpenMemberTerms(types, RechargeTypeTable, nullptr));
        QStringList codes;
        for (int i = 0; i < 2; ++i) {
            const QString last = types.last() ? types.field("BM").asString() : QString();
            QVERIFY(types.append());
            SetNewTermDefaults(types, RechargeTypeTable, last);
            types.field("MC").setValue(QString("类型%1").arg(i));
            QVERIFY(types.post());
            codes << types.field("BM").asString();
        }
        QCOMPARE(codes, QStringList({"01", "02"}));
        QVERIFY(SaveMemberTerms(nullptr, types, RechargeTypeTable));
        QCOMPARE(set.scalar("select count(*) from BM_CZLX").toInt(), 2);
    }

    // 更新 takes the list's terms, saved or not: level 2's members get them whatever they had, a
    // member of another level or of none keeps its own. A failing save changes nothing at all.
    void updateMembers_data() { addKinds(); }
    void updateMembers()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillMembers(set);
        addMember(set, "0201", {{"HYJB", "2"}, {"SYJG", "批发价"}, {"SYZK", 80}, {"SB_FLAG", "F"}, {"SJ_FLAG", "T"}});
        addMember(set, "0202", {{"HYJB", "1"}, {"SYJG", "批发价"}, {"SYZK", 80}});
        addMember(set, "0203", {{"SYJG", "批发价"}, {"SYZK", 80}});
        db::Dataset levels(&set.connection());
        QVERIFY(OpenMemberTerms(levels, MemberLevelTable, nullptr));
        QVERIFY(levels.locate("BM", {"2"}));
        levels.field("ZK").setText("88");
        QVERIFY(levels.post());
        QVERIFY(levels.locate("BM", {"1"}));
        levels.field("JG").setValue("零售价");
        QVERIFY(levels.post());

        QVERIFY(UpdateMembersFromLevels(nullptr, levels));
        QCOMPARE(set.ui().lastText(), QStringLiteral("更新成功！"));
        QCOMPARE(memberValue(set, "0201", "SYZK").toDouble(), 88.0);
        QCOMPARE(memberValue(set, "0201", "SYJG").toString(), QStringLiteral("售价一"));
        QCOMPARE(memberValue(set, "0201", "SB_FLAG").toString(), QStringLiteral("T"));
        QCOMPARE(memberValue(set, "0201", "SJ_FLAG").toString(), QStringLiteral("F"));
        QCOMPARE(memberValue(set, "0202", "SYJG").toString(), QStringLiteral("零售价"));
        QCOMPARE(memberValue(set, "0203", "SYZK").toDouble(), 80.0);
        QCOMPARE(set.scalar("select ZK from BM_HYJB where BM='2'").toDouble(), 88.0);

        // A level whose name is wider than its column stops the save: no level and no member moves.
        QVERIFY(levels.locate("BM", {"2"}));
        levels.field("ZK").setText("70");
        levels.field("MC").setValue(QString(30, u'名'));
        QVERIFY(levels.post());
        QVERIFY(!UpdateMembersFromLevels(nullptr, levels));
        QCOMPARE(memberValue(set, "0201", "SYZK").toDouble(), 88.0);
        QCOMPARE(set.scalar("select ZK from BM_HYJB where BM='2'").toDouble(), 88.0);

        // A write the database refuses rolls the pushed terms back with it.
        levels.field("MC").setValue("银卡");
        QVERIFY(levels.append());
        levels.field("BM").setValue("1"); // the code of a saved level
        QVERIFY(levels.post());
        QVERIFY(!UpdateMembersFromLevels(nullptr, levels));
        QCOMPARE(set.ui().lastText(), QString("编码[1]已存在！"));
        QCOMPARE(memberValue(set, "0201", "SYZK").toDouble(), 88.0);
    }

    // A new member: the category's first code, the shown row's sex and level (the default level
    // when it had none, with its terms), 360 days, today.
    void newMember_data() { addKinds(); }
    void newMember()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillMembers(set);
        ServerToday = QDate(2024, 5, 9);
        QString level, price, doublePoints, discount, upgrade;
        DefaultMemberLevel(level, price, doublePoints, discount, upgrade);
        QCOMPARE(level, QStringLiteral("2"));
        db::Dataset members(&set.connection());
        MemberListQuery category;
        category.category = QStringLiteral("0101");
        QVERIFY(openMembers(members, category));
        QVERIFY(members.isEmpty());
        QVERIFY(members.append());
        SetNewMemberDefaults(members, {}, {"0101", "女", level});
        QCOMPARE(members.field("BM").asString(), QStringLiteral("01010001"));
        QCOMPARE(members.field("LB").asString(), QStringLiteral("0101"));
        QCOMPARE(members.field("XB").asString(), QStringLiteral("女"));
        QCOMPARE(members.field("XYTS").value().toInt(), 360);
        QCOMPARE(members.field("DJRQ").value().toDate(), QDate(2024, 5, 9));
        QCOMPARE(members.field("QY_FLAG").asString(), QStringLiteral("T"));
        QCOMPARE(members.field("SYJG").asString(), QStringLiteral("售价一"));
        QCOMPARE(members.field("HYJBMC").asString(), QStringLiteral("银卡"));
        members.field("MC").setValue("张三");
        QCOMPARE(members.field("JP").asString(), QStringLiteral("ZS"));

        // An unknown level copies nothing; a level chosen by its name sets the code and the terms.
        members.field("HYJB").setValue("9");
        QCOMPARE(members.field("SYJG").asString(), QStringLiteral("售价一"));
        QCOMPARE(members.field("SYZK").value().toDouble(), 100.0);
        members.field("HYJBMC").setText("普通");
        QCOMPARE(members.field("HYJB").asString(), QStringLiteral("1"));
        QCOMPARE(members.field("SYZK").value().toDouble(), 95.0);
        QVERIFY(members.post());
        QVERIFY(SaveMembers(nullptr, members, true));
        QCOMPARE(memberValue(set, "01010001", "HYJB").toString(), QStringLiteral("1"));
    }

    // 9 May 2024 and 3 days: the solar birthday "…05-12" and the lunar one (12 May 2024 is lunar
    // 2024-04-05) are listed, "…05-13" is not, nor a disabled member.
    void birthdayList_data() { addKinds(); }
    void birthdayList()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillMembers(set);
        QCOMPARE(LunarDateStr(QDate(2024, 5, 12)), QStringLiteral("20240405"));
        addMember(set, "0201", {{"SR", "1990-05-12"}});
        addMember(set, "0202", {{"SR", "19850405"}});
        addMember(set, "0203", {{"SR", "1990-05-13"}});
        addMember(set, "0204", {{"SR", "1990-05-12"}, {"QY_FLAG", "F"}});
        MemberListQuery query;
        query.birthday = BirthdayListDay(QDate(2024, 5, 9), "3");
        db::Dataset members(&set.connection());
        QVERIFY(openMembers(members, query));
        QCOMPARE(shownCodes(members), QStringList({"0201", "0202"}));
    }

    // The filter text is a value, its "%" and "_" literal; the condition dialog's values are
    // bound parameters.
    void filterAndCondition_data() { addKinds(); }
    void filterAndCondition()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillMembers(set);
        addMember(set, "0201", {{"MC", "百分之50%"}, {"DH", "111"}});
        addMember(set, "0202", {{"MC", "百分之500"}, {"DH", "222"}});
        addMember(set, "0203", {{"MC", "a_b' or '1'='1"}, {"DH", "333"}});
        MemberListQuery query;
        query.filterChoice = QStringLiteral("名称");
        query.filterText = QStringLiteral("50%");
        db::Dataset members(&set.connection());
        QVERIFY(openMembers(members, query));
        QCOMPARE(shownCodes(members), QStringList({"0201"}));
        query.filterText = QStringLiteral("a_b' or '1'='1");
        QVERIFY(openMembers(members, query));
        QCOMPARE(shownCodes(members), QStringList({"0203"}));
        query.filterText.clear();
        query.extraCondition = QStringLiteral("DH = :cx1");
        query.extraParams = {{"cx1", "222"}};
        QVERIFY(openMembers(members, query));
        QCOMPARE(shownCodes(members), QStringList({"0202"}));
    }

    // Deleting: a balance other than zero, or a code on a sale, keeps the member.
    void deleteRefused_data() { addKinds(); }
    void deleteRefused()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillMembers(set);
        addMember(set, "0201", {{"YUSYE", 50}});
        addMember(set, "0202", {{"YUSYE", 50}, {"YINSYE", -50}});
        addMember(set, "0203");
        addMember(set, "0204");
        set.insert("XSD_ZB", {{"ID", "XS2405090001"}, {"DWBM", "0203"}, {"SH", "T"}});
        QVERIFY(MemberDeleteRefused(nullptr, "0201"));
        QCOMPARE(set.ui().lastText(), QStringLiteral("当前行VIP会员往来金额不为零，不能删除！"));
        QVERIFY(MemberDeleteRefused(nullptr, "0202"));
        QVERIFY(MemberDeleteRefused(nullptr, "0203"));
        QVERIFY(set.ui().lastText().startsWith(QStringLiteral("该[VIP会员]在")));
        QVERIFY(!MemberDeleteRefused(nullptr, "0204"));
    }

    // The save names a missing category; the administrator's counter corrections are logged;
    // only changed columns are written, so points an approval moved meanwhile stay.
    void save_data() { addKinds(); }
    void save()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillMembers(set);
        addMember(set, "0201", {{"LJJF", 10}, {"DXJF", 4}, {"SYJF", 6}, {"DH", "111"}});
        db::Dataset members(&set.connection());
        PageState paging;
        QVERIFY(LoadMemberPage(members, paging, {}));
        HookMemberRules(members, nullptr, true);

        set.connection().exec("update BM_WLDW set LJJF=30, SYJF=26 where BM='0201'"); // an approval meanwhile
        members.field("DH").setValue("999");
        QVERIFY(members.post());
        QVERIFY(SaveMembers(nullptr, members, false));
        QCOMPARE(set.ui().lastText(), QStringLiteral("保存成功！"));
        QCOMPARE(memberValue(set, "0201", "DH").toString(), QStringLiteral("999"));
        QCOMPARE(memberValue(set, "0201", "LJJF").toDouble(), 30.0);

        QVERIFY(LoadMemberPage(members, paging, {}));
        members.field("DXJF").setText("1.234"); // more decimals than the counters hold
        QCOMPARE(members.field("DXJF").value().toDouble(), 4.0);
        members.field("DXJF").setText("10");
        QCOMPARE(members.field("SYJF").value().toDouble(), 20.0);
        QVERIFY(members.post());
        QVERIFY(SaveMembers(nullptr, members, true));
        QCOMPARE(memberValue(set, "0201", "SYJF").toDouble(), 20.0);
        QCOMPARE(set.scalar("select count(*) from GG_LOG where CONTENT like '%0201%'").toInt(), 2);
        QCOMPARE(set.scalar("select count(*) from GG_LOG where CONTENT=:text",
                            {{"text", "修改会员累计数：会员0201(0201)[兑现积分] 4.00 -> 10.00"}}).toInt(), 1);

        // A row its list refuses to post stops the save with its edits kept.
        members.beforePost = [](db::Dataset &) { return false; };
        members.field("DH").setValue("888");
        QVERIFY(!SaveMembers(nullptr, members, true));
        QCOMPARE(members.field("DH").asString(), QStringLiteral("888"));
        QCOMPARE(memberValue(set, "0201", "DH").toString(), QStringLiteral("999"));
        members.beforePost = nullptr;
        members.cancel();

        QVERIFY(members.append());
        members.field("BM").setValue("0299");
        QVERIFY(members.post());
        QVERIFY(!SaveMembers(nullptr, members, true));
        QCOMPARE(set.ui().lastText(), QStringLiteral("当前行的[类别]还没有填呢！"));
        QCOMPARE(set.scalar("select count(*) from BM_WLDW where BM='0299'").toInt(), 0);
    }
};

QTEST_MAIN(TestMemberLists)
#include "tst_memberlists.moc"
