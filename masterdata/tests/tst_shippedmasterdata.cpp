#include "core/CategoryTree.h"
#include "masterdata/forms/MasterDataModule.h"
#include "masterdata/forms/FormZL_BM.h"
#include "masterdata/forms/FormZL_DWLB.h"
#include "masterdata/forms/FormZL_KM.h"
#include "masterdata/forms/FormZL_SPLB.h"
#include "masterdata/forms/FormZL_WLDW.h"
#include "masterdata/forms/FormZL_YG.h"
#include "masterdata/tests/WindowDriving.h"
#include "testing/AccountSet.h"

#include <QRadioButton>
#include <QTreeWidget>

// The master-data windows on the sets a shop gets on its first day, driven as a new user does.
namespace {

using windowtests::childCodes;
using windowtests::chooseNode;
using windowtests::click;
using windowtests::showActive;
using windowtests::typeIntoCell;

// A new row under the node with the window's proposed code and the typed name, saved: the code.
QString addUnder(MasterList &window, testing::AccountSet &set, const QString &node, const QString &name)
{
    chooseNode(window.tree(), node);
    click(window, "navInsert");
    const QString code = window.list().field("BM").asString();
    typeIntoCell(window.grid(), "MC", name);
    click(window, "tbSave");
    [&] { QCOMPARE(set.ui().lastText(), QString("保存成功！")); }();
    return code;
}

} // namespace

class TestShippedMasterData : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerMasterData(); }

    // The shipped chart counts levels from 0: a second and a third level go under 1002, a fourth
    // is refused.
    void chartTakesThreeLevels_data() { testing::addKindRows(); }
    void chartTakesThreeLevels()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        TFormZL_KM window;
        showActive(window);
        for (const auto &[parent, code, name, level] :
             {std::tuple{"1002", "100201", "工商银行", 1}, {"1002,100201", "10020101", "基本户", 2}}) {
            chooseNode(window.tree(), parent);
            click(window, "navInsert");
            typeIntoCell(window.grid(), "BM", code);
            typeIntoCell(window.grid(), "MC", QString::fromUtf8(name));
            click(window, "tbSave");
            QCOMPARE(set.ui().lastText(), QString("保存成功！"));
            QCOMPARE(set.scalar("select CC from BM_KM where BM=:bm", {{"bm", code}}).toInt(), level);
        }
        chooseNode(window.tree(), "1002,100201,10020101");
        click(window, "navInsert");
        QCOMPARE(set.ui().lastText(), QString("科目编码不能超过三级！"));
    }

    // The demo set's trees show the shipped rows; categories, departments and employees go under
    // them with codes that are free; a code another workstation took meanwhile is named in words.
    void demoTrees_data() { testing::addKindRows(); }
    void demoTrees()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Demo);
        {
            TFormZL_SPLB window;
            showActive(window);
            QCOMPARE(childCodes(window.tree()->topLevelItem(0)), (QStringList{"01", "02"}));
            QCOMPARE(addUnder(window, set, "01", "果汁"), QString("0103"));
            chooseNode(window.tree(), "*");
            click(window, "navInsert");
            QCOMPARE(window.list().field("BM").asString(), QString("03"));
            typeIntoCell(window.grid(), "MC", "日用品");
            set.insert("BM_SPLB", {{"BM", "03"}, {"MC", "别处"}, {"FL", "*"}, {"CC", 0}, {"QY_FLAG", "T"}});
            click(window, "tbSave");
            QCOMPARE(set.ui().lastText(), QString("编码[03]已存在！"));
            QCOMPARE(set.scalar("select MC from BM_SPLB where BM='03'").toString(), QString("别处"));
            click(window, "navDelete");
        }
        {
            TFormZL_BM window;
            showActive(window);
            QVERIFY(childCodes(window.tree()->topLevelItem(0)).contains("01"));
            const QString code = addUnder(window, set, "01", "二号门店");
            QVERIFY2(code.startsWith("01") && code.size() == 4, qPrintable(code));
            QCOMPARE(set.scalar("select FL from BM_BM where BM=:bm", {{"bm", code}}).toString(), QString("01"));
        }
        {
            TFormZL_YG window;
            showActive(window);
            set.ui().input("ww-1"); // the new employee's password, twice
            set.ui().input("ww-1");
            const QString code = addUnder(window, set, "0101", "王五");
            QCOMPARE(set.scalar("select BMBM from BM_YG where BM=:bm", {{"bm", code}}).toString(), QString("0101"));
        }
    }

    // The partner windows find the shipped categories and make no "第一类" of their own.
    void demoPartnerCategories_data() { testing::addKindRows(); }
    void demoPartnerCategories()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Demo);
        {
            TFormZL_WLDW partners;
            showActive(partners);
            QCOMPARE(childCodes(partners.tree()->topLevelItem(0)), QStringList{"01"});
            partners.typeButton(2)->click();
            QCOMPARE(childCodes(partners.tree()->topLevelItem(0)), QStringList{"02"});
        }
        TFormZL_DWLB categories;
        showActive(categories);
        QCOMPARE(childCodes(categories.tree()->topLevelItem(0)), QStringList{"01"});
        QCOMPARE(set.scalar("select count(*) from BM_DWLB").toInt(), 2);
    }
};

QTEST_MAIN(TestShippedMasterData)
#include "tst_shippedmasterdata.moc"
