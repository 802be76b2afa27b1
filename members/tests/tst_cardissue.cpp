#include "core/DataModule.h"
#include "core/PrintFormats.h"
#include "core/Settings.h"
#include "masterdata/tests/WindowDriving.h"
#include "members/CardIssue.h"
#include "members/forms/FormHY_Card_List.h"
#include "members/forms/FormHY_Card_Sale.h"
#include "members/tests/MemberFixture.h"
#include "platform/settings/IniFile.h"
#include "testing/Compare.h"
#include "testing/PrintedPage.h"
#include "testing/TestDb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

using namespace membertests;

namespace {

const QDate Today(2024, 5, 9);

void addCard(testing::AccountSet &set, const QString &number, const QString &member, const QVariantMap &columns = {})
{
    QVariantMap row{{"CARD", number}, {"KHBM", member}, {"FKRQ", Today}, {"YXQZ", Today.addDays(365)}, {"STATE", "在用"}};
    row.insert(columns);
    set.insert("HY_CARD", row);
}

void setUp(testing::AccountSet &set)
{
    ServerToday = Today;
    fillMembers(set);
    addMember(set, "0201");
    addMember(set, "0202");
    addMember(set, "010007", {{"LB", "01"}});
    addCard(set, "8800", "0202");
    addCard(set, "7700", "9999"); // its member was deleted
}

int count(testing::AccountSet &set, const QString &sql)
{
    return set.scalar(sql).toInt();
}

void chooseCategory(TFormHY_Card_Sale &window, const QString &code)
{
    QComboBox *box = window.categoryBox();
    const int index = box->findData(code);
    QVERIFY2(index >= 0, qPrintable(code));
    box->setCurrentIndex(index);
    emit box->activated(index);
}

void typeMemberText(TFormHY_Card_Sale &window, const QString &field, const QString &text)
{
    auto *box = qobject_cast<QLineEdit *>(window.memberControl(field));
    QVERIFY2(box, qPrintable(field));
    box->setFocus();
    box->selectAll();
    box->insert(text); // as typed: the box reports it edited
}

} // namespace

class TestCardIssue : public QObject {
    Q_OBJECT

private slots:
    // An existing member without cards gets one card numbered by the member's code, issued today
    // for a year and in use. A number another member's card holds is refused; an orphan's number
    // is taken and the orphan goes in the save. A valid-to date 730 days on becomes the validity
    // of the next card and of the setting at close.
    void existingMember_data() { testing::addKindRows(); }
    void existingMember()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        setUp(set);
        set.insert("GG_PZ", {{"ID", 52}, {"ShortName", "HYK"}, {"FullName", "会员卡"}, {"FileName", "HYK.frf"}, {"Preview", "F"}});
        QDir().mkpath(AppDir + "data/reports");
        QVERIFY(QFile::copy(qEnvironmentVariable("KV_DATA_DIR") + "/reports/HYK.frf", ShippedDocTemplate("HYK")));
        TFormHY_Card_Sale window(nullptr, "0201");
        windowtests::showActive(window);
        db::Dataset &cards = window.SQL_CARD;
        QCOMPARE(cards.recordCount(), 1);
        QCOMPARE(cards["CARD"].asString(), QString("0201"));
        QCOMPARE(cards["FKRQ"].asDate(), Today);
        QCOMPARE(cards["YXQZ"].asDate(), QDate(2025, 5, 9));
        QCOMPARE(cards["STATE"].asString(), QString("在用"));
        QCOMPARE(cards["CZY"].asString(), CurrentOperatorName);

        windowtests::typeIntoCell(window.cardGrid(), "YXQZ", "2026/05/09");
        QCOMPARE(window.validityDays(), 730);
        windowtests::click(window, "navInsert");
        QCOMPARE(cards["YXQZ"].asDate(), Today.addDays(730));
        windowtests::typeIntoCell(window.cardGrid(), "CARD", "8800");
        QCOMPARE(set.ui().lastText(), QString("该卡号已被[0202-会员0202]使用!"));
        QVERIFY(cards["CARD"].asString().isEmpty());
        windowtests::typeIntoCell(window.cardGrid(), "CARD", "7700");
        QCOMPARE(cards["CARD"].asString(), QString("7700"));
        QCOMPARE(count(set, "select count(*) from HY_CARD where CARD='7700'"), 1); // not before the save

        windowtests::click(window, "tbSave");
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(count(set, "select count(*) from HY_CARD where KHBM='0201' and KHMC='会员0201'"), 2);
        QCOMPARE(set.scalar("select YXQZ from HY_CARD where CARD='0201'").toDate(), QDate(2026, 5, 9));
        QCOMPARE(count(set, "select count(*) from HY_CARD where KHBM='9999'"), 0);

        // The shipped card format: the member with the name of the level, a line per card.
        window.SQL_HY.edit();
        window.SQL_HY["HYJB"].setValue("3");
        const testing::PrintedPage page = testing::PrintFirstPage(window.button("tbPrint"), set.ui());
        QVERIFY2(page.printed, qPrintable(page.text));
        for (const char *shown : {"会员卡", "会员0201", "会员级别：金卡", "0201", "7700", "2026-05-09"})
            QVERIFY2(page.text.contains(QString::fromUtf8(shown)), qPrintable(QString::fromUtf8(shown) + " not in " + page.text));
        window.close();
        QCOMPARE(DefaultIni->readInteger("HY", "YXQX"), 730);
    }

    // A new member: the category numbers it after the highest code under it and its first card
    // takes the code; the required fields are asked for in turn and nothing is written before.
    void newMember_data() { testing::addKindRows(); }
    void newMember()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        setUp(set);
        TFormHY_Card_Sale window(nullptr, QString());
        windowtests::showActive(window);
        QVERIFY(window.isNewMember());
        typeMemberText(window, "MC", "张小明");
        windowtests::click(window, "tbSave");
        QCOMPARE(set.ui().lastText(), QString("当前行的[会员类别]还没有填写呢！"));
        QCOMPARE(count(set, "select count(*) from BM_WLDW"), 3);
        QCOMPARE(count(set, "select count(*) from HY_CARD"), 2);

        chooseCategory(window, "01");
        QCOMPARE(window.memberCodeEdit()->text(), QString("010008"));
        QCOMPARE(window.SQL_CARD.recordCount(), 1);
        QCOMPARE(window.SQL_CARD["CARD"].asString(), QString("010008"));
        windowtests::click(window, "tbSave");
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(memberValue(set, "010008", "MC").toString(), QString("张小明"));
        QCOMPARE(memberValue(set, "010008", "JP").toString(), QString("ZXM"));
        QCOMPARE(memberValue(set, "010008", "DWLX").toInt(), 3);
        QCOMPARE(memberValue(set, "010008", "HYJB").toString(), QString("2")); // the largest discount, lowest code
        QCOMPARE(set.scalar("select KHBM from HY_CARD where CARD='010008'").toString(), QString("010008"));
        QVERIFY(!window.isNewMember());
    }

    // Without HY_BJ the member's boxes are disabled, the code box is not, and cards are saved.
    void withoutEditRight()
    {
        testing::AccountSet set(db::SQLite);
        setUp(set);
        set.loginEmployee("0101", "张三", "01", {}, {}, {}, "'HY_FK'");
        TFormHY_Card_Sale window(nullptr, "0201");
        windowtests::showActive(window);
        QVERIFY(!window.memberControl("MC")->isEnabled());
        QVERIFY(!window.categoryBox()->isEnabled());
        QVERIFY(window.memberCodeEdit()->isEnabled());
        windowtests::click(window, "tbSave");
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(set.scalar("select CZY from HY_CARD where CARD='0201'").toString(), QString("张三"));
    }

    // A number another workstation stored after it was typed here is refused by the card key with
    // its owner: nothing of this save is written, and member and cards keep their changes.
    void numberTakenMeanwhile_data() { testing::addKindRows(); }
    void numberTakenMeanwhile()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        setUp(set);
        db::Dataset member(&set.connection()), cards(&set.connection());
        QVERIFY(OpenIssueMember(member, "0201"));
        QVERIFY(OpenMemberCardRows(cards, "0201"));
        member.edit();
        member["DZ"].setValue("文三路");
        QCOMPARE(FindCardNumberHolder(set.connection(), "5500")->kind, CardNumberHolder::Nobody);
        AppendNewCard(cards, "5500", {Today, 365, "管理员"});
        addCard(set, "5500", "0202");

        const Outcome saved = SaveCardIssue(set.connection(), member, cards);
        QCOMPARE(saved.message(), QString("该卡号已被[0202-会员0202]使用!"));
        QVERIFY(memberValue(set, "0201", "DZ").isNull());
        QVERIFY(member.hasUnsavedChanges());
        QVERIFY(cards.hasUnsavedChanges());

        QVERIFY(cards.locate("CARD", {"5500"}));
        cards.edit();
        cards["CARD"].setValue("5501");
        VERIFY_OK(SaveCardIssue(set.connection(), member, cards));
        QCOMPARE(memberValue(set, "0201", "DZ").toString(), QString("文三路"));
        QCOMPARE(set.scalar("select KHBM from HY_CARD where CARD='5501'").toString(), QString("0201"));
    }

    // The list pages by card number; the last page holds the rest. Typed filter text is data,
    // whatever its quotes and wildcards; the caller's condition narrows the list.
    void listPages_data() { testing::addKindRows(); }
    void listPages()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        setUp(set);
        for (const char *number : {"8801", "8802", "8803", "8804"})
            addCard(set, number, "0201");
        DefaultIni->writeInteger(CardListForm, "PageSize", 2);
        TFormHY_Card_List window(nullptr, {});
        windowtests::showActive(window);
        QTRY_COMPARE(window.paging().rowTotal, 5); // the orphan has no member to list
        QCOMPARE(window.paging().pageCount, 3);
        QCOMPARE(shownCodes(window.SQL_CARD), QStringList({"0202", "0201"}));
        window.pagingBar()->lastButton()->click();
        QCOMPARE(window.SQL_CARD.recordCount(), 1);
        QCOMPARE(window.SQL_CARD["CARD"].asString(), QString("8804"));
        window.pagingBar()->priorButton()->click();
        QCOMPARE(window.SQL_CARD["CARD"].asString(), QString("8802"));

        // "%" is the search's wildcard, as in every partner search.
        for (const auto &[text, total] : {std::pair{"'", 0}, {"%", 5}, {"88' or '1'='1", 0}}) {
            window.filterContent()->setText(QString::fromUtf8(text));
            QVERIFY2(!set.ui().lastText().startsWith("读取数据失败"), qPrintable(set.ui().lastText()));
            QTRY_COMPARE(window.paging().rowTotal, total);
        }
        window.filterContent()->setText("8803");
        QCOMPARE(window.SQL_CARD.recordCount(), 1);
        window.close();

        window.filterContent()->clear();
        TFormHY_Card_List narrowed(nullptr, {"B.BM=:member", {{"member", "0202"}}});
        QCOMPARE(narrowed.paging().rowTotal, 1);
        ForcePaging = true;
        PageSizes[5] = 4;
        DefaultIni->writeInteger(CardListForm, "PageSize", 0);
        TFormHY_Card_List forced(nullptr, {});
        QCOMPARE(forced.pageSizeEdit()->text(), QString("4"));
        QTRY_COMPARE(forced.paging().pageCount, 2);
        ForcePaging = false;
    }

    // The list's save writes edited card columns to the card and member columns to the member;
    // a deletion removes the card and keeps the member, and needs HY_Delete.
    void listSaveAndDelete_data() { testing::addKindRows(); }
    void listSaveAndDelete()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        setUp(set);
        addCard(set, "8801", "0201");
        {
            set.loginEmployee("0101", "张三", "01", {}, {}, {}, "'HY_FK'");
            TFormHY_Card_List window(nullptr, {});
            windowtests::showActive(window);
            windowtests::click(window, "navDelete");
            QVERIFY(set.ui().lastText().startsWith("对不起，您没有["));
            QCOMPARE(window.SQL_CARD.recordCount(), 2);
            QVERIFY(!window.SQL_CARD.hasUnsavedChanges());
        }
        set.loginAdmin();
        TFormHY_Card_List window(nullptr, {});
        windowtests::showActive(window);
        QVERIFY(window.SQL_CARD.locate("CARD", {"8801"}));
        windowtests::typeIntoCell(window.grid(), "BZ", "补卡");
        windowtests::typeIntoCell(window.grid(), "DZ", "文三路");
        QVERIFY(window.SQL_CARD.locate("CARD", {"8800"}));
        windowtests::click(window, "navDelete");
        windowtests::click(window, "tbSave");
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(set.scalar("select BZ from HY_CARD where CARD='8801'").toString(), QString("补卡"));
        QCOMPARE(memberValue(set, "0201", "DZ").toString(), QString("文三路"));
        QVERIFY(memberValue(set, "0201", "BZ").isNull()); // the card's remark stays the card's
        QCOMPARE(count(set, "select count(*) from HY_CARD where CARD='8800'"), 0);
        QCOMPARE(count(set, "select count(*) from BM_WLDW where BM='0202'"), 1);
    }
};

QTEST_MAIN(TestCardIssue)
#include "tst_cardissue.moc"
